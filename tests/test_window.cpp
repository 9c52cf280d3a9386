// The enlarged window: the factor chosen for a desktop, the nearest-
// neighbour enlargement, and a scaled or toggled window presenting the
// same 320 x 240 picture as today's.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "platform/screen.h"
#include "testutil.h"
#include "loop/vortuxe.h"
#include "platform/window.h"

namespace {

Uint16 pixelAt(const SDL_Surface *s, int x, int y)
{
    return ((const Uint16 *)((const Uint8 *)s->pixels + y * s->pitch))[x];
}

SDL_Surface *surface16(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xf800, 0x07e0, 0x001f, 0);
}

std::vector<Uint16> pictureOf(const SDL_Surface *s)
{
    std::vector<Uint16> v;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            v.push_back(pixelAt(s, x, y));
    return v;
}

// A busy play field, so any pixel out of place shows.
void drawBusyFrame(int seed = 0)
{
    for (int i = 0; i < lyrSize; i++)
        buf[i] = (unsigned char)(i * 37 + i / 160 + seed);
    status = IN_GAME;
    flipScreen();
}

} // namespace

TEST(WindowScale, LargestFactorThatFits)
{
    struct {
        int w, h, percent, want;
    } cases[] = {
        {1920, 1080, 90, 4},                                           // 1280 x 960 within 1728 x 972
        {2560, 1440, 90, 5}, {3840, 2160, 90, 8}, {7680, 4320, 90, 8}, // never above 8
        {1366, 768, 90, 2},  {1280, 1024, 90, 3}, {320, 240, 90, 1},   // the handheld: today's window
        {0, 0, 90, 1},                                                 // size unknown
        {1280, 960, 100, 4},                                           // fullscreen: exactly filled
        {1279, 960, 100, 3},
    };
    for (auto &c : cases)
        EXPECT_EQ(fitScale(c.w, c.h, c.percent), c.want) << c.w << "x" << c.h << " " << c.percent;
}

// Odd sizes and offsets, every factor's own code path (with a width that
// leaves a tail after blocks of eight pixels), and a sentinel around the
// enlarged picture.
TEST(WindowScale, NearestNeighbourIntoItsRectangleOnly)
{
    SDL_Init(SDL_INIT_VIDEO);
    const int SW = 19, SH = 3, OX = 3, OY = 2;
    SDL_Surface *src = surface16(SW, SH);
    for (int y = 0; y < SH; y++)
        for (int x = 0; x < SW; x++)
            ((Uint16 *)((Uint8 *)src->pixels + y * src->pitch))[x] = (Uint16)(1 + x + 16 * y);
    for (int k = 1; k <= SCALE_MAX; k++) {
        SDL_Surface *dst = surface16(SW * k + OX + 2, SH * k + OY + 1);
        SDL_FillRect(dst, NULL, 0xbeef);
        scalePicture(src, dst, k, OX, OY);
        int wrong = 0;
        for (int y = 0; y < dst->h; y++)
            for (int x = 0; x < dst->w; x++) {
                bool in = x >= OX && x < OX + SW * k && y >= OY && y < OY + SH * k;
                Uint16 want = in ? (Uint16)(1 + (x - OX) / k + 16 * ((y - OY) / k)) : 0xbeef;
                wrong += pixelAt(dst, x, y) != want;
            }
        EXPECT_EQ(wrong, 0) << "factor " << k;
        // A picture that would spill over is not drawn at all.
        SDL_FillRect(dst, NULL, 0xbeef);
        scalePicture(src, dst, k, OX + 3, OY);
        scalePicture(src, dst, k + SCALE_MAX, 0, 0);
        EXPECT_EQ(pixelAt(dst, OX + 3, OY), 0xbeef) << "factor " << k;
        SDL_FreeSurface(dst);
    }
    SDL_FreeSurface(src);
}

// Every window pixel is the picture's pixel under it.
int wrongInWindow(int k)
{
    int wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT * k; y++)
        for (int x = 0; x < SCREEN_WIDTH * k; x++)
            wrong += pixelAt(window, x, y) != pixelAt(real_video, x / k, y / k);
    return wrong;
}

