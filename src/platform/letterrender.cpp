// Stroke font. Every glyph is a handful of straight strokes, each drawn as an
// outlined box, so text scales freely and takes an interior and a border
// colour like every other figure. Text can run upright, upside down, or a
// quarter turn either way for the side panels that stand beside the field.
#include "platform/letterrender.h"

#include "platform/draw.h"
#include "platform/screen.h"

// A stroke: centre x (right), centre y (up), length, thickness, angle in
// degrees. A glyph ends at the first stroke whose angle is STROKE_END.
#define STROKE_END 99999
#define STROKE_END_MIN 99991

// clang-format off
#define STK(x, y, len, ang) {x, y, len, 0.3f, ang}
#define END {0, 0, 0, 0, STROKE_END}
// clang-format on

// The seven strokes of a seven-segment digit.
#define TOP STK(0, 1.15f, 0.65f, 0)
#define UL STK(-0.65f, 0.55f, 0.65f, 90)
#define UR STK(0.65f, 0.55f, 0.65f, 90)
#define MID STK(0, 0, 0.65f, 0)
#define LL STK(-0.65f, -0.55f, 0.65f, 90)
#define LR STK(0.65f, -0.55f, 0.65f, 90)
#define BOT STK(0, -1.15f, 0.65f, 0)

// Half-height centre bars, used by 1, I, M, T, W, +.
#define CUP STK(0, 0.55f, 0.65f, 90)
#define CLO STK(0, -0.55f, 0.65f, 90)

const float spData[GLYPH_NUM][GLYPH_STROKES][5] = {
    /* 0 */ {TOP, STK(-0.6f, 0.55f, 0.65f, 90), STK(0.6f, 0.55f, 0.65f, 90),
             STK(-0.6f, -0.55f, 0.65f, 90), STK(0.6f, -0.55f, 0.65f, 90), BOT, END},
    /* 1 */ {CUP, CLO, END},
    /* 2 */ {TOP, UR, MID, LL, BOT, END},
    /* 3 */ {TOP, UR, MID, LR, BOT, END},
    /* 4 */ {UL, UR, MID, LR, END},
    /* 5 */ {TOP, UL, MID, LR, BOT, END},
    /* 6 */ {TOP, UL, MID, LL, LR, BOT, END},
    /* 7 */ {TOP, UR, LR, END},
    /* 8 */ {TOP, UL, UR, MID, LL, LR, BOT, END},
    /* 9 */ {TOP, UL, UR, MID, LR, BOT, END},
    /* A */ {TOP, UL, UR, MID, LL, LR, END},
    /* B */
    {STK(-0.1f, 1.15f, 0.45f, 0), UL, STK(0.45f, 0.55f, 0.65f, 90), STK(-0.1f, 0, 0.45f, 0), LL, LR, BOT,
     END},
    /* C */ {TOP, UL, LL, BOT, END},
    /* D */ {STK(-0.1f, 1.15f, 0.45f, 0), UL, STK(0.45f, 0.4f, 0.65f, 90), LL, LR, BOT, END},
    /* E */ {TOP, UL, MID, LL, BOT, END},
    /* F */ {TOP, UL, MID, LL, END},
    /* G */ {TOP, UL, STK(0.25f, 0, 0.25f, 0), LL, LR, BOT, END},
    /* H */ {UL, UR, MID, LL, LR, END},
    /* I */ {CUP, CLO, END},
    /* J */ {UL, LL, STK(0.65f, -0.75f, 0.25f, 90), BOT, END},
    /* K */ {UL, STK(0.45f, 0.55f, 0.65f, 90), STK(-0.1f, 0, 0.45f, 0), LL, LR, END},
    /* L */ {UL, LL, BOT, END},
    /* M */ {STK(-0.3f, 1.15f, 0.25f, 0), STK(0.3f, 1.15f, 0.25f, 0), UL, UR, LL, LR, CUP, CLO, END},
    /* N */ {TOP, UL, UR, LL, LR, END},
    /* O */ {TOP, UL, UR, LL, LR, BOT, END},
    /* P */ {TOP, UL, UR, MID, LL, END},
    /* Q */ {TOP, UL, UR, LL, LR, BOT, STK(0.2f, -0.6f, 0.45f, 60), END},
    /* R */ {TOP, UL, UR, STK(-0.1f, 0, 0.45f, 0), LL, STK(0.45f, -0.55f, 0.65f, 90), END},
    /* S */ {TOP, UL, MID, LR, BOT, END},
    /* T */ {STK(-0.4f, 1.15f, 0.45f, 0), STK(0.4f, 1.15f, 0.45f, 0), CUP, CLO, END},
    /* U */ {UL, UR, LL, LR, BOT, END},
    /* V */
    {UL, UR, STK(-0.5f, -0.55f, 0.65f, 90), STK(0.5f, -0.55f, 0.65f, 90), STK(0, -1.15f, 0.45f, 0), END},
    /* W */ {UL, UR, LL, LR, STK(-0.3f, -1.15f, 0.25f, 0), STK(0.3f, -1.15f, 0.25f, 0), CUP, CLO, END},
    /* X */
    {STK(-0.4f, 0.6f, 0.85f, 240), STK(0.4f, 0.6f, 0.85f, 300), STK(-0.4f, -0.6f, 0.85f, 120),
     STK(0.4f, -0.6f, 0.85f, 60), END},
    /* Y */ {STK(-0.4f, 0.6f, 0.85f, 240), STK(0.4f, 0.6f, 0.85f, 300), CLO, END},
    /* Z */ {TOP, STK(0.35f, 0.5f, 0.65f, 300), STK(-0.35f, -0.5f, 0.65f, 120), BOT, END},
    /* . */ {STK(0, -1.15f, 0.05f, 0), END},
    /* _ */ {BOT, END},
    /* - */ {MID, END},
    /* + */ {STK(-0.4f, 0, 0.45f, 0), STK(0.4f, 0, 0.45f, 0), CUP, CLO, END},
};

