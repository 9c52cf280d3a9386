// Start-up: the display opened and the start-up screen, the title letters,
// the logo and the loading bar.
#ifndef INTRO_H
#define INTRO_H

// Binds the clock, delay and key seams (defs.h) to SDL: the game does it
// first thing; the headless driver and the tests bind their own.
void bindSDLSeams(void);
// Opens the display (once) and fades the start-up screen in: openIntro,
// then fadeInStep until it returns 0. A browser's frames run those steps
// one a frame.
void initSDL(void);
void openIntro(void);
int fadeInStep(void);
// Whether the start-up screen still waits between its frames (no press of
// fire or Return, no quit yet).
int introWaiting(void);
// One frame of the start-up screen at background grey, its bar at n / max
// (showIntro_RGB is the display's own frame).
void showIntro_RGB(int n, int max, int grey);
void showIntro(int n, int max);

#endif
