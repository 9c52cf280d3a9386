// Drawing primitives into the 8-bit buffers; colours are palette indices.
#ifndef DRAW_H
#define DRAW_H

// The buffer comes without pitch or size, so it must have the row layout the drawing code assumes.
void drawLine(int x1, int y1, int x2, int y2, unsigned char color, int width, unsigned char *buffer);
// Takes no buffer, unlike the other three, so the caller cannot choose the target.
void drawThickLine(int x1, int y1, int x2, int y2, unsigned char color1, unsigned char color2,
                   int width);
void drawBox(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
             unsigned char *buffer);
void drawBoxPanel(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
                  unsigned char *buffer);

#endif
