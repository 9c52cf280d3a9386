// Display: the 16-bit video mode and the 8-bit surfaces the game draws on,
// the palette, the title letters and frame presentation.
//
// Everything is drawn one byte per pixel in palette indices and converted
// to the display's 16-bit format once per frame through pal16.
#include "platform/screen.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/clrtbl.h"
#include "base/defs.h"
#include "platform/pixelword.h"
#include "platform/video.h"
#include "platform/window.h"

SDL_Surface *real_video, *video, *layer, *lpanel, *rpanel;
static SDL_Rect layerRect, lpanelRect, rpanelRect, panelClearRect;
unsigned char *buf, *lpbuf, *rpbuf;
unsigned char *l1buf, *l2buf, *pbuf;
int pitch, lyrSize;
static int brightness = 224;
Uint16 pal16[256];
const char *spriteFile[SPRITE_NUM] = {
    "title_v.bmp", "title_o.bmp", "title_r.bmp", "title_t.bmp",
    "title_u.bmp", "title_x.bmp", "title_e.bmp",
};
SDL_Surface *sprite[SPRITE_NUM];
const char *teskLogo_filename = "tesk.bmp";
SDL_Surface *teskLogo;
// The logo already in the shadow surface's format: the 16-to-8-bit mapping
// is done once instead of at every start-up frame.
SDL_Surface *teskLogo8;
SDL_Joystick *stick;

// Colour of the title bitmaps' background while they are converted: the
// shadow palette's entry 0 is set to it, so those pixels become index 0,
// the colour key.
static const PaletteColor SPRITE_KEY_COLOR = {100, 0, 0, 0};
static const PaletteColor WHITE = {255, 255, 255, 0};

// ---- video surfaces, palette, presentation ---------------------------------

static SDL_Surface *makeSurface(int w, int h, SDL_PixelFormat *fmt)
{
    SDL_Surface *s = SDL_CreateRGBSurface(0, w, h, 8, fmt->Rmask, fmt->Gmask, fmt->Bmask, fmt->Amask);
    if (!s) {
        fprintf(stderr, "Couldn't create surface: %s\n", SDL_GetError());
        exit(1);
    }
    return s;
}

// Entries first .. first + n - 1 of the palette color into a surface's.
static void setColors(SDL_Surface *s, int first, int n)
{
    SDL_Color c[256];
    for (int i = 0; i < n; i++) {
        const PaletteColor &p = color[first + i];
        c[i].r = p.r;
        c[i].g = p.g;
        c[i].b = p.b;
        c[i].unused = p.unused;
    }
    SDL_SetColors(s, c, first, n);
}

static void makeImagePath(char *path, size_t size, const char *name)
{
    snprintf(path, size, "%simages/%s", datapath, name);
}

// Loads a bitmap from the data directory; NULL when it cannot be read.
static SDL_Surface *loadImage(const char *path)
{
    return SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
}

static void loadSprites(void)
{
    char path[DATAPATH_MAX + 64];
    for (int i = 0; i < SPRITE_NUM; i++) {
        makeImagePath(path, sizeof(path), spriteFile[i]);
        SDL_Surface *img = loadImage(path);
        if (!img) {
            printf("Error 1: %s\n", SDL_GetError());
            fflush(stdout);
            fprintf(stderr, "Unable to load: %s\n", path);
            SDL_Quit();
            exit(1);
        }
        sprite[i] = SDL_ConvertSurface(img, video->format, SDL_SRCCOLORKEY | SDL_HWSURFACE);
        SDL_FreeSurface(img);
        // A bitmap that loads but cannot be converted is as unusable as a
        // missing one; the title would draw through a null surface.
        if (!sprite[i]) {
            printf("Error 1: %s\n", SDL_GetError());
            fflush(stdout);
            fprintf(stderr, "Unable to load: %s\n", path);
            SDL_Quit();
            exit(1);
        }
        SDL_SetColorKey(sprite[i], SDL_SRCCOLORKEY | SDL_RLEACCEL, 0);
    }
}

