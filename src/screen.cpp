// STUB: replaced by the display work.
#include "screen.h"
#include "vortuxe.h"
#include <stdio.h>
#include <stdlib.h>
SDL_Surface *real_video, *video, *layer, *lpanel, *rpanel;
SDL_Rect layerRect, lpanelRect, rpanelRect, panelClearRect;
unsigned char *buf, *lpbuf, *rpbuf, *l1buf, *l2buf, *pbuf;
unsigned char **smokeBuf;
int pitch, lyrSize;
int brightness = 224;
Uint16 pal16[256];
const char *spriteFile[SPRITE_NUM] = {"title_v.bmp", "title_o.bmp", "title_r.bmp", "title_t.bmp", "title_u.bmp", "title_x.bmp", "title_e.bmp"};
SDL_Surface *sprite[SPRITE_NUM];
const char *teskLogo_filename = "tesk.bmp";
SDL_Surface *teskLogo;
SDL_Joystick *stick;
Uint8 *keys;
int initted;
void initSDL(void)
{
    if (initted) return;
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) { fprintf(stderr, "Unable to initialize SDL: %s\n", SDL_GetError()); exit(1); }
    real_video = SDL_SetVideoMode(320, 240, 16, 0);
    video = SDL_CreateRGBSurface(0, 320, 240, 8, 0, 0, 0, 0);
    layer = SDL_CreateRGBSurface(0, 160, 240, 8, 0, 0, 0, 0);
    lpanel = SDL_CreateRGBSurface(0, 80, 240, 8, 0, 0, 0, 0);
    rpanel = SDL_CreateRGBSurface(0, 80, 240, 8, 0, 0, 0, 0);
    buf = (unsigned char *)layer->pixels; pitch = layer->pitch;
    lpbuf = (unsigned char *)lpanel->pixels; rpbuf = (unsigned char *)rpanel->pixels;
    lyrSize = pitch * 240;
    l1buf = (unsigned char *)calloc(lyrSize + 1, 1);
    l2buf = (unsigned char *)calloc(lyrSize + 1, 1);
    pbuf = (unsigned char *)calloc(lyrSize + 1, 1);
    initted = 1;
}
void flipScreen(void) { SDL_Flip(real_video); }
void clearLPanel(void) {}
void clearRPanel(void) {}
void closeSDL(void) {}
void smokeScreen(void) {}
void blendScreen(void) {}
int getPadState(void) { return 0; }
int getButtonState(void) { return 0; }
void showIntro_RGB(int, int, int) {}
void showIntro(int, int) {}
void drawLine(int, int, int, int, unsigned char, int, unsigned char *) {}
void drawThickLine(int, int, int, int, unsigned char, unsigned char, int) {}
void drawBox(int, int, int, int, unsigned char, unsigned char, unsigned char *) {}
void drawBoxPanel(int, int, int, int, unsigned char, unsigned char, unsigned char *) {}
void drawSprite(int, int, int) {}
