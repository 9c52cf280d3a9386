// The desktop window. The game always presents its 320 x 240 16-bit
// picture into real_video; when the window is larger, real_video is a
// surface of its own and each frame is enlarged from it by a whole factor,
// nearest neighbour, centred on black. Unscaled and windowed, real_video
// is the window itself and nothing changes from the handheld's path. On a
// console framebuffer larger than the picture (SDL's fbcon driver on the
// ARM handhelds' 640 x 480 and larger screens) the game takes the whole
// screen as in fullscreen.
#include "platform/window.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/screenshot.h"
#include "platform/video.h"

int videoScale = 0;
int fullScreen = 0;
SDL_Surface *window;
int windowScale = 1;
static SDL_Rect pictureRect; // where the enlarged picture lies in the window

static int desktopW, desktopH; // the desktop as SDL reported it before the first mode
static int wholeScreen;        // 1: the display is a framebuffer, always filled whole
static SDL_Surface *picture;   // the 320 x 240 surface used when scaled
static Uint16 shown[SCREEN_WIDTH * SCREEN_HEIGHT]; // the picture as the window shows it
static int shownValid;                             // 0: the window is to be drawn whole

static SDL_Rect scaleChanged(void);

int fitScale(int w, int h, int percent)
{
    int k = SCALE_MAX;
    while (k > 1 && (SCREEN_WIDTH * k * 100 > w * percent || SCREEN_HEIGHT * k * 100 > h * percent))
        k--;
    return k;
}

static void readDesktopSize(void)
{
    static int read;
    if (read)
        return;
    read = 1;
    const SDL_VideoInfo *vi = SDL_GetVideoInfo();
    if (vi) {
        desktopW = vi->current_w;
        desktopH = vi->current_h;
    }
    char driver[16];
    if (SDL_VideoDriverName(driver, sizeof(driver)) && !strcmp(driver, "fbcon"))
        useWholeScreen(desktopW, desktopH);
}

void useWholeScreen(int w, int h)
{
    desktopW = w;
    desktopH = h;
    wholeScreen = w > SCREEN_WIDTH || h > SCREEN_HEIGHT;
    if (wholeScreen)
        fullScreen = 1;
}

// The factor for the current mode: in a window what was asked, else the
// largest that fits the desktop with a margin; in fullscreen never more
// than the whole screen holds.
static int chooseScale(void)
{
    if (!fullScreen)
        return videoScale ? videoScale : fitScale(desktopW, desktopH, WINDOW_FIT_PERCENT);
    if (!desktopW || !desktopH)
        return videoScale ? videoScale : 1;
    int fit = fitScale(desktopW, desktopH, 100);
    return videoScale && videoScale < fit ? videoScale : fit;
}

static SDL_Surface *setMode(int k, int full)
{
    int w = SCREEN_WIDTH * k, h = SCREEN_HEIGHT * k;
    Uint32 flags = SDL_SWSURFACE;
    if (full) {
        flags |= SDL_FULLSCREEN;
        if (desktopW >= w && desktopH >= h) {
            w = desktopW;
            h = desktopH;
        }
    }
    return SDL_SetVideoMode(w, h, 16, flags);
}

static void makePicture(const SDL_PixelFormat *f)
{
    if (!picture)
        picture = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 16, f->Rmask,
                                       f->Gmask, f->Bmask, f->Amask);
}

// The surface to present into for the window just set. The window itself
// serves when it is exactly the picture and of the picture's format.
static SDL_Surface *pictureFor(SDL_Surface *win)
{
    if (win->w == SCREEN_WIDTH && win->h == SCREEN_HEIGHT &&
        (!picture || picture->format->Rmask == win->format->Rmask))
        return win;
    makePicture(win->format);
    return picture;
}

static SDL_Surface *useMode(SDL_Surface *win, int k)
{
    SDL_Surface *pic = pictureFor(win);
    if (!pic)
        return NULL;
    window = win;
    windowScale = k;
    shownValid = 0;
    forgetShownPicture();
    pictureRect.w = SCREEN_WIDTH * k;
    pictureRect.h = SCREEN_HEIGHT * k;
    pictureRect.x = (win->w - pictureRect.w) / 2;
    pictureRect.y = (win->h - pictureRect.h) / 2;
    if (win != pic)
        SDL_FillRect(win, NULL, SDL_MapRGB(win->format, 0, 0, 0));
    return pic;
}

SDL_Surface *openWindow(void)
{
    readDesktopSize();
    int k = chooseScale();
    SDL_Surface *win = setMode(k, fullScreen);
    // A larger mode the display refuses falls back to today's window.
    if (!win && (k > 1 || fullScreen)) {
        fprintf(stderr, "Cannot open a %dx window%s (%s); using 320 x 240\n", k,
                fullScreen ? " in fullscreen" : "", SDL_GetError());
        k = 1;
        fullScreen = 0;
        win = setMode(1, 0);
    }
    return win ? useMode(win, k) : NULL;
}

