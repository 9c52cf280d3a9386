// Writes 24-bit RGB pictures as PNG (stored, uncompressed deflate blocks).
#ifndef PNGWRITE_H
#define PNGWRITE_H

int writePng(const char *path, const unsigned char *rgb, int width, int height);

#endif
