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
extern int bonusScore; // what the next bonus item collected is worth
#define BONUS_SCORE_MIN 10

// The last scene cleared, which the right panel sums up.
typedef struct {
    int scene;  // that scene, or -1 for no summary
    int score;  // its points
    int offset; // their offset from the scene's best before it
} SceneSummary;
extern SceneSummary sceneSummary;

// What the panels show. The left panel redraws when the score is no longer
// shownScore (markScorePanel forces it). The right panel is redrawn at the
// next frame from rpanelView, the values taken when a rule last asked.
extern int shownScore;
typedef struct {
    int due; // asked since the panel was last drawn
    int left, stage, scene, endless;
    SceneSummary summary;
} RPanelView;
extern RPanelView rpanelView;
void markScorePanel(void);
void askRPanel(void);
void resetBonusScore(void);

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