// Enlarged, only the part of the window that changed is sent to the
// display; after a mode change the whole window goes.
void showFrame(void)
{
    if (window == real_video) {
        SDL_Flip(window);
        return;
    }
    if (SDL_MUSTLOCK(window) && SDL_LockSurface(window) < 0)
        return;
    int whole = !shownValid;
    SDL_Rect changed = scaleChanged();
    if (SDL_MUSTLOCK(window))
        SDL_UnlockSurface(window);
    if (whole)
        SDL_Flip(window);
    else if (changed.w > 0)
        SDL_UpdateRects(window, 1, &changed);
}

// The last picture is kept aside while the mode changes (the window may
// be the picture itself) and shown again at once in the new mode.
void toggleFullscreen(void)
{
    if (wholeScreen)
        return;
    makePicture(real_video->format);
    if (!picture)
        return;
    if (real_video != picture)
        SDL_BlitSurface(real_video, NULL, picture, NULL);
    int was = fullScreen;
    fullScreen = !fullScreen;
    int k = chooseScale();
    SDL_Surface *win = setMode(k, fullScreen);
    if (!win) {
        fprintf(stderr, "Cannot switch %s fullscreen: %s\n", was ? "out of" : "to", SDL_GetError());
        fullScreen = was;
        k = chooseScale();
        win = setMode(k, fullScreen);
        if (!win) {
            fprintf(stderr, "Unable to create SDL screen: %s\n", SDL_GetError());
            exit(1);
        }
    }
    SDL_Surface *pic = useMode(win, k);
    if (pic != picture)
        SDL_BlitSurface(picture, NULL, pic, NULL);
    real_video = pic;
    showFrame();
}

void handleWindowEvent(const SDL_Event *event)
{
    if (event->type != SDL_KEYDOWN)
        return;
    if (event->key.keysym.sym == KEY_FULLSCREEN)
        toggleFullscreen();
    else if (event->key.keysym.sym == KEY_SCREENSHOT)
        saveScreenshot();
}

// One row of k-fold pixels; the factor is a constant in each copy so the
// inner loop unrolls.
template <int K> static void widenRow(const Uint16 *s, Uint16 *d, int w)
{
    for (int x = 0; x < w; x++, d += K) {
        Uint16 p = s[x];
        for (int i = 0; i < K; i++)
            d[i] = p;
    }
}

#ifdef __SSE2__
// The common factors, eight source pixels at a time, with the tail done by
// the plain loop.
static void widenRow2(const Uint16 *s, Uint16 *d, int w)
{
    int x = 0;
    for (; x + 8 <= w; x += 8, d += 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)(s + x));
        _mm_storeu_si128((__m128i *)d, _mm_unpacklo_epi16(v, v));
        _mm_storeu_si128((__m128i *)(d + 8), _mm_unpackhi_epi16(v, v));
    }
    widenRow<2>(s + x, d, w - x);
}

// Pixels 0-7 become 000111 22|2 333 444 5|55 666 777: each output quarter
// is four words picked from one half of the input.
static void widenRow3(const Uint16 *s, Uint16 *d, int w)
{
    int x = 0;
    for (; x + 8 <= w; x += 8, d += 24) {
        __m128i v = _mm_loadu_si128((const __m128i *)(s + x));
        __m128i h = _mm_unpackhi_epi64(v, v);
        __m128i a = _mm_shufflelo_epi16(v, _MM_SHUFFLE(1, 0, 0, 0));
        __m128i b = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 2, 1, 1));
        __m128i c = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 2));
        __m128i e = _mm_shufflelo_epi16(h, _MM_SHUFFLE(1, 0, 0, 0));
        __m128i f = _mm_shufflelo_epi16(h, _MM_SHUFFLE(2, 2, 1, 1));
        __m128i g = _mm_shufflelo_epi16(h, _MM_SHUFFLE(3, 3, 3, 2));
        _mm_storeu_si128((__m128i *)d, _mm_unpacklo_epi64(a, b));
        _mm_storeu_si128((__m128i *)(d + 8), _mm_unpacklo_epi64(c, e));
        _mm_storeu_si128((__m128i *)(d + 16), _mm_unpacklo_epi64(f, g));
    }
    widenRow<3>(s + x, d, w - x);
}

static void widenRow4(const Uint16 *s, Uint16 *d, int w)
{
    int x = 0;
    for (; x + 8 <= w; x += 8, d += 32) {
        __m128i v = _mm_loadu_si128((const __m128i *)(s + x));
        __m128i lo = _mm_unpacklo_epi16(v, v), hi = _mm_unpackhi_epi16(v, v);
        _mm_storeu_si128((__m128i *)d, _mm_unpacklo_epi32(lo, lo));
        _mm_storeu_si128((__m128i *)(d + 8), _mm_unpackhi_epi32(lo, lo));
        _mm_storeu_si128((__m128i *)(d + 16), _mm_unpacklo_epi32(hi, hi));
        _mm_storeu_si128((__m128i *)(d + 24), _mm_unpackhi_epi32(hi, hi));
    }
    widenRow<4>(s + x, d, w - x);
}
#else
#define widenRow2 widenRow<2>
#define widenRow3 widenRow<3>
#define widenRow4 widenRow<4>
#endif

