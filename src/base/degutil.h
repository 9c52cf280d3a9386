// 1024-step angle tables, direction finding and the distance approximation.
#ifndef DEGUTIL_H
#define DEGUTIL_H

#define SC_TABLE_SIZE 1280
#define TAN_TABLE_SIZE 1026

// Headings on the 1024-step circle, 0 up the screen, growing clockwise.
#define HEADING_DOWN 512

extern const int sctbl[SC_TABLE_SIZE];
extern const int tantbl[TAN_TABLE_SIZE];

int getDeg(int x, int y);
int getDistance(int x, int y);

#endif