TEST(Window, ScaledWindowShowsTheSamePictureEnlarged)
{
    bootDisplay();
    drawBusyFrame();
    ASSERT_EQ(window, real_video); // today's window by default on the dummy driver
    std::vector<Uint16> plain = pictureOf(real_video);

    videoScale = 3;
    real_video = openWindow();
    ASSERT_NE(real_video, nullptr);
    EXPECT_EQ(window->w, 960);
    EXPECT_EQ(window->h, 720);
    EXPECT_EQ(real_video->w, 320);
    EXPECT_EQ(real_video->h, 240);
    drawBusyFrame();
    EXPECT_EQ(pictureOf(real_video), plain);
    int wrong = 0;
    for (int y = 0; y < 720; y++)
        for (int x = 0; x < 960; x++)
            wrong += pixelAt(window, x, y) != plain[(y / 3) * 320 + x / 3];
    EXPECT_EQ(wrong, 0);

    // Later frames redraw only what changed: a new field, then single
    // pixels at both ends of rows.
    drawBusyFrame(1);
    EXPECT_EQ(wrongInWindow(3), 0);
    Uint16 *row = (Uint16 *)((Uint8 *)real_video->pixels + 5 * real_video->pitch);
    row[0] ^= 0x1234;
    row = (Uint16 *)((Uint8 *)real_video->pixels + 7 * real_video->pitch);
    row[319] ^= 0x4321;
    row[1] ^= 0x0f0f;
    showFrame();
    EXPECT_EQ(wrongInWindow(3), 0);

    // Back to factor 1: the window itself is presented into again.
    videoScale = 1;
    real_video = openWindow();
    EXPECT_EQ(window, real_video);
    drawBusyFrame();
    EXPECT_EQ(pictureOf(real_video), plain);
}

TEST(Window, FullscreenToggleKeepsThePicture)
{
    bootDisplay();
    drawBusyFrame();
    std::vector<Uint16> plain = pictureOf(real_video);

    SDL_Event f11;
    memset(&f11, 0, sizeof(f11));
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = KEY_FULLSCREEN;
    handleWindowEvent(&f11);
    EXPECT_EQ(fullScreen, 1);
    EXPECT_EQ(pictureOf(real_video), plain); // the last frame, shown again at once
    drawBusyFrame();
    EXPECT_EQ(pictureOf(real_video), plain);

    f11.type = SDL_KEYUP; // a release does nothing
    handleWindowEvent(&f11);
    EXPECT_EQ(fullScreen, 1);
    f11.type = SDL_KEYDOWN;
    handleWindowEvent(&f11);
    EXPECT_EQ(fullScreen, 0);
    drawBusyFrame();
    EXPECT_EQ(pictureOf(real_video), plain);
}

// A console framebuffer larger than the picture is filled whole: the
// largest factor that fits, centred on black; F11 leaves it as it is.
TEST(Window, FramebufferShowsTheLargestFactorCentred)
{
    bootDisplay();
    drawBusyFrame();
    std::vector<Uint16> plain = pictureOf(real_video);
    videoScale = 0;
    struct {
        int w, h, k;
    } cases[] = {{640, 480, 2}, {854, 480, 2}, {720, 720, 2}, {1280, 720, 3}, {480, 320, 1}};
    for (auto &c : cases) {
        useWholeScreen(c.w, c.h);
        real_video = openWindow();
        ASSERT_NE(real_video, nullptr);
        EXPECT_EQ(window->w, c.w);
        EXPECT_EQ(window->h, c.h);
        EXPECT_EQ(windowScale, c.k) << c.w << "x" << c.h;
        drawBusyFrame();
        int ox = (c.w - 320 * c.k) / 2, oy = (c.h - 240 * c.k) / 2, wrong = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                int px = x - ox, py = y - oy;
                bool in = px >= 0 && py >= 0 && px < 320 * c.k && py < 240 * c.k;
                wrong += pixelAt(window, x, y) != (in ? plain[(py / c.k) * 320 + px / c.k] : 0);
            }
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
    }
    SDL_Surface *was = window;
    toggleFullscreen();
    EXPECT_EQ(fullScreen, 1);
    EXPECT_EQ(window, was);
    useWholeScreen(320, 240); // the MIPS console's own screen: today's window
    fullScreen = 0;
    real_video = openWindow();
    EXPECT_EQ(window, real_video);
}
