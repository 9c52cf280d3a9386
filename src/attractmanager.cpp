// STUB: replaced by the game-state work.
#include "attractmanager.h"
int score, left, stage, nextExtend, neAdd, ssSc;
int hsScene = -1, hsScSc, hsOfs, dsc = -1;
int hiScore[HISCORE_NUM];
int stageX[MENU_CELLS], stageY[MENU_CELLS];
const int stgMv[MENU_CELLS][4] = {};
int slcStg, titleCnt, mnp;
int psCnt, scCnt, goCnt;
void initGameState(int) {}
void addScore(int) {}
int extendShip(void) { return 0; }
int decrementShip(void) { return 0; }
void addLeftBonus(void) {}
void setClearScore(void) {}
void setHiScore(void) {}
void showScore(void) {}
void drawScore(void) {}
void drawRPanel(void) {}
void loadPreference(void) {}
void savePreference(void) {}
void initAttractManager(void) {}
int initTitleAtr(void) { return 0; }
void moveTitleMenu(void) {}
void drawTitleMenu(void) {}
void drawTitle(void) {}
void movePause(void) {}
void drawPause(void) {}
void initStageClearAtr(void) {}
void moveStageClear(void) {}
void drawStageClear(void) {}
void initGameoverAtr(void) {}
void moveGameover(void) {}
void drawGameover(void) {}
