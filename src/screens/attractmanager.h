// Attract: the side panels, the title menu, and the pause, stage-clear and
// game-over screens. The score itself is score.h's.
#ifndef ATTRACTMANAGER_H
#define ATTRACTMANAGER_H

#include "state/score.h"

#define MENU_CELLS 15

// Side panels: the score at the left when it changed; the right panel at
// the frame after a rule asked (askRPanel), from the values it took then.
void drawScore(void);
void drawRPanel(void);

// Title menu.
extern int stageX[MENU_CELLS], stageY[MENU_CELLS];
extern int slcStg; // the selected cell
extern int titleCnt;
extern int allReleased; // 1 once every key was released after the last action

// What the menu's step asks for: nothing, the stage of the cell the cursor
// moved to shown behind the title, the game of a cell (0 and up), or quit.
#define MENU_STAY -1
#define MENU_MOVED -2
#define MENU_QUIT -3
// What the end screens' steps ask for: stay, or back to the title.
#define SCREEN_STAY 0
#define SCREEN_DONE 1

void initAttractManager(void);
int initTitleAtr(void); // returns the cell selected
int moveTitleMenu(void);
int menuCell(void);         // the cell the cursor stands on
void standMenuOn(int cell); // the cursor on a cell, ready for a press
void drawTitleMenu(void);
void drawTitle(void);
// The endless cells' labels, over the title's picture at its present.
void drawTitleLabels(void);

// Pause, stage clear, game over.
extern int psCnt, scCnt, goCnt;

void movePause(void);
int pauseCount(void); // the blink of "PAUSE", which a replay starts from
void setPauseCount(int n);
void drawPause(void);
void initStageClearAtr(void);
int moveStageClear(void);
void drawStageClear(void);
void initGameoverAtr(void);
int moveGameover(void);
void drawGameover(void);

#endif
