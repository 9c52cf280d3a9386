/* The page's display for SDL 1.2, built in place of SDL's dummy video
   driver (same bootstrap name): a software screen of 16 or 32 bits whose
   updated rectangles are converted to RGBA and put on the page's canvas,
   and the keys the page queues (webKey) delivered as SDL key events.
   Under node (the headless driver) there is no canvas and no key: it is
   the dummy driver it replaces. */
#include "SDL_config.h"
#include "SDL_video.h"
#include "../SDL_sysvideo.h"
#include "../SDL_pixels_c.h"
#include "../../events/SDL_sysevents.h"
#include "../../events/SDL_events_c.h"
#include "SDL_nullvideo.h"

#include <emscripten.h>

#define KEY_QUEUE 256

static Uint8 *rgba; /* the canvas's pixels, the screen's size */
static int rgbaW, rgbaH;

/* Keys as the page sent them; a key that went down and up between two
   pumps is seen down for one pump, so a short tap still counts. */
static struct {
    int sym, down;
} keyQueue[KEY_QUEUE];
static int keyHead, keyTail;

EMSCRIPTEN_KEEPALIVE void webKey(int sym, int down)
{
    int next = (keyTail + 1) % KEY_QUEUE;
    if (next == keyHead || sym <= 0 || sym >= SDLK_LAST)
        return;
    keyQueue[keyTail].sym = sym;
    keyQueue[keyTail].down = down;
    keyTail = next;
}

/* Called by the audio driver at each pump (defined there). */
extern void webAudioPump(void);

static void WEB_PumpEvents(_THIS)
{
    Uint8 pressedNow[SDLK_LAST];
    SDL_memset(pressedNow, 0, sizeof(pressedNow));
    while (keyHead != keyTail) {
        int sym = keyQueue[keyHead].sym, down = keyQueue[keyHead].down;
        SDL_keysym k;
        if (!down && pressedNow[sym])
            break; /* the release waits for the next pump */
        keyHead = (keyHead + 1) % KEY_QUEUE;
        if (down)
            pressedNow[sym] = 1;
        SDL_memset(&k, 0, sizeof(k));
        k.sym = (SDLKey)sym;
        k.scancode = (Uint8)sym;
        SDL_PrivateKeyboard(down ? SDL_PRESSED : SDL_RELEASED, &k);
    }
    webAudioPump();
}

static void WEB_InitOSKeymap(_THIS) {}

static int WEB_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
    vformat->BitsPerPixel = 16;
    vformat->BytesPerPixel = 2;
    return 0;
}

static SDL_Rect **WEB_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
    return (SDL_Rect **)-1;
}

static SDL_Surface *WEB_SetVideoMode(_THIS, SDL_Surface *current, int width, int height, int bpp,
                                     Uint32 flags)
{
    Uint32 r = 0xF800, g = 0x07E0, b = 0x001F;
    if (bpp != 16) {
        bpp = 32;
        r = 0xFF0000;
        g = 0x00FF00;
        b = 0x0000FF;
    }
    SDL_free(this->hidden->buffer);
    SDL_free(rgba);
    this->hidden->buffer = SDL_calloc(1, width * height * (bpp / 8));
    rgba = SDL_calloc(1, width * height * 4);
    if (!this->hidden->buffer || !rgba) {
        SDL_OutOfMemory();
        return NULL;
    }
    if (!SDL_ReallocFormat(current, bpp, r, g, b, 0))
        return NULL;
    current->flags = flags & SDL_FULLSCREEN;
    this->hidden->w = current->w = rgbaW = width;
    this->hidden->h = current->h = rgbaH = height;
    current->pitch = width * (bpp / 8);
    current->pixels = this->hidden->buffer;
    EM_ASM(
        {
            if (Module.webCanvasSize)
                Module.webCanvasSize($0, $1);
        },
        width, height);
    return current;
}

static int WEB_AllocHWSurface(_THIS, SDL_Surface *surface)
{
    return -1;
}

static void WEB_FreeHWSurface(_THIS, SDL_Surface *surface) {}

static int WEB_LockHWSurface(_THIS, SDL_Surface *surface)
{
    return 0;
}

