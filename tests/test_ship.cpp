// The ship (steering, clamping, fire cadence, slow speed, invincibility and
// loss) and the shot pool.
#include <gtest/gtest.h>

#include <string.h>

#include <initializer_list>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "play/foe.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "play/shot.h"
#include "testutil.h"
#include "loop/vortuxe.h"

// The game keeps its state in globals that the tests here overwrite freely, so each test starts
// from the same rebuilt state: scene 0, in play, three ships left, and fresh ship, shot and foe
// records.
class ShipTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        bootDisplay();
        stageState.scene = 0;
        status = IN_GAME;
        left = 3;
        initShip();
        initShots();
        initFoes();
    }
    // Clears the key table first, so the listed keys are the whole held set. They stay down over
    // later moveShip calls until the next hold.
    void hold(std::initializer_list<SDLKey> ks)
    {
        clearVirtualKeys();
        for (SDLKey k : ks)
            virtualKeys[k] = 1;
    }
    // A slot is live when its cnt differs from NOT_EXIST; a new shot has cnt 0, so testing for
    // nonzero would miss it.
    int liveShots()
    {
        int n = 0;
        for (int i = 0; i < SHOT_MAX; i++)
            n += shot[i].cnt != NOT_EXIST;
        return n;
    }
};

TEST_F(ShipTest, SteeringRows)
{
    // Positions are in 1/256 pixel, so a full-speed step of 1280 is 5 pixels. Diagonals scale each
    // axis by about 0.707 (1280 becomes 905), which keeps the speed the same in every direction.
    struct {
        std::initializer_list<SDLKey> keys;
        int dx, dy;
    } cases[] = {
        {{}, 0, 0},
        {{SDLK_UP}, 0, -1280},
        {{SDLK_DOWN}, 0, 1280},
        {{SDLK_LEFT}, -1280, 0},
        {{SDLK_KP6}, 1280, 0},
        {{SDLK_UP, SDLK_RIGHT}, 905, -905},
        {{SDLK_DOWN, SDLK_LEFT}, -905, 905},
        {{SDLK_UP, SDLK_DOWN}, 0, -1280},            // up wins
        {{SDLK_UP, SDLK_DOWN, SDLK_LEFT}, 0, -1280}, // whatever the sides say
        {{SDLK_LEFT, SDLK_RIGHT}, -1280, 0},         // left wins
        {{SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}, -905, 905},
    };
    for (auto &c : cases) {
        // Each case needs the start position and full speed back, because the expected values are
        // offsets from (20480, 49152).
        initShip();
        hold(c.keys);
        moveShip();
        EXPECT_EQ(ship.pos.x - 20480, c.dx) << "case dx " << c.dx << " dy " << c.dy;
        EXPECT_EQ(ship.pos.y - 49152, c.dy) << "case dx " << c.dx << " dy " << c.dy;
    }
}

TEST_F(ShipTest, ClampsAtEveryEdge)
{
    // The limits lie 12 pixels inside a 160 by 240 field: 12 * 256 = 3072, 148 * 256 = 37888 and
    // 228 * 256 = 58368.
    struct {
        SDLKey key;
        int x, y;
    } cases[] = {
        {SDLK_LEFT, 3072, 49152},
        {SDLK_RIGHT, 37888, 49152},
        {SDLK_UP, 20480, 3072},
        {SDLK_DOWN, 20480, 58368},
    };
    for (auto &c : cases) {
        initShip();
        hold({c.key});
        // The longest way, up from 49152 to 3072, takes 46080 / 1280 = 36 steps, so 60 steps also
        // press against the limit for a while.
        for (int i = 0; i < 60; i++)
            moveShip();
        EXPECT_EQ(ship.pos.x, c.x) << c.key;
        EXPECT_EQ(ship.pos.y, c.y) << c.key;
    }
}