// The title letters as plain bytes beside the shadow index each of their
// indices becomes in SDL's blit (found by blitting all 256 once), so that
// drawing one is a byte loop instead of the library's keyed blit.
typedef struct {
    int w, h;
    Uint32 key;
    unsigned char *pixels;
    unsigned char toShadow[256];
} Letter;

static Letter letter[SPRITE_NUM];

static void mapLikeBlit(SDL_Surface *from, unsigned char *map)
{
    SDL_Surface *probe = SDL_CreateRGBSurface(0, 256, 1, 8, 0, 0, 0, 0);
    SDL_Surface *out = SDL_CreateRGBSurface(0, 256, 1, 8, 0, 0, 0, 0);
    if (!probe || !out) {
        fprintf(stderr, "Couldn't create surface: %s\n", SDL_GetError());
        exit(1);
    }
    SDL_SetColors(probe, from->format->palette->colors, 0, from->format->palette->ncolors);
    SDL_SetColors(out, video->format->palette->colors, 0, video->format->palette->ncolors);
    for (int i = 0; i < 256; i++)
        ((Uint8 *)probe->pixels)[i] = (Uint8)i;
    SDL_UpperBlit(probe, NULL, out, NULL);
    memcpy(map, out->pixels, 256);
    SDL_FreeSurface(probe);
    SDL_FreeSurface(out);
}

static void copyLetters(void)
{
    for (int n = 0; n < SPRITE_NUM; n++) {
        SDL_Surface *s = sprite[n];
        Letter *l = &letter[n];
        l->w = s->w;
        l->h = s->h;
        l->key = s->format->colorkey;
        l->pixels = (unsigned char *)malloc((size_t)(s->w * s->h));
        if (!l->pixels) {
            fputs("Couldn't malloc buffer.", stderr);
            exit(1);
        }
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; y++)
            memcpy(l->pixels + y * s->w, (Uint8 *)s->pixels + y * s->pitch, s->w);
        SDL_UnlockSurface(s);
        // The letters were all converted to one format: the map of the
        // first serves the others whose palette is the same.
        SDL_Palette *p0 = sprite[0]->format->palette, *p = s->format->palette;
        if (n > 0 && p->ncolors == p0->ncolors &&
            !memcmp(p->colors, p0->colors, sizeof(SDL_Color) * p->ncolors))
            memcpy(l->toShadow, letter[0].toShadow, sizeof(l->toShadow));
        else
            mapLikeBlit(s, l->toShadow);
    }
}

static void loadLogo(void)
{
    char path[DATAPATH_MAX + 64];
    makeImagePath(path, sizeof(path), teskLogo_filename);
    SDL_Surface *img = loadImage(path);
    if (img) {
        teskLogo = SDL_DisplayFormat(img);
        SDL_FreeSurface(img);
    }
    if (teskLogo)
        teskLogo8 = SDL_ConvertSurface(teskLogo, video->format, 0);
    if (!img || !teskLogo || !teskLogo8) {
        fprintf(stderr, "Unable to load: %s\n", path);
        SDL_Quit();
        exit(1);
    }
}

// Palette index to display pixel, read from the shadow surface's palette.
static void makePal16(void)
{
    for (int i = 0; i < 256; i++) {
        Uint8 r, g, b;
        SDL_GetRGB(i, video->format, &r, &g, &b);
        pal16[i] = (Uint16)SDL_MapRGB(real_video->format, r, g, b);
    }
}

// The passes over whole pictures load and store whole words at row starts:
// every row of the shadow surface, the field and the panels must start on
// one. SDL's surfaces come from malloc and their pitches here are multiples
// of eight, so this holds wherever malloc does.
static void checkAligned(void)
{
    SDL_Surface *s[] = {video, layer, lpanel, rpanel};
    for (SDL_Surface *f : s)
        if (((uintptr_t)f->pixels | (uintptr_t)f->pitch) % sizeof(Word)) {
            fputs("The picture buffers do not start on a machine word.\n", stderr);
            exit(1);
        }
}