static void WEB_UnlockHWSurface(_THIS, SDL_Surface *surface) {}

/* The rectangles to RGBA, then one put of their union on the canvas. */
static void WEB_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
    SDL_Surface *s = this->screen;
    int x0 = rgbaW, y0 = rgbaH, x1 = 0, y1 = 0, i, x, y;
    if (!s || !rgba)
        return;
    for (i = 0; i < numrects; i++) {
        SDL_Rect *r = &rects[i];
        int rx1 = r->x + r->w > rgbaW ? rgbaW : r->x + r->w;
        int ry1 = r->y + r->h > rgbaH ? rgbaH : r->y + r->h;
        for (y = r->y; y < ry1; y++) {
            Uint8 *out = rgba + (y * rgbaW + r->x) * 4;
            if (s->format->BitsPerPixel == 16) {
                Uint16 *in = (Uint16 *)((Uint8 *)s->pixels + y * s->pitch) + r->x;
                for (x = r->x; x < rx1; x++, in++, out += 4) {
                    Uint16 p = *in;
                    out[0] = (Uint8)(((p >> 11) << 3) | (p >> 13));
                    out[1] = (Uint8)((((p >> 5) & 63) << 2) | ((p >> 9) & 3));
                    out[2] = (Uint8)(((p & 31) << 3) | ((p >> 2) & 7));
                    out[3] = 255;
                }
            } else {
                Uint32 *in = (Uint32 *)((Uint8 *)s->pixels + y * s->pitch) + r->x;
                for (x = r->x; x < rx1; x++, in++, out += 4) {
                    out[0] = (Uint8)(*in >> 16);
                    out[1] = (Uint8)(*in >> 8);
                    out[2] = (Uint8)*in;
                    out[3] = 255;
                }
            }
        }
        if (r->x < x0)
            x0 = r->x;
        if (r->y < y0)
            y0 = r->y;
        if (rx1 > x1)
            x1 = rx1;
        if (ry1 > y1)
            y1 = ry1;
    }
    if (x1 > x0 && y1 > y0)
        EM_ASM(
            {
                if (Module.webPresent)
                    Module.webPresent($0, $1, $2, $3, $4, $5, $6);
            },
            rgba, rgbaW, rgbaH, x0, y0, x1 - x0, y1 - y0);
}

static int WEB_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
    return 1;
}

static void WEB_VideoQuit(_THIS)
{
    SDL_free(this->hidden->buffer);
    this->hidden->buffer = NULL;
    if (this->screen)
        this->screen->pixels = NULL;
    SDL_free(rgba);
    rgba = NULL;
}

static int WEB_Available(void)
{
    return 1;
}

static void WEB_DeleteDevice(SDL_VideoDevice *device)
{
    SDL_free(device->hidden);
    SDL_free(device);
}

static SDL_VideoDevice *WEB_CreateDevice(int devindex)
{
    SDL_VideoDevice *device = (SDL_VideoDevice *)SDL_calloc(1, sizeof(SDL_VideoDevice));
    if (device)
        device->hidden = (struct SDL_PrivateVideoData *)SDL_calloc(1, sizeof(*device->hidden));
    if (!device || !device->hidden) {
        SDL_OutOfMemory();
        SDL_free(device);
        return NULL;
    }
    device->VideoInit = WEB_VideoInit;
    device->ListModes = WEB_ListModes;
    device->SetVideoMode = WEB_SetVideoMode;
    device->SetColors = WEB_SetColors;
    device->UpdateRects = WEB_UpdateRects;
    device->VideoQuit = WEB_VideoQuit;
    device->AllocHWSurface = WEB_AllocHWSurface;
    device->LockHWSurface = WEB_LockHWSurface;
    device->UnlockHWSurface = WEB_UnlockHWSurface;
    device->FreeHWSurface = WEB_FreeHWSurface;
    device->InitOSKeymap = WEB_InitOSKeymap;
    device->PumpEvents = WEB_PumpEvents;
    device->free = WEB_DeleteDevice;
    return device;
}

VideoBootStrap DUMMY_bootstrap = {"dummy", "the page's canvas", WEB_Available, WEB_CreateDevice};
