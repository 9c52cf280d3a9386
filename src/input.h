// Input: the pad and the two buttons, from the keyboard and joystick 0 or
// from a replay.
#ifndef INPUT_H
#define INPUT_H

#define PAD_UP 1
#define PAD_DOWN 2
#define PAD_LEFT 4
#define PAD_RIGHT 8
#define PAD_BUTTON1 16
#define PAD_BUTTON2 32

// The keys the game reads, as SDL key codes (input.cpp checks them against
// SDL's names), so that drivers and tests can script them. The keypad's 8,
// 2, 4 and 6 move too.
#define KEY_PAUSE 13 // Return
#define KEY_QUIT 27  // Escape
#define KEY_UP 273
#define KEY_DOWN 274
#define KEY_RIGHT 275
#define KEY_LEFT 276
#define KEY_FIRE 306 // Left Ctrl
#define KEY_SLOW 308 // Left Alt
// Entries of the key state (SDL's SDLK_LAST): keys holds one per key code.
#define KEY_NUM 323

extern unsigned char *keys; // key state of this pass, indexed by SDL key code

// OR of PAD_* bits. While a replay plays, replayPad holds its pad and button
// bits of the step, returned instead of the controls; else -1.
extern int replayPad;
int getPadState(void);
int getButtonState(void);

#endif
