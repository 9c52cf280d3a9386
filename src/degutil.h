// 1024-step angle tables, direction finding and the distance approximation.
#ifndef DEGUTIL_H
#define DEGUTIL_H

#define SC_TABLE_SIZE 1280
#define TAN_TABLE_SIZE 1026

extern int sctbl[SC_TABLE_SIZE];
extern int tantbl[TAN_TABLE_SIZE];

void initDegutil(void);
int getDeg(int x, int y);
int getDistance(int x, int y);

#endif
