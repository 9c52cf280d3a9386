// The display: palette and presentation, the trail-layer tables and the
// smoke drift, input masks, the start-up screen's layout, the drawing
// primitives' clipping, and the start-up failures on missing bitmaps.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/clrtbl.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/config.h"
#include "platform/intro.h"
#include "platform/screen.h"
#include "testutil.h"
#include "platform/trail.h"
#include "loop/vortuxe.h"

namespace {

Uint8 shadowPixel(int x, int y)
{
    return ((Uint8 *)video->pixels)[y * video->pitch + x];
}

Uint16 displayPixel(int x, int y)
{
    return ((Uint16 *)((Uint8 *)real_video->pixels + y * real_video->pitch))[x];
}

Uint16 displayColor(int r, int g, int b)
{
    return (Uint16)SDL_MapRGB(real_video->format, r, g, b);
}

SDL_Color paletteEntry(SDL_Surface *s, int i)
{
    return s->format->palette->colors[i];
}

void expectRgb(SDL_Color c, int r, int g, int b)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
}

void clearLayers(void)
{
    memset(l1buf, 0, lyrSize);
    memset(l2buf, 0, lyrSize);
    memset(buf, 0, lyrSize);
    markTrailDrawn(0, LAYER_HEIGHT);
}

} // namespace

// ---- palette and presentation -------------------------------------------------

TEST(Palette, BrightnessAndEntryZero)
{
    bootDisplay();
    expectRgb(paletteEntry(video, 0), 255, 255, 255);
    expectRgb(paletteEntry(layer, 0), 223, 223, 223);
    expectRgb(paletteEntry(lpanel, 0), 223, 223, 223);
    expectRgb(paletteEntry(rpanel, 0), 223, 223, 223);
    expectRgb(paletteEntry(layer, 31), 223, 53, 53);
    expectRgb(paletteEntry(video, 15), 13, 13, 13);
    expectRgb(paletteEntry(video, 160), 223, 223, 217);
    // Apart from entry 0 the shadow palette is the layer palette.
    for (int i = 1; i < 256; i++) {
        SDL_Color a = paletteEntry(video, i), b = paletteEntry(layer, i);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "entry " << i;
    }
    EXPECT_EQ(pal16[0], displayColor(255, 255, 255));
    EXPECT_EQ(pal16[31], displayColor(223, 53, 53));
}

TEST(Present, BackgroundShowsAsPaleYellowAndTitleLettersOnlyOnTitle)
{
    bootDisplay();
    status = IN_GAME;
    memset(buf, 0, lyrSize);
    clearLPanel();
    clearRPanel();
    buf[10 * pitch + 20] = 31;
    lpbuf[5 * PANEL_WIDTH + 6] = 48;
    rpbuf[7 * PANEL_WIDTH + 8] = 15;
    flipScreen();
    for (int x : {0, 79, 80, 160, 239, 240, 319})
        EXPECT_EQ(displayPixel(x, 100), displayColor(223, 223, 217)) << "x " << x;
    EXPECT_EQ(displayPixel(80 + 20, 10), displayColor(223, 53, 53));
    EXPECT_EQ(displayPixel(6, 5), pal16[48]);
    EXPECT_EQ(displayPixel(248, 7), pal16[15]);
}

// Frames after the first convert only what changed; whatever changed, in a
// game or after the title's letters, the whole display must follow.
TEST(Present, EveryFrameShowsItsWholePicture)
{
    bootDisplay();
    const Uint16 background = displayColor(223, 223, 217);
    auto expectScreen = [&](const char *when) {
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                int v = x < PANEL_WIDTH ? lpbuf[y * PANEL_WIDTH + x]
                        : x < PANEL_WIDTH + LAYER_WIDTH
                            ? buf[y * pitch + x - PANEL_WIDTH]
                            : rpbuf[y * PANEL_WIDTH + x - PANEL_WIDTH - LAYER_WIDTH];
                ASSERT_EQ(displayPixel(x, y), v ? pal16[v] : background) << when << " " << x << "," << y;
            }
    };
    status = IN_GAME;
    for (int i = 0; i < lyrSize; i++)
        buf[i] = (unsigned char)(i * 7);
    for (int i = 0; i < PANEL_WIDTH * PANEL_HEIGHT; i++) {
        lpbuf[i] = (unsigned char)(i % 5 ? 0 : i);
        rpbuf[i] = (unsigned char)(i % 3 ? i * 11 : 0);
    }
    flipScreen();
    expectScreen("first frame");
    for (int i = 0; i < lyrSize; i += 37)
        buf[i] ^= 0x5a;
    lpbuf[3] = 200;
    rpbuf[PANEL_WIDTH * PANEL_HEIGHT - 1] = 17;
    markPanelDrawn(lpbuf);
    markPanelDrawn(rpbuf);
    flipScreen();
    expectScreen("a few pixels changed");
    status = TITLE;
    flipScreen();
    EXPECT_NE(displayPixel(81 + 5, 8 + 5),
              buf[8 * pitch + 1 + 5] ? pal16[buf[8 * pitch + 1 + 5]] : background)
        << "no title letters";
    status = IN_GAME;
    flipScreen();
    expectScreen("after the title");
}

TEST(Present, SecondInitDoesNothing)
{
    bootDisplay();
    SDL_Surface *v = video, *l = layer;
    unsigned char *b1 = l1buf;
    Uint32 now = virtualNow;
    buf[0] = 77;
    initSDL();
    EXPECT_EQ(video, v);
    EXPECT_EQ(layer, l);
    EXPECT_EQ(l1buf, b1);
    EXPECT_EQ(virtualNow, now); // no second logo sequence
    EXPECT_EQ(buf[0], 77);
}