static void allocBuffers(void)
{
    lyrSize = pitch * LAYER_HEIGHT;
    pbuf = (unsigned char *)calloc(lyrSize + 1, 1);
    l1buf = (unsigned char *)calloc(lyrSize + 1, 1);
    l2buf = (unsigned char *)calloc(lyrSize + 1, 1);
    if (!pbuf || !l1buf || !l2buf) {
        fputs("Couldn't malloc buffer.", stderr);
        exit(1);
    }
    pbuf[lyrSize] = 0;
}

static void makeParts(void);

// Display drivers tried in SDL's own order when SDL_VIDEODRIVER names none.
// The text-mode ones (aalib, caca) are left out: without a display they
// would fill the terminal with escape codes. A user may still ask for them.
static const char *VIDEO_DRIVERS[] = {
    "x11", "dga", "fbcon", "directfb", "svgalib", "ggi", "nanox", "qtopia", "wscons", "vgl",
};

// Opens SDL's video with the first display driver that works, unless the
// user named one (SDL_Init then reports its failure). 0 when none works.
static int openDisplay(void)
{
    const char *asked = getenv("SDL_VIDEODRIVER");
    int ok = 0;
    if (asked && asked[0])
        return 1;
    for (const char *name : VIDEO_DRIVERS) {
        setenv("SDL_VIDEODRIVER", name, 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            ok = 1;
            break;
        }
    }
    unsetenv("SDL_VIDEODRIVER");
    return ok;
}

void openScreen(void)
{
    // The game takes no mouse input, and a console has no mouse for SDL's
    // framebuffer driver to open: it would fail to start looking for one.
    setenv("SDL_NOMOUSE", "1", 0);
    if (!openDisplay()) {
        fprintf(stderr, "No display: no X server (DISPLAY) or console framebuffer could be opened "
                        "(SDL_VIDEODRIVER chooses another video driver)\n");
        exit(1);
    }
    SDL_ClearError();
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) {
        fprintf(stderr, "Unable to initialize SDL: %s\n", SDL_GetError());
        exit(1);
    }
    atexit(SDL_Quit);

    SDL_ClearError();
    real_video = openWindow();
    if (!real_video) {
        fprintf(stderr, "Unable to create SDL screen: %s\n", SDL_GetError());
        SDL_Quit();
        exit(1);
    }
    video = SDL_CreateRGBSurface(0, SCREEN_WIDTH, SCREEN_HEIGHT, 8, 0, 0, 0, 0);
    if (!video) {
        fprintf(stderr, "Couldn't create surface: %s\n", SDL_GetError());
        exit(1);
    }
    SDL_WM_SetCaption("Vortuxe", NULL);
    SDL_ShowCursor(SDL_DISABLE);

    layer = makeSurface(LAYER_WIDTH, LAYER_HEIGHT, video->format);
    lpanel = makeSurface(PANEL_WIDTH, PANEL_HEIGHT, video->format);
    rpanel = makeSurface(PANEL_WIDTH, PANEL_HEIGHT, video->format);
    setRect(&layerRect, PANEL_WIDTH, 0, LAYER_WIDTH, LAYER_HEIGHT);
    setRect(&lpanelRect, 0, 0, PANEL_WIDTH, PANEL_HEIGHT);
    setRect(&rpanelRect, PANEL_WIDTH + LAYER_WIDTH, 0, PANEL_WIDTH, PANEL_HEIGHT);
    setRect(&panelClearRect, 0, 0, PANEL_WIDTH, PANEL_HEIGHT);
    buf = (unsigned char *)layer->pixels;
    pitch = layer->pitch;
    lpbuf = (unsigned char *)lpanel->pixels;
    rpbuf = (unsigned char *)rpanel->pixels;
    checkAligned();

    for (int i = 0; i < 256; i++) {
        color[i].r = color[i].r * brightness / 256;
        color[i].g = color[i].g * brightness / 256;
        color[i].b = color[i].b * brightness / 256;
    }
    setColors(video, 0, 256);
    setColors(layer, 0, 256);
    setColors(lpanel, 0, 256);
    setColors(rpanel, 0, 256);

    allocBuffers();
    clearLPanel();
    clearRPanel();

    color[0] = SPRITE_KEY_COLOR;
    setColors(video, 0, 1);
    loadSprites();
    color[0] = WHITE;
    setColors(video, 0, 1);
    loadLogo();
    copyLetters();
    makePal16();
    makeParts();

    // Joystick 0 can only be opened once its subsystem is up; without one
    // (or without the subsystem) the keyboard alone is read.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        SDL_JoystickEventState(SDL_ENABLE);
        if (SDL_NumJoysticks() > 0)
            stick = SDL_JoystickOpen(0);
    }
}

