// The player's files. The preference file normally sits in the data folder
// beside the program; a read-only install (a mounted package) keeps it in
// the player's own folder instead. Saves go through a fresh temporary file
// and a rename, so a failed save never costs the old scores.
#include "base/savefile.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "base/defs.h"

static const char USER_DIR_NAME[] = ".vortuxe/";
static const char PREF_NAME[] = "vortuxe.prf";
#define LINK_HOPS_MAX 40
#define STALE_SECONDS 60

// The game's own temporary files: PREFIX, six letters or digits, SUFFIX. No
// person names a file so, and nothing else is ever removed as stale.
#define TEMP_PREFIX ".vortuxe-save-"
#define TEMP_SUFFIX ".tmp"
#define TEMP_RANDOM 6

void (*saveStepHook)(void);
int (*makeHardLink)(const char *from, const char *to) = link;

enum { PREF_AUTO, PREF_FIXED, PREF_NONE };

static int prefMode = PREF_AUTO;
static char prefFixed[PATH_MAX];
static char userDirBuf[PATH_MAX];
static char prefBuf[PATH_MAX];
static char dataPrefBuf[PATH_MAX];

const char *userDirName(void)
{
    const char *home = getenv("HOME");
    if (!home || home[0] != '/')
        return NULL;
    size_t len = strlen(home);
    while (len > 0 && home[len - 1] == '/')
        len--;
    int n = snprintf(userDirBuf, sizeof(userDirBuf), "%.*s/%s", (int)len, home, USER_DIR_NAME);
    if (n < 0 || (size_t)n >= sizeof(userDirBuf))
        return NULL;
    return userDirBuf;
}

const char *userDir(void)
{
    if (!userDirName())
        return NULL;
    if (mkdir(userDirBuf, 0755) != 0 && errno != EEXIST)
        return NULL;
    struct stat st;
    if (stat(userDirBuf, &st) != 0 || !S_ISDIR(st.st_mode))
        return NULL;
    return userDirBuf;
}

static const char *dataPrefPath(void)
{
    snprintf(dataPrefBuf, sizeof(dataPrefBuf), "%s%s", datapath, PREF_NAME);
    return dataPrefBuf;
}

// NULL when there is no player's folder or the name does not fit.
static const char *userPrefPath(void)
{
    const char *dir = userDir();
    if (!dir)
        return NULL;
    int n = snprintf(prefBuf, sizeof(prefBuf), "%s%s", dir, PREF_NAME);
    return n >= 0 && (size_t)n < sizeof(prefBuf) ? prefBuf : NULL;
}

const char *prefPath(void)
{
    if (prefMode == PREF_NONE)
        return NULL;
    if (prefMode == PREF_FIXED)
        return prefFixed;
    const char *data = dataPrefPath();
    if (access(datapath[0] ? datapath : ".", W_OK) == 0)
        return data;
    // Read-only data folder: the save lives in the player's folder (the
    // data folder's file is read while there is none there), for a file in
    // a folder that takes no temporary file cannot be saved safely.
    const char *user = userPrefPath();
    return user ? user : data;
}

const char *prefFallbackPath(void)
{
    const char *path = prefPath();
    if (prefMode != PREF_AUTO || !path || path == dataPrefBuf)
        return NULL;
    return dataPrefPath();
}

void setPrefFile(const char *path)
{
    if (!path) {
        prefMode = PREF_AUTO;
    } else if (!path[0]) {
        prefMode = PREF_NONE;
    } else {
        prefMode = PREF_FIXED;
        snprintf(prefFixed, sizeof(prefFixed), "%s", path);
    }
}

// ---- saving ----------------------------------------------------------------

static void reportSaveFailure(const char *path, int err, bool hadFile)
{
    char shown[PRINTABLE_MAX];
    fprintf(stderr, "Couldn't save %s: %s%s\n", printableName(path, shown, sizeof(shown)), strerror(err),
            hadFile ? "; the old file is left as it was" : "");
}

// Follows symbolic links to the file they name, which need not exist yet.
// Returns 0 or an errno value.
static int resolveLinks(const char *path, char *out, size_t size)
{
    if ((size_t)snprintf(out, size, "%s", path) >= size)
        return ENAMETOOLONG;
    for (int hop = 0; hop < LINK_HOPS_MAX; hop++) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        char target[PATH_MAX];
        ssize_t n = readlink(out, target, sizeof(target) - 1);
        if (n < 0)
            return errno;
        target[n] = '\0';
        if (target[0] == '/') {
            if ((size_t)n >= size)
                return ENAMETOOLONG;
            memcpy(out, target, n + 1);
            continue;
        }
        // A relative target is relative to the link's folder.
        char *slash = strrchr(out, '/');
        size_t dirLen = slash ? (size_t)(slash - out + 1) : 0;
        if (dirLen + n >= size)
            return ENAMETOOLONG;
        memcpy(out + dirLen, target, n + 1);
    }
    return ELOOP;
}