// The letters are painted in the game's own colours: the key colour turns
// transparent, black turns into the darkest grey and every other colour
// finds its exact twin in the palette.
TEST(Present, TitleLettersMapExactlyToThePalette)
{
    bootDisplay();
    for (int i = 0; i < SPRITE_NUM; i++) {
        std::string path = std::string(VORTUXE_RUN_DATA) + "images/" + spriteFile[i];
        SDL_Surface *img = SDL_LoadBMP(path.c_str());
        ASSERT_NE(img, nullptr) << path;
        SDL_Surface *s = sprite[i];
        ASSERT_EQ(s->format->BitsPerPixel, 8);
        EXPECT_LE(s->w, 22);
        EXPECT_LE(s->h, 22);
        EXPECT_TRUE(s->flags & SDL_SRCCOLORKEY);
        EXPECT_EQ(s->format->colorkey, 0u);
        int keyed = 0, black = 0;
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; y++)
            for (int x = 0; x < s->w; x++) {
                Uint8 r, g, b;
                SDL_GetRGB(((Uint8 *)img->pixels)[y * img->pitch + x], img->format, &r, &g, &b);
                int idx = ((Uint8 *)s->pixels)[y * s->pitch + x];
                if (r == 100 && g == 0 && b == 0) {
                    ASSERT_EQ(idx, 0);
                    keyed++;
                } else if (r == 0 && g == 0 && b == 0) {
                    ASSERT_EQ(idx, 15);
                    black++;
                } else {
                    ASSERT_NE(idx, 0) << spriteFile[i] << " " << x << "," << y;
                    SDL_Color c = paletteEntry(video, idx);
                    ASSERT_TRUE(c.r == r && c.g == g && c.b == b)
                        << spriteFile[i] << " " << x << "," << y;
                }
            }
        SDL_UnlockSurface(s);
        EXPECT_GT(keyed, 0);
        EXPECT_GT(black, 0);
        SDL_FreeSurface(img);
    }
    EXPECT_LE(teskLogo->h, 56);
}

// ---- trail layers ---------------------------------------------------------

TEST(Tables, FadeStepsTowardWhite)
{
    EXPECT_EQ(colorDfs[0], 0);
    EXPECT_EQ(colorDfs[1], 0);
    EXPECT_EQ(colorDfs[16], 0);
    EXPECT_EQ(colorDfs[31], 30);
    EXPECT_EQ(colorDfs[255], 254);
    EXPECT_EQ(colorDfs[240], 0);
}

TEST(Tables, MixtureEntriesAndSymmetry)
{
    static const int cases[][3] = {
        {0, 0, 0},   {0, 1, 241},  {0, 2, 242},  {0, 3, 1},   {0, 5, 2},     {0, 15, 7},
        {0, 17, 16}, {0, 31, 220}, {0, 59, 248}, {31, 63, 5}, {48, 48, 145}, {15, 15, 15},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(colorAlp[c[0]][c[1]], c[2]) << c[0] << "," << c[1];
        EXPECT_EQ(colorAlp[c[1]][c[0]], c[2]) << c[1] << "," << c[0];
    }
    for (int a = 0; a < 256; a++)
        for (int b = a + 1; b < 256; b++)
            ASSERT_EQ(colorAlp[a][b], colorAlp[b][a]) << a << "," << b;
}

// Displacement of the drift's source column and row; 999 for a source off
// the layer, which reads as 0.
static int smokeDx(int x)
{
    return smokeSrcX[x] < 0 ? 999 : smokeSrcX[x] - x;
}

static int smokeDy(int y)
{
    return smokeSrcY[y] < 0 ? 999 : smokeSrcY[y] - y;
}

TEST(Smoke, MapBands)
{
    bootDisplay();
    static const int cols[][2] = {
        {0, 0},    {10, 0},  {11, 1},  {53, 1},  {54, 0},  {74, 0},    {75, -1},
        {117, -1}, {118, 0}, {138, 0}, {139, 1}, {158, 1}, {159, 999},
    };
    static const int rows[][2] = {
        {0, 0},   {10, 0},  {11, 1},  {53, 1},  {54, 0},  {74, 0},  {75, -1},  {117, -1},
        {118, 0}, {138, 0}, {139, 1}, {181, 1}, {182, 0}, {202, 0}, {203, -1}, {239, -1},
    };
    for (const auto &c : cols)
        EXPECT_EQ(smokeDx(c[0]), c[1]) << "column " << c[0];
    for (const auto &r : rows)
        EXPECT_EQ(smokeDy(r[0]), r[1]) << "row " << r[0];
    EXPECT_EQ(pbuf[lyrSize], 0);
}

TEST(Smoke, DriftAndFade)
{
    bootDisplay();
    static const int moves[][4] = {
        {30, 30, 29, 29},
        {100, 100, 101, 101},
        {60, 60, 60, 60},
    };
    for (const auto &m : moves) {
        clearLayers();
        l2buf[m[1] * pitch + m[0]] = 37;
        smokeScreen();
        EXPECT_EQ(l2buf[m[3] * pitch + m[2]], 36) << m[0] << "," << m[1];
        int lit = 0;
        for (int i = 0; i < lyrSize; i++)
            lit += l2buf[i] != 0;
        EXPECT_EQ(lit, 1);
    }

    // A box drawn into rows the drift left known empty drifts too.
    smokeScreen();
    drawBox(20, 200, 4, 4, 37, 37, l2buf);
    smokeScreen();
    EXPECT_EQ(std::count(l2buf + 190 * pitch, l2buf + 210 * pitch, 36), 16);

    clearLayers();
    for (int y = 0; y < LAYER_HEIGHT; y++)
        l2buf[y * pitch + 159] = 200;
    smokeScreen();
    for (int y = 0; y < LAYER_HEIGHT; y++)
        ASSERT_EQ(l2buf[y * pitch + 159], 0) << "row " << y;
    EXPECT_EQ(pbuf[lyrSize], 0);

    // Red fades through its ramp in 16 frames, grey 15 in 15.
    clearLayers();
    l1buf[500] = 31;
    l1buf[501] = 15;
    for (int f = 1; f <= 16; f++) {
        smokeScreen();
        EXPECT_EQ(l1buf[500], f < 16 ? 31 - f : 0) << "frame " << f;
        EXPECT_EQ(l1buf[501], f < 15 ? 15 - f : 0) << "frame " << f;
    }
}

