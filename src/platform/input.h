// Input: the pad and the two buttons, from the keyboard and joystick 0 or
// from a replay.
#ifndef INPUT_H
#define INPUT_H

#include "platform/config.h"

#define PAD_UP 1
#define PAD_DOWN 2
#define PAD_LEFT 4
#define PAD_RIGHT 8
#define PAD_BUTTON1 16
#define PAD_BUTTON2 32

// The default keys (KEY_...) are in config.h, with the bindings.
extern unsigned char *keys; // key state of this pass, indexed by SDL key code

// OR of PAD_* bits. While a replay plays or records, replayPad holds the pad
// and button bits of the step, returned instead of the controls; else -1.
extern int replayPad;
// The keys and pad buttons are those of the options file (config.h); the
// pad's stick and its first hat both steer.
int getPadState(void);
int getButtonState(void);
// The buttons the player holds, even while a replay plays.
int heldButtons(void);
// Whether a pause or a quit key or pad button is down.
int pauseHeld(void);
int quitHeld(void);
// The lowest key code down, or the lowest pad button pressed; -1 for none
// (a binding waits for them).
int pressedKey(void);
int pressedPadButton(void);

#endif