// The folder part of path, with its '/': "" for a bare name.
static void folderOf(const char *path, char *dir, size_t size)
{
    const char *slash = strrchr(path, '/');
    snprintf(dir, size, "%.*s", slash ? (int)(slash - path + 1) : 0, path);
}

static bool writeAll(int fd, const void *data, size_t len)
{
    const char *p = (const char *)data;
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        len -= (size_t)n;
    }
    return true;
}

// Flushes the folder entry so a rename survives a power loss.
static void syncDir(const char *dir)
{
    int fd = open(dir[0] ? dir : ".", O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// The mode of the file being replaced, or the usual one for a new file.
static mode_t newFileMode(const char *path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static void stepDone(void)
{
    if (saveStepHook)
        saveStepHook();
}

// A fresh temporary file in dir, open for writing; -1 with errno.
static int openTemporary(const char *dir, char *temp, size_t size)
{
    if ((size_t)snprintf(temp, size, "%s" TEMP_PREFIX "XXXXXX" TEMP_SUFFIX, dir) >= size) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return mkstemps(temp, (int)strlen(TEMP_SUFFIX));
}

static int writeTemporaryIn(const char *dir, const void *data, size_t len, mode_t mode, char *temp,
                            size_t size)
{
    // A fresh name each time, so nothing left at a fixed name can block us.
    int fd = openTemporary(dir, temp, size);
    if (fd < 0)
        return errno;
    fchmod(fd, mode);
    int err = writeAll(fd, data, len) && fsync(fd) == 0 ? 0 : (errno ? errno : EIO);
    if (close(fd) != 0 && !err)
        err = errno;
    if (err)
        unlink(temp);
    else
        stepDone();
    return err;
}

// Whether link() failed because the file system has no hard links.
static bool noHardLinks(int err)
{
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// A copy of path's bytes as a temporary beside it.
static int copyToTemporary(const char *path, const char *dir, char *temp, size_t size)
{
    errno = 0;
    FILE *f = openRegularFile(path);
    if (!f)
        return errno ? errno : EINVAL;
    std::vector<char> bytes;
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    int bad = ferror(f);
    fclose(f);
    if (bad)
        return EIO;
    return writeTemporaryIn(dir, bytes.data(), bytes.size(), newFileMode(path), temp, size);
}

int writeTemporary(const char *path, const void *data, size_t len, char *temp, size_t size)
{
    char dir[PATH_MAX];
    folderOf(path, dir, sizeof(dir));
    return writeTemporaryIn(dir, data, len, newFileMode(path), temp, size);
}

int linkTemporary(const char *path, char *temp, size_t size)
{
    char dir[PATH_MAX];
    folderOf(path, dir, sizeof(dir));
    for (int tries = 0; tries < 100; tries++) {
        // mkstemps picks a free name; the link takes it over at once.
        int fd = openTemporary(dir, temp, size);
        if (fd < 0)
            return errno;
        close(fd);
        unlink(temp);
        if (makeHardLink(path, temp) == 0) {
            stepDone();
            return 0;
        }
        if (noHardLinks(errno))
            return copyToTemporary(path, dir, temp, size);
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int renameTemporary(const char *temp, const char *path)
{
    if (rename(temp, path) != 0) {
        int err = errno;
        unlink(temp);
        return err;
    }
    stepDone();
    return 0;
}

void syncFolder(const char *path)
{
    char dir[PATH_MAX];
    folderOf(path, dir, sizeof(dir));
    syncDir(dir);
}

bool writeFileSafely(const char *path, const void *data, size_t len)
{
    char real[PATH_MAX], dir[PATH_MAX], temp[PATH_MAX + 32];
    struct stat st;
    bool hadFile = stat(path, &st) == 0;
    int err = resolveLinks(path, real, sizeof(real));
    if (err) {
        reportSaveFailure(path, err, hadFile);
        return false;
    }
    folderOf(real, dir, sizeof(dir));
    // Without a temporary file (a read-only folder, a full disk) nothing is
    // written: an old file rewritten in place would be lost by a save cut
    // short.
    err = writeTemporaryIn(dir, data, len, newFileMode(real), temp, sizeof(temp));
    if (!err)
        err = renameTemporary(temp, real);
    if (err) {
        reportSaveFailure(path, err, hadFile);
        return false;
    }
    syncDir(dir);
    return true;
}

FILE *openRegularFile(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return NULL;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

// The length of the UTF-8 sequence at c when it is whole and prints (not
// a C1 control, U+0080 to U+009F); 0 otherwise.
static size_t printableSequence(const unsigned char *c)
{
    size_t n = c[0] >= 0xf5 ? 0 : c[0] >= 0xf0 ? 4 : c[0] >= 0xe0 ? 3 : c[0] >= 0xc2 ? 2 : 0;
    if (n == 0 || (n == 2 && c[0] == 0xc2 && c[1] < 0xa0))
        return 0;
    for (size_t i = 1; i < n; i++)
        if ((c[i] & 0xc0) != 0x80)
            return 0;
    // Overlong forms and surrogates.
    if ((c[0] == 0xe0 && c[1] < 0xa0) || (c[0] == 0xed && c[1] >= 0xa0) ||
        (c[0] == 0xf0 && c[1] < 0x90) || (c[0] == 0xf4 && c[1] >= 0x90))
        return 0;
    return n;
}

const char *printableName(const char *name, char *buf, size_t size)
{
    size_t at = 0;
    for (const unsigned char *c = (const unsigned char *)name; *c;) {
        char esc[8];
        size_t step = *c >= 0x80 ? printableSequence(c) : 1, n;
        if (*c == '\n')
            snprintf(esc, sizeof(esc), "\\n");
        else if (*c == '\t')
            snprintf(esc, sizeof(esc), "\\t");
        else if (*c == '\\')
            snprintf(esc, sizeof(esc), "\\\\");
        else if (*c < 0x80 && *c >= ' ' && *c != 127)
            snprintf(esc, sizeof(esc), "%c", *c);
        else if (step > 1)
            snprintf(esc, sizeof(esc), "%.*s", (int)step, (const char *)c);
        else
            snprintf(esc, sizeof(esc), "\\x%02x", *c);
        n = strlen(esc);
        if (at + n + 4 > size) {
            snprintf(buf + at, size - at, "...");
            return buf;
        }
        memcpy(buf + at, esc, n);
        at += n;
        c += step > 1 ? step : 1;
    }
    if (size > 0)
        buf[at < size ? at : size - 1] = '\0';
    return buf;
}

bool setFileAside(const char *path, char *aside, size_t asideLen)
{
    char real[PATH_MAX];
    struct stat st;
    if (resolveLinks(path, real, sizeof(real)) || lstat(real, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((size_t)snprintf(aside, asideLen, "%s.bad", real) >= asideLen || lstat(aside, &st) == 0 ||
        errno != ENOENT)
        return false;
    // link then unlink never replaces a .bad that appeared meanwhile.
    if (link(real, aside) == 0)
        return unlink(real) == 0;
    return errno != EEXIST && rename(real, aside) == 0;
}

// One of the game's own temporary files: TEMP_PREFIX, six letters or
// digits, TEMP_SUFFIX.
static bool isTemporaryName(const char *name)
{
    size_t pre = strlen(TEMP_PREFIX), suf = strlen(TEMP_SUFFIX);
    if (strlen(name) != pre + TEMP_RANDOM + suf || strncmp(name, TEMP_PREFIX, pre) ||
        strcmp(name + pre + TEMP_RANDOM, TEMP_SUFFIX))
        return false;
    for (size_t i = pre; i < pre + TEMP_RANDOM; i++)
        if (!isalnum((unsigned char)name[i]))
            return false;
    return true;
}

void removeStaleTemporaries(const char *path)
{
    char dir[PATH_MAX];
    if (!path)
        return;
    folderOf(path, dir, sizeof(dir));
    DIR *d = opendir(dir[0] ? dir : ".");
    if (!d)
        return;
    time_t now = time(NULL);
    struct dirent *ent;
    while ((ent = readdir(d)) != NULL) {
        if (!isTemporaryName(ent->d_name))
            continue;
        struct stat st;
        // Only files, never what a link names; a minute old at least, for
        // another copy of the game may be saving.
        if (fstatat(dirfd(d), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime + STALE_SECONDS < now)
            unlinkat(dirfd(d), ent->d_name, 0);
    }
    closedir(d);
}

const char *besidePref(const char *name, char *buf, size_t size)
{
    const char *pref = prefPath();
    if (!pref)
        return NULL;
    const char *slash = strrchr(pref, '/');
    int dirLen = slash ? (int)(slash - pref + 1) : 0;
    int n = snprintf(buf, size, "%.*s%s", dirLen, pref, name);
    return n < 0 || (size_t)n >= size ? NULL : buf;
}
