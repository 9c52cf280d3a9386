// STUB: replaced by the foe work.
#include "foe.h"
// Each table here is indexed by foe type, so their rows must keep one order: type 0 has size 15,
// score 500 and colours 63 and 153.
struct foe foe[FOE_MAX];
const int foeSize[FOE_TYPE_NUM] = {15, 20, 28, 48};
int foeScanSize[FOE_TYPE_NUM];
const int enemyScore[FOE_TYPE_NUM] = {500, 1000, 5000, 50000};
const unsigned char foeColor[FOE_TYPE_NUM][2] = {{63, 153}, {31, 121}, {95, 185}, {5, 12}};
const unsigned char bulletColor[3][2] = {{223, 31}, {255, 63}, {191, 95}};
int enNum[FOE_TYPE_NUM];
int processSpeedDownBulletsNum = 100;
void initFoes(void) {}
// No slot of the pool is taken and the result is null, so a caller must test it before use.
struct foe *addFoe(int, int, double, int, int, int, int, BulletMLParser *) { return 0; }
struct foe *addFoeBossActiveBullet(int, int, double, int, int, BulletMLParser *) { return 0; }
void addFoeActiveBullet(Vector *, double, int, int, int, BulletMLState *) {}
void addFoeNormalBullet(Vector *, double, int, int, int) {}
void removeFoe(struct foe *) {}
void moveFoes(void) {}
void clearFoes(void) {}
void clearFoesZako(void) {}
void drawFoes(void) {}
void drawBulletsWake(void) {}
void drawBullets(void) {}