// ---- presentation ----------------------------------------------------------
//
// The display keeps the picture of the last frame, so a frame converts only
// the pixels that changed: shown holds, laid out as the screen, the 8-bit
// pixels the display was last converted from, and each present compares
// them a machine word at a time. In a game the play field and the panels
// are converted straight from their own surfaces (shown then holds their
// indices); on the title and the start-up screen the shadow surface is
// composed and converted (shown holds shadow indices). shownFrom says which,
// and any other write to the display sets it to SHOWN_NONE.

enum { SHOWN_NONE, SHOWN_SHADOW, SHOWN_PARTS };
static int shownFrom = SHOWN_NONE;
alignas(Word) static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];

// Changes whenever the display's picture may change: each present, fill or
// new display.
static unsigned stamp;

void forgetShownPicture(void)
{
    shownFrom = SHOWN_NONE;
    stamp++;
}

unsigned displayStamp(void)
{
    return stamp;
}

// For the play field and each panel: the shadow index each of its indices
// became in SDL's blit between their palettes, and the display pixel of
// that. The palettes differ only in entry 0, so when every other index maps
// to itself the composition only has to replace zero bytes (partZero).
typedef struct {
    SDL_Surface *surface;
    int x;
    unsigned char toShadow[256];
    Uint16 toDisplay[256];
} ScreenPart;

static ScreenPart part[3];
static int partZero = -1;

// The field's picture over the trail layers (see fieldOverLayers): each
// first-layer index mixed with an empty second layer, as a shadow index
// and as a display pixel.
static unsigned char layerShadow[256];
static Uint16 layerDisplay[256];

// Whether buf holds the drawings over the layers (fieldOverLayers) rather
// than a whole picture; whether it is all FIELD_CLEAR, as the last present
// left it; whether the field's part of shown is out of date, the
// display's field having been converted from the layers.
static int overLayers, fieldIsClear, fieldShownStale;

// What is known of the rows of the drifting layer, and of which buffer.
static const signed char *trailRows;
static const unsigned char *trailRowsOf;

void knownTrailRows(const signed char *rows, const unsigned char *layer)
{
    trailRows = rows;
    trailRowsOf = layer;
}

// Whether each panel may have been drawn into since its last present.
static int panelDrawn[2] = {1, 1};

void markPanelDrawn(const unsigned char *panel)
{
    panelDrawn[0] |= panel != rpbuf;
    panelDrawn[1] |= panel != lpbuf;
}

static void makePart(ScreenPart *p, SDL_Surface *s, int x)
{
    const SDL_Color *first = p == &part[0] ? NULL : part[0].surface->format->palette->colors;
    p->surface = s;
    p->x = x;
    for (int i = 0; i < 256; i++) {
        // SDL_MapRGB searches the whole palette: an entry the field's
        // palette has too maps as it did there.
        SDL_Color c = s->format->palette->colors[i];
        if (first && c.r == first[i].r && c.g == first[i].g && c.b == first[i].b)
            p->toShadow[i] = part[0].toShadow[i];
        else
            p->toShadow[i] = (unsigned char)SDL_MapRGB(video->format, c.r, c.g, c.b);
        p->toDisplay[i] = pal16[p->toShadow[i]];
    }
}

static void makeParts(void)
{
    makePart(&part[0], layer, PANEL_WIDTH);
    makePart(&part[1], lpanel, 0);
    makePart(&part[2], rpanel, PANEL_WIDTH + LAYER_WIDTH);
    partZero = part[0].toShadow[0];
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 256; i++)
            if (part[k].toShadow[i] != (i ? i : partZero))
                partZero = -1;
    for (int i = 0; i < 256; i++) {
        layerShadow[i] = part[0].toShadow[colorAlp[i][0]];
        layerDisplay[i] = part[0].toDisplay[colorAlp[i][0]];
    }
}

