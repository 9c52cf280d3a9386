// A virtual clock and a scripted key array for the headless driver and the
// tests: time passes only when the game sleeps, so runs are repeatable and
// the start-up fades take no wall time.
#ifndef VIRTUALCLOCK_H
#define VIRTUALCLOCK_H

#include <stdint.h>

#include "platform/input.h"
#include "platform/screen.h"

extern uint32_t virtualNow;
extern unsigned char virtualKeys[KEY_NUM]; // indexed by SDL key code
// 1: every sleep of the game also passes in wall time, so the game runs at
// its own pace (the sound measures need the effects spaced as in play).
extern int virtualPaced;

// Binds sysTicks, sysDelay and sysKeys to the virtual clock and key array,
// and the joystick reads to a pad at rest.
void useVirtualClock(uint32_t start);
void clearVirtualKeys(void);

#endif
