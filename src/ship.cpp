// STUB: replaced by the player work.
#include "ship.h"
Ship ship;
const int shipMv[8][2] = {{0, -256}, {181, -181}, {256, 0}, {181, 181}, {0, 256}, {-181, 181}, {-256, 0}, {-181, -181}};
void initShip(void) {}
void moveShip(void) {}
void drawShip(void) {}
void destroyShip(void) {}
int getPlayerDeg(int, int) { return 0; }