static inline Word zeroBytesTo(Word w, Word z)
{
    Word nonzero = ((w & ONES * 0x7F) + ONES * 0x7F) | w;
    Word zero = ~nonzero & ONES * 0x80;
    return w | (zero >> 7) * z;
}

// The field's pixel from buf over the layers: a drawn index, or where buf is
// clear the mixture of the two layers.
static inline unsigned char fieldIndex(int i)
{
    return buf[i] != FIELD_CLEAR ? buf[i] : colorAlp[l1buf[i]][l2buf[i]];
}

// The field over the layers onto the shadow surface: where buf is clear and
// the second layer empty, a word of first-layer pixels through one table.
static void composeFieldOverLayers(void)
{
    const Word clear = ONES * FIELD_CLEAR;
    for (int y = 0; y < LAYER_HEIGHT; y++) {
        int row = y * pitch;
        unsigned char *dst = (unsigned char *)video->pixels + y * video->pitch + part[0].x;
        for (int x = 0; x < LAYER_WIDTH; x += WORD_BYTES) {
            if (!((loadAligned(buf + row + x) ^ clear) | loadAligned(l2buf + row + x))) {
                mapWord(dst + x, l1buf + row + x, layerShadow);
                continue;
            }
            for (int j = x; j < x + WORD_BYTES; j++)
                dst[j] = part[0].toShadow[fieldIndex(row + j)];
        }
    }
}

// Copies a part onto the shadow surface the way SDL's blit maps it.
static void composePart(const ScreenPart *p)
{
    SDL_Surface *s = p->surface;
    if (p == &part[0] && overLayers) {
        composeFieldOverLayers();
        return;
    }
    for (int y = 0; y < s->h; y++) {
        const unsigned char *src = (const unsigned char *)s->pixels + y * s->pitch;
        unsigned char *dst = (unsigned char *)video->pixels + y * video->pitch + p->x;
        int x = 0;
        if (partZero >= 0)
            for (; x + WORD_BYTES <= s->w; x += WORD_BYTES)
                storeAligned(dst + x, zeroBytesTo(loadAligned(src + x), (Word)partZero));
        for (; x < s->w; x++)
            dst[x] = p->toShadow[src[x]];
    }
}

// The four or eight display pixels of a changed word whose bytes are all
// one index: a lookup and two word stores instead of a lookup a pixel.
static inline int mapFlatWord(Uint16 *d, Word w, const Uint16 *table)
{
    if (w != (w & 0xFF) * ONES)
        return 0;
    Word pair = (Word)table[w & 0xFF] * (~(Word)0 / 0xFFFF);
    storeWord((unsigned char *)d, pair);
    storeWord((unsigned char *)d + WORD_BYTES, pair);
    return 1;
}

// Converts the changed pixels of a w x h picture whose top-left corner is
// at screen column x0 and row y0, or all of them when full is set. A row whose first
// word changed is not compared as a whole: in play most rows of the field
// change, most rows of the panels do not. FLAT converts a changed word of
// one index with one lookup: the start-up screen and the title change wide
// areas of one colour; the play field has few such words, where the test
// costs more than it saves. Kept out of GCC's interprocedural passes: with the shadow's
// constant sizes, GCC warns about its tail loops that never run.
template <int FLAT>
__attribute__((noipa)) static void convertChanged(const unsigned char *src, int srcPitch, int w, int h,
                                                  int x0, int y0, const Uint16 *table, int full)
{
    // Locals: the stores could alias the surface record.
    unsigned char *pixels = (unsigned char *)real_video->pixels;
    int displayPitch = real_video->pitch;
    for (int y = 0; y < h; y++) {
        const unsigned char *s = src + y * srcPitch;
        unsigned char *was = shown + (y0 + y) * SCREEN_WIDTH + x0;
        Uint16 *d = (Uint16 *)(pixels + (y0 + y) * displayPitch) + x0;
        int x = 0;
        if (full) {
            for (; x + WORD_BYTES <= w; x += WORD_BYTES) {
                Word now = loadAligned(s + x);
                storeAligned(was + x, now);
                mapWord(d + x, s + x, table);
            }
            for (; x < w; x++)
                d[x] = table[was[x] = s[x]];
            continue;
        }
        if (w >= WORD_BYTES && loadAligned(s) == loadAligned(was) && bytesEqual(s, was, w))
            continue; // most rows of the panels, all of a still picture
        for (; x + WORD_BYTES <= w; x += WORD_BYTES) {
            // The store whether or not the word changed: it fills the
            // branch's delay slot on MIPS instead of a no-op.
            Word now = loadAligned(s + x), old = loadAligned(was + x);
            storeAligned(was + x, now);
            if (now != old && !(FLAT && mapFlatWord(d + x, now, table)))
                mapWord(d + x, s + x, table);
        }
        for (; x < w; x++) {
            if (s[x] == was[x])
                continue;
            was[x] = s[x];
            d[x] = table[s[x]];
        }
    }
}

