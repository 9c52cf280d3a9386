// The stage's composition state: which scene of the stage is running, what
// it is made of and how the stage goes on. barragemanager composes the
// stage; the score's panel, the ship, the pool and the flow read this, so it
// stands below them all.
#ifndef STAGE_H
#define STAGE_H

#define BARRAGE_TYPE_NUM 3 // the categories: small, middle, boss
#define BARRAGE_PATTERN_MAX 32
#define SCENE_BARRAGE_MAX 16

struct Barrage;
struct foe;

// One record, set up by initBarrages at a stage's start and moved on by its
// scenes (barragemanager.cpp). The patterns the entries point to are the
// library's; their rank, ceiling and frequency change with the stage too.
typedef struct {
    unsigned int rnd;   // the stage generator's word, drawn only with nextRandInt
    int endless;        // an endless mode: the scenes and the budget go on growing
    int insane;         // the insane mode: no clearing at a scene's start, no slowdown
    int slowdownFrom;   // records on the field above which a step lengthens
    float level;        // the budget of the next scene
    float levelInc;     // the budget's growth per scene
    int scene;          // the scene of the stage, -1 before the first
    int sceneCnt;       // steps left in the scene
    int bossMode;       // the scene is a boss scene
    int zakoEntryCnt;   // steps in which small enemies still enter a boss scene
    int quickType;      // the category that re-enters at once when none of it is left
    int quickX, quickY; // where it re-enters: a random spot per scene, then its last entry
    struct Barrage *barrage[SCENE_BARRAGE_MAX]; // the scene's patterns, barrageNum of them
    int barrageNum;
    // Per category, every loaded pattern in the order they come up.
    struct Barrage *queue[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX];
    struct foe *bossFoe; // the boss itself, while it is on the field
} StageState;

extern StageState stageState;

// The slowdown's usual threshold; two of the endless modes take 80 and 120.
#define SLOWDOWN_FROM 100

#endif
