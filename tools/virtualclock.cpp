#include "virtualclock.h"

#include <string.h>

#include "vortuxe.h"

Uint32 virtualNow;
Uint8 virtualKeys[SDLK_LAST];

static Uint32 virtualTicks(void) { return virtualNow; }
static void virtualDelay(Uint32 ms) { virtualNow += ms; }
static Uint8 *virtualKeyState(void) { return virtualKeys; }

void useVirtualClock(Uint32 start)
{
    virtualNow = start;
    sysTicks = virtualTicks;
    sysDelay = virtualDelay;
    sysKeys = virtualKeyState;
}

void clearVirtualKeys(void)
{
    memset(virtualKeys, 0, sizeof(virtualKeys));
}
