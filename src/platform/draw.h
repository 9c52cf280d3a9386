// Drawing primitives into the 8-bit buffers; colours are palette indices.
#ifndef DRAW_H
#define DRAW_H

void drawLine(int x1, int y1, int x2, int y2, unsigned char color, int width, unsigned char *buffer);
void drawThickLine(int x1, int y1, int x2, int y2, unsigned char color1, unsigned char color2,
                   int width);
void drawBox(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
             unsigned char *buffer);
// A segment to draw: its two ends in layer pixels and its colour.
typedef struct {
    int x1, y1, x2, y2;
    int color;
} Segment;

// Segments n - 1 down to 0, in that order, in one call: lines one pixel
// wide of their colour (drawLine), or bands three wide into buf
// (drawThickLine) inside colors[color][0], bordered colors[color][1].
void drawLines(const Segment *s, int n, unsigned char *buffer);
void drawBands(const Segment *s, int n, const unsigned char (*colors)[2]);
void drawBoxPanel(int x, int y, int width, int height, unsigned char color1, unsigned char color2,
                  unsigned char *buffer);

#endif
