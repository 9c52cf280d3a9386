// Fragments: how many each cause makes and how big, the free-slot rule, the
// motion and the flicker of the drawn colours.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "play/frag.h"
#include "base/rand.h"
#include "platform/screen.h"

namespace {

// Drives the shared fragment pool `frag` through its add, move and draw calls and compares the
// slots, or the drawn pixels, with hand-worked values. Tests that count or index slots start from
// `initFrags`, since the pool is global and would otherwise carry fragments over from an earlier
// test. `gameSrand` fixes the random draws where counts, sizes or speeds vary, and `census` then
// sorts the live slots by type. The motion test points the drawing code at this array so that it
// can read single pixels back.
unsigned char layer2[LAYER_WIDTH * LAYER_HEIGHT];

struct Census {
    int live, sparks, debris, cleared;
};

Census census(void)
{
    Census c = {0, 0, 0, 0};
    for (int i = 0; i < FRAG_MAX; i++) {
        // A count of zero or below marks a free slot, whose type may be left over from an earlier
        // fragment, so it is skipped before the type is read.
        if (frag[i].cnt <= 0)
            continue;
        c.live++;
        if (frag[i].type == 0)
            c.sparks++;
        else if (frag[i].type == 1)
            c.debris++;
        else
            c.cleared++;
    }
    return c;
}

// A live fragment parked in slot i, out of the way of the counts.
void occupy(int i)
{
    // Type 2 keeps a parked slot out of the spark and debris totals, though it still counts as
    // live.
    frag[i].cnt = 100;
    frag[i].type = 2;
    frag[i].width = frag[i].height = 2;
}

} // namespace

TEST(Frag, ShipExplosionSparksFirstThenDebrisFillsThePool)
{
    // Sparks take their 48 slots first and debris gets the rest of the 64: 64 - 48 = 16, or 64 -
    // 10 - 48 = 6.
    struct {
        int alreadyLive, sparks, debris;
    } cases[] = {{0, 48, 16}, {10, 48, 6}};
    for (auto &c : cases) {
        gameSrand(1234);
        initFrags();
        for (int i = 0; i < c.alreadyLive; i++)
            occupy(i * 5);
        // ((49152 / 240) * 240) >> 8 = 191: the rule drops the fraction.
        Vector pos = {20480, 49152};
        addShipFrag(&pos);
        Census n = census();
        EXPECT_EQ(n.live, FRAG_MAX);
        EXPECT_EQ(n.sparks, c.sparks) << "live before " << c.alreadyLive;
        EXPECT_EQ(n.debris, c.debris) << "live before " << c.alreadyLive;
        for (int i = 0; i < FRAG_MAX; i++) {
            Frag *f = &frag[i];
            // The parked slots have no position set by this explosion, so the checks below would
            // not hold for them.
            if (f->type == 2)
                continue;
            EXPECT_EQ(f->pos.x, 80);
            EXPECT_EQ(f->pos.y, 191);
            if (f->type == 0) {
                EXPECT_TRUE(f->width >= 2 && f->width <= 7 && f->height >= 2 && f->height <= 7);
                EXPECT_TRUE(f->cnt >= 4 && f->cnt <= 11);
                EXPECT_TRUE(f->vel.x >= -24 && f->vel.x < 24 && f->vel.y >= -24 && f->vel.y < 24);
            } else {
                // Debris sizes 1 ... 6: (5s + rand % 3s) / 2 lies in 2 ... 23.
                EXPECT_TRUE(f->width >= 2 && f->width <= 23 && f->height >= 2 && f->height <= 23);
                EXPECT_TRUE(f->cnt >= 12 && f->cnt <= 23);
                EXPECT_TRUE(f->vel.x >= -4 && f->vel.x < 4 && f->vel.y >= -4 && f->vel.y < 4);
            }
        }
    }
}

TEST(Frag, EnemyBurstGrowsWithSizeClassAndDriftsWithTheFoe)
{
    // Foe velocity (1000, -2400) in 1/256 pixel is (3, -10) whole pixels.
    const int mx = 3, my = -10;
    for (int c = 0; c < 4; c++) {
        // Class 0 gives e = 1 and s = 3, class 3 gives e = 7 and s = 9; e scales the counts and s
        // the debris size.
        int e = 2 * c + 1, s = 2 * c + 3;
        int minSparks = 1000, maxSparks = 0, minDebris = 1000, maxDebris = 0, sumSparks = 0;
        for (int seed = 1; seed <= 300; seed++) {
            gameSrand(seed);
            initFrags();
            Vector pos = {40960, 25600}; // pixel (160, 99)
            addEnemyFrag(&pos, 1000, -2400, c);
            Census n = census();
            sumSparks += n.sparks;
            minSparks = std::min(minSparks, n.sparks);
            maxSparks = std::max(maxSparks, n.sparks);
            minDebris = std::min(minDebris, n.debris);
            maxDebris = std::max(maxDebris, n.debris);
            // In a freshly cleared pool new fragments fill from slot 0 upward, so the first n.live
            // slots are the live ones. The largest burst, 20 sparks and 20 debris, still fits.
            for (int i = 0; i < n.live; i++) {
                Frag *f = &frag[i];
                ASSERT_EQ(f->pos.x, 160);
                ASSERT_EQ(f->pos.y, 99);
                if (f->type != 1)
                    continue;
                // For class 0 this is 15 / 2 = 7 up to 23 / 2 = 11, for class 3 it is 22 up to 35.
                ASSERT_TRUE(f->width >= 5 * s / 2 && f->width <= (8 * s - 1) / 2) << f->width;
                ASSERT_TRUE(f->vel.x >= mx - 3 && f->vel.x < mx + 3) << f->vel.x;
                ASSERT_TRUE(f->vel.y >= my - 3 && f->vel.y < my + 3) << f->vel.y;
            }
        }
        EXPECT_GE(minSparks, e) << "class " << c;
        EXPECT_LE(maxSparks, 3 * e - 1) << "class " << c;
        EXPECT_GE(minDebris, 2 * e) << "class " << c;
        EXPECT_LE(maxDebris, 3 * e - 1) << "class " << c;
        // The bound is drawn again before every spark, so the counts lean
        // low: for class 3 they average near 9.5, where one bound drawn
        // up front would average 13.5.
        if (c == 3) {
            // The limit lies midway between the two averages, 9.5 and 13.5.
            EXPECT_LT(sumSparks / 300.0, 11.5);
        }
        // The smallest class has so few outcomes that 300 seeds must reach both ends: 1 or 2
        // sparks, and exactly 2 debris.
        if (c == 0) {
            EXPECT_EQ(minSparks, 1);
            EXPECT_EQ(maxSparks, 2);
            EXPECT_EQ(minDebris, 2);
            EXPECT_EQ(maxDebris, 2);
        }
    }
}

