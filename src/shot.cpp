// STUB: replaced by the player work.
#include "shot.h"
Shot shot[SHOT_MAX];
void initShots(void) {}
void addShot(Vector *) {}
void moveShots(void) {}
void drawShots(void) {}
