// STUB: replaced by the effects work.
#include "bonus.h"
Bonus bonus[BONUS_MAX];
int bonusScore = 10;
void initBonuses(void) {}
void addBonus(Vector *, Vector *) {}
void moveBonuses(void) {}
void drawBonuses(void) {}
void resetBonusScore(void) {}
