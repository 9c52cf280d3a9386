// Attract: the side panels, the title menu, and the pause, stage-clear and
// game-over screens. The score itself is score.h's.
#ifndef ATTRACTMANAGER_H
#define ATTRACTMANAGER_H

#include "score.h"

#define MENU_CELLS 15

// Side panels.
extern int dsc; // displayed score: what the left panel shows, -1 to redraw
void showScore(void);
void drawScore(void);
void drawRPanel(void);

// Title menu.
extern int stageX[MENU_CELLS], stageY[MENU_CELLS];
extern int slcStg; // the selected cell
extern int titleCnt;
extern int mnp; // menu not pressed: 1 once every key was released

void initAttractManager(void);
int initTitleAtr(void); // returns the cell selected
void moveTitleMenu(void);
void drawTitleMenu(void);
void drawTitle(void);

// Pause, stage clear, game over.
extern int psCnt, scCnt, goCnt;

void movePause(void);
void drawPause(void);
void initStageClearAtr(void);
void moveStageClear(void);
void drawStageClear(void);
void initGameoverAtr(void);
void moveGameover(void);
void drawGameover(void);

#endif
