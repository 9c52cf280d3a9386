// Bonus items: motion, walls, the single bounce, attraction, pick-up and the
// rules of the item value.
#include <gtest/gtest.h>

#include <string.h>

#include "screens/attractmanager.h"
#include "play/bonus.h"
#include "base/degutil.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "loop/vortuxe.h"

namespace {

unsigned char layer1[LAYER_WIDTH * LAYER_HEIGHT];

// Far above the field: no item comes near enough to be pulled.
const Vector SHIP_AWAY = {20480, -400000};

Bonus *start(int x, int y, int vx, int vy)
{
    initBonuses();
    ship.pos = SHIP_AWAY;
    Vector p = {x, y}, v = {vx, vy};
    addBonus(&p, &v);
    return &bonus[0];
}

void freshScore(void)
{
    score = 0;
    nextExtend = 1 << 30;
}

} // namespace

TEST(Bonus, FrictionAndSideWalls)
{
    struct {
        int x, vx, wantX, wantVx;
    } cases[] = {
        {20000, 1000, 21000, 985},   // friction only: 1000 - (1000 >> 6)
        {20000, -1000, 19000, -984}, // arithmetic shift rounds toward -inf
        {35800, 100, 35840, -99},    // past the right wall: back, and reversed
        {35800, -100, 35700, -98},   // moving away from the wall: untouched
        {5200, -200, 5120, 196},     // past the left wall
        {4000, 300, 5120, 296},      // outside but moving inward: no reversal
    };
    for (auto &c : cases) {
        Bonus *b = start(c.x, 30000, c.vx, 0);
        moveBonuses();
        EXPECT_EQ(b->pos.x, c.wantX) << c.x << " " << c.vx;
        EXPECT_EQ(b->vel.x, c.wantVx) << c.x << " " << c.vx;
        EXPECT_EQ(b->cnt, 1);
    }
}

TEST(Bonus, SinksBouncesOnceThenRisesAndEscapesHalvingTheValue)
{
    Bonus *b = start(20000, 61200, 0, 400);
    moveBonuses();
    EXPECT_EQ(b->pos.y, 61440);
    EXPECT_EQ(b->vel.y, -400);
    EXPECT_EQ(b->down, 0);

    bonusScore = 50;
    int steps = 0;
    while (b->cnt != NOT_EXIST && steps < 1000) {
        ASSERT_EQ(b->down, 0) << "no second bounce";
        ASSERT_LE(b->pos.y, 61440);
        moveBonuses();
        steps++;
    }
    // 61440 / 400 steps up at the rising speed, rounded up.
    EXPECT_EQ(steps, 154);
    EXPECT_EQ(bonusScore, 20);

    // Starting slow, the sinking speed is approached by 1/64 per step.
    b = start(20000, 1000, 0, 0);
    moveBonuses();
    EXPECT_EQ(b->vel.y, 6);
    EXPECT_EQ(b->pos.y, 1000);
}

TEST(Bonus, EscapeHalvesTheValueDownToTen)
{
    struct {
        int before, after;
    } cases[] = {{30, 10}, {50, 20}, {10, 10}, {20, 10}, {1000, 500}};
    for (auto &c : cases) {
        Bonus *b = start(20000, 100, 0, -400);
        b->down = 0;
        bonusScore = c.before;
        shownScore = 0;
        moveBonuses();
        EXPECT_EQ(b->cnt, NOT_EXIST);
        EXPECT_EQ(bonusScore, c.after) << c.before;
        EXPECT_EQ(shownScore, -1) << "the panel is told to redraw";
    }
}

TEST(Bonus, PickUpScoresTheValueThenRaisesIt)
{
    struct {
        int before, scored, after;
    } cases[] = {{10, 10, 20}, {990, 990, 1000}, {1000, 1000, 1000}};
    for (auto &c : cases) {
        Bonus *b = start(20000, 30000, 0, 0);
        ship.pos = {20000 + 7000, 30000}; // vctDist 7000 < 8000
        bonusScore = c.before;
        freshScore();
        moveBonuses();
        EXPECT_EQ(b->cnt, NOT_EXIST);
        EXPECT_EQ(score, c.scored);
        EXPECT_EQ(bonusScore, c.after);
    }

    // A run of pick-ups scores 10, 20, 30; the ship's loss starts it again
    // while items are still out.
    initBonuses();
    freshScore();
    ship.pos = {20000, 30000};
    for (int i = 0; i < 4; i++) {
        Vector p = {20000, 30000}, v = {0, 0};
        addBonus(&p, &v);
        if (i < 3)
            moveBonuses();
    }
    EXPECT_EQ(score, 60);
    EXPECT_EQ(bonusScore, 40);
    resetBonusScore();
    EXPECT_EQ(bonusScore, 10);
    EXPECT_EQ(bonus[0].cnt, 0) << "items stay on the screen";
    moveBonuses();
    EXPECT_EQ(score, 70);
}

