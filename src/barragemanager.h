// The pattern library (BulletML files loaded at start-up) and the stage
// composition that draws enemies from it scene by scene.
#ifndef BARRAGEMANAGER_H
#define BARRAGEMANAGER_H

class BulletMLParser;
struct foe;

#define BARRAGE_ZAKO 0
#define BARRAGE_MIDDLE 1
#define BARRAGE_BOSS 2
#define BARRAGE_TYPE_NUM 3
#define BARRAGE_PATTERN_MAX 32
#define SCENE_BARRAGE_MAX 16

typedef struct {
    BulletMLParser *parser;
    double maxRank, rank;
    int category, frequency;
} Barrage;

extern const char *BARRAGE_DIR_NAME[BARRAGE_TYPE_NUM];
extern Barrage barragePattern[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX];
extern int barragePatternNum[BARRAGE_TYPE_NUM];

// Stage state.
extern unsigned int rnd;
extern int endless, insane;
extern float level, levelInc;
extern int scene, sceneCnt, zakoAppCnt, bossMode, quickAppType, pax, pay;
extern Barrage *barrage[SCENE_BARRAGE_MAX];
extern int barrageNum;
extern Barrage *barrageQueue[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX];
extern struct foe *bossBullet;
extern const int shield[BARRAGE_TYPE_NUM];
extern const int appFreq[BARRAGE_TYPE_NUM];

void initBarragemanager(void);
void closeBarragemanager(void);

// Checks one BulletML file and parses it. On any fault prints one line naming
// the file and the reason on standard error and returns 0.
BulletMLParser *loadBarrage(const char *path);

void initBarrages(int seed, float level, float levelInc);
void addBullets(void);
void setBarrages(float level, int bm, int midMode);
void addBossBullet(void);
void bossDestroied(void);

#endif