// Every index at every byte position of a word: the first layer fades
// through colorDfs in place, the second takes the faded index of its
// source pixel, and the picture before the drift stays in pbuf.
TEST(Smoke, WholeLayersFollowTheTables)
{
    bootDisplay();
    std::vector<unsigned char> before1(lyrSize), before2(lyrSize);
    for (int i = 0; i < lyrSize; i++) {
        l1buf[i] = before1[i] = (unsigned char)(i * 7 + 3);
        l2buf[i] = before2[i] = (unsigned char)(i * 13 + 5);
    }
    markTrailDrawn(0, LAYER_HEIGHT);
    smokeScreen();
    for (int y = 0; y < LAYER_HEIGHT; y++)
        for (int x = 0; x < LAYER_WIDTH; x++) {
            int i = y * pitch + x, sx = smokeSrcX[x], sy = smokeSrcY[y];
            int src = sx < 0 || sy < 0 ? 0 : before2[sy * pitch + sx];
            ASSERT_EQ(l1buf[i], colorDfs[before1[i]]) << x << "," << y;
            ASSERT_EQ(l2buf[i], colorDfs[src]) << x << "," << y;
            ASSERT_EQ(pbuf[i], before2[i]) << x << "," << y;
        }
    EXPECT_EQ(pbuf[lyrSize], 0);
    EXPECT_EQ(l2buf[lyrSize], 0);
}

// The field is made at the present: what is drawn after the blend over the
// mixture of the two layers, the same in a game and on the title.
TEST(Smoke, BlendMixesLayersUnderTheDrawings)
{
    bootDisplay();
    const Uint16 background = displayColor(223, 223, 217);
    std::vector<unsigned char> drawn(lyrSize);
    auto expectField = [&](const char *when) {
        for (int i = 0; i < lyrSize; i++) {
            int v = drawn[i] != FIELD_CLEAR ? drawn[i] : colorAlp[l1buf[i]][l2buf[i]];
            ASSERT_EQ(displayPixel(PANEL_WIDTH + i % pitch, i / pitch), v ? pal16[v] : background)
                << when << " " << i % pitch << "," << i / pitch;
        }
    };
    auto frame = [&](const char *when, bool title) {
        blendScreen();
        for (int i = 0; i < lyrSize; i++)
            if (drawn[i] != FIELD_CLEAR)
                buf[i] = drawn[i];
        if (title) {
            copyScreen();
            presentScreen();
        } else {
            flipScreen();
        }
        expectField(when);
    };
    status = IN_GAME;
    clearLayers();
    memset(drawn.data(), FIELD_CLEAR, lyrSize);
    frame("empty layers", false);
    l1buf[0] = 31;
    l1buf[lyrSize - 1] = 31;
    l1buf[1234] = 31;
    l2buf[1234] = 63;
    frame("a few pixels", false);
    EXPECT_EQ(displayPixel(PANEL_WIDTH, 0), pal16[220]);
    EXPECT_EQ(displayPixel(PANEL_WIDTH + 1234 % pitch, 1234 / pitch), pal16[5]);

    // Empty stretches among busy ones, every index in every byte position,
    // drawn pixels alone, in pairs and in whole words, over both layers.
    for (int i = 0; i < lyrSize; i++) {
        l1buf[i] = (i / 16) % 3 ? (unsigned char)(i * 7 + 3) : 0;
        l2buf[i] = (i / 24) % 2 ? (unsigned char)(i * 13 + 5) : 0;
        drawn[i] = i % 11 == 0 || (i / 40) % 9 == 0 ? (unsigned char)(i * 5 + 1) : FIELD_CLEAR;
        if (drawn[i] == FIELD_CLEAR && (i / 40) % 9 == 0)
            drawn[i] = 0;
    }
    frame("busy", false);
    frame("busy again", false);
    frame("busy, on the title", true);
    memset(drawn.data(), FIELD_CLEAR, lyrSize);
    frame("nothing drawn after the title", false);
}

// ---- input ------------------------------------------------------------------