// Scale factors from glyph units to pixels, all in single precision.
static const float HALF = 0.5f;
static const float LEN_SCALE = 0.65f;
static const float THICK_SCALE = 0.55f;
static const float ADVANCE = 0.85f;

// Directions: 0 upside down, 1 reading upward, 2 upright, 3 reading downward.
#define DIR_DOWN 0
#define DIR_LEFT 1
#define DIR_UP 2
#define DIR_RIGHT 3

// The boxes of one glyph at one size and direction, worked out once: each
// float operation below is a library call on a handheld without an FPU, and
// the panels redraw the same few glyphs every frame.
typedef struct {
    int idx, size, dir; // idx -1: a free slot
    int n;
    short x[GLYPH_STROKES], y[GLYPH_STROKES], w[GLYPH_STROKES], h[GLYPH_STROKES];
} GlyphBoxes;

#define GLYPH_CACHE 256 // a power of two, more than the game ever uses

static GlyphBoxes glyphCache[GLYPH_CACHE];
static int glyphCacheReady;

static void layOutGlyph(GlyphBoxes *g, int idx, int ltSize, int d)
{
    float k = (float)(ltSize + 3);
    g->idx = idx;
    g->size = ltSize;
    g->dir = d;
    g->n = 0;
    for (int i = 0; i < GLYPH_STROKES; i++) {
        const float *s = spData[idx][i];
        int deg = (int)s[4];
        if (deg >= STROKE_END_MIN)
            break;
        float hx = s[0] * HALF, hy = s[1] * HALF;
        float len = s[2] * LEN_SCALE, thick = s[3] * THICK_SCALE;
        int x, y;
        switch (d) {
        case DIR_DOWN:
            x = (int)(-hx * k);
            y = (int)(hy * k);
            break;
        case DIR_LEFT:
            x = (int)(-hy * k);
            y = (int)(-hx * k);
            deg += 90;
            break;
        case DIR_UP:
            x = (int)(hx * k);
            y = (int)(-hy * k);
            deg += 180;
            break;
        default:
            x = (int)(hy * k);
            y = (int)(hx * k);
            deg += 270;
            break;
        }
        deg %= 180;
        int w, h;
        if (deg >= 45 && deg <= 135) {
            w = (int)(k * thick);
            h = (int)(k * len);
        } else {
            w = (int)(k * len);
            h = (int)(k * thick);
        }
        g->x[g->n] = (short)x;
        g->y[g->n] = (short)y;
        g->w[g->n] = (short)w;
        g->h[g->n] = (short)h;
        g->n++;
    }
}

// The cached layout, or the one laid out into scratch when the size is
// beyond what a short holds or the cache is full.
static const GlyphBoxes *glyphBoxes(int idx, int ltSize, int d)
{
    static GlyphBoxes scratch;
    if (!glyphCacheReady) {
        for (int i = 0; i < GLYPH_CACHE; i++)
            glyphCache[i].idx = -1;
        glyphCacheReady = 1;
    }
    if (ltSize < 0 || ltSize > 1000) {
        layOutGlyph(&scratch, idx, ltSize, d);
        return &scratch;
    }
    unsigned int h = ((unsigned int)idx * 31u + (unsigned int)ltSize * 131u + (unsigned int)d * 7u);
    for (int probe = 0; probe < 16; probe++) {
        GlyphBoxes *g = &glyphCache[(h + (unsigned int)probe) & (GLYPH_CACHE - 1)];
        if (g->idx == idx && g->size == ltSize && g->dir == d)
            return g;
        if (g->idx < 0) {
            layOutGlyph(g, idx, ltSize, d);
            return g;
        }
    }
    layOutGlyph(&scratch, idx, ltSize, d);
    return &scratch;
}

