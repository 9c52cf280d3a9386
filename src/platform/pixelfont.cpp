// The pixel font: small text stays legible only as whole pixels, so menus
// and captions use 5 x 7 glyphs, one row a byte (bit 4 the left column),
// drawn on the shadow surface over field and panels alike.
#include "platform/pixelfont.h"

#include <string.h>

#include "platform/screen.h"

// Turns strings into small squares on the shadow surface. drawText walks the string, gets the row
// bytes of each character from pixelRows and makes one shadowBox call per set bit;
// drawTextOutlined runs it nine times. textWidth works out the width without drawing, so text can
// be placed first. The glyph table is constant and nothing is kept between calls.
static const struct {
    char c;
    // Rows run from the top down: 'L' is 16 six times, the left column alone, then 31, all five
    // columns.
    unsigned char row[TEXT_GLYPH_H];
} PIXEL_GLYPHS[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {'/', {1, 2, 2, 4, 8, 8, 16}},
    {'>', {8, 4, 2, 1, 2, 4, 8}},        {'<', {2, 4, 8, 16, 8, 4, 2}},
    {'+', {0, 4, 4, 31, 4, 4, 0}},       {'(', {2, 4, 8, 8, 8, 4, 2}},
    {')', {8, 4, 2, 2, 2, 4, 8}},        {'\'', {4, 4, 8, 0, 0, 0, 0}},
    {',', {0, 0, 0, 0, 12, 4, 8}},       {'_', {0, 0, 0, 0, 0, 0, 31}},
    {'[', {14, 8, 8, 8, 8, 8, 14}},      {']', {14, 2, 2, 2, 2, 2, 14}},
    {'=', {0, 0, 31, 0, 31, 0, 0}},      {'*', {0, 21, 14, 31, 14, 21, 0}},
    {'!', {4, 4, 4, 4, 4, 0, 4}},        {'?', {14, 17, 1, 2, 4, 0, 4}},
    {'#', {10, 10, 31, 10, 31, 10, 10}}, {'%', {24, 25, 2, 4, 8, 19, 3}},
};
#define PIXEL_GLYPH_NUM ((int)(sizeof(PIXEL_GLYPHS) / sizeof(PIXEL_GLYPHS[0])))

// The rows of a character: lower case as upper case, anything unknown as a
// hollow box.
static const unsigned char *pixelRows(char c)
{
    static const unsigned char unknown[TEXT_GLYPH_H] = {31, 17, 17, 17, 17, 17, 31};
    // The table holds capitals only, so the case is folded before the search.
    if (c >= 'a' && c <= 'z')
        c = (char)(c - 'a' + 'A');
    for (int i = 0; i < PIXEL_GLYPH_NUM; i++)
        if (PIXEL_GLYPHS[i].c == c)
            return PIXEL_GLYPHS[i].row;
    return unknown;
}

int textWidth(const char *str, int scale)
{
    int n = (int)strlen(str);
    // The gap after the last character is left off. Without the test an empty string would give a
    // negative width, -scale.
    return n > 0 ? (n * TEXT_ADVANCE - 1) * scale : 0;
}

int drawText(const char *str, int x, int y, int scale, int color)
{
    int x0 = x;
    for (const char *c = str; *c; c++, x += TEXT_ADVANCE * scale) {
        // A space has no table entry and would show as the hollow box; skipping it still advances
        // x.
        if (*c == ' ')
            continue;
        const unsigned char *rows = pixelRows(*c);
        // Column i tests bit 16 >> i, so a row of 18 (16 + 2) lights columns 0 and 3; at scale 2
        // their boxes start at x and x + 6.
        for (int j = 0; j < TEXT_GLYPH_H; j++)
            for (int i = 0; i < TEXT_GLYPH_W; i++)
                if (rows[j] & (16 >> i))
                    shadowBox(x + i * scale, y + j * scale, scale, scale, color);
    }
    // The advance includes the gap after the last character, one scale more than textWidth, so a
    // following string can start at x plus this result.
    return x - x0;
}

void drawTextOutlined(const char *str, int x, int y, int scale, int color, int outline)
{
    static const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                     {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    // The offsets are one pixel whatever the scale, so the outline reaches one pixel beyond the
    // text on each side.
    for (int k = 0; k < 8; k++)
        drawText(str, x + around[k][0], y + around[k][1], scale, outline);
    // The text itself goes last, since the shifted copies overlap its pixels.
    drawText(str, x, y, scale, color);
}
