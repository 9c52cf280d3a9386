// The pixel font, for small text: 5 x 7 pixel glyphs at a whole-pixel
// scale, drawn on the shadow surface at screen pixel (x, y) (the top left
// corner) between copyScreen and presentScreen.
#ifndef PIXELFONT_H
#define PIXELFONT_H

// drawText returns the width drawn; drawTextOutlined rings the text with a
// second colour, for text straight over the game's picture.
#define TEXT_GLYPH_W 5
#define TEXT_GLYPH_H 7
#define TEXT_ADVANCE 6 // pixels from one character to the next at scale 1
int textWidth(const char *str, int scale);
int drawText(const char *str, int x, int y, int scale, int color);
void drawTextOutlined(const char *str, int x, int y, int scale, int color, int outline);

#endif