TEST(Input, KeyboardMasksWithoutJoystick)
{
    bootDisplay();
    ASSERT_EQ(stick, nullptr);
    static const struct {
        std::vector<SDLKey> held;
        int pad, buttons;
    } cases[] = {
        {{}, 0, 0},
        {{SDLK_UP}, PAD_UP, 0},
        {{SDLK_KP8}, PAD_UP, 0},
        {{SDLK_DOWN, SDLK_KP2}, PAD_DOWN, 0},
        {{SDLK_KP4}, PAD_LEFT, 0},
        {{SDLK_KP6}, PAD_RIGHT, 0},
        {{SDLK_LEFT, SDLK_RIGHT}, 12, 0},
        {{SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}, 15, 0},
        {{SDLK_LCTRL}, 0, PAD_BUTTON1},
        {{SDLK_LALT}, 0, PAD_BUTTON2},
        {{SDLK_LCTRL, SDLK_LALT, SDLK_UP}, PAD_UP, 48},
        {{SDLK_RCTRL, SDLK_RALT, SDLK_RETURN, SDLK_ESCAPE, SDLK_KP5}, 0, 0},
    };
    for (const auto &c : cases) {
        clearVirtualKeys();
        for (SDLKey k : c.held)
            virtualKeys[k] = 1;
        EXPECT_EQ(getPadState(), c.pad)
            << "case with " << c.held.size() << " keys, first " << (c.held.empty() ? 0 : c.held[0]);
        EXPECT_EQ(getButtonState(), c.buttons);
    }
    // Only a state byte of exactly 1 counts as down.
    clearVirtualKeys();
    virtualKeys[SDLK_UP] = 2;
    EXPECT_EQ(getPadState(), 0);
    // Before the loop has read the keyboard nothing is held.
    keys = nullptr;
    EXPECT_EQ(getPadState(), 0);
    EXPECT_EQ(getButtonState(), 0);
    keys = virtualKeys;

    // Rebound keys replace the built-in ones of their action only.
    resetConfig();
    config.key[ACT_FIRE] = {2, {SDLK_z, SDLK_SPACE}};
    config.key[ACT_LEFT] = {1, {SDLK_a}};
    config.key[ACT_PAUSE] = {1, {SDLK_p}};
    config.key[ACT_QUIT] = {1, {SDLK_q}};
    static const struct {
        std::vector<SDLKey> held;
        int pad, buttons, pause, quit;
    } rebound[] = {
        {{SDLK_z}, 0, PAD_BUTTON1, 0, 0},
        {{SDLK_SPACE, SDLK_LALT}, 0, 48, 0, 0},
        {{SDLK_LCTRL}, 0, 0, 0, 0},
        {{SDLK_a, SDLK_KP4}, PAD_LEFT, 0, 0, 0},
        {{SDLK_LEFT}, 0, 0, 0, 0},
        {{SDLK_RIGHT}, PAD_RIGHT, 0, 0, 0},
        {{SDLK_p, SDLK_RETURN}, 0, 0, 1, 0},
        {{SDLK_RETURN, SDLK_ESCAPE}, 0, 0, 0, 0},
        {{SDLK_q}, 0, 0, 0, 1},
    };
    for (const auto &c : rebound) {
        clearVirtualKeys();
        for (SDLKey k : c.held)
            virtualKeys[k] = 1;
        EXPECT_EQ(getPadState(), c.pad) << "first key " << c.held[0];
        EXPECT_EQ(getButtonState(), c.buttons) << "first key " << c.held[0];
        EXPECT_EQ(pauseHeld(), c.pause) << "first key " << c.held[0];
        EXPECT_EQ(quitHeld(), c.quit) << "first key " << c.held[0];
    }
    resetConfig();
    clearVirtualKeys();
}

// A stand-in for joystick 0: SDL's dummy driver has no device.
static Sint16 fakeAxis[2];
static Uint8 fakeButton[4];
static Sint16 readFakeAxis(SDL_Joystick *, int a)
{
    return fakeAxis[a];
}
static Uint8 fakeHat;
static Uint8 readFakeButton(SDL_Joystick *, int b)
{
    return b < 4 ? fakeButton[b] : 0;
}
static Uint8 readFakeHat(SDL_Joystick *, int h)
{
    return h == 0 ? fakeHat : 0;
}

TEST(Input, JoystickAxesAndButtonsReachTheMasks)
{
    bootDisplay();
    // Opening a joystick needs its subsystem; without it no pad ever opens.
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);

    static int device;
    Sint16 (*axis)(SDL_Joystick *, int) = joyAxis;
    Uint8 (*button)(SDL_Joystick *, int) = joyButton;
    Uint8 (*hat)(SDL_Joystick *, int) = joyHat;
    stick = (SDL_Joystick *)&device;
    joyAxis = readFakeAxis;
    joyButton = readFakeButton;
    joyHat = readFakeHat;
    static const struct {
        Sint16 x, y;
        Uint8 b[4];
        SDLKey key;
        int pad, buttons;
    } cases[] = {
        {0, 0, {0, 0, 0, 0}, SDLK_UNKNOWN, 0, 0},
        {16384, -16384, {0, 0, 0, 0}, SDLK_UNKNOWN, 0, 0},
        {16385, 0, {0, 0, 0, 0}, SDLK_UNKNOWN, PAD_RIGHT, 0},
        {-16385, 0, {0, 0, 0, 0}, SDLK_UNKNOWN, PAD_LEFT, 0},
        {0, 32767, {0, 0, 0, 0}, SDLK_UNKNOWN, PAD_DOWN, 0},
        {-32768, -32768, {0, 0, 0, 0}, SDLK_UNKNOWN, PAD_LEFT | PAD_UP, 0},
        {0, 0, {1, 0, 0, 0}, SDLK_UNKNOWN, 0, PAD_BUTTON1},
        {0, 0, {0, 0, 0, 1}, SDLK_UNKNOWN, 0, PAD_BUTTON1},
        {0, 0, {0, 1, 0, 0}, SDLK_UNKNOWN, 0, PAD_BUTTON2},
        {0, 0, {0, 0, 1, 0}, SDLK_UNKNOWN, 0, PAD_BUTTON2},
        // Keyboard and joystick are merged.
        {20000, 0, {0, 1, 0, 0}, SDLK_UP, PAD_RIGHT | PAD_UP, PAD_BUTTON2},
        {0, 0, {0, 0, 1, 0}, SDLK_LCTRL, 0, PAD_BUTTON1 | PAD_BUTTON2},
    };
    for (const auto &c : cases) {
        clearVirtualKeys();
        virtualKeys[c.key] = c.key != SDLK_UNKNOWN;
        fakeAxis[0] = c.x;
        fakeAxis[1] = c.y;
        memcpy(fakeButton, c.b, sizeof(fakeButton));
        EXPECT_EQ(getPadState(), c.pad) << "axes " << c.x << ", " << c.y;
        EXPECT_EQ(getButtonState(), c.buttons)
            << "buttons " << int(c.b[0]) << int(c.b[1]) << int(c.b[2]) << int(c.b[3]);
    }

    // The hat steers like the stick, alone or with it.
    static const struct {
        Uint8 hat;
        Sint16 x;
        int pad;
    } hats[] = {
        {SDL_HAT_UP, 0, PAD_UP},     {SDL_HAT_RIGHTDOWN, 0, PAD_RIGHT | PAD_DOWN},
        {SDL_HAT_LEFT, 0, PAD_LEFT}, {SDL_HAT_LEFTUP, 20000, PAD_LEFT | PAD_UP | PAD_RIGHT},
        {SDL_HAT_CENTERED, 0, 0},
    };
    clearVirtualKeys();
    memset(fakeButton, 0, sizeof(fakeButton));
    fakeAxis[1] = 0;
    for (const auto &h : hats) {
        fakeHat = h.hat;
        fakeAxis[0] = h.x;
        EXPECT_EQ(getPadState(), h.pad) << "hat " << int(h.hat);
    }
    fakeHat = 0;
    fakeAxis[0] = 0;

    // Pad buttons as the options file binds them: pause and quit get
    // buttons of their own, fire and slow lose theirs.
    resetConfig();
    config.pad[ACT_FIRE] = {1, {2}};
    config.pad[ACT_SLOW] = {0, {0}};
    config.pad[ACT_PAUSE] = {1, {0}};
    config.pad[ACT_QUIT] = {2, {1, 3}};
    static const struct {
        Uint8 b[4];
        int buttons, pause, quit;
    } bound[] = {
        {{1, 0, 0, 0}, 0, 1, 0},
        {{0, 0, 1, 0}, PAD_BUTTON1, 0, 0},
        {{0, 1, 0, 0}, 0, 0, 1},
        {{0, 0, 0, 1}, 0, 0, 1},
    };
    for (const auto &c : bound) {
        memcpy(fakeButton, c.b, sizeof(fakeButton));
        EXPECT_EQ(getButtonState(), c.buttons)
            << int(c.b[0]) << int(c.b[1]) << int(c.b[2]) << int(c.b[3]);
        EXPECT_EQ(pauseHeld(), c.pause);
        EXPECT_EQ(quitHeld(), c.quit);
    }
    // A d-pad that comes as buttons.
    config.pad[ACT_LEFT] = {1, {2}};
    memcpy(fakeButton, bound[1].b, sizeof(fakeButton));
    EXPECT_EQ(getPadState(), PAD_LEFT);
    resetConfig();
    memset(fakeButton, 0, sizeof(fakeButton));
    clearVirtualKeys();
    stick = nullptr;
    joyAxis = axis;
    joyButton = button;
    joyHat = hat;
}

