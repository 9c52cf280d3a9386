// Drawing primitives into the 8-bit buffers: outlined boxes, solid lines
// and outlined bands, clipped to the buffer.
#include "platform/draw.h"

#include <assert.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/pixelword.h"
#include "platform/screen.h"
#include "platform/trail.h"

static_assert(LAYER_WIDTH % sizeof(Word) == 0 && PANEL_WIDTH % sizeof(Word) == 0,
              "rows of the layers and panels are whole words");

// Outlined box centred at (x, y) in a buffer of the given width and 240
// rows. A box cut by an edge is outlined along that edge.
static void drawBoxIn(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
                      unsigned char *buffer, int bw)
{
    assert(buffer != buf || (color1 != FIELD_CLEAR && color2 != FIELD_CLEAR));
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
        // The inside words from the first word boundary after p, as many
        // in every row: every row starts as far before one. Two a turn.
        int firstMid = WORD_BYTES - (int)((uintptr_t)p % WORD_BYTES);
        int mids = (w - WORD_BYTES - firstMid + WORD_BYTES - 1) / WORD_BYTES;
        for (; rows > 0; rows--, p += bw) {
            unsigned char *q = p + firstMid;
            storeWord(p, first);
            for (int k = mids >> 1; k > 0; k--, q += 2 * WORD_BYTES) {
                storeAligned(q, mid);
                storeAligned(q + WORD_BYTES, mid);
            }
            if (mids & 1)
                storeAligned(q, mid);
            storeWord(p + w - WORD_BYTES, last);
        }
    } else if (w >= 4) {
        // Four bytes at each end; in a row four wide both are the row.
        uint32_t first, last;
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

// A box into the drifting layer tells it which rows it drew into.
static __attribute__((noinline)) void drawTrailBox(int x, int y, int width, int height, unsigned char color1,
                                                   unsigned char color2)
{
    markTrailDrawn(y - (height >> 1), y - (height >> 1) + height);
    drawBoxIn(x, y, width, height, color1, color2, l2buf, LAYER_WIDTH);
}

void drawBox(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
             unsigned char *buffer)
{
    if (buffer == l2buf) {
        drawTrailBox(x, y, width, height, color1, color2);
        return;
    }
    drawBoxIn(x, y, width, height, color1, color2, buffer, LAYER_WIDTH);
}

void drawBoxPanel(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
                  unsigned char *buffer)
{
    markPanelDrawn(buffer);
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
// bound along the segment toward the other end (qa, qb). The product of
// far-off points is taken in 64 bits, so it cannot overflow.
static void clipEnd(int *pa, int *pb, int qa, int qb, int bound)
{
    int db = *pb - qb, da = qa - bound;
    // Ends within the field's neighbourhood: the product fits in 32 bits
    // and gives the same quotient without the 64-bit division.
    if (db > -32768 && db < 32768 && da > -32768 && da < 32768)
        *pb = qb + db * da / (qa - *pa);
    else
        *pb = qb + (int)((long long)db * da / (qa - *pa));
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
static inline __attribute__((always_inline)) void drawThinLine(const LineWalk *lw, unsigned char color,
                                                               unsigned char *buffer)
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

void drawLines(const Segment *s, int n, unsigned char *buffer)
{
    while (n-- > 0) {
        LineWalk lw;
        if (setupLine(s[n].x1, s[n].y1, s[n].x2, s[n].y2, 1, LAYER_WIDTH - 2, LAYER_HEIGHT - 2, &lw))
            drawThinLine(&lw, (unsigned char)s[n].color, buffer);
    }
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

void drawBands(const Segment *s, int n, const unsigned char (*colors)[2])
{
    while (n-- > 0) {
        LineWalk lw;
        const unsigned char *c = colors[s[n].color];
        assert(c[0] != FIELD_CLEAR && c[1] != FIELD_CLEAR);
        if (!setupLine(s[n].x1, s[n].y1, s[n].x2, s[n].y2, 3, LAYER_WIDTH - 3, LAYER_HEIGHT - 3, &lw))
            continue;
        drawBulletLine(&lw, lw.count >= 2 ? lw.count - 1 : 1, c[0], c[1]);
    }
}
