// The globals every layer reads, defined below all of them: the data
// folder and its setters, the scene, the step clock and the seams. The
// seams do nothing until the platform binds them to SDL (bindSDLSeams) or
// the headless driver and the tests bind them to a virtual clock.
#include "base/defs.h"

#include <string.h>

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

static uint32_t noTicks(void)
{
    return 0;
}
static void noDelay(uint32_t) {}
static unsigned char *noKeys(void)
{
    static unsigned char none[512]; // more entries than SDL has key codes
    return none;
}

uint32_t (*sysTicks)(void) = noTicks;
void (*sysDelay)(uint32_t ms) = noDelay;
unsigned char *(*sysKeys)(void) = noKeys;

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