TEST(Bonus, ShipPullsItemsWithinTheWiderRadius)
{
    // Ship 2560 right and 18720 below: vctDist = 18720 + 2560 / 2 = 20000.
    Bonus *b = start(10000, 30000, 0, 0);
    ship.pos = {12560, 48720};
    moveBonuses();
    EXPECT_EQ(b->vel.x, 9);      // (4000 * 2560) >> 20
    EXPECT_EQ(b->vel.y, 6 + 71); // sinking ease, then (4000 * 18720) >> 20
    EXPECT_EQ(b->cnt, 1);

    // The pull points at the ship from any side.
    b = start(12560, 48720, 0, 0);
    ship.pos = {10000, 30000};
    b->down = 0;
    moveBonuses();
    EXPECT_EQ(b->vel.x, -10);
    EXPECT_EQ(b->vel.y, -7 - 72); // (-400 >> 6) rounds down

    // At 24000 and beyond nothing pulls.
    b = start(10000, 30000, 0, 0);
    ship.pos = {10000, 54000};
    moveBonuses();
    EXPECT_EQ(b->vel.x, 0);
    EXPECT_EQ(b->vel.y, 6);
}

TEST(Bonus, NewItemTakesTheLowestFreeSlotAndAFullPoolDropsIt)
{
    initBonuses();
    Vector p = {1, 2}, v = {3, 4};
    for (int i = 0; i < BONUS_MAX; i++)
        addBonus(&p, &v);
    bonus[200].cnt = NOT_EXIST;
    bonus[17].cnt = NOT_EXIST;
    Vector q = {5, 6}, w = {7, 8};
    addBonus(&q, &w);
    EXPECT_EQ(bonus[17].pos.x, 5);
    EXPECT_EQ(bonus[17].vel.y, 8);
    EXPECT_EQ(bonus[17].cnt, 0);
    EXPECT_EQ(bonus[17].down, 1);
    EXPECT_EQ(bonus[200].cnt, NOT_EXIST);

    addBonus(&q, &w);
    Bonus before[BONUS_MAX];
    memcpy(before, bonus, sizeof(bonus));
    addBonus(&q, &w);
    EXPECT_EQ(memcmp(before, bonus, sizeof(bonus)), 0);
}

TEST(Bonus, DrawsFourTurningDots)
{
    l1buf = layer1;
    // Pixel (80, 120); at cnt 0 the dots sit 7 pixels up, down, left and
    // right (the table's quarter-turn sine is 255, and 255 >> 5 is 7).
    Bonus *b = start(20480, 30720, 0, 0);
    memset(layer1, 0, sizeof(layer1));
    drawBonuses();
    const int centres[4][2] = {{80, 127}, {80, 113}, {87, 120}, {73, 120}};
    int lit = 0;
    for (unsigned char px : layer1)
        lit += px != 0;
    EXPECT_EQ(lit, 4 * 16);
    for (auto &c : centres) {
        EXPECT_EQ(layer1[(c[1] - 2) * LAYER_WIDTH + c[0] - 2], 57);
        EXPECT_EQ(layer1[(c[1] + 1) * LAYER_WIDTH + c[0] + 1], 57);
        EXPECT_EQ(layer1[(c[1] - 1) * LAYER_WIDTH + c[0] - 1], 45);
        EXPECT_EQ(layer1[c[1] * LAYER_WIDTH + c[0]], 45);
    }

    // 32 steps later the square has turned a quarter.
    b->cnt = 32;
    memset(layer1, 0, sizeof(layer1));
    drawBonuses();
    for (auto &c : centres)
        EXPECT_EQ(layer1[c[1] * LAYER_WIDTH + c[0]], 45);

    // A free slot draws nothing.
    initBonuses();
    memset(layer1, 0, sizeof(layer1));
    drawBonuses();
    for (unsigned char px : layer1)
        ASSERT_EQ(px, 0);
}