TEST_F(ShipTest, SlowButtonRampsOverTenSteps)
{
    hold({SDLK_LALT});
    // The speed falls by 64 a step, from 1280 to 640 in ten steps; steps 11 and 12 check that it
    // stops there.
    for (int i = 1; i <= 12; i++) {
        moveShip();
        EXPECT_EQ(ship.speed, i < 10 ? 1280 - 64 * i : 640) << "step " << i;
    }
    hold({});
    for (int i = 1; i <= 12; i++) {
        moveShip();
        EXPECT_EQ(ship.speed, i < 10 ? 640 + 64 * i : 1280) << "step " << i;
    }
    // Slow steering moves 2.5 pixels.
    initShip();
    // The slow button must be held as well: with it up, this step would already raise the speed to
    // 704.
    ship.speed = 640;
    hold({SDLK_LALT, SDLK_RIGHT});
    moveShip();
    EXPECT_EQ(ship.pos.x, 20480 + 640);
}

TEST_F(ShipTest, FireCadence)
{
    // Held from the start: the first step and then every fourth.
    hold({SDLK_LCTRL});
    // Shots fired are counted as growth of the pool. That works because moveShots is never called
    // here, so no shot leaves in between.
    int fired[12], n = liveShots();
    for (int i = 0; i < 12; i++) {
        moveShip();
        fired[i] = liveShots() - n;
        n = liveShots();
    }
    int want[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(fired[i], want[i]) << "step " << i + 1;
    // The shot leaves from where the ship stood before moving.
    initShots();
    initShip();
    hold({SDLK_LCTRL, SDLK_UP});
    moveShip();
    // The ship itself is now at 49152 - 1280 = 47872, so a shot made after the move would show
    // that value.
    EXPECT_EQ(shot[0].pos.y, 49152);

    // Tapping fast never beats four steps.
    initShots();
    initShip();
    // The press at index 2 comes two steps after the first shot and is refused. Index 4 is four
    // steps after it and fires, and the next chance would be index 8, past the end.
    int taps[8] = {1, 0, 1, 0, 1, 1, 1, 1}, got = 0, firedAt[8] = {0};
    for (int i = 0; i < 8; i++) {
        if (taps[i])
            hold({SDLK_LCTRL});
        else
            hold({});
        n = liveShots();
        moveShip();
        firedAt[i] = liveShots() - n;
        got += firedAt[i];
    }
    EXPECT_EQ(firedAt[0], 1);
    EXPECT_EQ(firedAt[2], 0);
    EXPECT_EQ(firedAt[4], 1);
    EXPECT_EQ(got, 2);

    // No fire outside the game.
    initShots();
    initShip();
    status = STAGE_CLEAR;
    hold({SDLK_LCTRL});
    for (int i = 0; i < 8; i++)
        moveShip();
    EXPECT_EQ(liveShots(), 0);
}

// A loss's invincibility follows the scene; a game's start is always that
// of its first scene, whatever scene the stage record was left in (-1 right
// after start-up, 0 on the title, a late one after a game).
TEST_F(ShipTest, InvincibilityTime)
{
    // The listed times fit 240 * (100 - scene) / 100, cut to a whole number and never below 0:
    // scene 9 gives 218.4, so 218, and scene -1 gives 242.
    struct {
        int scene, inv;
    } cases[] = {{-1, 242}, {0, 240}, {9, 218}, {99, 2}, {100, 0}, {150, 0}};
    for (auto &c : cases) {
        stageState.scene = c.scene;
        initShip();
        EXPECT_EQ(ship.invCnt, 240) << "start at scene " << c.scene;
        // A loss is ignored while invCnt is above 0, so the start's 240 has to be cleared before
        // destroyShip can take a ship.
        ship.invCnt = 0;
        left = 3;
        EXPECT_EQ(destroyShip(), 1);
        EXPECT_EQ(ship.invCnt, c.inv) << "loss at scene " << c.scene;
    }
    stageState.scene = 0;
    initShip();
    hold({});
    // Ten steps more than the 240 of the start, to show that the counter stops at 0 and does not
    // go negative.
    for (int i = 0; i < 250; i++)
        moveShip();
    EXPECT_EQ(ship.invCnt, 0);
}

TEST_F(ShipTest, LossIgnoredWhileInvincibleOrOutOfPlay)
{
    Vector p = {100, 100};
    addFoeNormalBullet(&p, 0, 0, 0, 1);
    ship.invCnt = 5;
    EXPECT_EQ(destroyShip(), 0);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(ship.invCnt, 5);
    // With the invincibility gone, only the status can be what refuses the loss in the loop below.
    ship.invCnt = 0;
    for (int s : {TITLE, GAMEOVER, STAGE_CLEAR, PAUSE}) {
        status = s;
        EXPECT_EQ(destroyShip(), 0);
        EXPECT_EQ(left, 3) << "status " << s;
    }
    EXPECT_EQ(foe[0].kind, KIND_NORMAL_BULLET);
}

TEST_F(ShipTest, LossKeepsPlace)
{
    Vector p = {100, 100};
    addFoeNormalBullet(&p, 0, 0, 0, 1);
    // Five slowed steps to the right move the ship off its start position and bring its speed to
    // 960, so a loss that reset either would show.
    hold({SDLK_RIGHT, SDLK_LALT});
    for (int i = 0; i < 5; i++)
        moveShip();
    Ship before = ship;
    ship.invCnt = 0;
    // Play goes on: the caller (the pool) clears the small foes' bullets.
    EXPECT_EQ(destroyShip(), 1);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(status, IN_GAME);
    EXPECT_EQ(ship.invCnt, 240);
    EXPECT_EQ(ship.pos.x, before.pos.x);
    EXPECT_EQ(ship.pos.y, before.pos.y);
    EXPECT_EQ(ship.speed, before.speed);
    EXPECT_EQ(ship.fireCnt, before.fireCnt);

    // The last ship: game over, and the record is left as it was.
    left = 0;
    ship.invCnt = 0;
    before = ship;
    // The return value is 0 here as for an ignored loss; left going to -1 and the pending GAMEOVER
    // request tell the two apart.
    EXPECT_EQ(destroyShip(), 0);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(takePhaseRequest(), GAMEOVER);
    EXPECT_EQ(ship.invCnt, 0);
    EXPECT_EQ(ship.pos.x, before.pos.x);
}

// A negative color counts every nonzero pixel; otherwise only exact matches count.
static int countPixels(unsigned char *b, int color)
{
    int n = 0;
    for (int i = 0; i < LAYER_WIDTH * LAYER_HEIGHT; i++)
        n += color < 0 ? b[i] != 0 : b[i] == color;
    return n;
}

TEST_F(ShipTest, BlinksWhileInvincible)
{
    // The cases fit a 32-step cycle: remainders 1 to 15 show the core alone, 0 and 16 to 31 the
    // whole ship. So 240 (remainder 16) is whole and 239 (remainder 15) is core only.
    struct {
        int inv, coreOnly;
    } cases[] = {{0, 0}, {1, 1}, {15, 1}, {16, 0}, {31, 0}, {32, 0}, {33, 1}, {240, 0}, {239, 1}};
    for (auto &c : cases) {
        memset(buf, 0, LAYER_WIDTH * LAYER_HEIGHT);
        ship.invCnt = c.inv;
        drawShip();
        int all = countPixels(buf, -1);
        if (c.coreOnly) {
            EXPECT_EQ(all, 9) << "invCnt " << c.inv;
        } else {
            EXPECT_GT(all, 9) << "invCnt " << c.inv;
            EXPECT_GT(countPixels(buf, 36), 0) << "invCnt " << c.inv;
            EXPECT_GT(countPixels(buf, 53), 0) << "invCnt " << c.inv;
        }
        // The core is always there (49152 converts to row 191).
        EXPECT_NE(buf[191 * LAYER_WIDTH + 80], 0) << "invCnt " << c.inv;
        if (c.coreOnly) {
            EXPECT_EQ(buf[191 * LAYER_WIDTH + 80], 31) << "invCnt " << c.inv;
        }
    }
}

// Angles run clockwise from 0 for up, with 1024 to the full turn, and point from the given place
// to the ship.
TEST_F(ShipTest, DirectionTowardShip)
{
    EXPECT_EQ(getPlayerDeg(ship.pos.x, ship.pos.y - 5000), 512); // foe above: aim down
    EXPECT_EQ(getPlayerDeg(ship.pos.x - 5000, ship.pos.y), 256); // foe left: aim right
    EXPECT_EQ(getPlayerDeg(ship.pos.x, ship.pos.y + 5000), 0);
}

// Adds nothing to the fixture; it only groups the shot tests under their own name.
class ShotTest : public ShipTest {};

TEST_F(ShotTest, FliesUpAndLeavesAtTheTop)
{
    Vector p = {20480, 58368};
    addShot(&p);
    // A shot climbs 4096 (16 pixels) a step: 58368 - 14 * 4096 = 1024. The 15th step would take it
    // above the top, so its slot is freed.
    for (int i = 1; i <= 14; i++)
        moveShots();
    EXPECT_EQ(shot[0].cnt, 14);
    EXPECT_EQ(shot[0].pos.y, 1024);
    EXPECT_EQ(shot[0].pos.x, 20480);
    moveShots();
    EXPECT_EQ(shot[0].cnt, NOT_EXIST);
}

TEST_F(ShotTest, PoolFillsAndReusesLowestSlot)
{
    for (int i = 0; i < SHOT_MAX; i++) {
        // The x value marks each shot with its slot number, so an overwritten or shifted slot
        // shows up below.
        Vector p = {i, 30000};
        addShot(&p);
    }
    Vector extra = {999, 999};
    // The pool is full, so this shot is dropped and no live one is replaced.
    addShot(&extra);
    for (int i = 0; i < SHOT_MAX; i++) {
        EXPECT_EQ(shot[i].pos.x, i);
        EXPECT_EQ(shot[i].cnt, 0);
    }
    shot[5].cnt = NOT_EXIST;
    shot[9].cnt = NOT_EXIST;
    addShot(&extra);
    EXPECT_EQ(shot[5].pos.x, 999);
    EXPECT_EQ(shot[9].cnt, NOT_EXIST);
}

TEST_F(ShotTest, TwinBoxesSpread)
{
    // (offset by cnt: 0 0 0 1 1 1 2 2)
    struct {
        // The width is 4 plus twice the offset, as each box moves outward by it. At cnt 8 the
        // pattern starts over, so the width is back to 4.
        int cnt, width;
    } cases[] = {{0, 4}, {2, 4}, {3, 6}, {5, 6}, {6, 8}, {7, 8}, {8, 4}};
    for (auto &c : cases) {
        initShots();
        Vector p = {20480, 25680}; // pixel (80, 100)
        addShot(&p);
        // Set by hand because ageing the shot with moveShots would also move it off row 100.
        shot[0].cnt = c.cnt;
        memset(buf, 0, LAYER_WIDTH * LAYER_HEIGHT);
        drawShots();
        // lo and hi start outside the row, so the first lit pixel replaces both; a blank row gives
        // a negative width and fails.
        int row = 100 * LAYER_WIDTH, lo = 160, hi = -1;
        for (int x = 0; x < LAYER_WIDTH; x++)
            if (buf[row + x]) {
                lo = x < lo ? x : lo;
                hi = x;
            }
        EXPECT_EQ(hi - lo + 1, c.width) << "cnt " << c.cnt;
        EXPECT_EQ(countPixels(buf, 104) + countPixels(buf, 111), countPixels(buf, -1));
        // 12 rows tall.
        EXPECT_NE(buf[94 * LAYER_WIDTH + lo], 0);
        EXPECT_NE(buf[105 * LAYER_WIDTH + lo], 0);
        EXPECT_EQ(buf[93 * LAYER_WIDTH + lo], 0);
        EXPECT_EQ(buf[106 * LAYER_WIDTH + lo], 0);
    }
}
