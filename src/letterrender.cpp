// STUB: replaced by the font work.
#include "letterrender.h"
// The empty braces fill each stroke of each glyph with zeros.
const float spData[GLYPH_NUM][GLYPH_STROKES][5] = {};
void drawLetterBuf(int, int, int, int, int, unsigned char, unsigned char, unsigned char *, int) {}
void drawLetter(int, int, int, int, int, unsigned char, unsigned char, unsigned char *) {}
void drawStringBuf(const char *, int, int, int, int, unsigned char, unsigned char, unsigned char *, int) {}
void drawString(const char *, int, int, int, int, unsigned char, unsigned char, unsigned char *) {}
// All three number functions hand back the ly they were given, so a caller that places its next
// item by the result stays at the same height.
int drawNum(int, int, int ly, int, int, int) { return ly; }
int drawNumRight(int, int, int ly, int, int, int) { return ly; }
int drawNumCenter(int, int, int ly, int, int, int) { return ly; }
