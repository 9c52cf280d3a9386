// Vectors, angle tables, direction finding and the stage generator.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "base/degutil.h"
#include "base/rand.h"
#include "base/vector.h"

TEST(Vector, DistanceAndSize)
{
    struct {
        Vector a, b;
        int dist;
    } dists[] = {
        {{7, 7}, {7, 7}, 0}, {{0, 0}, {3, 4}, 5}, {{0, 0}, {4, 3}, 5},    {{0, 0}, {-10, 0}, 10},
        {{0, 0}, {6, 6}, 9}, {{0, 0}, {1, 1}, 1}, {{-3, 5}, {3, -5}, 13},
    };
    for (auto &c : dists)
        EXPECT_EQ(vctDist(&c.a, &c.b), c.dist) << c.b.x << "," << c.b.y;

    struct {
        Vector a;
        int size;
    } sizes[] = {{{3, 4}, 5}, {{1, 1}, 1}, {{0, 0}, 0}, {{-5, 12}, 13}, {{2, 2}, 2}};
    for (auto &c : sizes)
        EXPECT_EQ(vctSize(&c.a), c.size) << c.a.x << "," << c.a.y;
}

TEST(Vector, ArithmeticProductsAndProjection)
{
    Vector a = {3, 4}, b = {1, 0}, c = {0, 1};
    EXPECT_FLOAT_EQ(vctInnerProduct(&a, &a), 25.0f);
    EXPECT_FLOAT_EQ(vctInnerProduct(&b, &c), 0.0f);

    Vector v = {5, 7}, dir = {2, 0}, zero = {0, 0};
    Vector e = vctGetElement(&v, &dir);
    EXPECT_EQ(e.x, 5);
    EXPECT_EQ(e.y, 0);
    e = vctGetElement(&v, &zero);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);

    Vector d = {-7, 7};
    vctDiv(&d, 2); // truncates toward zero
    EXPECT_EQ(d.x, -3);
    EXPECT_EQ(d.y, 3);
    vctMul(&d, -4);
    EXPECT_EQ(d.x, 12);
    EXPECT_EQ(d.y, -12);
    Vector s = {10, 20}, t = {3, -4};
    vctAdd(&s, &t);
    EXPECT_EQ(s.x, 13);
    EXPECT_EQ(s.y, 16);
    vctSub(&s, &t);
    vctSub(&s, &t);
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.y, 24);
}

// The bullet-to-ship test rests on this product: two rounded products, then a
// rounded sum, as written. A fused multiply-add (which GCC would emit on
// aarch64, MIPS r6 or x86 with FMA) rounds once and changes the low bits, so
// the same game would hit on one CPU and miss on another.
TEST(Vector, InnerProductRoundsEachProduct)
{
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (int)(seed >> 8) % 61440 - 30720; // positions in 1/256 pixel, either sign
    };
    int differ = 0;
    for (int i = 0; i < 2000; i++) {
        Vector a = {next(), next()}, b = {next(), next()};
        volatile float py = (float)b.y * (float)a.y;
        volatile float px = (float)b.x * (float)a.x;
        float want = py + px;
        float got = vctInnerProduct(&a, &b);
        differ += memcmp(&got, &want, sizeof(float)) != 0;
    }
    EXPECT_EQ(differ, 0) << "products fused into multiply-adds";
}

TEST(Vector, CheckSide)
{
    struct {
        Vector p, a, b;
        int want;
    } cases[] = {
        {{5, 5}, {3, 3}, {3, 3}, 0}, // degenerate line
        {{10, 0}, {0, 0}, {10, 10}, 1},
        {{0, 10}, {0, 0}, {10, 10}, -1},
        {{10, 5}, {0, 0}, {0, 10}, 10}, // vertical, either way round
        {{10, 5}, {0, 10}, {0, 0}, 10},
        {{-4, 5}, {0, 0}, {0, 10}, -4},
        {{5, -3}, {0, 0}, {10, 0}, 3}, // horizontal: positive above
        {{5, -3}, {10, 0}, {0, 0}, 3},
        {{20, 0}, {0, 10}, {10, 0}, -1}, // dx * dy < 0 branch: sign of the cross product
    };
    for (auto &c : cases)
        EXPECT_EQ(vctCheckSide(&c.p, &c.a, &c.b), c.want)
            << "p " << c.p.x << "," << c.p.y << " a " << c.a.x << "," << c.a.y << " b " << c.b.x << ","
            << c.b.y;
}

