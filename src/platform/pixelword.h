// Pixel words: the passes over whole pictures (the present, the trail
// layers, the box fills) move a machine word of pixels at a time. Shared by
// the display modules; inline helpers only.
#ifndef PIXELWORD_H
#define PIXELWORD_H

#include <stdint.h>
#include <string.h>

// Pixels are bytes; the passes over whole pictures move a machine word of
// them at a time (four on the handheld, eight on a 64-bit desktop), through
// memcpy so that any address works.
typedef unsigned long Word;
#define WORD_BYTES ((int)sizeof(Word))
static_assert(sizeof(Word) == 4 || sizeof(Word) == 8, "pixel words are four or eight bytes");
static const Word ONES = ~(Word)0 / 255;

#if defined(__GNUC__)
// A word at any address: GCC makes its pair of unaligned loads or stores
// (lwl/lwr, swl/swr on MIPS) straight from the register, where its memcpy
// may also store the word on the stack.
typedef struct __attribute__((packed, may_alias)) {
    Word w;
} UnalignedWord;
static inline Word loadWord(const unsigned char *p)
{
    return ((const UnalignedWord *)p)->w;
}
static inline void storeWord(unsigned char *p, Word w)
{
    ((UnalignedWord *)p)->w = w;
}
#else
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
#endif

// The same where the address is a multiple of the word size (the rows of
// the layers, the panels, the shadow surface and the shown copy all start
// on one): a single load or store on a CPU without unaligned word access,
// where memcpy from an address the compiler cannot prove aligned takes two.
#if defined(__GNUC__)
typedef Word __attribute__((may_alias)) AlignedWord;
static inline Word loadAligned(const unsigned char *p)
{
    return *(const AlignedWord *)p;
}
static inline void storeAligned(unsigned char *p, Word w)
{
    *(AlignedWord *)p = w;
}
#else
#define loadAligned loadWord
#define storeAligned storeWord
#endif

// Whether n bytes at two word-aligned addresses are equal, stopping at the
// first word that differs. The C library's memcmp may go byte by byte.
static inline int bytesEqual(const unsigned char *a, const unsigned char *b, int n)
{
    int i = 0;
    for (; i + 2 * WORD_BYTES <= n; i += 2 * WORD_BYTES)
        if ((loadAligned(a + i) ^ loadAligned(b + i)) |
            (loadAligned(a + i + WORD_BYTES) ^ loadAligned(b + i + WORD_BYTES)))
            return 0;
    for (; i < n; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

// n bytes of one colour: a word at each end, and between them the words
// from the first word boundary after p, so a run costs a store per word
// (overlapping ones at the ends) and no tail loop. Runs shorter than a word
// are two overlapping stores of four or two bytes.
// n >= WORD_BYTES bytes of a word's pattern, whose period divides the
// distance from p to the next word boundary (a byte, or a 16-bit pixel at
// an even address).
static inline void fillPattern(unsigned char *p, Word w, int n)
{
    int i = WORD_BYTES - (int)((uintptr_t)p % WORD_BYTES), end = n - WORD_BYTES;
    storeWord(p, w);
    for (; i + WORD_BYTES < end; i += 2 * WORD_BYTES) {
        storeAligned(p + i, w);
        storeAligned(p + i + WORD_BYTES, w);
    }
    if (i < end)
        storeAligned(p + i, w);
    storeWord(p + end, w);
}

// n bytes of a word's pattern from the word-aligned p, four whole words a
// turn; n is a whole number of words.
static inline void fillAligned(unsigned char *p, Word w, int n)
{
    int i = 0;
    for (; i + 4 * WORD_BYTES <= n; i += 4 * WORD_BYTES) {
        storeAligned(p + i, w);
        storeAligned(p + i + WORD_BYTES, w);
        storeAligned(p + i + 2 * WORD_BYTES, w);
        storeAligned(p + i + 3 * WORD_BYTES, w);
    }
    for (; i < n; i += WORD_BYTES)
        storeAligned(p + i, w);
}

static inline void fillBytes(unsigned char *p, unsigned char c, int n)
{
    if (n >= WORD_BYTES) {
        fillPattern(p, ONES * c, n);
    } else if (n >= 4) {
        uint32_t w = 0x01010101u * c;
        memcpy(p, &w, 4);
        memcpy(p + n - 4, &w, 4);
    } else if (n >= 2) {
        uint16_t w = (uint16_t)(0x0101u * c);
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

#endif
