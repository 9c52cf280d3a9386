#include "testutil.h"

#include <stdlib.h>

#include "degutil.h"
#include "savefile.h"
#include "screen.h"
#include "vortuxe.h"

// The run directory's data is the player's: tests read it but never write
// its preference file.
void useRunData(void)
{
    setDataDir(VORTUXE_RUN_DATA);
    setPrefFile("");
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