static int lockDisplay(void)
{
    return !SDL_MUSTLOCK(real_video) || SDL_LockSurface(real_video) >= 0;
}

static void showDisplay(void)
{
    if (SDL_MUSTLOCK(real_video))
        SDL_UnlockSurface(real_video);
    showFrame();
}

// Converts rows y0 to y1 - 1 of the shadow surface into the display and
// shows it; the other rows must be as last presented, unless the display
// holds something else, when every row is converted.
static void presentVideo(int y0, int y1)
{
    if (!lockDisplay())
        return;
    if (shownFrom != SHOWN_SHADOW)
        y0 = 0, y1 = SCREEN_HEIGHT;
    convertChanged<1>((const unsigned char *)video->pixels + y0 * video->pitch, video->pitch,
                      SCREEN_WIDTH, y1 - y0, 0, y0, pal16, shownFrom != SHOWN_SHADOW);
    shownFrom = SHOWN_SHADOW;
    stamp++;
    showDisplay();
}

// The display pixels of a field word with drawn pixels over an empty
// second layer: each pixel the drawn index or the first layer's, through
// its table. Every byte is read before the first store.
static inline void drawnWord(Uint16 *d, const unsigned char *o, const unsigned char *a)
{
    const Uint16 *table = part[0].toDisplay;
#define DRAWN_PIXEL(j) d[j] = v##j != FIELD_CLEAR ? table[v##j] : layerDisplay[a[j]]
    unsigned char v0 = o[0], v1 = o[1], v2 = o[2], v3 = o[3];
    if (WORD_BYTES > 4) {
        unsigned char v4 = o[4], v5 = o[5], v6 = o[6], v7 = o[7];
        DRAWN_PIXEL(4);
        DRAWN_PIXEL(5);
        DRAWN_PIXEL(6);
        DRAWN_PIXEL(7);
    }
    DRAWN_PIXEL(0);
    DRAWN_PIXEL(1);
    DRAWN_PIXEL(2);
    DRAWN_PIXEL(3);
#undef DRAWN_PIXEL
}

// The same where the second layer is not empty: few words, the frags' smoke.
static __attribute__((noinline)) void mixedWord(Uint16 *d, const unsigned char *o,
                                                const unsigned char *a, const unsigned char *b)
{
    for (int j = 0; j < WORD_BYTES; j++)
        d[j] = part[0].toDisplay[o[j] != FIELD_CLEAR ? o[j] : colorAlp[a[j]][b[j]]];
}

// The field over the layers into the display, every pixel: the blend and
// the present in one pass, each layer word read once. Most field words
// change from frame to frame, so nothing is compared. buf is left clear
// for the next frame's drawings: only its drawn words need a store.
static_assert(LAYER_WIDTH % (2 * sizeof(Word)) == 0, "rows of the field are whole pairs of words");

