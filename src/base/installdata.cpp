// Finding the data of an installed game. The program path rule of the
// handheld (the folder before "vortuxe.dge") comes first; when that folder
// holds no data, as for "vortuxe" found on the PATH, the real program file
// tells where the install put its data.
#include "base/installdata.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/defs.h"
#include "base/savefile.h"

#ifndef VORTUXE_DATA_FROM_BIN
#define VORTUXE_DATA_FROM_BIN "../share/vortuxe/data/"
#endif

// Where to look, relative to the program's folder, in this order (the
// index is what findDataFrom returns).
static const char *DATA_PLACES[] = {"data/", VORTUXE_DATA_FROM_BIN};

static int isDir(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static int holdsData(const char *dir)
{
    char images[PATH_MAX];
    if ((size_t)snprintf(images, sizeof(images), "%simages", dir[0] ? dir : "./") >= sizeof(images))
        return 0;
    return isDir(images);
}

int haveData(void)
{
    return holdsData(datapath);
}

int findDataFrom(const char *exe)
{
    char real[PATH_MAX];
    if (!exe || !realpath(exe, real))
        return -1;
    char *slash = strrchr(real, '/');
    if (!slash)
        return -1;
    slash[1] = '\0';
    for (int i = 0; i < (int)(sizeof(DATA_PLACES) / sizeof(DATA_PLACES[0])); i++) {
        const char *place = DATA_PLACES[i];
        char dir[PATH_MAX];
        if ((size_t)snprintf(dir, sizeof(dir), "%s%s", real, place) >= sizeof(dir))
            continue;
        char canon[PATH_MAX];
        if (holdsData(dir) && realpath(dir, canon) && strlen(canon) + 2 <= DATAPATH_MAX)
            return setDataDir(canon) == 0 ? i : -1;
    }
    return -1;
}

int findInstalledData(void)
{
    int found = findDataFrom("/proc/self/exe");
    const char *home = userDir();
    if (found == DATA_INSTALLED && home) {
        char pref[PATH_MAX];
        if ((size_t)snprintf(pref, sizeof(pref), "%svortuxe.prf", home) < sizeof(pref))
            setPrefFile(pref);
    }
    return found;
}