void drawLetterBuf(int idx, int lx, int ly, int ltSize, int d, unsigned char color1,
                   unsigned char color2, unsigned char *buffer, int panel)
{
    // An index off the table would read past it; such a glyph draws nothing.
    if (idx < 0 || idx >= GLYPH_NUM)
        return;
    const GlyphBoxes *g = glyphBoxes(idx, ltSize, d);
    for (int i = 0; i < g->n; i++) {
        if (panel)
            drawBoxPanel(lx + g->x[i], ly + g->y[i], g->w[i], g->h[i], color1, color2, buffer);
        else
            drawBox(lx + g->x[i], ly + g->y[i], g->w[i], g->h[i], color1, color2, buffer);
    }
}

void drawLetter(int idx, int lx, int ly, int ltSize, int d, unsigned char color1, unsigned char color2,
                unsigned char *buffer)
{
    drawLetterBuf(idx, lx, ly, ltSize, d, color1, color2, buffer, 1);
}

// There are no lower-case glyphs; anything unknown shows as a low bar.
static int glyphOf(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c == '.')
        return GLYPH_DOT;
    if (c == '-')
        return GLYPH_MINUS;
    if (c == '+')
        return GLYPH_PLUS;
    return GLYPH_OTHER;
}

void drawStringBuf(const char *str, int lx, int ly, int ltSize, int d, unsigned char color1,
                   unsigned char color2, unsigned char *buffer, int panel)
{
    float a = ltSize * ADVANCE;
    for (const char *c = str; *c; c++) {
        if (*c != ' ')
            drawLetterBuf(glyphOf(*c), lx, ly, ltSize, d, color1, color2, buffer, panel);
        switch (d) {
        case DIR_DOWN:
            lx = (int)(lx - a);
            break;
        case DIR_LEFT:
            ly = (int)(ly - a);
            break;
        case DIR_UP:
            lx = (int)(lx + a);
            break;
        default:
            ly = (int)(ly + a);
            break;
        }
    }
}

void drawString(const char *str, int lx, int ly, int ltSize, int d, unsigned char color1,
                unsigned char color2, unsigned char *buffer)
{
    drawStringBuf(str, lx, ly, ltSize, d, color1, color2, buffer, 1);
}

static int digitPitch(int ltSize)
{
    return (int)(ltSize * ADVANCE);
}

// Left panel, reading upward: the units digit at (lx, ly), the higher
// digits further down. Returns where one more digit would go.
int drawNum(int num, int lx, int ly, int ltSize, int color1, int color2)
{
    int g = digitPitch(ltSize);
    do {
        drawLetterBuf(num % 10, lx, ly, ltSize, DIR_LEFT, color1, color2, lpbuf, 1);
        ly += g;
        num /= 10;
    } while (num > 0);
    return ly;
}

// Right panel, reading downward: the leading digit at (lx, ly), leading
// zeros skipped. At most nine digits are shown (the 10^8 place keeps only its
// own digit). Returns the y one pitch beyond the units digit.
int drawNumRight(int num, int lx, int ly, int ltSize, int color1, int color2)
{
    int g = digitPitch(ltSize);
    int shown = 0;
    int d = (num / 100000000) % 10;
    num %= 100000000;
    for (int place = 10000000; place >= 1; place /= 10) {
        if (d != 0 || shown) {
            drawLetterBuf(d, lx, ly, ltSize, DIR_RIGHT, color1, color2, rpbuf, 1);
            ly += g;
            shown = 1;
        }
        d = num / place;
        num %= place;
    }
    drawLetterBuf(d, lx, ly, ltSize, DIR_RIGHT, color1, color2, rpbuf, 1);
    return ly + g;
}

// Play field, upright, right-aligned: the units digit at (lx, ly), the
// higher digits further left. Returns ly.
int drawNumCenter(int num, int lx, int ly, int ltSize, int color1, int color2)
{
    int g = digitPitch(ltSize);
    do {
        drawLetterBuf(num % 10, lx, ly, ltSize, DIR_UP, color1, color2, buf, 0);
        lx -= g;
        num /= 10;
    } while (num > 0);
    return ly;
}
