#include "crowdscene.h"

#include "barragemanager.h"
#include "flow.h"
#include "foe.h"
#include "ship.h"

void buildCrowdScene(void)
{
    enterPhase(IN_GAME, 0);
    initBarrages(0, -1.0f, 0.0f);
    addBullets();
    barrage[0] = &barragePattern[BARRAGE_ZAKO][0];
    barrage[0]->rank = 1.0;
    barrage[0]->frequency = 1;
    barrageNum = 1;
    // A late endless scene's budget fills every slot, and the queue of a
    // small library comes round again, as here.
    for (int i = 0; barrageNum < SCENE_BARRAGE_MAX; i++) {
        Barrage *b = &barragePattern[BARRAGE_BOSS][i % barragePatternNum[BARRAGE_BOSS]];
        b->rank = 1.0;
        barrage[barrageNum++] = b;
    }
    bossMode = 1;
    zakoAppCnt = 1 << 30;
    sceneCnt = 1 << 30;
    addBoss();
}

void buildEmptyScene(void)
{
    enterPhase(IN_GAME, 0);
    initBarrages(0, -1.0f, 0.0f);
    addBullets();      // composes the empty first scene
    sceneCnt = 999999; // and keeps it going
}

void holdCrowdScene(void)
{
    ship.invCnt = 64;
    if (bossMode && bossFoe && bossFoe->kind == KIND_ENEMY)
        bossFoe->shield = BOSS_SHIELD;
}