// ---- start-up screen --------------------------------------------------------

TEST(Intro, GreyRequestsPickPaletteSteps)
{
    bootDisplay();
    static const int cases[][2] = {
        {128, 6},  {136, 6},   {138, 5},   {190, 1},   {206, 1},   {208, 114}, {210, 209}, {212, 16},
        {214, 48}, {216, 208}, {218, 112}, {222, 160}, {236, 160}, {238, 0},   {255, 0},
    };
    for (const auto &c : cases) {
        showIntro_RGB(0, 100, c[0]);
        EXPECT_EQ(shadowPixel(0, 0), c[1]) << "grey " << c[0];
    }
    showIntro_RGB(0, 100, 128);
    EXPECT_EQ(displayPixel(0, 0), displayColor(131, 131, 131));
    showIntro_RGB(0, 100, 240);
    EXPECT_EQ(displayPixel(0, 0), displayColor(255, 255, 255));
}

TEST(Intro, BarGeometry)
{
    bootDisplay();
    const int top = sprite[0]->h + teskLogo->h + 142;
    Uint32 before = virtualNow;
    showIntro(48, 48);
    EXPECT_EQ(virtualNow, before + 50);
    // Frame 14 ... 305 for 20 rows; the bar 16 ... 303 for 16 rows inside it.
    EXPECT_EQ(shadowPixel(13, top + 10), 0);
    EXPECT_EQ(shadowPixel(306, top + 10), 0);
    EXPECT_EQ(shadowPixel(14, top), 6);
    EXPECT_EQ(shadowPixel(305, top + 19), 6);
    EXPECT_EQ(shadowPixel(15, top + 2), 6);
    EXPECT_EQ(shadowPixel(16, top + 1), 6);
    EXPECT_EQ(shadowPixel(16, top + 2), 1);
    EXPECT_EQ(shadowPixel(303, top + 17), 1);
    EXPECT_EQ(shadowPixel(304, top + 17), 6);
    EXPECT_EQ(shadowPixel(303, top + 18), 6);
    if (top + 20 < SCREEN_HEIGHT) {
        EXPECT_EQ(shadowPixel(100, top + 20), 0);
    }
    EXPECT_EQ(displayPixel(16, top + 2), pal16[1]);

    showIntro(0, 48);
    EXPECT_EQ(shadowPixel(16, top + 2), 6);
    showIntro(24, 48);
    EXPECT_EQ(shadowPixel(16 + 143, top + 2), 1);
    EXPECT_EQ(shadowPixel(16 + 144, top + 2), 6);
    // Out-of-range requests stay inside the frame.
    showIntro(99, 48);
    EXPECT_EQ(shadowPixel(304, top + 2), 6);
    showIntro(5, 0);
    EXPECT_EQ(shadowPixel(16, top + 2), 6);

    // The letters form a centred row at y 48; the logo sits under them.
    int total = 0;
    for (int i = 0; i < SPRITE_NUM; i++)
        total += sprite[i]->w + 4;
    int x = (SCREEN_WIDTH - total) / 2, seen = 0;
    for (int yy = 48; yy < 48 + sprite[0]->h; yy++)
        for (int xx = x; xx < x + sprite[0]->w; xx++)
            seen += shadowPixel(xx, yy) == 15;
    EXPECT_GT(seen, 0);
    for (int yy = 0; yy < 48; yy++)
        for (int xx = 0; xx < SCREEN_WIDTH; xx++)
            ASSERT_EQ(shadowPixel(xx, yy), 0);
}

// ---- drawing primitives -----------------------------------------------------

