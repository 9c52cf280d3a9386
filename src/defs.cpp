// The globals every layer reads, defined below all of them: the data
// folder and its setters, the scene, the step clock and the seams, bound to
// SDL here and rebound by the headless driver and the tests.
#include "defs.h"

#include <string.h>

#include <SDL.h>

char datapath[DATAPATH_MAX];
int status;
int tick = 0;
int interval = STEP_MS;
const char *replayArg = NULL;
static int phaseAsked = -1;

void requestPhase(int phase)
{
    phaseAsked = phase;
}

int takePhaseRequest(void)
{
    int p = phaseAsked;
    phaseAsked = -1;
    return p;
}

static const char EXE_NAME[] = "vortuxe.dge";

static Uint32 sdlTicks(void)
{
    return SDL_GetTicks();
}
static void sdlDelay(Uint32 ms)
{
    SDL_Delay(ms);
}
static Uint8 *sdlKeys(void)
{
    return SDL_GetKeyState(NULL);
}

Uint32 (*sysTicks)(void) = sdlTicks;
void (*sysDelay)(Uint32 ms) = sdlDelay;
Uint8 *(*sysKeys)(void) = sdlKeys;

// Stores prefix + "data/" in datapath, or fails when it would not fit.
static int storeDataPath(const char *prefix, size_t len)
{
    static const char DATA_DIR[] = "data/";
    if (len + sizeof(DATA_DIR) > sizeof(datapath)) {
        datapath[0] = '\0';
        return -1;
    }
    memcpy(datapath, prefix, len);
    memcpy(datapath + len, DATA_DIR, sizeof(DATA_DIR));
    return 0;
}

// The data directory is what precedes "vortuxe.dge" in the program path.
// A renamed program or a symlink falls back to the program's directory.
int setDataPath(const char *argv0)
{
    if (!argv0)
        argv0 = "";
    const char *hit = strstr(argv0, EXE_NAME);
    if (hit)
        return storeDataPath(argv0, (size_t)(hit - argv0));
    const char *slash = strrchr(argv0, '/');
    return storeDataPath(argv0, slash ? (size_t)(slash - argv0 + 1) : 0);
}

int setDataDir(const char *dir)
{
    size_t len = strlen(dir);
    int slash = len > 0 && dir[len - 1] != '/';
    if (len + slash + 1 > sizeof(datapath)) {
        datapath[0] = '\0';
        return -1;
    }
    memcpy(datapath, dir, len);
    if (slash)
        datapath[len++] = '/';
    datapath[len] = '\0';
    return 0;
}
