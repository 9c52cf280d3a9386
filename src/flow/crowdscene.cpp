#include "flow/crowdscene.h"

#include "play/barragemanager.h"
#include "flow/flow.h"
#include "play/foe.h"
#include "play/ship.h"

void buildCrowdScene(void)
{
    enterPhase(IN_GAME, 0);
    initBarrages(0, -1.0f, 0.0f);
    addBullets();
    stageState.barrage[0] = &barragePattern[BARRAGE_ZAKO][0];
    stageState.barrage[0]->rank = 1.0;
    stageState.barrage[0]->frequency = 1;
    stageState.barrageNum = 1;
    // A late endless scene's budget fills every slot, and the queue of a
    // small library comes round again, as here.
    for (int i = 0; stageState.barrageNum < SCENE_BARRAGE_MAX; i++) {
        Barrage *b = &barragePattern[BARRAGE_BOSS][i % barragePatternNum[BARRAGE_BOSS]];
        b->rank = 1.0;
        stageState.barrage[stageState.barrageNum++] = b;
    }
    stageState.bossMode = 1;
    stageState.zakoEntryCnt = 1 << 30;
    stageState.sceneCnt = 1 << 30;
    addBoss();
}

void buildEmptyScene(void)
{
    enterPhase(IN_GAME, 0);
    initBarrages(0, -1.0f, 0.0f);
    addBullets();                 // composes the empty first scene
    stageState.sceneCnt = 999999; // and keeps it going
}

void holdCrowdScene(void)
{
    ship.invCnt = 64;
    if (stageState.bossMode && stageState.bossFoe && stageState.bossFoe->kind == KIND_ENEMY)
        stageState.bossFoe->shield = BOSS_SHIELD;
}