namespace {

// A 160 x 240 drawing target with a background that no primitive uses.
struct Canvas {
    unsigned char px[LAYER_WIDTH * LAYER_HEIGHT];
    Canvas() { memset(px, 9, sizeof(px)); }
    int at(int x, int y) const { return px[y * LAYER_WIDTH + x]; }
    int count(int c) const
    {
        int n = 0;
        for (unsigned char p : px)
            n += p == c;
        return n;
    }
};

} // namespace

TEST(Primitives, BoxShapesAndClipping)
{
    bootDisplay();
    Canvas c;
    drawBox(50, 50, 1, 10, 1, 2, c.px);
    drawBox(50, 50, 10, 1, 1, 2, c.px);
    EXPECT_EQ(c.count(9), LAYER_WIDTH * LAYER_HEIGHT);

    drawBox(50, 50, 6, 2, 1, 2, c.px); // two border rows
    EXPECT_EQ(c.count(2), 12);
    EXPECT_EQ(c.count(1), 0);

    Canvas d;
    drawBox(0, 0, 4, 4, 1, 2, d.px);
    EXPECT_EQ(d.count(2), 4);
    EXPECT_EQ(d.at(1, 1), 2);
    EXPECT_EQ(d.at(2, 0), 9);

    Canvas e;
    drawBox(10, 30, 3, 3, 1, 2, e.px);
    drawBox(10, 60, 4, 4, 1, 2, e.px);
    EXPECT_EQ(e.at(8, 30), 9);
    EXPECT_EQ(e.at(9, 30), 2);
    EXPECT_EQ(e.at(10, 30), 1);
    EXPECT_EQ(e.at(11, 30), 2);
    EXPECT_EQ(e.at(12, 30), 9);
    EXPECT_EQ(e.at(7, 60), 9);
    EXPECT_EQ(e.at(8, 60), 2);
    EXPECT_EQ(e.at(11, 60), 2);
    EXPECT_EQ(e.at(12, 60), 9);
    EXPECT_EQ(e.at(9, 59), 1);

    // Cut by the right and bottom edges: outlined along columns 159 and row 239.
    Canvas f;
    drawBox(158, 238, 8, 8, 1, 2, f.px);
    EXPECT_EQ(f.at(159, 236), 2);
    EXPECT_EQ(f.at(156, 239), 2);
    EXPECT_EQ(f.at(157, 237), 1);
    drawBox(400, 50, 8, 8, 1, 2, f.px);
    drawBox(50, 400, 8, 8, 1, 2, f.px);
    drawBox(-40, -40, 8, 8, 1, 2, f.px);
    EXPECT_EQ(f.count(9), LAYER_WIDTH * LAYER_HEIGHT - 6 * 6);

    // Panels are 80 wide.
    unsigned char panel[PANEL_WIDTH * PANEL_HEIGHT];
    memset(panel, 9, sizeof(panel));
    drawBoxPanel(79, 10, 6, 4, 1, 2, panel);
    EXPECT_EQ(panel[10 * PANEL_WIDTH + 79], 2);
    EXPECT_EQ(panel[10 * PANEL_WIDTH + 77], 1);
    EXPECT_EQ(panel[11 * PANEL_WIDTH + 0], 9);
}

TEST(Primitives, LinesAndTheirClipBounds)
{
    bootDisplay();
    Canvas a;
    drawLine(10, 10, 10, 10, 5, 1, a.px);
    EXPECT_EQ(a.at(10, 10), 5);
    EXPECT_EQ(a.count(5), 1);

    Canvas b;
    drawLine(0, 0, 5, 0, 5, 1, b.px);
    drawLine(0, 0, 0, 5, 6, 1, b.px);
    for (int i = 1; i < 5; i++) {
        EXPECT_EQ(b.at(i, 0), 5);
        EXPECT_EQ(b.at(0, i), 6);
    }
    EXPECT_EQ(b.at(5, 0), 9);
    EXPECT_EQ(b.at(0, 5), 9);

    Canvas e;
    drawLine(159, 0, 159, 100, 5, 1, e.px);
    drawLine(0, 239, 100, 239, 5, 1, e.px);
    drawLine(-20, 5, -1, 100, 5, 1, e.px);
    drawLine(170, 5, 200, 100, 5, 1, e.px);
    drawLine(5, -30, 100, -2, 5, 1, e.px);
    drawLine(5, 300, 100, 250, 5, 1, e.px);
    drawLine(0, 0, 0, 0, 5, 0, e.px);
    EXPECT_EQ(e.count(5), 0);

    Canvas w;
    drawLine(10, 20, 30, 20, 5, 3, w.px);
    EXPECT_EQ(w.count(5), 20 * 3);
    EXPECT_EQ(w.at(10, 19), 5);
    EXPECT_EQ(w.at(29, 21), 5);
    EXPECT_EQ(w.at(30, 20), 9);
    EXPECT_EQ(w.at(10, 22), 9);

    // A long diagonal through the whole field is cut at x = 158 and keeps its
    // slope; the end point is not drawn.
    Canvas d;
    drawLine(-100, -100, 400, 400, 5, 1, d.px);
    for (int i = 0; i < 158; i++)
        EXPECT_EQ(d.at(i, i), 5) << i;
    EXPECT_EQ(d.count(5), 158);
    for (int y = 0; y < LAYER_HEIGHT; y++)
        EXPECT_EQ(d.at(159, y), 9);

    // Far-off ends do not overflow the clipping products.
    Canvas f;
    drawLine(-100000, -100000, 100000, 100000, 5, 1, f.px);
    EXPECT_EQ(memcmp(f.px, d.px, sizeof(f.px)), 0);
}

