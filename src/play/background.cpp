// Scrolling parallax boards. Each board sits on an endless plane at a depth
// divisor z and shows at (position / z) from the centre of the field, so near
// boards (small z) slide fast and far ones slowly. The plane moves a fixed
// amount each step, positions wrap round a period, and every board is drawn
// several times one period apart so the pattern never runs out.
#include "play/background.h"

#include "base/defs.h"
#include "platform/draw.h"
#include "platform/screen.h"

Board board[BOARD_MAX];
int bdIdx;
int boardMx, boardMy, boardRepx, boardRepy, boardRepXn, boardRepYn;

#define BOARD_COLOR1 1
#define BOARD_COLOR2 3
#define REP 65536
#define LAYOUT_NUM 7

// Motion per layout: mx, my, repx, repy, copies across, copies down.
static const int layoutMotion[LAYOUT_NUM][6] = {
    {40, 300, REP, REP, 4, 4},  {128, 512, REP, REP, 4, 4}, {0, 1200, 0, REP, 1, 10},
    {10, 100, REP, REP, 4, 4},  {0, 128, REP, REP, 2, 2},   {-10, 25, REP, REP, 2, 2},
    {-40, 480, REP, REP, 4, 4},
};

// Layout 5 winds its double row: the change of x after row k.
static int windStep(int k)
{
    if (k < 4)
        return 2000;
    if (k < 6)
        return -3500;
    if (k < 12)
        return 1500;
    return -2000;
}

void initBackground(void)
{
    for (int i = 0; i < BOARD_MAX; i++)
        board[i].width = NOT_EXIST;
}

static void addBoard(int x, int y, int z, int width, int height)
{
    if (bdIdx >= BOARD_MAX)
        return;
    Board *b = &board[bdIdx++];
    b->x = x;
    b->y = y;
    b->z = z;
    b->width = width;
    b->height = height;
}

// A 4 x 4 grid one quarter period apart, open in its top-left 2 x 2 corner.
static int gridOpen(int i, int j)
{
    return i < 2 && j < 2;
}

static void addGrid(int base)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (!gridOpen(i, j))
                addBoard(16384 * i, 16384 * j, 1000, (base + (12345 * i) % 3000) / 1000, base / 1000);
}

static void setLayout0(void)
{
    addBoard(9000, 9000, 1000, 25, 25);
    addGrid(10000);
    for (int s = 0; s < 8; s++) {
        int z = 1000 - 100 * s, w = 20000 - 1000 * s, h = 12000 - 500 * s;
        for (int j = 0; j < 4; j++)
            addBoard(0, 16384 * j, z, w / z, h / z);
    }
    for (int k = 0; k < 8; k++)
        addBoard(0, 8192 * k, 200, 100, 32);
}

// Layouts 1 and 4: a corner of three plates and a tunnel of squares.
static void setCorner(int ox, int z0, int zStep, int cornerZ, int big, int thin)
{
    addBoard(ox + 12000, 12000, cornerZ, big, big);
    addBoard(ox + 12000, 44000, cornerZ, big, thin);
    addBoard(ox + 44000, 12000, cornerZ, thin, big);
    for (int k = 0; k < 16; k++) {
        int z = z0 - zStep * k;
        addBoard(ox, 0, z, 16000 / z, 16000 / z);
        if (k < 6)
            addBoard(ox + 9600, 16000, z, 40000 / z, 16000 / z);
    }
}

static void setLayout2(void)
{
    for (int k = 0; k < 16; k++) {
        int x = 7000 + 3000 * k, z = 3200 - 200 * k;
        addBoard(x, 0, z, 24000 / z, 5000 / z);
        addBoard(x, 50000, z, 4000 / z, 10000 / z);
        addBoard(-x, 0, z, 24000 / z, 5000 / z);
        addBoard(-x, 50000, z, 4000 / z, 10000 / z);
    }
}

static int layout3Side(int t)
{
    return (9000 + (12345 * t) % 3000) / 960;
}

static void setLayout3(void)
{
    addBoard(9000, 9000, 1000, 30, 30);
    addGrid(12000);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (!gridOpen(i, j) && (i + j) % 3 == 0)
                addBoard(16384 * i, 16384 * j, 960, layout3Side(i), layout3Side(j));
    addBoard(9000, 9000, 960, 20, 20);
    addBoard(9000, 9000, 900, 22, 22);
    addBoard(32768, 40000, 840, 78, 5);
    addBoard(30000, 32768, 740, 6, 88);
    // A band far wider than the field, sweeping past close to the viewer.
    addBoard(32768, 0, 16, 4096, 625);
}

static void setLayout5(void)
{
    for (int z = 400; z >= 320; z -= 20) {
        int x = 0;
        for (int k = 0; k < 16; k++) {
            addBoard(x, 4096 * k, z, 16000 / z, 4096 / z);
            addBoard(16000 - x, 4096 * k, z, 16000 / z, 4096 / z);
            x += windStep(k);
        }
    }
}

// Fills the set from record 0; the caller clears it first with
// initBackground. An unknown layout adds nothing and keeps the motion.
void setStageBackground(int n)
{
    bdIdx = 0;
    switch (n) {
    case 0:
    case 6:
        setLayout0();
        break;
    case 1:
        setCorner(0, 800, 20, 800, 60, 10);
        break;
    case 2:
        setLayout2();
        break;
    case 3:
        setLayout3();
        break;
    case 4:
        setCorner(20000, 320, 20, 320, 150, 25);
        break;
    case 5:
        setLayout5();
        break;
    default:
        return;
    }
    const int *m = layoutMotion[n];
    boardMx = m[0];
    boardMy = m[1];
    boardRepx = m[2];
    boardRepy = m[3];
    boardRepXn = m[4];
    boardRepYn = m[5];
}

// With a period of 0 the mask keeps every bit and the board only slides.
// The sum is taken unsigned so that it wraps instead of overflowing.
void moveBackground(void)
{
    unsigned mx = (unsigned)(boardRepx - 1), my = (unsigned)(boardRepy - 1);
    for (int i = 0; i < BOARD_MAX; i++) {
        Board *b = &board[i];
        if (b->width == NOT_EXIST)
            continue;
        b->x = (int)(((unsigned)b->x + (unsigned)boardMx) & mx);
        b->y = (int)(((unsigned)b->y + (unsigned)boardMy) & my);
    }
}

// Most copies of a board lie off the field: a copy wholly outside is not
// handed to drawBox, which would draw nothing of it.
void drawBackground(void)
{
    int ox0 = -(boardRepXn / 2) * boardRepx, oy0 = -(boardRepYn / 2) * boardRepy;
    for (int k = 0; k < BOARD_MAX; k++) {
        Board *b = &board[k];
        if (b->width == NOT_EXIST)
            continue;
        for (int i = 0; i < boardRepXn; i++) {
            int x = (ox0 + i * boardRepx + b->x) / b->z + LAYER_WIDTH / 2, left = x - (b->width >> 1);
            if (left >= LAYER_WIDTH || left + b->width <= 0)
                continue;
            for (int j = 0; j < boardRepYn; j++) {
                int y = (oy0 + j * boardRepy + b->y) / b->z + LAYER_HEIGHT / 2, top = y - (b->height >> 1);
                if (top >= LAYER_HEIGHT || top + b->height <= 0)
                    continue;
                drawBox(x, y, b->width, b->height, BOARD_COLOR1, BOARD_COLOR2, l1buf);
            }
        }
    }
}
