// Game state: score, ships left, extends, the scene bests and the
// preference file that keeps the best scores.
#ifndef SCORE_H
#define SCORE_H

#define STAGE_NUM 10
#define SCENE_NUM 10
#define HISCORE_NUM 115
#define HISCORE_LAST_CELL 114
#define SCENE_BEST 14 // hiScore index of stage 0, scene 0
#define PREF_VERSION 50
#define PREF_WORDS 116

// Score, ships left, extends.
extern int score, left, stage;
extern int nextExtend; // score of the next extra ship
extern int ssSc;       // scene start score, the score when the scene began
// The right panel's summary of the last scene cleared.
extern int hsScene; // that scene, or -1 for no summary
extern int hsScSc;  // its score
extern int hsOfs;   // its offset from the scene's best before it

void initGameState(int cell);
void addScore(int s);
int extendShip(void);
int decrementShip(void);
void addLeftBonus(void);
void setClearScore(void);
void setHiScore(void);

// Preference file.
extern int hiScore[HISCORE_NUM];
void loadPreference(void);
void savePreference(void);

#endif
