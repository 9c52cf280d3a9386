// Stroke font: glyph geometry in the four directions, string advance, the
// sizes below which nothing shows, the character mapping and the three
// number layouts.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "platform/draw.h"
#include "platform/letterrender.h"
#include "platform/screen.h"

namespace {

const unsigned char IN = 9, BD = 77;

unsigned char field[LAYER_WIDTH * LAYER_HEIGHT], want[LAYER_WIDTH * LAYER_HEIGHT];
unsigned char left[PANEL_WIDTH * PANEL_HEIGHT], right[PANEL_WIDTH * PANEL_HEIGHT];
unsigned char wantPanel[PANEL_WIDTH * PANEL_HEIGHT];

void clearAll(void)
{
    memset(field, 0, sizeof(field));
    memset(want, 0, sizeof(want));
    memset(left, 0, sizeof(left));
    memset(right, 0, sizeof(right));
    memset(wantPanel, 0, sizeof(wantPanel));
    buf = field;
    lpbuf = left;
    rpbuf = right;
}

int lit(const unsigned char *b, size_t n)
{
    int c = 0;
    for (size_t i = 0; i < n; i++)
        c += b[i] != 0;
    return c;
}

} // namespace

TEST(Font, OneAtSizeTwelveIsTwoBorderOnlyBars)
{
    clearAll();
    drawLetterBuf(1, 100, 50, 12, 2, IN, BD, field, 0);
    for (int y = 0; y < LAYER_HEIGHT; y++)
        for (int x = 0; x < LAYER_WIDTH; x++) {
            bool on = (x == 99 || x == 100) && ((y >= 43 && y <= 48) || (y >= 51 && y <= 56));
            ASSERT_EQ(field[y * LAYER_WIDTH + x], on ? BD : 0) << x << "," << y;
        }

    // The same glyph into an 80-wide panel buffer, where drawLetter goes.
    drawLetter(1, 40, 50, 12, 2, IN, BD, left);
    EXPECT_EQ(lit(left, sizeof(left)), 24);
    EXPECT_EQ(left[43 * PANEL_WIDTH + 39], BD);
    EXPECT_EQ(left[56 * PANEL_WIDTH + 40], BD);
}

TEST(Font, LetterLTurnsWithTheDirection)
{
    // 'L' at size 12 (k = 15): upper and lower left bars, bottom bar. Each
    // box: centre offset and size, worked out by hand from the stroke table.
    struct Box {
        int dx, dy, w, h;
    };
    struct {
        int dir;
        Box b[3];
    } cases[] = {
        {2, {{-4, -4, 2, 6}, {-4, 4, 2, 6}, {0, 8, 6, 2}}},  // upright
        {0, {{4, 4, 2, 6}, {4, -4, 2, 6}, {0, -8, 6, 2}}},   // upside down
        {1, {{-4, 4, 6, 2}, {4, 4, 6, 2}, {8, 0, 2, 6}}},    // reading upward
        {3, {{4, -4, 6, 2}, {-4, -4, 6, 2}, {-8, 0, 2, 6}}}, // reading downward
    };
    for (auto &c : cases) {
        clearAll();
        drawLetterBuf(21, 80, 120, 12, c.dir, IN, BD, field, 0);
        for (auto &b : c.b)
            drawBox(80 + b.dx, 120 + b.dy, b.w, b.h, IN, BD, want);
        EXPECT_EQ(memcmp(field, want, sizeof(field)), 0) << "direction " << c.dir;
    }

    // Larger strokes have an interior: size 24 gives 4 x 11 boxes.
    clearAll();
    drawLetterBuf(21, 80, 120, 24, 2, IN, BD, field, 0);
    EXPECT_EQ(field[(120 + 15) * LAYER_WIDTH + 80], IN);    // bottom bar centre
    EXPECT_EQ(field[(120 - 7) * LAYER_WIDTH + 80 - 8], IN); // upper bar centre
}

TEST(Font, StringsAdvanceByTheirOwnRounding)
{
    struct {
        const char *s;
        int x, y, size, dir;
        std::vector<int> at; // glyph centres along the direction of travel
    } cases[] = {
        {"PAUSE", 46, 120, 20, 2, {46, 63, 80, 97, 114}},
        {"888", 20, 120, 12, 2, {20, 30, 40}},     // 10.2 truncated
        {"888", 140, 120, 12, 0, {140, 129, 118}}, // 129.8 and 118.8 truncated
        {"888", 80, 100, 12, 3, {100, 110, 120}},
        {"888", 80, 100, 12, 1, {100, 89, 78}},
    };
    const int glyph[] = {25, 10, 30, 28, 14};
    for (auto &c : cases) {
        clearAll();
        drawStringBuf(c.s, c.x, c.y, c.size, c.dir, IN, BD, field, 0);
        for (size_t i = 0; i < c.at.size(); i++) {
            int g = c.s[0] == 'P' ? glyph[i] : 8;
            bool horizontal = c.dir == 0 || c.dir == 2;
            drawLetterBuf(g, horizontal ? c.at[i] : c.x, horizontal ? c.y : c.at[i], c.size, c.dir, IN,
                          BD, want, 0);
        }
        EXPECT_EQ(memcmp(field, want, sizeof(field)), 0) << c.s << " direction " << c.dir;
    }

    // A space draws nothing but still takes its step; the panel form uses
    // the 80-wide buffer.
    clearAll();
    drawString("1 1", 20, 60, 12, 2, IN, BD, left);
    drawLetter(1, 20, 60, 12, 2, IN, BD, wantPanel);
    drawLetter(1, 40, 60, 12, 2, IN, BD, wantPanel);
    EXPECT_EQ(memcmp(left, wantPanel, sizeof(left)), 0);

    clearAll();
    drawStringBuf("", 80, 120, 20, 2, IN, BD, field, 0);
    EXPECT_EQ(lit(field, sizeof(field)), 0);
}

