// Stroke font: glyphs as lists of boxes, upright or turned, and numbers.
#ifndef LETTERRENDER_H
#define LETTERRENDER_H

// Text and numbers come out as boxes laid out from a table of strokes. The string calls step along
// the text and pass each character's glyph to drawLetterBuf, and the number calls do the same with
// digits. The direction d is 0 for upside down, 1 reading upward, 2 upright and 3 reading
// downward.
#define GLYPH_NUM 40
#define GLYPH_STROKES 16

// Glyph indices: 0-9 the digits, 10-35 the letters A-Z, then these.
#define GLYPH_E 14
#define GLYPH_H 17
#define GLYPH_I 18
#define GLYPH_Q 26
#define GLYPH_DOT 36
#define GLYPH_OTHER 37
#define GLYPH_MINUS 38
#define GLYPH_PLUS 39

extern const float spData[GLYPH_NUM][GLYPH_STROKES][5];

// A nonzero panel draws through drawBoxPanel, zero through drawBox; an idx outside the table draws
// nothing.
void drawLetterBuf(int idx, int lx, int ly, int ltSize, int d, unsigned char color1,
                   unsigned char color2, unsigned char *buffer, int panel);
void drawLetter(int idx, int lx, int ly, int ltSize, int d, unsigned char color1, unsigned char color2,
                unsigned char *buffer);
void drawStringBuf(const char *str, int lx, int ly, int ltSize, int d, unsigned char color1,
                   unsigned char color2, unsigned char *buffer, int panel);
void drawString(const char *str, int lx, int ly, int ltSize, int d, unsigned char color1,
                unsigned char color2, unsigned char *buffer);
int drawNum(int num, int lx, int ly, int ltSize, int color1, int color2);
int drawNumRight(int num, int lx, int ly, int ltSize, int color1, int color2);
int drawNumCenter(int num, int lx, int ly, int ltSize, int color1, int color2);

#endif
