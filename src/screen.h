// Display: surfaces and presentation, trail-layer effects, input, the
// start-up logo and the drawing primitives.
#ifndef SCREEN_H
#define SCREEN_H

#include <SDL.h>

#define SCREEN_WIDTH 320
#define SCREEN_HEIGHT 240
#define LAYER_WIDTH 160
#define LAYER_HEIGHT 240
#define PANEL_WIDTH 80
#define PANEL_HEIGHT 240

#define PAD_UP 1
#define PAD_DOWN 2
#define PAD_LEFT 4
#define PAD_RIGHT 8
#define PAD_BUTTON1 16
#define PAD_BUTTON2 32

#define SPRITE_NUM 7

extern SDL_Surface *real_video, *video, *layer, *lpanel, *rpanel;
extern SDL_Rect layerRect, lpanelRect, rpanelRect, panelClearRect;
extern unsigned char *buf, *lpbuf, *rpbuf;
extern unsigned char *l1buf, *l2buf, *pbuf;
// Source column and row of the drifting layer; -1 reads as 0.
extern signed short smokeSrcX[LAYER_WIDTH], smokeSrcY[LAYER_HEIGHT];
extern int pitch, lyrSize;
extern int brightness;
extern Uint16 pal16[256];
extern const char *spriteFile[SPRITE_NUM];
extern SDL_Surface *sprite[SPRITE_NUM];
extern const char *teskLogo_filename;
extern SDL_Surface *teskLogo;
extern SDL_Joystick *stick;
// Joystick reads, bound to SDL; a seam for tests, since SDL's dummy driver
// has no device.
extern Sint16 (*joyAxis)(SDL_Joystick *stick, int axis);
extern Uint8 (*joyButton)(SDL_Joystick *stick, int button);
extern Uint8 *keys;
extern int initted;

// Video surfaces, palette and presentation.
void initSDL(void);
void flipScreen(void);
// The display no longer holds the last presented picture (a new window or
// surface): the next present converts every pixel.
void forgetShownPicture(void);
void clearLPanel(void);
void clearRPanel(void);
void closeSDL(void);

// Trail layers.
void smokeScreen(void);
void blendScreen(void);

// Input: OR of PAD_* bits.
int getPadState(void);
int getButtonState(void);

// Start-up logo and loading bar (showIntro_RGB is the display's own frame).
void showIntro_RGB(int n, int max, int grey);
void showIntro(int n, int max);

// Drawing primitives; colours are palette indices.
void drawLine(int x1, int y1, int x2, int y2, unsigned char color, int width, unsigned char *buffer);
void drawThickLine(int x1, int y1, int x2, int y2, unsigned char color1, unsigned char color2, int width);
void drawBox(int x, int y, int width, int height, unsigned char color1, unsigned char color2, unsigned char *buffer);
void drawBoxPanel(int x, int y, int width, int height, unsigned char color1, unsigned char color2, unsigned char *buffer);
void drawSprite(int n, int x, int y);

#endif
