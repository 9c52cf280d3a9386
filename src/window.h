// The desktop window: the 320 x 240 16-bit picture enlarged by a whole
// factor, windowed or fullscreen, and the keys that act on it.
#ifndef WINDOW_H
#define WINDOW_H

#include <SDL.h>

#define SCALE_MAX 8
#define WINDOW_FIT_PERCENT 90  // a default window fills at most this much of the desktop
#define KEY_FULLSCREEN SDLK_F11
#define KEY_SCREENSHOT SDLK_F12

extern int videoScale;         // the factor asked for (1-8); 0: the largest that fits
extern int fullScreen;         // 1 while fullscreen
extern SDL_Surface *window;    // the display surface; real_video itself when unscaled
extern int windowScale;        // the factor in use
extern SDL_Rect pictureRect;   // where the enlarged picture lies in the window

// Largest factor k (1 to 8) whose 320k x 240k picture fits within percent
// of a desktop of w x h; 1 when the size is unknown (0).
int fitScale(int w, int h, int percent);

// Sets the video mode from videoScale and fullScreen and returns the
// 320 x 240 16-bit surface the game presents into (the window itself when
// unscaled and windowed). NULL when no mode can be set at all.
SDL_Surface *openWindow(void);

// Shows the presented 320 x 240 picture: enlarged into the window when
// scaled, then flipped.
void showFrame(void);

// Switches between window and fullscreen; keeps the old mode on failure.
void toggleFullscreen(void);

// Acts on the desktop keys of one event (F11 fullscreen, F12 screenshot).
void handleWindowEvent(const SDL_Event *event);

// Nearest-neighbour enlargement of a 16-bit surface by k into dst at (x, y).
void scalePicture(const SDL_Surface *src, SDL_Surface *dst, int k, int x, int y);

#endif
