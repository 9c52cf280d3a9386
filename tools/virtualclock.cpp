/*
 * Points the game's clock, sleep, key and joystick hooks at the functions here, which work on
 * globals the driver can also read and write directly.
 */
#include "virtualclock.h"

#include <string.h>

#include "base/defs.h"
#include "platform/input.h"
#include "platform/video.h"

uint32_t virtualNow;
unsigned char virtualKeys[KEY_NUM];
int virtualPaced;

static uint32_t virtualTicks(void)
{
    return virtualNow;
}
static void virtualDelay(uint32_t ms)
{
    // Advances by exactly ms, paced or not: 1000 plus a sleep of 50 reads 1050, however long
    // SDL_Delay really takes.
    virtualNow += ms;
    if (virtualPaced)
        SDL_Delay(ms);
}
static unsigned char *virtualKeyState(void)
{
    return virtualKeys;
}
static Sint16 restingAxis(SDL_Joystick *, int)
{
    return 0;
}
static Uint8 releasedButton(SDL_Joystick *, int)
{
    return 0;
}

// Leaves virtualKeys and virtualPaced as they were, so keys held from an earlier run stay down
// until clearVirtualKeys.
void useVirtualClock(uint32_t start)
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
