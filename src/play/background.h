// Scrolling parallax boards behind the play field.
#ifndef BACKGROUND_H
#define BACKGROUND_H

#define BOARD_MAX 256

typedef struct {
    int x, y, z;
    int width, height;
} Board;

// Module state, visible for the tests.
extern Board board[BOARD_MAX];
extern int bdIdx;
extern int boardMx, boardMy, boardRepx, boardRepy, boardRepXn, boardRepYn;

void initBackground(void);
void setStageBackground(int n);
void moveBackground(void);
void drawBackground(void);

#endif