// The tables are generated at build time; these rows pin what the game's motion rests on.
class Tables : public ::testing::Test {};

TEST_F(Tables, SineRows)
{
    struct {
        int i, v;
    } rows[] = {{0, 0},    {1, 1},      {64, 97},    {128, 180}, {256, 255}, {384, 181}, {512, 0},
                {513, -1}, {640, -180}, {768, -255}, {1023, -2}, {1024, 0},  {1279, 255}};
    for (auto &r : rows)
        EXPECT_EQ(sctbl[r.i], r.v) << "sctbl[" << r.i << "]";
    for (int i = 0; i < SC_TABLE_SIZE; i++) {
        ASSERT_LE(sctbl[i], 255) << i;
        ASSERT_GE(sctbl[i], -255) << i;
    }
}

TEST_F(Tables, ArctangentRows)
{
    struct {
        int j, v;
    } rows[] = {{0, 0},     {1, 1},      {6, 1},      {7, 2},      {100, 16},   {256, 40},  {512, 76},
                {768, 105}, {1000, 127}, {1022, 128}, {1023, 128}, {1024, 128}, {1025, 128}};
    for (auto &r : rows)
        EXPECT_EQ(tantbl[r.j], r.v) << "tantbl[" << r.j << "]";
    for (int j = 1; j < TAN_TABLE_SIZE; j++)
        ASSERT_GE(tantbl[j], tantbl[j - 1]) << j;
}

TEST_F(Tables, Direction)
{
    struct {
        int x, y, deg;
    } cases[] = {
        {0, 0, 0},        {0, -1, 0},
        {1, 0, 256},      {0, 1, 512},
        {-1, 0, 768},     {1, -1, 128},
        {1, 1, 384},      {-1, 1, 640},
        {-1, -1, 896},    {100, -1, 254},
        {100, 1, 258},    {1, -100, 2},
        {-1, -100, 1022}, {3, 4, 407},
        {-3, -4, 919},    {2000000, -2000000, 128}, // near the documented input bound
    };
    for (auto &c : cases)
        EXPECT_EQ(getDeg(c.x, c.y), c.deg) << c.x << "," << c.y;
}

// Every octant against the true angle, all the way round (the tables round
// up and use 3.14 for pi, so a little over one step is allowed).
TEST_F(Tables, DirectionFollowsAtan2)
{
    for (int k = 0; k < 4096; k++) {
        double a = k * 2 * M_PI / 4096;
        int x = (int)lround(sin(a) * 30000), y = (int)lround(-cos(a) * 30000);
        double want = atan2((double)x, (double)-y) * 1024 / (2 * M_PI);
        if (want < 0)
            want += 1024;
        int got = getDeg(x, y);
        ASSERT_GE(got, 0);
        ASSERT_LE(got, 1023);
        double diff = fabs(got - want);
        if (diff > 512)
            diff = 1024 - diff;
        ASSERT_LE(diff, 1.5) << "at " << x << "," << y << " got " << got << " want " << want;
    }
}

TEST(Degutil, Distance)
{
    struct {
        int x, y, d;
    } cases[] = {{0, 0, 0}, {-3, 4, 5}, {7, 0, 7}, {5, 5, 7}, {0, -9, 9}, {-8, -2, 9}};
    for (auto &c : cases)
        EXPECT_EQ(getDistance(c.x, c.y), c.d) << c.x << "," << c.y;
}

TEST(Rand, Sequence)
{
    unsigned int s = 0;
    EXPECT_EQ(nextRandInt(&s), 179u);
    EXPECT_EQ(nextRandInt(&s), 1524006u);
    EXPECT_EQ(nextRandInt(&s), 88961369u);
    EXPECT_EQ(s, 88961369u); // the state is written back
    s = 1;
    EXPECT_EQ(nextRandInt(&s), 8692u);
    s = 4294967295u;
    EXPECT_EQ(nextRandInt(&s), 4294958962u);
}
