// A virtual clock and a scripted key array for the headless driver and the
// tests: time passes only when the game sleeps, so runs are repeatable and
// the start-up fades take no wall time.
#ifndef VIRTUALCLOCK_H
#define VIRTUALCLOCK_H

#include <SDL.h>

extern Uint32 virtualNow;
extern Uint8 virtualKeys[SDLK_LAST];

// Binds sysTicks, sysDelay and sysKeys to the virtual clock and key array,
// and the joystick reads to a pad at rest.
void useVirtualClock(Uint32 start);
void clearVirtualKeys(void);

#endif
