// Background boards: what each layout builds and how it moves, the wrap
// rule, where the copies land and the wide near band of layout 3.
#include <gtest/gtest.h>

#include <string.h>

#include "play/background.h"
#include "platform/screen.h"
#include "loop/vortuxe.h"

namespace {

unsigned char layer1[LAYER_WIDTH * LAYER_HEIGHT];

int liveBoards(void)
{
    int n = 0;
    for (int i = 0; i < BOARD_MAX; i++)
        n += board[i].width != NOT_EXIST;
    return n;
}

void layout(int n)
{
    initBackground();
    setStageBackground(n);
}

int lit(void)
{
    int c = 0;
    for (unsigned char px : layer1)
        c += px != 0;
    return c;
}

} // namespace

TEST(Background, LayoutsBuildTheirBoardsAndMotion)
{
    struct {
        int n, boards, mx, my, repx, repy, xn, yn;
    } cases[] = {
        {0, 53, 40, 300, 65536, 65536, 4, 4},  {1, 25, 128, 512, 65536, 65536, 4, 4},
        {2, 64, 0, 1200, 0, 65536, 1, 10},     {3, 23, 10, 100, 65536, 65536, 4, 4},
        {4, 25, 0, 128, 65536, 65536, 2, 2},   {5, 160, -10, 25, 65536, 65536, 2, 2},
        {6, 53, -40, 480, 65536, 65536, 4, 4},
    };
    for (auto &c : cases) {
        layout(c.n);
        EXPECT_EQ(bdIdx, c.boards) << "layout " << c.n;
        EXPECT_EQ(liveBoards(), c.boards) << "layout " << c.n;
        EXPECT_EQ(boardMx, c.mx) << "layout " << c.n;
        EXPECT_EQ(boardMy, c.my) << "layout " << c.n;
        EXPECT_EQ(boardRepx, c.repx) << "layout " << c.n;
        EXPECT_EQ(boardRepy, c.repy) << "layout " << c.n;
        EXPECT_EQ(boardRepXn, c.xn) << "layout " << c.n;
        EXPECT_EQ(boardRepYn, c.yn) << "layout " << c.n;
        for (int i = 0; i < c.boards; i++)
            ASSERT_GT(board[i].z, 0) << "layout " << c.n << " board " << i;
    }

    // An unknown layout adds nothing and keeps the motion it found.
    for (int n : {7, -1}) {
        layout(n);
        EXPECT_EQ(bdIdx, 0);
        EXPECT_EQ(liveBoards(), 0);
        EXPECT_EQ(boardMx, -40);
    }
}

TEST(Background, SampleBoardsOfTheLayouts)
{
    struct {
        int n, idx, x, y, z, w, h;
    } cases[] = {
        {0, 0, 9000, 9000, 1000, 25, 25},
        {0, 1, 0, 32768, 1000, 10, 10},      // grid starts at column 0, row 2
        {0, 12, 49152, 49152, 1000, 11, 10}, // last grid cell, w(3) = 11
        {0, 13, 0, 0, 1000, 20, 12},         // farthest depth level
        {0, 44, 0, 49152, 300, 43, 28},      // nearest depth level
        {0, 52, 0, 57344, 200, 100, 32},
        {1, 4, 9600, 16000, 800, 50, 20},
        {1, 24, 0, 0, 500, 32, 32},
        {2, 0, 7000, 0, 3200, 7, 1},
        {2, 63, -52000, 50000, 200, 20, 50},
        {3, 13, 0, 49152, 960, 9, 10}, // cells with (i + j) % 3 == 0
        {3, 17, 49152, 49152, 960, 10, 10},
        {3, 22, 32768, 0, 16, 4096, 625},
        {4, 0, 32000, 12000, 320, 150, 150},
        {4, 24, 20000, 0, 20, 800, 800},
        {5, 11, 16000 - 4500, 20480, 400, 40, 10},
        {5, 159, 16000 - 4000, 61440, 320, 50, 12},
    };
    for (auto &c : cases) {
        layout(c.n);
        Board *b = &board[c.idx];
        EXPECT_EQ(b->x, c.x) << "layout " << c.n << " board " << c.idx;
        EXPECT_EQ(b->y, c.y) << "layout " << c.n << " board " << c.idx;
        EXPECT_EQ(b->z, c.z) << "layout " << c.n << " board " << c.idx;
        EXPECT_EQ(b->width, c.w) << "layout " << c.n << " board " << c.idx;
        EXPECT_EQ(b->height, c.h) << "layout " << c.n << " board " << c.idx;
    }

    // Layout 5's double row winds: both rows at the first depth.
    const int wind[16] = {0,    2000, 4000, 6000, 8000,  4500, 1000, 2500,
                          4000, 5500, 7000, 8500, 10000, 8000, 6000, 4000};
    layout(5);
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(board[2 * k].x, wind[k]) << k;
        EXPECT_EQ(board[2 * k + 1].x, 16000 - wind[k]) << k;
    }
}

