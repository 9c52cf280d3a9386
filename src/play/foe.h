// The pool of enemies and bullets: movement, collisions, destruction and
// drawing. Each enemy, boss emitter and active bullet runs a FoeCommand.
#ifndef FOE_H
#define FOE_H

#include "base/vector.h"

class BulletMLParser;
class BulletMLState;
class FoeCommand;

#define FOE_MAX 1024

#define KIND_ENEMY 0
#define KIND_BOSS_ACTIVE_BULLET 1
#define KIND_ACTIVE_BULLET 2
#define KIND_NORMAL_BULLET 3

// Size classes (small, middle, large, boss) index the tables below; an
// enemy's class is its pattern's category, and the boss is class 3.
#define FOE_TYPE_NUM 4
#define BOSS_TYPE 3

// The play field in 1/256 pixel: a record whose streak leaves it is gone.
#define FIELD_MAX_X 40959
#define FIELD_MAX_Y 61439

// The type and the pool share the name; use "struct foe" for the type.
struct foe {
    Vector pos, accel, tail, origin, vel;
    int dir, speed;
    FoeCommand *runner;
    double rank;
    int kind, type, shield, cnt, generation, wasHit;
    BulletMLParser *script;
};

extern struct foe foe[FOE_MAX];
extern const unsigned char foeColor[FOE_TYPE_NUM][2];
extern int enNum[FOE_TYPE_NUM];
extern int foeTurn; // BulletML turn: moveFoes calls so far
// Runners dropped for a pattern fault so far, and the last one's reason.
extern long droppedRunners;
extern char droppedWhy[128];
// Records counted on the field by the last moveFoes (a boss held at the
// edge counts): the load the flow's slowdown reads.
extern int foeLoad;

void initFoes(void);
struct foe *addFoe(int x, int y, double rank, int dir, int speed, int type, int shield,
                   BulletMLParser *script);
struct foe *addFoeBossActiveBullet(int x, int y, double rank, int dir, int speed,
                                   BulletMLParser *script);
void addFoeActiveBullet(Vector *pos, double rank, int dir, int speed, int generation,
                        BulletMLState *state);
void addFoeNormalBullet(Vector *pos, double rank, int dir, int speed, int generation);
void removeFoe(struct foe *f);
void moveFoes(void);
void clearFoes(void);
void clearFoesZako(void);
// Records in use: enemies, boss emitters and bullets.
int liveFoes(void);

void drawFoes(void);
// The wakes, then the bullets: drawBulletsWake lays the bullets' bands out
// as it reads the pool, and drawBullets draws them if the pool did not
// change in between. Code that changes records by hand calls
// foePoolChanged.
void drawBulletsWake(void);
void drawBullets(void);
void foePoolChanged(void);

#endif
