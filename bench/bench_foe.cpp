// One logic step of the foe pool and one frame of its drawing with the pool
// nearly full: about a thousand records, mostly plain bullets, forty active
// bullets and nine enemies that keep firing into what room is left.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <bulletml/bulletmlparser.h>
#include <bulletml/bulletmlparser-tinyxml.h>

#include "play/barragemanager.h"
#include "base/degutil.h"
#include "play/foe.h"
#include "platform/intro.h"
#include "base/rand.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "play/shot.h"
#include "loop/vortuxe.h"

#define LIVE_TARGET 1000

static uint32_t fakeNow;
static uint32_t fakeTicks(void)
{
    return fakeNow;
}
static void fakeDelay(uint32_t ms)
{
    fakeNow += ms;
}

static BulletMLParser *pattern(const char *name)
{
    char path[512];
    snprintf(path, sizeof(path), "%s/tests/fixtures/bulletml/%s", VORTUXE_SOURCE_DIR, name);
    BulletMLParser *p = new BulletMLParserTinyXML(path);
    p->build();
    return p;
}

static void setUpField(void)
{
    static BulletMLParser *hover, *mines;
    static int booted;
    int i;

    if (!booted) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sysTicks = fakeTicks;
        sysDelay = fakeDelay;
        setDataDir(VORTUXE_RUN_DATA);
        initSDL();
        hover = pattern("hover.xml");
        mines = pattern("mines.xml");
        booted = 1;
    }
    status = TITLE; // the ship cannot be lost
    stageState.insane = 0;
    gameSrand(1);
    initShip();
    initShots();
    initFoes();
    addFoe(20480, 8000, 0.5, HEADING_DOWN, 0, 1, 6, mines);
    for (i = 0; i < 8; i++)
        addFoe(4000 + i * 4600, 6000 + (i & 1) * 3000, 0.5, 512, 0, i % 3, 3, hover);
    for (i = 0; i < 2; i++) {
        moveFoes();
        tick++;
    }
    // Still bullets over the upper field, streaked and of all ages.
    for (i = 0; liveFoes() < LIVE_TARGET; i++) {
        Vector p = {1024 + (i * 7919) % 38000, 1024 + (i * 104729) % 40000};
        addFoeNormalBullet(&p, 0.5, 0, 0, 1 + i % 3);
    }
    for (i = 0; i < FOE_MAX; i++) {
        if (foe[i].kind != KIND_NORMAL_BULLET)
            continue;
        foe[i].cnt = i % 100;
        foe[i].tail.y = foe[i].pos.y - 1024;
        foe[i].origin.y = foe[i].pos.y - 4096;
    }
}

static void BM_MoveFoes(benchmark::State &state)
{
    setUpField();
    for (auto _ : state) {
        moveFoes();
        tick++;
    }
    state.counters["live"] = liveFoes();
}
BENCHMARK(BM_MoveFoes);

static void BM_DrawFoes(benchmark::State &state)
{
    setUpField();
    for (auto _ : state) {
        drawFoes();
        drawBulletsWake();
        drawBullets();
        benchmark::DoNotOptimize(buf[0]);
        benchmark::DoNotOptimize(l1buf[0]);
    }
    state.counters["live"] = liveFoes();
}
BENCHMARK(BM_DrawFoes);