static void widenRowAny(const Uint16 *s, Uint16 *d, int w, int k)
{
    switch (k) {
    case 1:
        memcpy(d, s, (size_t)w * 2);
        break;
    case 2:
        widenRow2(s, d, w);
        break;
    case 3:
        widenRow3(s, d, w);
        break;
    case 4:
        widenRow4(s, d, w);
        break;
    case 5:
        widenRow<5>(s, d, w);
        break;
    case 6:
        widenRow<6>(s, d, w);
        break;
    case 7:
        widenRow<7>(s, d, w);
        break;
    default:
        widenRow<8>(s, d, w);
        break;
    }
}

// Columns [x0, x1) of source row sy, widened once into the first of its k
// rows, the other k - 1 rows being copies of it.
static void scaleSpan(const SDL_Surface *src, SDL_Surface *dst, int k, int x, int y, int sy, int x0,
                      int x1)
{
    const Uint16 *s = (const Uint16 *)((const Uint8 *)src->pixels + sy * src->pitch) + x0;
    Uint8 *first = (Uint8 *)dst->pixels + (y + sy * k) * dst->pitch + (x + x0 * k) * 2;
    size_t bytes = (size_t)(x1 - x0) * k * 2;
    widenRowAny(s, (Uint16 *)first, x1 - x0, k);
    for (int i = 1; i < k; i++)
        memcpy(first + i * dst->pitch, first, bytes);
}

static bool fits(const SDL_Surface *src, const SDL_Surface *dst, int k, int x, int y)
{
    return k >= 1 && k <= SCALE_MAX && x >= 0 && y >= 0 && x + src->w * k <= dst->w &&
           y + src->h * k <= dst->h;
}

// A picture that does not fit is not drawn.
void scalePicture(const SDL_Surface *src, SDL_Surface *dst, int k, int x, int y)
{
    if (!fits(src, dst, k, x, y))
        return;
    for (int sy = 0; sy < src->h; sy++)
        scaleSpan(src, dst, k, x, y, sy, 0, src->w);
}

// ---- only what changed -------------------------------------------------------

static Uint64 word4(const Uint16 *p)
{
    Uint64 w;
    memcpy(&w, p, sizeof(w));
    return w;
}

// The columns [*from, *to) of a row that differ from what was shown, found
// four pixels at a time from both ends; 0 when the row is unchanged.
static int changedSpan(const Uint16 *now, const Uint16 *was, int w, int *from, int *to)
{
    int a = 0, b = w;
    while (a + 4 <= w && word4(now + a) == word4(was + a))
        a += 4;
    while (a < w && now[a] == was[a])
        a++;
    if (a == w)
        return 0;
    while (b - 4 >= a && word4(now + b - 4) == word4(was + b - 4))
        b -= 4;
    while (now[b - 1] == was[b - 1])
        b--;
    *from = a;
    *to = b;
    return 1;
}

// Enlarges into the window only the parts of the picture that changed since
// the last frame shown in this mode (the side panels mostly stand still).
// Returns the rectangle of the window that changed, empty when none did.
static SDL_Rect scaleChanged(void)
{
    SDL_Rect r = {0, 0, 0, 0};
    if (!fits(real_video, window, windowScale, pictureRect.x, pictureRect.y))
        return r;
    int left = SCREEN_WIDTH, right = 0, top = SCREEN_HEIGHT, bottom = 0;
    for (int sy = 0; sy < SCREEN_HEIGHT; sy++) {
        const Uint16 *now = (const Uint16 *)((const Uint8 *)real_video->pixels + sy * real_video->pitch);
        Uint16 *was = &shown[sy * SCREEN_WIDTH];
        int from = 0, to = SCREEN_WIDTH;
        if (shownValid && (!memcmp(now, was, sizeof(Uint16) * SCREEN_WIDTH) ||
                           !changedSpan(now, was, SCREEN_WIDTH, &from, &to)))
            continue;
        scaleSpan(real_video, window, windowScale, pictureRect.x, pictureRect.y, sy, from, to);
        memcpy(was + from, now + from, (size_t)(to - from) * 2);
        left = from < left ? from : left;
        right = to > right ? to : right;
        top = sy < top ? sy : top;
        bottom = sy + 1;
    }
    shownValid = 1;
    if (right > left) {
        int k = windowScale;
        r.x = (Sint16)(pictureRect.x + left * k);
        r.y = (Sint16)(pictureRect.y + top * k);
        r.w = (Uint16)((right - left) * k);
        r.h = (Uint16)((bottom - top) * k);
    }
    return r;
}