TEST(Background, MotionWrapsRoundThePeriod)
{
    // Layout 5 moves left: x = 0 wraps to the top of the period.
    layout(5);
    moveBackground();
    EXPECT_EQ(board[0].x, 65526);
    EXPECT_EQ(board[0].y, 25);
    EXPECT_EQ(board[1].x, 15990);

    // Layout 2 has no horizontal period: x never changes, the mirrored
    // boards stay left of the centre, and y still wraps.
    layout(2);
    for (int s = 0; s < 200; s++)
        moveBackground();
    EXPECT_EQ(board[2].x, -7000);
    EXPECT_EQ(board[0].x, 7000);
    EXPECT_EQ(board[1].y, (50000 + 200 * 1200) & 65535);

    // A board outside 0 ... 65535 is brought in by its first move; free
    // records do not move.
    initBackground();
    setStageBackground(1);
    board[0].x = -300;
    board[1].y = 70000;
    board[30].x = 5;
    moveBackground();
    EXPECT_EQ(board[0].x, 65536 - 300 + 128);
    EXPECT_EQ(board[1].y, 70000 + 512 - 65536);
    EXPECT_EQ(board[30].x, 5);
}

TEST(Background, CopiesOnePeriodApart)
{
    l1buf = layer1;

    // Nothing at all after initBackground.
    initBackground();
    memset(layer1, 0, sizeof(layer1));
    drawBackground();
    EXPECT_EQ(lit(), 0);

    // One 20 x 10 board at (0, 0), z = 1000, four copies across and one down:
    // centres at x = -131 (gone), 15, 80, 145; -65536 / 1000 truncates to -65.
    board[0] = {0, 0, 1000, 20, 10};
    boardRepx = boardRepy = 65536;
    boardRepXn = 4;
    boardRepYn = 1;
    memset(layer1, 0, sizeof(layer1));
    drawBackground();
    EXPECT_EQ(lit(), 3 * 20 * 10);
    for (int cx : {15, 80, 145}) {
        EXPECT_EQ(layer1[115 * LAYER_WIDTH + cx - 10], 3) << cx; // border corner
        EXPECT_EQ(layer1[124 * LAYER_WIDTH + cx + 9], 3) << cx;
        EXPECT_EQ(layer1[120 * LAYER_WIDTH + cx], 1) << cx; // interior
    }

    // With the mirrored boards of layout 2, left of the centre, no wrap.
    initBackground();
    board[0] = {-32000, 0, 1000, 4, 4};
    boardRepx = 0;
    boardRepXn = 1;
    memset(layer1, 0, sizeof(layer1));
    drawBackground();
    EXPECT_EQ(lit(), 16);
    EXPECT_EQ(layer1[120 * LAYER_WIDTH + 48], 1);
}

TEST(Background, NearBandOfLayoutThreeCrossesTheWholeWidth)
{
    l1buf = layer1;
    struct {
        int steps, firstRow, rows;
    } cases[] = {
        {0, 0, 240},     // centred on the field, taller than it
        {2000, 20, 220}, // drifted down: y = 200000 & 65535 = 3392, 3392 / 16 = 212
    };
    for (auto &c : cases) {
        layout(3);
        for (int i = 0; i < 22; i++)
            board[i].width = NOT_EXIST;
        for (int s = 0; s < c.steps; s++)
            moveBackground();
        memset(layer1, 0, sizeof(layer1));
        drawBackground();
        // The copies sit 4096 pixels apart, each 4096 wide: wherever the
        // band shows, the clipped copies leave no gap across the field.
        for (int y = 0; y < LAYER_HEIGHT; y++) {
            bool in = y >= c.firstRow && y < c.firstRow + c.rows;
            for (int x = 0; x < LAYER_WIDTH; x++)
                ASSERT_EQ(layer1[y * LAYER_WIDTH + x] != 0, in) << x << "," << y << " after " << c.steps;
        }
        // Its outline runs along the clip edges.
        EXPECT_EQ(layer1[c.firstRow * LAYER_WIDTH + 40], 3);
        EXPECT_EQ(layer1[239 * LAYER_WIDTH + 40], 3);
        EXPECT_EQ(layer1[120 * LAYER_WIDTH + 0], 3);
        EXPECT_EQ(layer1[120 * LAYER_WIDTH + 159], 3);
    }
}
