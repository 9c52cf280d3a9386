#include "virtualclock.h"

#include <string.h>

#include "defs.h"

uint32_t virtualNow;
unsigned char virtualKeys[KEY_NUM];

static uint32_t virtualTicks(void) { return virtualNow; }
static void virtualDelay(uint32_t ms) { virtualNow += ms; }
static unsigned char *virtualKeyState(void) { return virtualKeys; }

void useVirtualClock(uint32_t start)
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
