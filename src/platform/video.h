// The SDL side of the display, shared by the platform modules (screen,
// window, screenshot, the main loop), the headless driver and the tests.
// Game modules include screen.h and window.h instead, which hold no SDL
// type: only this header, among the game's, includes SDL.
#ifndef VIDEO_H
#define VIDEO_H

#include <SDL.h>

#define SCREEN_WIDTH 320
#define SCREEN_HEIGHT 240

// The display (screen.cpp): the 16-bit picture presented, the 8-bit shadow
// of the whole screen, the play field and the panels, the title letters and
// the logo, the joystick.
extern SDL_Surface *real_video, *video, *layer, *lpanel, *rpanel;
extern SDL_Surface *sprite[]; // SPRITE_NUM title letters
extern SDL_Surface *teskLogo;
extern SDL_Surface *teskLogo8; // the logo in the shadow surface's format
extern SDL_Joystick *stick;
// Joystick reads (input.cpp), bound to SDL; a seam for tests, since SDL's
// dummy driver has no device.
extern Sint16 (*joyAxis)(SDL_Joystick *stick, int axis);
extern Uint8 (*joyButton)(SDL_Joystick *stick, int button);
extern Uint8 (*joyHat)(SDL_Joystick *stick, int hat); // SDL_HAT_CENTERED without a hat
// The display no longer holds the last presented picture (a new window or
// surface): the next present converts every pixel.
void forgetShownPicture(void);
// A number that changes whenever the display's picture may change.
unsigned displayStamp(void);
// Shows the display again as it is.
void showDisplayAgain(void);
// Fills the whole display with one 16-bit colour and shows it.
void fillDisplay(Uint32 c);

static inline void setRect(SDL_Rect *r, int x, int y, int w, int h)
{
    r->x = x;
    r->y = y;
    r->w = w;
    r->h = h;
}

// The window (window.cpp).
#define KEY_FULLSCREEN SDLK_F11
#define KEY_SCREENSHOT SDLK_F12

extern SDL_Surface *window; // the display surface; real_video itself when unscaled

// Sets the video mode from videoScale and fullScreen and returns the
// 320 x 240 16-bit surface the game presents into (the window itself when
// unscaled and windowed). NULL when no mode can be set at all.
SDL_Surface *openWindow(void);

// Acts on the desktop keys of one event (F11 fullscreen, F12 screenshot).
void handleWindowEvent(const SDL_Event *event);

// Nearest-neighbour enlargement of a 16-bit surface by k into dst at (x, y).
void scalePicture(const SDL_Surface *src, SDL_Surface *dst, int k, int x, int y);

// Pictures (screenshot.cpp): writes a 16-bit surface as an 8-bit RGB PNG,
// colours read through the surface's format. Returns 0, or -1 with one line
// on stderr.
int writeSurfacePng(const char *path, SDL_Surface *s);

#endif
