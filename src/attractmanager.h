// Game state and attract: score and side panels, the preference file with the
// best scores, the title menu, and the pause, stage-clear and game-over screens.
#ifndef ATTRACTMANAGER_H
#define ATTRACTMANAGER_H

#define STAGE_NUM 10
#define SCENE_NUM 10
#define HISCORE_NUM 115
#define HISCORE_LAST_CELL 114
#define SCENE_BEST 14 // hiScore index of stage 0, scene 0
#define PREF_VERSION 50
#define PREF_WORDS 116
#define MENU_CELLS 15

// Score, ships left, extends.
extern int score, left, stage;
extern int nextExtend; // score of the next extra ship
extern int ssSc;       // scene start score, the score when the scene began
// The right panel's summary of the last scene cleared.
extern int hsScene; // that scene, or -1 for no summary
extern int hsScSc;  // its score
extern int hsOfs;   // its offset from the scene's best before it
extern int dsc;     // displayed score: what the left panel shows, -1 to redraw

void initGameState(int cell);
void addScore(int s);
int extendShip(void);
int decrementShip(void);
void addLeftBonus(void);
void setClearScore(void);
void setHiScore(void);
void showScore(void);
void drawScore(void);
void drawRPanel(void);

// Preference file.
extern int hiScore[HISCORE_NUM];
void loadPreference(void);
void savePreference(void);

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
