/*
 * Brings up the game's display on SDL's dummy drivers for the benchmarks, replacing the delay hook
 * before initSDL so that waits through it return at once.
 */
#include "benchutil.h"

#include <stdint.h>
#include <stdlib.h>

#include "base/degutil.h"
#include "platform/intro.h"
#include "platform/screen.h"
#include "loop/vortuxe.h"

static void noDelay(uint32_t) {}

int bootBenchDisplay(void)
{
    static int booted;
    if (booted)
        return 0;
    booted = 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    bindSDLSeams();
    sysDelay = noDelay;
    setDataDir(VORTUXE_RUN_DATA);
    initSDL();
    status = IN_GAME;
    return 1;
}