TEST(Primitives, ThickLineOutlineAndCaps)
{
    bootDisplay();
    memset(buf, 9, lyrSize);
    drawThickLine(10, 20, 30, 20, 1, 2, 3);
    auto at = [](int x, int y) { return (int)buf[y * pitch + x]; };
    EXPECT_EQ(at(10, 19), 9);
    EXPECT_EQ(at(10, 20), 2);
    EXPECT_EQ(at(10, 21), 9);
    for (int x = 11; x <= 28; x++) {
        EXPECT_EQ(at(x, 19), 2) << x;
        EXPECT_EQ(at(x, 20), 1) << x;
        EXPECT_EQ(at(x, 21), 2) << x;
    }
    EXPECT_EQ(at(29, 19), 9);
    EXPECT_EQ(at(29, 20), 2);
    EXPECT_EQ(at(30, 20), 9);

    // Vertical, against the right edge: bound 160 - W keeps the band inside.
    memset(buf, 9, lyrSize);
    drawThickLine(158, 50, 158, 60, 1, 2, 3);
    EXPECT_EQ(at(157, 55), 2);
    EXPECT_EQ(at(158, 55), 1);
    EXPECT_EQ(at(159, 55), 2);
    // A single point still gets its two caps.
    memset(buf, 9, lyrSize);
    drawThickLine(40, 40, 40, 40, 1, 2, 3);
    EXPECT_EQ(at(40, 40), 2);
    EXPECT_EQ(at(41, 40), 2);
    EXPECT_EQ(at(40, 39), 9);
    // Too narrow for a band: nothing, and nothing outside the layer.
    memset(buf, 9, lyrSize);
    drawThickLine(159, 10, 159, 20, 1, 2, 0);
    drawThickLine(0, 239, 50, 239, 1, 2, 1);
    for (int i = 0; i < lyrSize; i++)
        ASSERT_EQ(buf[i], 9);
}

// Random segments far beyond the field, every width the game could pass:
// nothing lands outside the buffer, and drawLine keeps column 159 and row
// 239 free. The guard bytes around the canvas catch stray writes.
TEST(Primitives, ClippingHoldsForRandomSegments)
{
    bootDisplay();
    const int GUARD = 4 * LAYER_WIDTH;
    std::vector<unsigned char> mem(GUARD + LAYER_WIDTH * LAYER_HEIGHT + GUARD, 9);
    unsigned char *canvas = mem.data() + GUARD;
    unsigned int seed = 12345;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (int)((seed >> 8) % (unsigned)(hi - lo + 1));
    };
    for (int i = 0; i < 20000; i++) {
        int x1 = next(-300, 460), y1 = next(-300, 540), x2 = next(-300, 460), y2 = next(-300, 540);
        drawLine(x1, y1, x2, y2, 5, next(1, 6), canvas);
        drawThickLine(x1, y1, x2, y2, 1, 2, next(2, 6));
    }
    for (int i = 0; i < GUARD; i++) {
        ASSERT_EQ(mem[i], 9) << "before the canvas at " << i;
        ASSERT_EQ(mem[mem.size() - 1 - i], 9) << "after the canvas at " << i;
    }
    for (int y = 0; y < LAYER_HEIGHT; y++)
        ASSERT_EQ(canvas[y * LAYER_WIDTH + 159], 9) << "row " << y;
    for (int x = 0; x < LAYER_WIDTH; x++)
        ASSERT_EQ(canvas[239 * LAYER_WIDTH + x], 9) << "column " << x;
}

namespace {

// The plain per-pixel walk of a segment inside the layer, one pixel or one
// run of three across the line at every step, the minor coordinate in 8.8
// fixed point: what the word and offset tricks of the primitives must give.
void plainSegment(unsigned char *px, int x1, int y1, int x2, int y2, int width, unsigned char c1,
                  unsigned char c2)
{
    int half = width >> 1, xMajor = abs(x2 - x1) >= abs(y2 - y1);
    if (xMajor) {
        y1 -= half;
        y2 -= half;
    } else {
        x1 -= half;
        x2 -= half;
    }
    int md = xMajor ? x2 - x1 : y2 - y1, nd = xMajor ? y2 - y1 : x2 - x1;
    int major = xMajor ? x1 : y1, minor = (xMajor ? y1 : x1) * 256, step = md < 0 ? -1 : 1;
    int count = md ? abs(md) : 1, ms = nd * 256 / count;
    int last = width == 1 ? count - 1 : count >= 2 ? count - 1 : 1;
    for (int k = 0; k <= last; k++, major += step, minor += ms) {
        for (int j = 0; j < width; j++) {
            int cap = width > 1 && (k == 0 || k == last);
            if (cap && j != 1)
                continue;
            int m = (minor >> 8) + j;
            unsigned char c = width == 1 ? c1 : cap || j != 1 ? c2 : c1;
            px[xMajor ? m * LAYER_WIDTH + major : major * LAYER_WIDTH + m] = c;
        }
    }
}

void plainBox(unsigned char *px, int x, int y, int w, int h, unsigned char c1, unsigned char c2)
{
    if (w < 2 || h < 2)
        return;
    int left = x - (w >> 1), top = y - (h >> 1);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            px[(top + j) * LAYER_WIDTH + left + i] =
                j == 0 || j == h - 1 || i == 0 || i == w - 1 ? c2 : c1;
}

} // namespace

