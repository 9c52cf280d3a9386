// Display: the 16-bit video mode and the 8-bit surfaces the game draws on,
// the palette, frame presentation, the trail-layer effects, input, the
// start-up logo and the drawing primitives.
//
// Everything is drawn one byte per pixel in palette indices and converted
// to the display's 16-bit format once per frame through pal16.
#include "screen.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clrtbl.h"
#include "defs.h"
#include "degutil.h"
#include "video.h"
#include "window.h"

SDL_Surface *real_video, *video, *layer, *lpanel, *rpanel;
static SDL_Rect layerRect, lpanelRect, rpanelRect, panelClearRect;
unsigned char *buf, *lpbuf, *rpbuf;
unsigned char *l1buf, *l2buf, *pbuf;
signed short smokeSrcX[LAYER_WIDTH], smokeSrcY[LAYER_HEIGHT];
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
static SDL_Surface *teskLogo8;
SDL_Joystick *stick;
Sint16 (*joyAxis)(SDL_Joystick *stick, int axis) = SDL_JoystickGetAxis;
Uint8 (*joyButton)(SDL_Joystick *stick, int button) = SDL_JoystickGetButton;
Uint8 *keys;
static int initted = 0;
int replayPad = -1;

// Colour of the title bitmaps' background while they are converted: the
// shadow palette's entry 0 is set to it, so those pixels become index 0,
// the colour key.
static const PaletteColor SPRITE_KEY_COLOR = {100, 0, 0, 0};
static const PaletteColor WHITE = {255, 255, 255, 0};

static_assert(KEY_NUM == SDLK_LAST && KEY_PAUSE == SDLK_RETURN && KEY_QUIT == SDLK_ESCAPE &&
                  KEY_UP == SDLK_UP && KEY_DOWN == SDLK_DOWN && KEY_RIGHT == SDLK_RIGHT &&
                  KEY_LEFT == SDLK_LEFT && KEY_FIRE == SDLK_LCTRL && KEY_SLOW == SDLK_LALT,
              "the key codes of screen.h are SDL's");

#define JOY_DEAD 16384
#define INTRO_DELAY 50
#define INTRO_LETTER_Y 48
#define INTRO_LETTER_GAP 4

// Pixels are bytes; the passes over whole pictures move a machine word of
// them at a time (four on the handheld, eight on a 64-bit desktop), through
// memcpy so that any address works.
typedef unsigned long Word;
#define WORD_BYTES ((int)sizeof(Word))
static_assert(sizeof(Word) == 4 || sizeof(Word) == 8, "pixel words are four or eight bytes");
static const Word ONES = ~(Word)0 / 255;

static inline Word loadWord(const unsigned char *p)
{
    Word w;
    memcpy(&w, p, sizeof(w));
    return w;
}

static inline void storeWord(unsigned char *p, Word w)
{
    memcpy(p, &w, sizeof(w));
}

// n bytes of one colour: whole words, the last one overlapping the one
// before it, so a run costs a store per word and no tail loop. Runs shorter
// than a word are two overlapping stores of four or two bytes.
static inline void fillBytes(unsigned char *p, unsigned char c, int n)
{
    if (n >= WORD_BYTES) {
        Word w = ONES * c;
        for (int i = 0; i < n - WORD_BYTES; i += WORD_BYTES)
            storeWord(p + i, w);
        storeWord(p + n - WORD_BYTES, w);
    } else if (n >= 4) {
        Uint32 w = 0x01010101u * c;
        memcpy(p, &w, 4);
        memcpy(p + n - 4, &w, 4);
    } else if (n >= 2) {
        Uint16 w = (Uint16)(0x0101u * c);
        memcpy(p, &w, 2);
        memcpy(p + n - 2, &w, 2);
    } else if (n == 1) {
        p[0] = c;
    }
}

// One word of pixels through a table (8-bit pixels into the display, or a
// layer through the mixtures with an empty second layer), every byte read
// before the first store: a store could otherwise alias the source and
// force reloads.
template <typename T> static inline void mapWord(T *d, const unsigned char *s, const T *t)
{
    unsigned char v0 = s[0], v1 = s[1], v2 = s[2], v3 = s[3];
    if (WORD_BYTES > 4) {
        unsigned char v4 = s[4], v5 = s[5], v6 = s[6], v7 = s[7];
        d[4] = t[v4];
        d[5] = t[v5];
        d[6] = t[v6];
        d[7] = t[v7];
    }
    d[0] = t[v0];
    d[1] = t[v1];
    d[2] = t[v2];
    d[3] = t[v3];
}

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