TEST(Font, CharacterMapping)
{
    struct {
        const char *s;
        int glyph;
    } cases[] = {
        {"q", 26},    {"Q", 26}, {"z", 35}, {"a", 10}, {"#", 37}, {"_", 37},
        {"\x80", 37}, {".", 36}, {"-", 38}, {"+", 39}, {"7", 7},
    };
    for (auto &c : cases) {
        clearAll();
        drawStringBuf(c.s, 80, 120, 60, 2, IN, BD, field, 0);
        drawLetterBuf(c.glyph, 80, 120, 60, 2, IN, BD, want, 0);
        EXPECT_GT(lit(want, sizeof(want)), 0) << c.s;
        EXPECT_EQ(memcmp(field, want, sizeof(field)), 0) << c.s;
    }
}

TEST(Font, SmallSizesAndBadGlyphsDrawNothing)
{
    struct {
        int glyph, size;
        bool drawn;
    } cases[] = {
        {8, 9, false},                    // strokes 1 pixel thick
        {8, 10, true},   {36, 58, false}, // the dot is 1.98 pixels long
        {36, 59, true},  {-1, 20, false}, // off the table
        {40, 20, false},
    };
    for (auto &c : cases) {
        clearAll();
        drawLetterBuf(c.glyph, 80, 120, c.size, 2, IN, BD, field, 0);
        EXPECT_EQ(lit(field, sizeof(field)) > 0, c.drawn) << c.glyph << " at " << c.size;
    }
}

TEST(Font, NumbersInTheirPanelsAndReturnedPositions)
{
    const int g = 10; // size 12: trunc(12 * 0.85)
    struct {
        int which; // 0 drawNum, 1 drawNumRight, 2 drawNumCenter
        int n, x, y;
        std::vector<int> digits; // in drawing order
        std::vector<int> at;     // y (or x for drawNumCenter) of each
        int ret;
    } cases[] = {
        {0, 42, 40, 100, {2, 4}, {100, 110}, 120},
        {0, 0, 40, 100, {0}, {100}, 110},
        {1, 0, 40, 30, {0}, {30}, 30 + g},
        {1, 1234, 40, 30, {1, 2, 3, 4}, {30, 40, 50, 60}, 30 + 4 * g},
        {1,
         1234567890,
         40,
         30,
         {2, 3, 4, 5, 6, 7, 8, 9, 0},
         {30, 40, 50, 60, 70, 80, 90, 100, 110},
         30 + 9 * g},
        {1, 100200, 40, 30, {1, 0, 0, 2, 0, 0}, {30, 40, 50, 60, 70, 80}, 30 + 6 * g},
        {2, 105, 154, 120, {5, 0, 1}, {154, 144, 134}, 120},
    };
    for (auto &c : cases) {
        clearAll();
        int ret;
        unsigned char *got, *exp;
        size_t size;
        if (c.which == 0) {
            ret = drawNum(c.n, c.x, c.y, 12, IN, BD);
            got = left, exp = wantPanel, size = sizeof(left);
        } else if (c.which == 1) {
            ret = drawNumRight(c.n, c.x, c.y, 12, IN, BD);
            got = right, exp = wantPanel, size = sizeof(right);
        } else {
            ret = drawNumCenter(c.n, c.x, c.y, 12, IN, BD);
            got = field, exp = want, size = sizeof(field);
        }
        for (size_t i = 0; i < c.digits.size(); i++) {
            if (c.which == 0)
                drawLetterBuf(c.digits[i], c.x, c.at[i], 12, 1, IN, BD, wantPanel, 1);
            else if (c.which == 1)
                drawLetterBuf(c.digits[i], c.x, c.at[i], 12, 3, IN, BD, wantPanel, 1);
            else
                drawLetterBuf(c.digits[i], c.at[i], c.y, 12, 2, IN, BD, want, 0);
        }
        EXPECT_EQ(ret, c.ret) << "function " << c.which << " n " << c.n;
        EXPECT_EQ(memcmp(got, exp, size), 0) << "function " << c.which << " n " << c.n;
        // Nothing strays into the other buffers.
        int others = lit(left, sizeof(left)) + lit(right, sizeof(right)) + lit(field, sizeof(field));
        EXPECT_EQ(others, lit(got, size)) << "function " << c.which;
    }
}
