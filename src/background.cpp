// STUB: replaced by the background work.
#include "background.h"
Board board[BOARD_MAX];
int bdIdx;
int boardMx, boardMy, boardRepx, boardRepy, boardRepXn, boardRepYn;
void initBackground(void) {}
void setStageBackground(int) {}
void moveBackground(void) {}
void drawBackground(void) {}