static void setRect(SDL_Rect *r, int x, int y, int w, int h)
{
    r->x = x;
    r->y = y;
    r->w = w;
    r->h = h;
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

// Source of the drifting layer for each column and each row: a fixed wave
// of -1, 0 or +1, or -1 for a source off the layer, which reads as 0.
static int smokeSource(int v, int size)
{
    int s = v + sctbl[(8 * v) & 1023] / 128;
    return s >= 0 && s < size ? s : -1;
}

// Runs of columns that share one displacement, so each row of the drift is
// a few straight copies instead of a pointer per pixel.
#define SMOKE_RUN_MAX LAYER_WIDTH

typedef struct {
    int x, len, dx; // dx: source column - x; off: the run reads zeros
    int off;
} SmokeRun;

static SmokeRun smokeRun[SMOKE_RUN_MAX];
static int smokeRunNum;

static void makeSmokeMap(void)
{
    for (int y = 0; y < LAYER_HEIGHT; y++)
        smokeSrcY[y] = (signed short)smokeSource(y, LAYER_HEIGHT);
    smokeRunNum = 0;
    for (int x = 0; x < LAYER_WIDTH; x++) {
        int sx = smokeSource(x, LAYER_WIDTH), off = sx < 0, dx = off ? 0 : sx - x;
        smokeSrcX[x] = (signed short)sx;
        SmokeRun *last = smokeRunNum > 0 ? &smokeRun[smokeRunNum - 1] : NULL;
        if (last && last->off == off && last->dx == dx) {
            last->len++;
            continue;
        }
        SmokeRun *r = &smokeRun[smokeRunNum++];
        r->x = x;
        r->len = 1;
        r->dx = dx;
        r->off = off;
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

static void showFadeIn(void);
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

void initSDL(void)
{
    if (initted)
        return;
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
    makeSmokeMap();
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

    showFadeIn();
    initted = 1;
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
static unsigned char shown[SCREEN_WIDTH * SCREEN_HEIGHT];

void forgetShownPicture(void)
{
    shownFrom = SHOWN_NONE;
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

static void makePart(ScreenPart *p, SDL_Surface *s, int x)
{
    p->surface = s;
    p->x = x;
    for (int i = 0; i < 256; i++) {
        SDL_Color c = s->format->palette->colors[i];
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
}

static inline Word zeroBytesTo(Word w, Word z)
{
    Word nonzero = ((w & ONES * 0x7F) + ONES * 0x7F) | w;
    Word zero = ~nonzero & ONES * 0x80;
    return w | (zero >> 7) * z;
}

// Copies a part onto the shadow surface the way SDL's blit maps it.
static void composePart(const ScreenPart *p)
{
    SDL_Surface *s = p->surface;
    for (int y = 0; y < s->h; y++) {
        const unsigned char *src = (const unsigned char *)s->pixels + y * s->pitch;
        unsigned char *dst = (unsigned char *)video->pixels + y * video->pitch + p->x;
        int x = 0;
        if (partZero >= 0)
            for (; x + WORD_BYTES <= s->w; x += WORD_BYTES)
                storeWord(dst + x, zeroBytesTo(loadWord(src + x), (Word)partZero));
        for (; x < s->w; x++)
            dst[x] = p->toShadow[src[x]];
    }
}

// Converts the changed pixels of a w x h picture whose top-left corner is
// at screen column x0, or all of them when full is set. A row whose first
// word changed is not compared as a whole: in play most rows of the field
// change, most rows of the panels do not.
static void convertChanged(const unsigned char *src, int srcPitch, int w, int h, int x0,
                           const Uint16 *table, int full)
{
    // Locals: the stores could alias the surface record.
    unsigned char *pixels = (unsigned char *)real_video->pixels;
    int displayPitch = real_video->pitch;
    for (int y = 0; y < h; y++) {
        const unsigned char *s = src + y * srcPitch;
        unsigned char *was = shown + y * SCREEN_WIDTH + x0;
        Uint16 *d = (Uint16 *)(pixels + y * displayPitch) + x0;
        int x = 0;
        if (full) {
            memcpy(was, s, w);
            for (; x + WORD_BYTES <= w; x += WORD_BYTES)
                mapWord(d + x, s + x, table);
            for (; x < w; x++)
                d[x] = table[s[x]];
            continue;
        }
        if (w >= WORD_BYTES && loadWord(s) == loadWord(was) && !memcmp(s, was, w))
            continue; // most rows of the panels, all of a still picture
        for (; x + WORD_BYTES <= w; x += WORD_BYTES) {
            Word now = loadWord(s + x);
            if (now == loadWord(was + x))
                continue;
            storeWord(was + x, now);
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

// Converts the shadow surface into the display and shows it.
static void presentVideo(void)
{
    if (!lockDisplay())
        return;
    convertChanged((const unsigned char *)video->pixels, video->pitch, SCREEN_WIDTH, SCREEN_HEIGHT, 0,
                   pal16, shownFrom != SHOWN_SHADOW);
    shownFrom = SHOWN_SHADOW;
    showDisplay();
}

// The play field and the panels straight into the display.
static void presentParts(void)
{
    if (!lockDisplay())
        return;
    for (int k = 0; k < 3; k++) {
        SDL_Surface *s = part[k].surface;
        convertChanged((const unsigned char *)s->pixels, s->pitch, s->w, s->h, part[k].x,
                       part[k].toDisplay, shownFrom != SHOWN_PARTS);
    }
    shownFrom = SHOWN_PARTS;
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
    presentVideo();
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
}

void clearRPanel(void)
{
    SDL_FillRect(rpanel, &panelClearRect, 0);
}

void closeSDL(void)
{
    SDL_ShowCursor(SDL_ENABLE);
}

// ---- trail layers ---------------------------------------------------------

// colorDfs on every byte of a word: an index with a non-zero low nibble
// steps one entry lighter, the first entry of a ramp becomes 0.
static inline Word fadeWord(Word w)
{
    Word step = (((w & ONES * 0x0F) + ONES * 0x0F) >> 4) & ONES;
    return (w - step) & ((step << 8) - step);
}

// Between two buffers a run's last word may overlap the one before it: it
// only writes the same faded bytes again.
static void fadeRunApart(unsigned char *dst, const unsigned char *src, int n)
{
    if (n < WORD_BYTES) {
        for (int i = 0; i < n; i++)
            dst[i] = colorDfs[src[i]];
        return;
    }
    for (int i = 0; i < n - WORD_BYTES; i += WORD_BYTES)
        storeWord(dst + i, fadeWord(loadWord(src + i)));
    storeWord(dst + n - WORD_BYTES, fadeWord(loadWord(src + n - WORD_BYTES)));
}

static void fadeRun(unsigned char *dst, const unsigned char *src, int n)
{
    int i = 0;
    for (; i + 2 * WORD_BYTES <= n; i += 2 * WORD_BYTES) {
        Word w0 = loadWord(src + i), w1 = loadWord(src + i + WORD_BYTES);
        storeWord(dst + i, fadeWord(w0));
        storeWord(dst + i + WORD_BYTES, fadeWord(w1));
    }
    for (; i + WORD_BYTES <= n; i += WORD_BYTES)
        storeWord(dst + i, fadeWord(loadWord(src + i)));
    for (; i < n; i++)
        dst[i] = colorDfs[src[i]];
}

// Whether n bytes are all 0, stopping at the first word that is not.
static int bytesAreZero(const unsigned char *p, int n)
{
    int i = 0;
    for (; i + 2 * WORD_BYTES <= n; i += 2 * WORD_BYTES)
        if (loadWord(p + i) | loadWord(p + i + WORD_BYTES))
            return 0;
    for (; i < n; i++)
        if (p[i])
            return 0;
    return 1;
}

// The first layer fades in place. The second is rebuilt faded from its last
// picture, row by row and run by run of the drift, into the other buffer,
// and the two change places: pbuf then holds the last picture, as a copy of
// it would. Empty rows stay empty: an empty row of the first layer is left
// as it is, and a row of the second whose source row is empty is cleared.
void smokeScreen(void)
{
    // Per source row: -1 not looked at yet, else whether it is empty.
    static signed char lastEmpty[LAYER_HEIGHT];
    static const unsigned char zeroRow[LAYER_WIDTH] = {0};
    unsigned char *last = l2buf, *next = pbuf;

    for (int y = 0; y < LAYER_HEIGHT; y++) {
        unsigned char *row = l1buf + y * pitch;
        if (!bytesAreZero(row, pitch))
            fadeRun(row, row, pitch);
    }
    memset(lastEmpty, -1, sizeof(lastEmpty));
    for (int y = 0; y < LAYER_HEIGHT; y++) {
        int sy = smokeSrcY[y];
        unsigned char *dst = next + y * pitch;
        if (sy >= 0 && lastEmpty[sy] < 0)
            lastEmpty[sy] = (signed char)bytesAreZero(last + sy * pitch, LAYER_WIDTH);
        if (colorDfs[0] == 0 && (sy < 0 || lastEmpty[sy])) {
            memset(dst, 0, LAYER_WIDTH);
            continue;
        }
        const unsigned char *src = sy < 0 ? zeroRow : last + sy * pitch;
        for (int k = 0; k < smokeRunNum; k++) {
            const SmokeRun *r = &smokeRun[k];
            if (r->off)
                memset(dst + r->x, colorDfs[0], r->len);
            else
                fadeRunApart(dst + r->x, src + r->x + r->dx, r->len);
        }
    }
    pbuf = last;
    l2buf = next;
}

// One word of both layers through the mixing table, every byte read first.
static inline void mixWord(unsigned char *d, const unsigned char *a, const unsigned char *b)
{
    unsigned char a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    unsigned char b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
    if (WORD_BYTES > 4) {
        unsigned char a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7];
        unsigned char b4 = b[4], b5 = b[5], b6 = b[6], b7 = b[7];
        d[4] = colorAlp[a4][b4];
        d[5] = colorAlp[a5][b5];
        d[6] = colorAlp[a6][b6];
        d[7] = colorAlp[a7][b7];
    }
    d[0] = colorAlp[a0][b0];
    d[1] = colorAlp[a1][b1];
    d[2] = colorAlp[a2][b2];
    d[3] = colorAlp[a3][b3];
}

// Where the second layer is empty and the first holds one index across a
// word (the inside of a background board, the empty field), the word is
// one mixture; elsewhere every pixel is looked up.
void blendScreen(void)
{
    // The mixtures with an empty second layer, as one short table.
    static unsigned char withEmpty[256];
    static int withEmptyMade;
    if (!withEmptyMade) {
        for (int v = 0; v < 256; v++)
            withEmpty[v] = colorAlp[v][0];
        withEmptyMade = 1;
    }
    // Locals: the byte stores could alias the buffer pointers and the size.
    const unsigned char *a = l1buf, *b = l2buf, *t = withEmpty;
    unsigned char *d = buf;
    int n = lyrSize, i = 0;
    for (; i + WORD_BYTES <= n; i += WORD_BYTES) {
        Word wa = loadWord(a + i);
        if (loadWord(b + i) != 0)
            mixWord(d + i, a + i, b + i);
        else if (wa == (wa & 0xff) * ONES)
            storeWord(d + i, ONES * t[wa & 0xff]);
        else
            mapWord(d + i, a + i, t);
    }
    for (; i < n; i++)
        d[i] = colorAlp[a[i]][b[i]];
}

// ---- input ------------------------------------------------------------------

// Until the main loop has read the keyboard no key is down.
static int keyDown(int k)
{
    return keys && keys[k] == 1;
}

int getPadState(void)
{
    int x = 0, y = 0, pad = 0;
    if (replayPad >= 0)
        return replayPad & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT);
    if (stick) {
        x = joyAxis(stick, 0);
        y = joyAxis(stick, 1);
    }
    if (keyDown(SDLK_RIGHT) || keyDown(SDLK_KP6) || x > JOY_DEAD)
        pad |= PAD_RIGHT;
    if (keyDown(SDLK_LEFT) || keyDown(SDLK_KP4) || x < -JOY_DEAD)
        pad |= PAD_LEFT;
    if (keyDown(SDLK_DOWN) || keyDown(SDLK_KP2) || y > JOY_DEAD)
        pad |= PAD_DOWN;
    if (keyDown(SDLK_UP) || keyDown(SDLK_KP8) || y < -JOY_DEAD)
        pad |= PAD_UP;
    return pad;
}

int getButtonState(void)
{
    int b0 = 0, b1 = 0, b2 = 0, b3 = 0, btn = 0;
    if (replayPad >= 0)
        return replayPad & (PAD_BUTTON1 | PAD_BUTTON2);
    if (stick) {
        b0 = joyButton(stick, 0);
        b1 = joyButton(stick, 1);
        b2 = joyButton(stick, 2);
        b3 = joyButton(stick, 3);
    }
    if (keyDown(SDLK_LCTRL) || b0 || b3)
        btn |= PAD_BUTTON1;
    if (keyDown(SDLK_LALT) || b1 || b2)
        btn |= PAD_BUTTON2;
    return btn;
}

// ---- start-up logo ------------------------------------------------------------

static Uint32 shadowGrey(int grey)
{
    Uint8 g = (Uint8)grey;
    return SDL_MapRGB(video->format, g, g, g);
}

// SDL_FillRect on the 8-bit shadow surface as plain row fills: the same
// rectangle (16-bit fields, clipped to the surface), without SDL's
// byte-at-a-time fill.
static void fillShadow(int x, int y, int w, int h, Uint32 c)
{
    SDL_Rect r;
    setRect(&r, x, y, w, h);
    int x0 = r.x > 0 ? r.x : 0, y0 = r.y > 0 ? r.y : 0;
    int x1 = r.x + r.w < video->w ? r.x + r.w : video->w;
    int y1 = r.y + r.h < video->h ? r.y + r.h : video->h;
    for (int row = y0; row < y1; row++)
        if (x1 > x0)
            memset((Uint8 *)video->pixels + row * video->pitch + x0, (int)c, x1 - x0);
}

// The whole display in one 16-bit colour, a machine word at a time.
static void fillDisplay(Uint32 c)
{
    if (!lockDisplay())
        return;
    Word w = 0;
    for (int k = 0; k < WORD_BYTES / 2; k++)
        w = (w << 16) | (Uint16)c;
    // Locals: byte stores could alias the surface record.
    unsigned char *pixels = (unsigned char *)real_video->pixels;
    int rowBytes = real_video->w * 2, h = real_video->h, rowPitch = real_video->pitch;
    for (int y = 0; y < h; y++) {
        unsigned char *row = pixels + y * rowPitch;
        int x = 0;
        for (; x + WORD_BYTES <= rowBytes; x += WORD_BYTES)
            storeWord(row + x, w);
        for (; x < rowBytes; x += 2) {
            Uint16 v = (Uint16)c;
            memcpy(row + x, &v, 2);
        }
    }
    forgetShownPicture();
    showDisplay();
}

// One frame of the start-up screen: the title letters in a centred row, the
// logo under them and a progress bar filled to n / max.
void showIntro_RGB(int n, int max, int grey)
{
    SDL_Rect r;
    int x, total = 0;
    for (int i = 0; i < SPRITE_NUM; i++)
        total += sprite[i]->w + INTRO_LETTER_GAP;
    x = (video->w - total) / 2;

    fillShadow(0, 0, video->w, video->h, shadowGrey(grey));
    for (int i = 0; i < SPRITE_NUM; i++) {
        drawSprite(i, x, INTRO_LETTER_Y);
        x += sprite[i]->w + INTRO_LETTER_GAP;
    }
    int h0 = sprite[0]->h, lh = teskLogo->h;
    setRect(&r, (video->w - teskLogo->w) / 2, h0 + 96, 0, 0);
    SDL_UpperBlit(teskLogo8, NULL, video, &r);

    fillShadow(14, h0 + lh + 142, video->w - 28, 20, shadowGrey(130));
    // The bar stays inside its frame whatever the caller passes.
    if (max > 0) {
        if (n > max)
            n = max;
        if (n > 0)
            fillShadow(16, h0 + lh + 144, n * (video->w - 32) / max, 16, shadowGrey(200));
    }
    presentVideo();
    sysDelay(INTRO_DELAY);
}

void showIntro(int n, int max)
{
    showIntro_RGB(n, max, 255);
}

// Black to mid grey on the bare display, then the letters and the logo on
// a background brightening to white.
static void showFadeIn(void)
{
    for (int g = 0; g < 128; g += 2) {
        fillDisplay(SDL_MapRGB(real_video->format, g, g, g));
        sysDelay(INTRO_DELAY);
    }
    for (int g = 128; g < 256; g += 2)
        showIntro_RGB(0, 100, g);
}

// ---- drawing primitives ---------------------------------------------------------

// Outlined box centred at (x, y) in a buffer of the given width and 240
// rows. A box cut by an edge is outlined along that edge.
static void drawBoxIn(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
                      unsigned char *buffer, int bw)
{
    int left = x - (width >> 1), top = y - (height >> 1);
    int w = width, h = height;
    if (left < 0) {
        w += left;
        left = 0;
    }
    if (left + w >= bw)
        w = bw - left;
    if (w < 2)
        return;
    if (top < 0) {
        h += top;
        top = 0;
    }
    if (top + h > LAYER_HEIGHT)
        h = LAYER_HEIGHT - top;
    if (h < 2)
        return;

    unsigned char *p = buffer + top * bw + left;
    fillBytes(p, color2, w);
    p += bw;
    if (h == 2) {
        fillBytes(p, color2, w);
        return;
    }
    // The rows between are all alike: a word with the left border, words
    // of the inside, a word with the right border ending the row, any two
    // overlapping only where both hold the inside colour.
    int rows = h - 2;
    unsigned char pat[WORD_BYTES];
    memset(pat, color1, sizeof(pat));
    if (w > WORD_BYTES) {
        Word mid = ONES * color1;
        pat[0] = color2;
        Word first = loadWord(pat);
        pat[0] = color1;
        pat[WORD_BYTES - 1] = color2;
        Word last = loadWord(pat);
        if (w <= 2 * WORD_BYTES) {
            for (; rows > 0; rows--, p += bw) {
                storeWord(p, first);
                storeWord(p + w - WORD_BYTES, last);
            }
        }
        for (; rows > 0; rows--, p += bw) {
            storeWord(p, first);
            for (int i = WORD_BYTES; i < w - WORD_BYTES; i += WORD_BYTES)
                storeWord(p + i, mid);
            storeWord(p + w - WORD_BYTES, last);
        }
    } else if (w >= 4) {
        // Four bytes at each end; in a row four wide both are the row.
        Uint32 first, last;
        pat[0] = color2;
        pat[3] = w == 4 ? color2 : color1;
        memcpy(&first, pat, 4);
        pat[0] = w == 4 ? color2 : color1;
        pat[3] = color2;
        memcpy(&last, pat, 4);
        for (; rows > 0; rows--, p += bw) {
            memcpy(p, &first, 4);
            memcpy(p + w - 4, &last, 4);
        }
    } else {
        for (; rows > 0; rows--, p += bw) {
            p[0] = color2;
            p[1] = color1;
            p[w - 1] = color2;
        }
    }
    fillBytes(p, color2, w);
}

void drawBox(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
             unsigned char *buffer)
{
    drawBoxIn(x, y, width, height, color1, color2, buffer, LAYER_WIDTH);
}

void drawBoxPanel(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
                  unsigned char *buffer)
{
    drawBoxIn(x, y, width, height, color1, color2, buffer, PANEL_WIDTH);
}

// A segment ready to draw: start, step along the major axis, the minor
// coordinate in 8.8 fixed point and its increment.
typedef struct {
    int xMajor;
    int major, step, count;
    int minor, minorStep;
} LineWalk;

// Moves the end (pa, pb) of a segment, beyond bound on axis a, onto the
// bound along the segment toward the other end (qa, qb). The product is
// taken in 64 bits, so far-off points cannot overflow.
static void clipEnd(int *pa, int *pb, int qa, int qb, int bound)
{
    *pb = qb + (int)((long long)(*pb - qb) * (qa - bound) / (qa - *pa));
    *pa = bound;
}

// Clips a segment to 0 ... hi on axis a; the b coordinates follow. Returns 0
// when it lies wholly outside.
static int clipAxis(int *a1, int *b1, int *a2, int *b2, int hi)
{
    if (*a1 < 0) {
        if (*a2 < 0)
            return 0;
        clipEnd(a1, b1, *a2, *b2, 0);
    } else if (*a2 < 0) {
        clipEnd(a2, b2, *a1, *b1, 0);
    }
    if (*a1 > hi) {
        if (*a2 > hi)
            return 0;
        clipEnd(a1, b1, *a2, *b2, hi);
    } else if (*a2 > hi) {
        clipEnd(a2, b2, *a1, *b1, hi);
    }
    return 1;
}

// Clips a segment against 0 ... maxX and 0 ... maxY. Returns 0 when nothing
// is left to draw.
static int clipSegment(int *x1, int *y1, int *x2, int *y2, int maxX, int maxY)
{
    return clipAxis(x1, y1, x2, y2, maxX) && clipAxis(y1, x1, y2, x2, maxY);
}

// Centres the runs of width w on the line, clips it against 0 … maxX and
// 0 … maxY and sets up the walk. Returns 0 when nothing is left to draw.
static inline int setupLine(int x1, int y1, int x2, int y2, int w, int maxX, int maxY, LineWalk *lw)
{
    int half = w >> 1, ex = x2 - x1, ey = y2 - y1, ax = abs(ex), ay = abs(ey);
    if (ax < ay) {
        x1 -= half;
        x2 -= half;
    } else {
        y1 -= half;
        y2 -= half;
    }

    // Most segments lie inside: four unsigned comparisons skip the clipping,
    // and the ends stay in registers unless it is needed.
    if (maxX < 0 || maxY < 0 || (unsigned)x1 > (unsigned)maxX || (unsigned)x2 > (unsigned)maxX ||
        (unsigned)y1 > (unsigned)maxY || (unsigned)y2 > (unsigned)maxY) {
        int cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
        if (!clipSegment(&cx1, &cy1, &cx2, &cy2, maxX, maxY))
            return 0;
        x1 = cx1;
        y1 = cy1;
        x2 = cx2;
        y2 = cy2;
        ex = x2 - x1;
        ey = y2 - y1;
        ax = abs(ex);
        ay = abs(ey);
    }

    int md;
    lw->xMajor = ax >= ay;
    if (lw->xMajor) {
        md = ex;
        lw->count = ax;
        lw->minorStep = ey * 256;
        lw->major = x1;
        lw->minor = y1 * 256;
    } else {
        md = ey;
        lw->count = ay;
        lw->minorStep = ex * 256;
        lw->major = y1;
        lw->minor = x1 * 256;
    }
    lw->step = md < 0 ? -1 : 1;
    if (lw->count == 0)
        lw->count = 1;
    lw->minorStep /= lw->count;
    return 1;
}

// A solid line one pixel wide, the bullet wakes: one store a step, eight
// steps a turn of the loop. The minor coordinate never goes below 0, so a
// line along y keeps its row and column in one fixed-point byte offset
// (offset * 256 + minor, the pixel at >> 8). The pixels of a line are all
// distinct, so a line along x is walked left to right whichever way it
// runs, from its last pixel when it runs to the left.
static void drawThinLine(const LineWalk *lw, unsigned char color, unsigned char *buffer)
{
    long n = lw->count, pt = pitch, k = 0;
    if (lw->xMajor) {
        long minor = lw->minor, ms = lw->minorStep;
        unsigned char *p = buffer + lw->major;
        if (lw->step < 0) {
            p -= n - 1;
            minor += (n - 1) * ms;
            ms = -ms;
        }
        for (; k + 8 <= n; k += 8, p += 8, minor += 8 * ms) {
            p[(minor >> 8) * pt] = color;
            p[1 + ((minor + ms) >> 8) * pt] = color;
            p[2 + ((minor + 2 * ms) >> 8) * pt] = color;
            p[3 + ((minor + 3 * ms) >> 8) * pt] = color;
            p[4 + ((minor + 4 * ms) >> 8) * pt] = color;
            p[5 + ((minor + 5 * ms) >> 8) * pt] = color;
            p[6 + ((minor + 6 * ms) >> 8) * pt] = color;
            p[7 + ((minor + 7 * ms) >> 8) * pt] = color;
        }
        if (k + 4 <= n) {
            p[(minor >> 8) * pt] = color;
            p[1 + ((minor + ms) >> 8) * pt] = color;
            p[2 + ((minor + 2 * ms) >> 8) * pt] = color;
            p[3 + ((minor + 3 * ms) >> 8) * pt] = color;
            k += 4;
            p += 4;
            minor += 4 * ms;
        }
        for (; k < n; k++, p++, minor += ms)
            p[(minor >> 8) * pt] = color;
    } else {
        long at = lw->major * pt * 256 + lw->minor, inc = lw->step * pt * 256 + lw->minorStep;
        for (; k + 8 <= n; k += 8, at += 8 * inc) {
            buffer[at >> 8] = color;
            buffer[(at + inc) >> 8] = color;
            buffer[(at + 2 * inc) >> 8] = color;
            buffer[(at + 3 * inc) >> 8] = color;
            buffer[(at + 4 * inc) >> 8] = color;
            buffer[(at + 5 * inc) >> 8] = color;
            buffer[(at + 6 * inc) >> 8] = color;
            buffer[(at + 7 * inc) >> 8] = color;
        }
        if (k + 4 <= n) {
            buffer[at >> 8] = color;
            buffer[(at + inc) >> 8] = color;
            buffer[(at + 2 * inc) >> 8] = color;
            buffer[(at + 3 * inc) >> 8] = color;
            k += 4;
            at += 4 * inc;
        }
        for (; k < n; k++, at += inc)
            buffer[at >> 8] = color;
    }
}

// A line wider than one pixel: at every step a run of width pixels across
// it. Kept apart so that the wakes' path stays small.
static __attribute__((noinline)) void drawWideLine(LineWalk lw, unsigned char color, int width,
                                                   unsigned char *buffer)
{
    for (int k = 0; k < lw.count; k++, lw.major += lw.step, lw.minor += lw.minorStep) {
        int m = lw.minor >> 8;
        if (lw.xMajor) {
            unsigned char *p = buffer + m * pitch + lw.major;
            for (int j = 0; j < width; j++, p += pitch)
                *p = color;
        } else {
            memset(buffer + lw.major * pitch + m, color, width);
        }
    }
}

// Solid line: at every step a run of width pixels across the line.
void drawLine(int x1, int y1, int x2, int y2, unsigned char color, int width, unsigned char *buffer)
{
    LineWalk lw;
    if (width <= 0)
        return;
    if (!setupLine(x1, y1, x2, y2, width, LAYER_WIDTH - 1 - width, LAYER_HEIGHT - 1 - width, &lw))
        return;
    if (width == 1)
        drawThinLine(&lw, color, buffer);
    else
        drawWideLine(lw, color, width, buffer);
}

// One run across a thick line: a cap of border colour without its two end
// pixels, or border, interior, border.
static void thickRun(unsigned char *p, int stride, int width, int cap, unsigned char color1,
                     unsigned char color2)
{
    if (cap) {
        for (int j = 1; j < width - 1; j++)
            p[j * stride] = color2;
        return;
    }
    p[0] = color2;
    for (int j = 1; j < width - 1; j++)
        p[j * stride] = color1;
    p[(width - 1) * stride] = color2;
}

// The band three pixels wide, every bullet: a cap is the one middle pixel,
// a run between is border, interior, border. A band along x has its runs
// down the columns; a band along y has them along the rows, and keeps row
// and column in one fixed-point byte offset as a thin line does.
static inline void drawBulletLine(const LineWalk *lw, int last, unsigned char color1,
                                  unsigned char color2)
{
    unsigned char *b = buf;
    long pt = pitch, ms = lw->minorStep;
    if (lw->xMajor) {
        unsigned char *p = b + lw->major;
        long minor = lw->minor, st = lw->step;
        p[((minor >> 8) + 1) * pt] = color2;
        for (int k = 1; k < last; k++) {
            p += st;
            minor += ms;
            unsigned char *q = p + (minor >> 8) * pt;
            q[0] = color2;
            q[pt] = color1;
            q[2 * pt] = color2;
        }
        p += st;
        minor += ms;
        p[((minor >> 8) + 1) * pt] = color2;
    } else {
        long at = lw->major * pt * 256 + lw->minor, inc = lw->step * pt * 256 + ms;
        b[(at >> 8) + 1] = color2;
        for (int k = 1; k < last; k++) {
            at += inc;
            unsigned char *q = b + (at >> 8);
            q[0] = color2;
            q[1] = color1;
            q[2] = color2;
        }
        at += inc;
        b[(at >> 8) + 1] = color2;
    }
}

// Any other band: at every step a run of width pixels across it, a cap at
// either end. Kept apart so that the bullets' path stays small.
static __attribute__((noinline)) void drawBandLine(LineWalk lw, int last, unsigned char color1,
                                                   unsigned char color2, int width)
{
    for (int k = 0; k <= last; k++, lw.major += lw.step, lw.minor += lw.minorStep) {
        int m = lw.minor >> 8, cap = k == 0 || k == last;
        if (lw.xMajor)
            thickRun(buf + m * pitch + lw.major, pitch, width, cap, color1, color2);
        else
            thickRun(buf + lw.major * pitch + m, 1, width, cap, color1, color2);
    }
}

// Outlined band of the given width into buf, closed by caps at both ends.
void drawThickLine(int x1, int y1, int x2, int y2, unsigned char color1, unsigned char color2, int width)
{
    LineWalk lw;
    // A band needs its two border lines; narrower widths would write
    // outside the layer.
    if (width < 2)
        return;
    if (!setupLine(x1, y1, x2, y2, width, LAYER_WIDTH - width, LAYER_HEIGHT - width, &lw))
        return;
    int last = lw.count >= 2 ? lw.count - 1 : 1;
    if (width == 3)
        drawBulletLine(&lw, last, color1, color2);
    else
        drawBandLine(lw, last, color1, color2, width);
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
