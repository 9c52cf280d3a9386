#include "testutil.h"

#include <stdlib.h>

#include "degutil.h"
#include "screen.h"
#include "vortuxe.h"

void useRunData(void)
{
    setDataDir(VORTUXE_RUN_DATA);
}

void bootDisplay(void)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    useVirtualClock(0);
    clearVirtualKeys();
    keys = virtualKeys;
    useRunData();
    initDegutil();
    initSDL();
}
