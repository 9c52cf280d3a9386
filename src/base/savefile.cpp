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

#include "base/defs.h"

static const char USER_DIR_NAME[] = ".vortuxe/";
static const char PREF_NAME[] = "vortuxe.prf";
#define LINK_HOPS_MAX 40
#define STALE_SECONDS 60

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

static void reportSaveFailure(const char *path, int err)
{
    char shown[PRINTABLE_MAX];
    fprintf(stderr, "Couldn't save %s: %s; the old file is left as it was\n",
            printableName(path, shown, sizeof(shown)), strerror(err));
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
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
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

bool writeFileSafely(const char *path, const void *data, size_t len)
{
    char real[PATH_MAX], dir[PATH_MAX], temp[PATH_MAX + 8];
    int err = resolveLinks(path, real, sizeof(real));
    if (err) {
        reportSaveFailure(path, err);
        return false;
    }
    const char *slash = strrchr(real, '/');
    if (slash)
        snprintf(dir, sizeof(dir), "%.*s", (int)(slash - real + 1), real);
    else
        snprintf(dir, sizeof(dir), ".");
    snprintf(temp, sizeof(temp), "%s.XXXXXX", real);

    // A fresh name each time, so nothing left at a fixed name can block us.
    // Without one (a read-only folder, a full disk) nothing is written: an
    // old file rewritten in place would be lost by a save cut short.
    int fd = mkstemp(temp);
    if (fd < 0) {
        reportSaveFailure(path, errno);
        return false;
    }
    fchmod(fd, newFileMode(real));
    bool ok = writeAll(fd, data, len) && fsync(fd) == 0;
    err = ok ? 0 : (errno ? errno : EIO);
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp, real) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp);
        reportSaveFailure(path, err);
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

const char *printableName(const char *name, char *buf, size_t size)
{
    size_t at = 0;
    for (const unsigned char *c = (const unsigned char *)name; *c; c++) {
        char esc[8];
        if (*c == '\n')
            snprintf(esc, sizeof(esc), "\\n");
        else if (*c == '\t')
            snprintf(esc, sizeof(esc), "\\t");
        else if (*c == '\\')
            snprintf(esc, sizeof(esc), "\\\\");
        else if (*c < ' ' || *c == 127)
            snprintf(esc, sizeof(esc), "\\x%02x", *c);
        else
            snprintf(esc, sizeof(esc), "%c", *c);
        size_t n = strlen(esc);
        if (at + n + 4 > size) {
            snprintf(buf + at, size - at, "...");
            return buf;
        }
        memcpy(buf + at, esc, n);
        at += n;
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

// A save's temporary file: NAME.XXXXXX beside NAME, six letters or digits.
static bool isTemporaryName(const char *name)
{
    static const char *const SAVED[] = {".prf", ".vrp", ".cfg"};
    size_t n = strlen(name);
    if (n < 12 || name[n - 7] != '.')
        return false;
    for (size_t i = n - 6; i < n; i++)
        if (!isalnum((unsigned char)name[i]))
            return false;
    for (const char *ext : SAVED)
        if (!strncmp(name + n - 11, ext, 4))
            return true;
    return false;
}

static void removeTemporariesIn(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d)
        return;
    time_t now = time(NULL);
    struct dirent *ent;
    while ((ent = readdir(d)) != NULL) {
        if (!isTemporaryName(ent->d_name))
            continue;
        struct stat st;
        // A minute old at least: another copy of the game may be saving.
        if (fstatat(dirfd(d), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime + STALE_SECONDS < now)
            unlinkat(dirfd(d), ent->d_name, 0);
    }
    closedir(d);
}

void removeStaleTemporaries(const char *path)
{
    char real[PATH_MAX], dir[PATH_MAX];
    if (!path)
        return;
    for (int pass = 0; pass < 2; pass++) {
        const char *p = pass == 0 ? path : real;
        if (pass == 1 && (resolveLinks(path, real, sizeof(real)) || !strcmp(real, path)))
            break;
        const char *slash = strrchr(p, '/');
        snprintf(dir, sizeof(dir), "%.*s", slash ? (int)(slash - p + 1) : 1, slash ? p : ".");
        removeTemporariesIn(dir);
    }
}
