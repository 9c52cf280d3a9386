// The player's ship.
#ifndef SHIP_H
#define SHIP_H

#include "base/vector.h"

typedef struct {
    Vector pos;
    int cnt, fireCnt, speed, invCnt;
} Ship;

extern Ship ship;
extern const int shipMv[8][2];

void initShip(void);
void moveShip(void);
void drawShip(void);
// A bullet reached the ship; 1 when a ship was lost and play goes on.
int destroyShip(void);
int getPlayerDeg(int x, int y);

#endif