static void convertFieldOverLayers(void)
{
    const Word clear = ONES * FIELD_CLEAR;
    // Locals: the stores could alias the buffer pointers.
    unsigned char *o = buf;
    const unsigned char *a = l1buf, *b = l2buf;
    unsigned char *pixels = (unsigned char *)real_video->pixels + part[0].x * 2;
    int displayPitch = real_video->pitch;
    const signed char *known = trailRowsOf == l2buf ? trailRows : NULL;
    for (int y = 0; y < LAYER_HEIGHT; y++, o += pitch, a += pitch, b += pitch) {
        Uint16 *d = (Uint16 *)(pixels + y * displayPitch);
        if (known && known[y] == 1) {
            // Most rows: the second layer is known empty, two words a turn.
            for (int x = 0; x < LAYER_WIDTH; x += 2 * WORD_BYTES) {
                Word w0 = loadAligned(o + x), w1 = loadAligned(o + x + WORD_BYTES);
                if (w0 == clear) {
                    mapWord(d + x, a + x, layerDisplay);
                } else {
                    drawnWord(d + x, o + x, a + x);
                    storeAligned(o + x, clear);
                }
                if (w1 == clear) {
                    mapWord(d + x + WORD_BYTES, a + x + WORD_BYTES, layerDisplay);
                } else {
                    drawnWord(d + x + WORD_BYTES, o + x + WORD_BYTES, a + x + WORD_BYTES);
                    storeAligned(o + x + WORD_BYTES, clear);
                }
            }
            continue;
        }
        for (int x = 0; x < LAYER_WIDTH; x += WORD_BYTES) {
            Word wo = loadAligned(o + x), wb = loadAligned(b + x);
            if (!((wo ^ clear) | wb)) {
                mapWord(d + x, a + x, layerDisplay);
                continue;
            }
            if (wb)
                mixedWord(d + x, o + x, a + x, b + x);
            else
                drawnWord(d + x, o + x, a + x);
            storeAligned(o + x, clear);
        }
    }
    fieldIsClear = 1;
    fieldShownStale = 1;
}

// The play field and the panels straight into the display. A panel that
// nothing drew into since it was last converted is left as it is shown.
static void presentParts(void)
{
    if (!lockDisplay())
        return;
    int again = shownFrom == SHOWN_PARTS;
    if (overLayers) {
        convertFieldOverLayers();
    } else {
        SDL_Surface *s = part[0].surface;
        convertChanged<0>((const unsigned char *)s->pixels, s->pitch, s->w, s->h, part[0].x, 0,
                          part[0].toDisplay, !again || fieldShownStale);
        fieldShownStale = 0;
    }
    for (int k = 1; k < 3; k++) {
        SDL_Surface *s = part[k].surface;
        if (again && !panelDrawn[k - 1])
            continue;
        convertChanged<0>((const unsigned char *)s->pixels, s->pitch, s->w, s->h, part[k].x, 0,
                          part[k].toDisplay, !again);
        panelDrawn[k - 1] = 0;
    }
    shownFrom = SHOWN_PARTS;
    stamp++;
    showDisplay();
}

// Composes the play field and the panels onto the shadow surface, so that
// something can be drawn over them (the title letters) before presentScreen.
void copyScreen(void)
{
    for (int k = 0; k < 3; k++)
        composePart(&part[k]);
}

void presentScreen(void)
{
    presentVideo(0, SCREEN_HEIGHT);
}

void presentScreenRows(int y0, int y1)
{
    presentVideo(y0 < 0 ? 0 : y0, y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : y1 < y0 ? y0 : y1);
}

// Shows the play field and the panels as they are.
void flipScreen(void)
{
    presentParts();
}

// FNV-1a over the presented 16-bit picture, low byte first.
unsigned int frameHash(void)
{
    unsigned int h = 2166136261u;
    if (!real_video)
        return h;
    if (SDL_MUSTLOCK(real_video) && SDL_LockSurface(real_video) < 0)
        return h;
    for (int y = 0; y < real_video->h; y++) {
        const Uint16 *row = (const Uint16 *)((const Uint8 *)real_video->pixels + y * real_video->pitch);
        for (int x = 0; x < real_video->w; x++) {
            h = (h ^ (row[x] & 0xff)) * 16777619u;
            h = (h ^ (row[x] >> 8)) * 16777619u;
        }
    }
    if (SDL_MUSTLOCK(real_video))
        SDL_UnlockSurface(real_video);
    return h;
}

void clearLPanel(void)
{
    SDL_FillRect(lpanel, &panelClearRect, 0);
    markPanelDrawn(lpbuf);
}

