#include "virtualclock.h"

#include <string.h>

#include "screen.h"
#include "vortuxe.h"

Uint32 virtualNow;
Uint8 virtualKeys[SDLK_LAST];

static Uint32 virtualTicks(void) { return virtualNow; }
static void virtualDelay(Uint32 ms) { virtualNow += ms; }
static Uint8 *virtualKeyState(void) { return virtualKeys; }
static Sint16 restingAxis(SDL_Joystick *, int) { return 0; }
static Uint8 releasedButton(SDL_Joystick *, int) { return 0; }

void useVirtualClock(Uint32 start)
{
    virtualNow = start;
    sysTicks = virtualTicks;
    sysDelay = virtualDelay;
    sysKeys = virtualKeyState;
    // A pad plugged into this machine must not steer a scripted run.
    joyAxis = restingAxis;
    joyButton = releasedButton;
}

void clearVirtualKeys(void)
{
    memset(virtualKeys, 0, sizeof(virtualKeys));
}
