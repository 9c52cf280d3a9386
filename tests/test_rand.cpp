// The game's rand against values the GNU C library's rand gave for the same
// seeds (glibc 2.36): the first five numbers, the 1001st and the 100001st.
#include <gtest/gtest.h>

#include "base/rand.h"

static const struct {
    unsigned int seed;
    int value[7];
} glibcRand[] = {
    {1u, {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 981914693, 1185112642}},
    {0u, {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 981914693, 1185112642}},
    {7u, {1045618677, 1863967299, 1272579899, 461085871, 21961325, 363912548, 659189972}},
    {1234u, {479142414, 465566339, 961126155, 1057886067, 1222702060, 2072235041, 1702591816}},
    {127773u, {493846017, 862968434, 449042396, 327861683, 298324642, 2088142036, 1453859597}},
    {2147483647u, {1065668062, 2142264300, 1066566375, 1064012770, 2141034222, 1446597600, 1374551858}},
    {2147483648u, {1336741213, 1210407648, 1447044896, 337392383, 82502902, 1917559864, 1259186388}},
    {3000000000u, {2058147116, 854483408, 922419988, 286396165, 2068523933, 1047066348, 1607767949}},
    {4294967295u, {254925627, 1205188300, 366127624, 1401405153, 76053476, 1216673817, 486254599}},
};

static void expectSequence(unsigned int seed, const int *value)
{
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(gameRand(), value[i]) << "seed " << seed << " number " << i + 1;
    for (int i = 5; i < 1000; i++)
        gameRand();
    EXPECT_EQ(gameRand(), value[5]) << "seed " << seed << " number 1001";
    for (int i = 1001; i < 100000; i++) {
        int r = gameRand();
        ASSERT_TRUE(r >= 0 && r <= GAME_RAND_MAX) << r;
    }
    EXPECT_EQ(gameRand(), value[6]) << "seed " << seed << " number 100001";
}

TEST(GameRand, GlibcSequences)
{
    // Unseeded, it runs as seeded with 1 (the only test of this program).
    expectSequence(1u, glibcRand[0].value);
    for (auto &c : glibcRand) {
        gameSrand(c.seed);
        expectSequence(c.seed, c.value);
    }
    // Seeding again restarts the sequence.
    gameSrand(7);
    gameRand();
    gameSrand(7);
    EXPECT_EQ(gameRand(), 1045618677);
}