TEST(Frag, ShotSparkAndClearedBullet)
{
    gameSrand(7);
    initFrags();
    Vector shot = {25600, 12800}; // pixel (100, 49)
    addShotFrag(&shot);
    EXPECT_EQ(frag[0].type, 0);
    EXPECT_EQ(frag[0].pos.x, 100);
    EXPECT_EQ(frag[0].pos.y, 49);
    EXPECT_EQ(frag[0].vel.x, -2);
    EXPECT_EQ(frag[0].vel.y, -18);

    // The velocity goes through the same pixel rule: (300, -500) is (0, -2).
    Vector bullet = {-2560, 61440}, vel = {300, -500};
    addClearFrag(&bullet, &vel);
    // The shot spark holds slot 0, so the cleared bullet lands in slot 1.
    Frag *f = &frag[1];
    EXPECT_EQ(f->type, 2);
    EXPECT_EQ(f->pos.x, -10);
    EXPECT_EQ(f->pos.y, 240);
    EXPECT_EQ(f->vel.x, 0);
    EXPECT_EQ(f->vel.y, -2);
    EXPECT_EQ(f->width, 2);
    EXPECT_EQ(f->height, 2);
    EXPECT_TRUE(f->cnt >= 10 && f->cnt <= 13);
}

TEST(Frag, NewFragmentTakesTheLowestFreeSlotAndAFullPoolDropsIt)
{
    initFrags();
    for (int i = 0; i < FRAG_MAX; i++)
        occupy(i);
    // Slot 9 is freed before slot 5, so a pool that reused slots in order of release would fail
    // here.
    frag[9].cnt = 0;
    frag[5].cnt = -3; // expired below zero is free too
    Vector p = {0, 0};
    addShotFrag(&p);
    EXPECT_EQ(frag[5].type, 0);
    EXPECT_EQ(frag[9].cnt, 0);
    addShotFrag(&p);
    EXPECT_EQ(frag[9].type, 0);

    Frag before[FRAG_MAX];
    // With both slots refilled the pool is full, and the byte comparison shows that a whole ship
    // explosion overwrites no live fragment.
    memcpy(before, frag, sizeof(frag));
    addShipFrag(&p);
    EXPECT_EQ(memcmp(before, frag, sizeof(frag)), 0);
}

TEST(Frag, MovesByWholePixelsFlickersAndExpires)
{
    l2buf = layer2;
    initFrags();
    frag[0].pos = {50, 60};
    frag[0].vel = {3, -2};
    frag[0].width = frag[0].height = 4;
    frag[0].cnt = 4;
    frag[0].type = 0;

    moveFrags();
    EXPECT_EQ(frag[0].pos.x, 53);
    EXPECT_EQ(frag[0].pos.y, 58);
    EXPECT_EQ(frag[0].cnt, 3);

    // Odd count: the spark's second pair, interior 25 and border 126.
    memset(layer2, 0, sizeof(layer2));
    drawFrags();
    // The 4 x 4 box centred on (53, 58) starts at (51, 56), so this is its corner and (52, 57) is
    // inside.
    EXPECT_EQ(layer2[56 * LAYER_WIDTH + 51], 126);
    EXPECT_EQ(layer2[57 * LAYER_WIDTH + 52], 25);
    moveFrags();
    drawFrags();
    // The layer is not cleared between the draws. The box now starts at (54, 54) and overlaps the
    // old one at this pixel, so 30 shows the later draw replacing 126.
    EXPECT_EQ(layer2[56 * LAYER_WIDTH + 54], 30);
    EXPECT_EQ(layer2[55 * LAYER_WIDTH + 55], 121);

    moveFrags();
    moveFrags();
    EXPECT_EQ(frag[0].cnt, 0);
    memset(layer2, 0, sizeof(layer2));
    drawFrags();
    moveFrags();
    // Four moves of 3 from x = 50 give 62, so the step that brings the count to 0 still moves the
    // fragment and the fifth does not.
    EXPECT_EQ(frag[0].pos.x, 62) << "a free slot does not move";
    for (unsigned char px : layer2)
        ASSERT_EQ(px, 0);
}
