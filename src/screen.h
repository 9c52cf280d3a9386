// Display: surfaces and presentation, trail-layer effects, input, the
// start-up logo and the drawing primitives. The SDL surfaces themselves are
// in video.h, for the platform modules.
#ifndef SCREEN_H
#define SCREEN_H

#define LAYER_WIDTH 160
#define LAYER_HEIGHT 240
#define PANEL_WIDTH 80
#define PANEL_HEIGHT 240

// A position in 1/256 pixel of the play field to the layer pixel every
// object is drawn at: ((x / 160) * 160) >> 8, divisions truncating toward 0.
// (q * 160) >> 8 is (q * 5) >> 3, one multiplication fewer.
static_assert(LAYER_WIDTH % 32 == 0, "pixelX divides the width by 32");
static inline int pixelX(int x)
{
    return ((x / LAYER_WIDTH) * (LAYER_WIDTH / 32)) >> 3;
}

static inline int pixelY(int y)
{
    return ((y / LAYER_HEIGHT) * LAYER_HEIGHT) >> 8;
}

#define PAD_UP 1
#define PAD_DOWN 2
#define PAD_LEFT 4
#define PAD_RIGHT 8
#define PAD_BUTTON1 16
#define PAD_BUTTON2 32

// The keys the game reads, as SDL key codes (screen.cpp checks them against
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

#define SPRITE_NUM 7

extern unsigned char *buf, *lpbuf, *rpbuf;
extern unsigned char *l1buf, *l2buf, *pbuf;
// Source column and row of the drifting layer; -1 reads as 0.
extern signed short smokeSrcX[LAYER_WIDTH], smokeSrcY[LAYER_HEIGHT];
extern int pitch, lyrSize;
extern unsigned short pal16[256]; // palette index to display pixel
extern const char *spriteFile[SPRITE_NUM];
extern const char *teskLogo_filename;
extern unsigned char *keys; // key state of this pass, indexed by SDL key code

// Video surfaces, palette and presentation. flipScreen shows the play field
// and the panels. A frame with something over them (the title letters) is
// shown in two halves instead: copyScreen composes field and panels onto
// the screen surface, presentScreen shows that surface.
void initSDL(void);
void copyScreen(void);
void presentScreen(void);
void flipScreen(void);
void clearLPanel(void);
void clearRPanel(void);
void closeSDL(void);
// Hash of the presented 16-bit picture.
unsigned int frameHash(void);

// Trail layers.
void smokeScreen(void);
void blendScreen(void);

// Input: OR of PAD_* bits. While a replay plays, replayPad holds its pad and
// button bits of the step, returned instead of the controls; else -1.
extern int replayPad;
int getPadState(void);
int getButtonState(void);

// Start-up logo and loading bar (showIntro_RGB is the display's own frame).
void showIntro_RGB(int n, int max, int grey);
void showIntro(int n, int max);

// Drawing primitives; colours are palette indices.
void drawLine(int x1, int y1, int x2, int y2, unsigned char color, int width, unsigned char *buffer);
void drawThickLine(int x1, int y1, int x2, int y2, unsigned char color1, unsigned char color2,
                   int width);
void drawBox(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
             unsigned char *buffer);
void drawBoxPanel(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
                  unsigned char *buffer);
void drawSprite(int n, int x, int y);

#endif
