// Display: surfaces, palette, the title letters and presentation. The SDL
// surfaces themselves are in video.h, for the platform modules; the trail
// layers, input, the start-up screen and the drawing primitives have
// modules of their own (trail.h, input.h, intro.h, draw.h).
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

#define SPRITE_NUM 7

extern unsigned char *buf, *lpbuf, *rpbuf;
extern unsigned char *l1buf, *l2buf, *pbuf;
extern int pitch, lyrSize;
extern unsigned short pal16[256]; // palette index to display pixel
extern const char *spriteFile[SPRITE_NUM];
extern const char *teskLogo_filename;

// Video surfaces, palette and presentation. flipScreen shows the play field
// and the panels. A frame with something over them (the title letters) is
// shown in two halves instead: copyScreen composes field and panels onto
// the screen surface, presentScreen shows that surface.
// openScreen opens the display and its surfaces; initSDL (intro.h) calls
// it at start-up.
void openScreen(void);
void copyScreen(void);
void presentScreen(void);
// presentScreen when only rows y0 to y1 - 1 changed since the last one.
void presentScreenRows(int y0, int y1);
void flipScreen(void);
void clearLPanel(void);
void clearRPanel(void);

// The play field is made at the present: blendScreen calls fieldOverLayers,
// which clears buf to FIELD_CLEAR; the field's drawings then go into buf,
// and flipScreen and copyScreen show the mixture of the two trail layers
// wherever buf is still clear. Nothing draws FIELD_CLEAR into buf, and the
// layers are not drawn into between the blend and the present.
#define FIELD_CLEAR 127
void fieldOverLayers(void);
// What smokeScreen knows of each row of the drifting layer (1 empty, 0
// not, -1 not known), kept up to date as it is drawn into; used while
// layer is l2buf.
void knownTrailRows(const signed char *rows, const unsigned char *layer);
// A panel (lpbuf or rpbuf; another buffer counts as both) changed: the
// next present converts it. A present leaves an untouched panel as shown.
void markPanelDrawn(const unsigned char *panel);
void closeSDL(void);
// Hash of the presented 16-bit picture.
unsigned int frameHash(void);

// Copies title letter n onto the shadow surface at (x, y).
void drawSprite(int n, int x, int y);
// A filled box of palette colour color on the shadow surface at screen
// pixel (x, y), clipped: what goes over field and panels alike (menus,
// captions) between copyScreen and presentScreen.
void shadowBox(int x, int y, int w, int h, int color);

#endif
