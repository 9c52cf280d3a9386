// Bonus items: bullets near a destroyed enemy, collected by the ship.
#ifndef BONUS_H
#define BONUS_H

#include "base/vector.h"

#define BONUS_MAX 256

typedef struct {
    Vector pos, vel;
    int cnt;
    int down;
} Bonus;

extern Bonus bonus[BONUS_MAX];

void initBonuses(void);
void addBonus(Vector *p, Vector *v);
void moveBonuses(void);
void drawBonuses(void);

#endif
