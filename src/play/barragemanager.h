// The pattern library (BulletML files loaded at start-up) and the stage
// composition that draws enemies from it scene by scene.
#ifndef BARRAGEMANAGER_H
#define BARRAGEMANAGER_H

#include <stddef.h>

#include "state/stage.h"

class BulletMLParser;
struct foe;

// The categories (BARRAGE_TYPE_NUM, stage.h).
#define BARRAGE_ZAKO 0
#define BARRAGE_MIDDLE 1
#define BARRAGE_BOSS 2
// Files read per folder at most, kept or refused.
#define BARRAGE_CANDIDATE_MAX 64

// Where the boss stands (1/256 pixel) and the hits it takes.
#define BOSS_X 20480
#define BOSS_Y 12288
#define BOSS_SHIELD 128

typedef struct Barrage {
    BulletMLParser *parser;
    double maxRank, rank;
    int category, frequency;
} Barrage;

#define BARRAGE_PATH_MAX 528

extern const char *BARRAGE_DIR_NAME[BARRAGE_TYPE_NUM];
// The file of each loaded pattern. The library keeps the path it was given
// as the pattern's name, so the paths live as long as the parsers.
extern char barrageFile[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX][BARRAGE_PATH_MAX];
extern Barrage barragePattern[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX];
extern int barragePatternNum[BARRAGE_TYPE_NUM];

// Hits an enemy of each category takes. The stage's composition state is
// stage.h's stageState.
extern const int shield[BARRAGE_TYPE_NUM];

void initBarragemanager(void);
void closeBarragemanager(void);

// Loads the three directories with the progress bar, without the final
// check that every category has a pattern (initBarragemanager does both).
// The same in steps: startBarrageLibrary, loadBarrageCategory for each
// category in order, then checkBarrageLibrary (exits when one is empty).
void loadBarrageLibrary(void);
void startBarrageLibrary(void);
void loadBarrageCategory(int c);
void checkBarrageLibrary(void);
// Names ending in exactly ".xml" after the last dot: the files loaded.
int isPatternName(const char *name);
// The file a loaded pattern came from, or null for a parser made elsewhere.
const char *barrageName(BulletMLParser *p);
// Digest of the loaded library: category, file name and bytes of every
// pattern in load order (a replay holds the one it was made with), made
// from the bytes parsed while loading.
unsigned long long libraryDigest(void);
// Asked before each file is read: 1 stops the loading (a quit request).
// The game binds it to its window's quit events; by default never.
extern int (*barrageQuit)(void);
// The loading bar: nothing until startUp binds it to the display's
// showIntro; tests and tools may bind their own.
extern void (*barrageProgress)(int n, int max);
// 1 (the game): after the shipped patterns, also load the player's own from
// $HOME/.vortuxe/zako, middle and boss. The headless driver turns it off so
// that its runs depend on the data folder alone.
extern int loadUserPatterns;

void initBarrages(int seed, float level, float levelInc);
void addBullets(void);
void setBarrages(float level, int bm, int midMode);
void addBoss(void);
void bossDestroyed(void);

#endif