// Random segments and boxes inside the layer, drawn over one another, give
// the pixels of the plain loops: every direction and length of line and
// band, every width of box row (short runs, one word, several words).
TEST(Primitives, RandomShapesMatchThePlainLoops)
{
    bootDisplay();
    unsigned int seed = 4242;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (int)((seed >> 8) % (unsigned)(hi - lo + 1));
    };
    Canvas got, want;
    std::vector<unsigned char> band(lyrSize), plainBand(lyrSize, 9);
    memset(buf, 9, lyrSize);
    for (int i = 0; i < 3000; i++) {
        int x1 = next(2, 150), y1 = next(2, 230), x2 = next(2, 150), y2 = next(2, 230);
        if (i % 3 == 0) { // short ones, as most bullets are
            x2 = std::min(std::max(x1 + next(-6, 6), 2), 150);
            y2 = std::min(std::max(y1 + next(-6, 6), 2), 230);
        }
        unsigned char c = (unsigned char)next(1, 200);
        drawLine(x1, y1, x2, y2, c, 1, got.px);
        plainSegment(want.px, x1, y1, x2, y2, 1, c, c);
        drawThickLine(x1, y1, x2, y2, c, (unsigned char)(c + 1), 3);
        plainSegment(plainBand.data(), x1, y1, x2, y2, 3, c, (unsigned char)(c + 1));
        int w = next(1, 40), h = next(1, 40), bx = next(w / 2, LAYER_WIDTH - 1 - w + w / 2),
            by = next(h / 2, LAYER_HEIGHT - h + h / 2);
        drawBox(bx, by, w, h, (unsigned char)(c + 2), (unsigned char)(c + 3), got.px);
        plainBox(want.px, bx, by, w, h, (unsigned char)(c + 2), (unsigned char)(c + 3));
        if (i % 100 == 99) {
            memcpy(band.data(), buf, lyrSize);
            ASSERT_EQ(memcmp(got.px, want.px, sizeof(got.px)), 0) << "lines and boxes up to " << i;
            ASSERT_EQ(memcmp(band.data(), plainBand.data(), lyrSize), 0) << "bands up to " << i;
        }
    }
}

TEST(Primitives, SpriteBlitLeavesKeyedPixelsOut)
{
    bootDisplay();
    SDL_FillRect(video, NULL, 77);
    drawSprite(1, 10, 10);
    EXPECT_EQ(shadowPixel(10, 10), 77); // the O's rounded corner lets it through
    int drawn = 0;
    for (int y = 10; y < 10 + sprite[1]->h; y++)
        for (int x = 10; x < 10 + sprite[1]->w; x++)
            drawn += shadowPixel(x, y) != 77;
    EXPECT_GT(drawn, 50);
    drawSprite(7, 0, 0);
    drawSprite(-1, 0, 0);
    drawSprite(6, 310, 230); // clipped by the library
    EXPECT_EQ(shadowPixel(0, 0), 77);
}

// ---- start-up failures --------------------------------------------------------

namespace {

// A data directory under the build directory holding copies of the built
// bitmaps, less those named in skip, plus a broken one if asked.
std::string makeDataDir(const char *name, const std::vector<std::string> &skip, const char *broken)
{
    std::string dir = std::string(VORTUXE_RUN_DIR) + "/screen_fixtures/" + name + "/";
    mkdir((std::string(VORTUXE_RUN_DIR) + "/screen_fixtures").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "images").c_str(), 0755);
    std::vector<std::string> files(spriteFile, spriteFile + SPRITE_NUM);
    files.push_back(teskLogo_filename);
    for (const std::string &f : files) {
        std::string dst = dir + "images/" + f;
        unlink(dst.c_str());
        bool skipped = false;
        for (const std::string &s : skip)
            skipped |= s == f;
        if (skipped)
            continue;
        FILE *out = fopen(dst.c_str(), "wb");
        if (broken && f == broken) {
            fputs("BM this is no bitmap", out);
        } else {
            FILE *in = fopen((std::string(VORTUXE_RUN_DATA) + "images/" + f).c_str(), "rb");
            char chunk[4096];
            size_t n;
            while (in && (n = fread(chunk, 1, sizeof(chunk), in)) > 0)
                fwrite(chunk, 1, n, out);
            if (in)
                fclose(in);
        }
        fclose(out);
    }
    return dir;
}

// Starts the display in this (child) process with stdout merged into
// stderr in order, so that both messages can be matched.
void bootFrom(const std::string &dir)
{
    setvbuf(stdout, NULL, _IONBF, 0);
    dup2(2, 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    useVirtualClock(0);
    setDataDir(dir.c_str());
    initSDL();
}

} // namespace

TEST(StartFailure, MissingOrBrokenBitmaps)
{
    // Under an emulator the death test cannot start the program anew.
    GTEST_FLAG_SET(death_test_style, *VORTUXE_EMULATOR ? "fast" : "threadsafe");
    std::string noLetter = makeDataDir("no_letter", {"title_r.bmp"}, NULL);
    EXPECT_EXIT(
        bootFrom(noLetter), testing::ExitedWithCode(1),
        "^Error 1: [^\n]*\nUnable to load: [^\n]*/screen_fixtures/no_letter/images/title_r\\.bmp\n$");

    std::string badLetter = makeDataDir("bad_letter", {}, "title_v.bmp");
    EXPECT_EXIT(
        bootFrom(badLetter), testing::ExitedWithCode(1),
        "^Error 1: [^\n]*\nUnable to load: [^\n]*/screen_fixtures/bad_letter/images/title_v\\.bmp\n$");

    std::string noLogo = makeDataDir("no_logo", {"tesk.bmp"}, NULL);
    EXPECT_EXIT(bootFrom(noLogo), testing::ExitedWithCode(1),
                "^Unable to load: [^\n]*/screen_fixtures/no_logo/images/tesk\\.bmp\n$");

    std::string badLogo = makeDataDir("bad_logo", {}, "tesk.bmp");
    EXPECT_EXIT(bootFrom(badLogo), testing::ExitedWithCode(1),
                "^Unable to load: [^\n]*/screen_fixtures/bad_logo/images/tesk\\.bmp\n$");

    // With every letter missing the first one is reported and the process
    // ends there, before the logo.
    std::vector<std::string> all(spriteFile, spriteFile + SPRITE_NUM);
    all.push_back(teskLogo_filename);
    std::string empty = makeDataDir("empty", all, NULL);
    EXPECT_EXIT(bootFrom(empty), testing::ExitedWithCode(1),
                "^Error 1: [^\n]*\nUnable to load: [^\n]*/empty/images/title_v\\.bmp\n$");
}
