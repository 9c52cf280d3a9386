// The player's files: the player's own folder, where the preference file
// lives, and saving a file so that the old one survives any failure.
#ifndef SAVEFILE_H
#define SAVEFILE_H

#include <stddef.h>
#include <stdio.h>

// The player's folder "$HOME/.vortuxe/", created on demand, ending in '/';
// NULL when there is no usable HOME (unset, relative, or the folder cannot
// be made).
const char *userDir(void);

// The same folder's name, without making it (for files only ever read there).
const char *userDirName(void);

// The preference file in use: data/vortuxe.prf when the data folder is
// writable, else $HOME/.vortuxe/vortuxe.prf.
// NULL when the preference file is switched off (see setPrefFile).
const char *prefPath(void);
// The file name in the preference file's folder (the replays, the records),
// in buf; NULL when there is no preference file or it does not fit.
const char *besidePref(const char *name, char *buf, size_t size);
// The file to read when prefPath's file is absent: the data folder's one
// when the preference lives in the player's folder, so scores left in a
// now read-only data folder carry over. NULL otherwise.
const char *prefFallbackPath(void);
// Fixes the preference file: a path; "" for none (defaults are used and
// nothing is written); NULL for the automatic choice above.
void setPrefFile(const char *path);

// Writes len bytes to path atomically: a fresh temporary file beside the
// target, then a rename over it. A symbolic link is followed, so the link
// stays and its real file is updated. Nothing is ever written in place: when
// no temporary file can be made or written (a read-only folder, a full
// disk) one line goes to standard error and the old file, if there was
// one, is left as it was. Returns success.
bool writeFileSafely(const char *path, const void *data, size_t len);

// The steps of a save, for saves of several files (the kept replays). Each
// returns 0 or an errno value and leaves no temporary file behind on
// failure. The temporaries are named ".vortuxe-save-XXXXXX.tmp".
// A new temporary beside path holding len bytes, synced, with the mode of
// path's file (or a new file's); its name goes to temp.
int writeTemporary(const char *path, const void *data, size_t len, char *temp, size_t size);
// A second name for path's file, a temporary beside it: a hard link, or a
// synced copy where the file system has none.
int linkTemporary(const char *path, char *temp, size_t size);
// Renames the temporary to path, replacing what stands there.
int renameTemporary(const char *temp, const char *path);
// Flushes the entries of path's folder, so renames survive a power loss.
void syncFolder(const char *path);
// Called after each step of a save that changes the disk: a temporary
// written or linked, a rename. Tests stop the program there.
extern void (*saveStepHook)(void);
// link(); tests put a stand-in for a file system without hard links (FAT,
// the browser's) in its place.
extern int (*makeHardLink)(const char *from, const char *to);

// Renames the regular file at path (a link followed) to PATH.bad, never
// over an existing one; the new name goes to aside. Returns success.
bool setFileAside(const char *path, char *aside, size_t asideLen);
// Removes the game's own temporary files that saves cut short by a kill
// left in path's folder, a minute old or more. Nothing else is touched:
// no other name, no link, nothing in a folder a link points to.
void removeStaleTemporaries(const char *path);

// Opens a regular file for reading, "rb". Anything else at the path (a FIFO,
// a device, a directory) is treated as absent and never blocks: NULL.
FILE *openRegularFile(const char *path);

// name with its control characters and backslashes written as C escapes
// (\n, \t, \x1b, \\), and every byte that is not part of a whole UTF-8
// character or is a C1 control too (\x9b), so that a name or a line printed
// can neither split a line nor reach the terminal as a command; cut short
// with "..." to fit size.
#define PRINTABLE_MAX 1024
const char *printableName(const char *name, char *buf, size_t size);

#endif
