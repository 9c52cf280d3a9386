// STUB: replaced by the barrage work.
#include "barragemanager.h"
#include <stddef.h>
// Defines the pattern tables and stage state that the header shares, all zero but for the constant
// tables, while the functions do nothing with them.
const char *BARRAGE_DIR_NAME[BARRAGE_TYPE_NUM] = {"zako", "middle", "boss"};
Barrage barragePattern[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX];
int barragePatternNum[BARRAGE_TYPE_NUM];
unsigned int rnd;
int endless, insane;
float level, levelInc;
int scene, sceneCnt, zakoAppCnt, bossMode, quickAppType, pax, pay;
Barrage *barrage[SCENE_BARRAGE_MAX];
int barrageNum;
Barrage *barrageQueue[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX];
struct foe *bossBullet;
// Indexed by barrage type, like the folder names: BARRAGE_MIDDLE (1) gives 6 here and 360 in
// appFreq.
const int shield[BARRAGE_TYPE_NUM] = {3, 6, 9};
const int appFreq[BARRAGE_TYPE_NUM] = {90, 360, 800};
void initBarragemanager(void) {}
void closeBarragemanager(void) {}
// Opens no file: the result is NULL for every path.
BulletMLParser *loadBarrage(const char *) { return NULL; }
void initBarrages(int, float, float) {}
void addBullets(void) {}
void setBarrages(float, int, int) {}
void addBossBullet(void) {}
void bossDestroied(void) {}
