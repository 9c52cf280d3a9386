// Start-up: opening the display, then the start-up screen (the title
// letters, the logo and the loading bar) and its fade-in.
#include "platform/intro.h"

#include "base/defs.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/trail.h"
#include "platform/video.h"

#define INTRO_DELAY 50
#define INTRO_LETTER_Y 48
#define INTRO_LETTER_GAP 4

static int initted = 0;

static uint32_t sdlTicks(void)
{
    return SDL_GetTicks();
}
static void sdlDelay(uint32_t ms)
{
    SDL_Delay(ms);
}
static unsigned char *sdlKeys(void)
{
    return SDL_GetKeyState(NULL);
}

void bindSDLSeams(void)
{
    sysTicks = sdlTicks;
    sysDelay = sdlDelay;
    sysKeys = sdlKeys;
}
static int introCut; // fire or Return was pressed during the start-up screen

// The wait after each start-up frame. A press of fire or Return ends the
// fades and the waits, so the title comes as soon as the patterns are
// loaded; the loading itself goes on in full.
static void introWait(void)
{
    if (!introCut) {
        unsigned char *was = keys;
        SDL_PumpEvents();
        keys = sysKeys();
        introCut = (heldButtons() & PAD_BUTTON1) || keys[KEY_PAUSE] == 1;
        keys = was;
        // A quit (the window closed, SIGTERM) ends the waits too: the
        // start-up then stops at its next check.
        SDL_Event e;
        if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0)
            introCut = 1;
    }
    if (!introCut)
        sysDelay(INTRO_DELAY);
}

// The shadow index nearest a grey. SDL_MapRGB searches the whole palette,
// and the start-up screen asks for the same few greys at every frame; the
// palette is set before the first.
static Uint32 shadowGrey(int grey)
{
    static int known[256];
    Uint8 g = (Uint8)grey;
    if (!known[g])
        known[g] = 1 + (int)SDL_MapRGB(video->format, g, g, g);
    return (Uint32)(known[g] - 1);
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

// One frame of the start-up screen: the title letters in a centred row, the
// logo under them and a progress bar filled to n / max.
void showIntro_RGB(int n, int max, int grey)
{
    // The frame as last presented: a frame with the same background index
    // and bar, nothing presented since, is the display as it is.
    static Uint32 lastGrey;
    static int lastBar;
    static unsigned lastStamp = ~0u;
    SDL_Rect r;
    int x, total = 0, bar = 0;
    if (max > 0 && n > 0)
        bar = (n > max ? max : n) * (video->w - 32) / max;
    Uint32 back = shadowGrey(grey);
    int barY = sprite[0]->h + teskLogo->h + 144;
    if (lastStamp == displayStamp() && lastGrey == back && lastBar <= bar) {
        // The loading bar grew, or nothing changed: only its new part is
        // drawn and converted.
        if (lastBar < bar) {
            fillShadow(16 + lastBar, barY, bar - lastBar, 16, shadowGrey(200));
            presentScreenRows(barY, barY + 16);
        } else {
            showDisplayAgain();
        }
        lastBar = bar;
        lastStamp = displayStamp();
        introWait();
        return;
    }
    for (int i = 0; i < SPRITE_NUM; i++)
        total += sprite[i]->w + INTRO_LETTER_GAP;
    x = (video->w - total) / 2;

    fillShadow(0, 0, video->w, video->h, back);
    for (int i = 0; i < SPRITE_NUM; i++) {
        drawSprite(i, x, INTRO_LETTER_Y);
        x += sprite[i]->w + INTRO_LETTER_GAP;
    }
    int h0 = sprite[0]->h, lh = teskLogo->h;
    setRect(&r, (video->w - teskLogo->w) / 2, h0 + 96, 0, 0);
    SDL_UpperBlit(teskLogo8, NULL, video, &r);

    fillShadow(14, h0 + lh + 142, video->w - 28, 20, shadowGrey(130));
    // The bar stays inside its frame whatever the caller passes.
    if (bar > 0)
        fillShadow(16, barY, bar, 16, shadowGrey(200));
    presentScreen();
    lastGrey = back;
    lastBar = bar;
    lastStamp = displayStamp();
    introWait();
}

void showIntro(int n, int max)
{
    showIntro_RGB(n, max, 255);
}

// One frame of the fade-in: black to mid grey on the bare display, then
// the letters and the logo on a background brightening to white. 0 once
// the fade is over or was cut short.
static int fadeFrame;
int fadeInStep(void)
{
    if (introCut || fadeFrame >= 128)
        return 0;
    int g = fadeFrame++ * 2;
    if (g < 128) {
        fillDisplay(SDL_MapRGB(real_video->format, g, g, g));
        introWait();
    } else {
        showIntro_RGB(0, 100, g);
    }
    return 1;
}

int introWaiting(void)
{
    return !introCut;
}

void openIntro(void)
{
    static int opened;
    if (opened) // a test's display, opened before the start-up
        return;
    openScreen();
    makeSmokeMap();
    opened = 1;
}

void initSDL(void)
{
    if (initted)
        return;
    openIntro();
    while (fadeInStep())
        ;
    initted = 1;
}
