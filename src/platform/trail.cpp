// Trail layers: the first layer fades in place each frame, the second
// drifts by a fixed wave as it fades, and the two are mixed into the play
// field.
#include "platform/trail.h"

#include <string.h>

#include "base/clrtbl.h"
#include "base/degutil.h"
#include "platform/pixelword.h"
#include "platform/screen.h"

signed short smokeSrcX[LAYER_WIDTH], smokeSrcY[LAYER_HEIGHT];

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

void makeSmokeMap(void)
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

// A whole row, from a row start.
static void fadeRun(unsigned char *dst, const unsigned char *src, int n)
{
    int i = 0;
    for (; i + 4 * WORD_BYTES <= n; i += 4 * WORD_BYTES) {
        Word w0 = loadAligned(src + i), w1 = loadAligned(src + i + WORD_BYTES);
        Word w2 = loadAligned(src + i + 2 * WORD_BYTES), w3 = loadAligned(src + i + 3 * WORD_BYTES);
        storeAligned(dst + i, fadeWord(w0));
        storeAligned(dst + i + WORD_BYTES, fadeWord(w1));
        storeAligned(dst + i + 2 * WORD_BYTES, fadeWord(w2));
        storeAligned(dst + i + 3 * WORD_BYTES, fadeWord(w3));
    }
    for (; i + WORD_BYTES <= n; i += WORD_BYTES)
        storeAligned(dst + i, fadeWord(loadAligned(src + i)));
    for (; i < n; i++)
        dst[i] = colorDfs[src[i]];
}

// Whether n bytes from a row start are all 0, stopping at the first word
// that is not.
static int bytesAreZero(const unsigned char *p, int n)
{
    int i = 0;
    for (; i + 2 * WORD_BYTES <= n; i += 2 * WORD_BYTES)
        if (loadAligned(p + i) | loadAligned(p + i + WORD_BYTES))
            return 0;
    for (; i < n; i++)
        if (p[i])
            return 0;
    return 1;
}

// What is known of each row of the drifting layer's two buffers: 1 empty,
// 0 not, -1 not known. A row the drift cleared is known empty until
// something draws into it (markTrailDrawn); a row of the last picture,
// once looked at, stays known, as nothing draws into pbuf.
static signed char rowsKnown[2][LAYER_HEIGHT];
static signed char *lastKnown = rowsKnown[0], *nextKnown = rowsKnown[1];
static const unsigned char *lastKnownOf, *nextKnownOf; // the buffers they tell of

void markTrailDrawn(int y0, int y1)
{
    if (lastKnownOf != l2buf)
        return; // nothing known of it yet
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < LAYER_HEIGHT; y++)
        lastKnown[y] = -1;
}

// The first layer fades in place. The second is rebuilt faded from its last
// picture, row by row and run by run of the drift, into the other buffer,
// and the two change places: pbuf then holds the last picture, as a copy of
// it would. Empty rows stay empty: an empty row of the first layer is left
// as it is, and a row of the second whose source row is empty is cleared,
// unless it is known to be empty already.
void smokeScreen(void)
{
    static const unsigned char zeroRow[LAYER_WIDTH] = {0};
    unsigned char *last = l2buf, *next = pbuf;
    if (lastKnownOf != last)
        memset(lastKnown, -1, LAYER_HEIGHT);
    if (nextKnownOf != next)
        memset(nextKnown, -1, LAYER_HEIGHT);

    for (int y = 0; y < LAYER_HEIGHT; y++) {
        unsigned char *row = l1buf + y * pitch;
        if (!bytesAreZero(row, pitch))
            fadeRun(row, row, pitch);
    }
    for (int y = 0; y < LAYER_HEIGHT; y++) {
        int sy = smokeSrcY[y];
        unsigned char *dst = next + y * pitch;
        if (sy >= 0 && lastKnown[sy] < 0)
            lastKnown[sy] = (signed char)bytesAreZero(last + sy * pitch, LAYER_WIDTH);
        if (colorDfs[0] == 0 && (sy < 0 || lastKnown[sy])) {
            if (nextKnown[y] != 1)
                memset(dst, 0, LAYER_WIDTH);
            nextKnown[y] = 1;
            continue;
        }
        nextKnown[y] = -1;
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
    signed char *swap = lastKnown;
    lastKnown = nextKnown;
    nextKnown = swap;
    lastKnownOf = next;
    nextKnownOf = last;
    knownTrailRows(lastKnown, next);
}

// The layers are mixed at the present (fieldOverLayers in screen.h): the
// blend only starts the field's drawings over them.
void blendScreen(void)
{
    fieldOverLayers();
}