void clearRPanel(void)
{
    SDL_FillRect(rpanel, &panelClearRect, 0);
    markPanelDrawn(rpbuf);
}

// buf becomes the drawings over the layers, all clear so far: whole word
// stores, four a turn, unless the last present left it clear.
void fieldOverLayers(void)
{
    overLayers = 1;
    if (fieldIsClear) {
        fieldIsClear = 0;
        return;
    }
    fillAligned(buf, ONES * FIELD_CLEAR, lyrSize);
}

void closeSDL(void)
{
    SDL_ShowCursor(SDL_ENABLE);
}

// Shows the display again, unchanged.
void showDisplayAgain(void)
{
    if (lockDisplay())
        showDisplay();
}

// The whole display in one 16-bit colour, a machine word at a time. A fill
// with the colour the display already holds (the fade's 16-bit greys come
// in pairs) only shows it again.
void fillDisplay(Uint32 c)
{
    static Uint32 filled;
    static unsigned filledAt = ~0u;
    if (filledAt == stamp && filled == c) {
        showDisplayAgain();
        return;
    }
    if (!lockDisplay())
        return;
    Word w = 0;
    for (int k = 0; k < WORD_BYTES / 2; k++)
        w = (w << 16) | (Uint16)c;
    // Locals: byte stores could alias the surface record.
    unsigned char *pixels = (unsigned char *)real_video->pixels;
    int rowBytes = real_video->w * 2, h = real_video->h, rowPitch = real_video->pitch;
    if (rowPitch == rowBytes && !((uintptr_t)pixels % WORD_BYTES) &&
        !(rowBytes * h % (4 * WORD_BYTES))) {
        // One run of whole words, four stores a turn.
        fillAligned(pixels, w, rowBytes * h);
        h = 0;
    }
    for (int y = 0; y < h; y++) {
        unsigned char *row = pixels + y * rowPitch;
        if (rowBytes >= WORD_BYTES && !((uintptr_t)row & 1)) {
            fillPattern(row, w, rowBytes);
            continue;
        }
        for (int x = 0; x < rowBytes; x += 2) {
            Uint16 v = (Uint16)c;
            memcpy(row + x, &v, 2);
        }
    }
    forgetShownPicture();
    filled = c;
    filledAt = stamp;
    showDisplay();
}

// Copies the bitmap onto the shadow surface, clipped to it, leaving out the
// pixels of the colour key, each index mapped as SDL's blit maps it.
void drawSprite(int n, int x, int y)
{
    if (n < 0 || n >= SPRITE_NUM || !sprite[n] || !letter[n].pixels)
        return;
    const Letter *l = &letter[n];
    SDL_Rect r;
    setRect(&r, x, y, 0, 0); // the blit's 16-bit position
    int sx = r.x < 0 ? -r.x : 0, sy = r.y < 0 ? -r.y : 0;
    int w = l->w - sx, h = l->h - sy, dx = r.x + sx, dy = r.y + sy;
    if (dx + w > video->w)
        w = video->w - dx;
    if (dy + h > video->h)
        h = video->h - dy;
    // Locals: the byte stores could alias the records.
    const unsigned char *map = l->toShadow, *pixels = l->pixels;
    unsigned char *screen = (unsigned char *)video->pixels;
    unsigned int key = l->key;
    int lw = l->w, vp = video->pitch;
    for (int j = 0; j < h; j++) {
        const unsigned char *src = pixels + (sy + j) * lw + sx;
        unsigned char *dst = screen + (dy + j) * vp + dx;
        for (int i = 0; i < w; i++)
            if (src[i] != key)
                dst[i] = map[src[i]];
    }
}

void shadowBox(int x, int y, int w, int h, int color)
{
    if (!video)
        return;
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > video->w)
        w = video->w - x;
    if (y + h > video->h)
        h = video->h - y;
    unsigned char c = part[0].toShadow[color & 255];
    for (int j = 0; j < h; j++)
        memset((unsigned char *)video->pixels + (y + j) * video->pitch + x, c, w > 0 ? (size_t)w : 0);
}
