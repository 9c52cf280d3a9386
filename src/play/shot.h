// The ship's shots: a pool of 16.
#ifndef SHOT_H
#define SHOT_H

#include "base/vector.h"

#define SHOT_MAX 16

typedef struct {
    Vector pos;
    int cnt;
} Shot;

extern Shot shot[SHOT_MAX];

void initShots(void);
void addShot(Vector *p);
void moveShots(void);
void drawShots(void);

#endif
