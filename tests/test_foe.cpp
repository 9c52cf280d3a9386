// The foe pool: allocation, movement, shots against enemies, bullets against
// the ship, destruction, clearing, the slowdown, the boss's looping patterns,
// the BulletML binding's units and its defence against faulty scripts, and
// the drawing of enemies, bullets and wakes.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include <bulletml/bulletmlparser.h>
#include <bulletml/bulletmlparser-tinyxml.h>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "base/degutil.h"
#include "play/foe.h"
#include "play/foecommand.h"
#include "flow/flow.h"
#include "base/rand.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "play/shot.h"
#include "testutil.h"
#include "loop/vortuxe.h"

// Parsers live for the whole run: the pool keeps pointers to them, and the
// error report remembers them by address.
static BulletMLParser *fixture(const char *name)
{
    // Names are kept as pointers and compared with strcmp, so callers pass string literals that
    // outlive the call. There is room for 32 distinct names.
    static const char *names[32];
    static BulletMLParser *parsers[32];
    static int n;
    for (int i = 0; i < n; i++)
        if (strcmp(names[i], name) == 0)
            return parsers[i];
    // Each file is read and built once, on its first request. Later calls with the same name
    // return the same parser, so records made from one fixture share its address.
    std::string path = std::string(VORTUXE_SOURCE_DIR "/tests/fixtures/bulletml/") + name;
    BulletMLParser *p = new BulletMLParserTinyXML(path.c_str());
    p->build();
    names[n] = name;
    parsers[n++] = p;
    return p;
}

// Walks the whole pool and adds the truth value of each comparison, so it finds records wherever
// they lie and does not rely on any counter the pool keeps.
static int countKind(int kind)
{
    int n = 0;
    for (int i = 0; i < FOE_MAX; i++)
        n += foe[i].kind == kind;
    return n;
}

// One logic step as the main loop runs it.
static void runStep(void)
{
    // The step sees the old tick, which advances only afterwards. Neither shots nor ship are moved
    // here, so both stay exactly where a test put them.
    moveFoes();
    tick++;
}

// Gives each test an empty pool, no shots, three ships left and a slowdown threshold of 100. The
// pool, shots, ship and stage state are globals, so whatever a test changes among them has to be
// set again here.
class FoeTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        bootDisplay();
        status = IN_GAME;
        stageState.scene = 0;
        stageState.insane = 0;
        stageState.endless = 0;
        left = 3;
        stageState.slowdownFrom = 100;
        initShip();
        // Zeroed after initShip so that a hit in the very first step costs a ship.
        ship.invCnt = 0;
        initShots();
        initFoes();
    }
    // Empties the pool so that no record or runner of one test is carried into the next.
    void TearDown() override { initFoes(); }
    // A bullet at rest: moves by its accel only.
    struct foe *restingBullet(int x, int y)
    {
        // addFoeNormalBullet is not used for a return value here, so success is read from the live
        // count and the record is then searched for. Returns NULL when the pool is full.
        Vector p = {x, y};
        int before = liveFoes();
        addFoeNormalBullet(&p, 0.5, 0, 0, 1);
        if (liveFoes() == before)
            return NULL;
        // A bullet not yet stepped has cnt 0, which together with its origin tells it from older
        // ones. Of two fresh bullets on the same spot, the one with the lower index is returned.
        for (int i = 0; i < FOE_MAX; i++)
            if (foe[i].kind == KIND_NORMAL_BULLET && foe[i].cnt == 0 && foe[i].origin.x == x &&
                foe[i].origin.y == y)
                return &foe[i];
        return NULL;
    }
    void shotAt(int j, int x, int y)
    {
        // Any cnt other than NOT_EXIST marks the shot as live. Since runStep does not move shots,
        // cnt stays 1 unless the shot is used up by a hit.
        shot[j].pos.x = x;
        shot[j].pos.y = y;
        shot[j].cnt = 1;
    }
};

// ---------------------------------------------------------------------------
// Pool

TEST_F(FoeTest, AllocationOrderReleaseAndCounts)
{
    // The arguments after the position are rank, heading, speed, type, shield and parser. A NULL
    // parser gives an enemy without a script, which stays where it is at speed 0.
    struct foe *a = addFoe(1000, 1000, 0.5, HEADING_DOWN, 0, 0, 3, NULL);
    struct foe *b = addFoe(2000, 1000, 0.5, HEADING_DOWN, 0, 2, 9, NULL);
    struct foe *c = addFoeBossActiveBullet(3000, 1000, 0.5, HEADING_DOWN, 0, NULL);
    EXPECT_EQ(a, &foe[0]);
    EXPECT_EQ(b, &foe[1]);
    EXPECT_EQ(c, &foe[2]);
    EXPECT_EQ(enNum[0], 1);
    EXPECT_EQ(enNum[2], 1);
    EXPECT_EQ(enNum[3], 0); // an emitter is no enemy
    // The emitter carries the boss's type 3, yet the check above shows that enNum counts by kind
    // as well as by type.
    EXPECT_EQ(c->type, 3);
    EXPECT_EQ(b->origin.x, 2000);
    // A new record starts with its tail on its position, so it has no streak before its first
    // step.
    EXPECT_EQ(b->tail.x, 2000);

    removeFoe(a);
    EXPECT_EQ(enNum[0], 0);
    EXPECT_EQ(a->kind, NOT_EXIST);
    struct foe *d = addFoe(5000, 1000, 0.5, 0, 0, 1, 6, NULL);
    EXPECT_EQ(d, &foe[0]); // lowest free index first
    EXPECT_EQ(enNum[1], 1);
    // Freed above and below the last one handed out: the lower comes first.
    Vector p = {4000, 4000};
    // Indices 0 to 2 are taken, so these bullets fill 3, 4 and 5. Freeing 4 and then 1 leaves two
    // gaps, and the next three enemies must get 1, 4 and then 6, whatever the order of release.
    for (int i = 3; i < 6; i++)
        addFoeNormalBullet(&p, 0.5, 0, 0, 1);
    removeFoe(&foe[4]);
    removeFoe(b);
    struct foe *e = addFoe(6000, 1000, 0.5, 0, 0, 0, 3, NULL);
    struct foe *g = addFoe(7000, 1000, 0.5, 0, 0, 0, 3, NULL);
    struct foe *h = addFoe(8000, 1000, 0.5, 0, 0, 0, 3, NULL);
    EXPECT_EQ(e, &foe[1]);
    EXPECT_EQ(g, &foe[4]);
    EXPECT_EQ(h, &foe[6]);

    initFoes();
    for (int t = 0; t < FOE_TYPE_NUM; t++)
        EXPECT_EQ(enNum[t], 0);
    EXPECT_EQ(liveFoes(), 0);
}

TEST_F(FoeTest, FullPoolCreatesNothing)
{
    // An enemy that fires an active bullet every 30 steps, then a full pool.
    ASSERT_TRUE(addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 0, 3, fixture("active.xml")));
    // Starts at 1 because the enemy holds index 0. The origins are 30 units apart so that
    // restingBullet can tell the bullets from one another.
    for (int i = 1; i < FOE_MAX; i++)
        ASSERT_TRUE(restingBullet(1000 + i * 30, 30000));
    // A refused enemy must leave enNum untouched as well, or the count would name an enemy that no
    // record holds.
    EXPECT_EQ(addFoe(100, 100, 0.5, 0, 0, 1, 3, NULL), nullptr);
    EXPECT_EQ(addFoeBossActiveBullet(100, 100, 0.5, 0, 0, NULL), nullptr);
    EXPECT_EQ(enNum[1], 0);
    EXPECT_EQ(enNum[0], 1);
    // Its active bullets find no room; their states must not leak (the
    // sanitizer build checks).
    for (int s = 0; s < 40; s++)
        runStep();
    // Forty steps go past the 30 between two shots of the script, so creation is refused more than
    // once. The full live count shows that no resting bullet was pushed out to make room.
    EXPECT_EQ(countKind(KIND_ACTIVE_BULLET), 0);
    EXPECT_EQ(liveFoes(), FOE_MAX);
}

// ---------------------------------------------------------------------------
// Movement and the field

TEST_F(FoeTest, StreakGrowsOverEightSteps)
{
    // A speed of 256 straight down gives a velocity of 255 per step, and the figures below are
    // built on that 255.
    Vector p = {25600, 25600};
    addFoeNormalBullet(&p, 0.5, HEADING_DOWN, 256, 1);
    struct foe *b = &foe[0];
    for (int step = 1; step <= 10; step++) {
        runStep();
        // The tail trails the position by one velocity in steps 1 to 4, by two in steps 5 to 8 and
        // by four after that. In step 5 the position is 25600 + 1275 = 26875 and the tail 26875 -
        // 510 = 26365.
        int mul = step <= 4 ? 1 : step <= 8 ? 2 : 4;
        ASSERT_EQ(b->vel.x, 0);
        ASSERT_EQ(b->vel.y, 255);
        EXPECT_EQ(b->pos.y, 25600 + 255 * step) << "step " << step;
        EXPECT_EQ(b->tail.y, b->pos.y - mul * 255) << "step " << step;
        EXPECT_EQ(b->tail.x, 25600);
        EXPECT_EQ(b->cnt, step);
    }
    // The origin stays at the firing point while position and tail move on, and the wake is drawn
    // from it.
    EXPECT_EQ(b->origin.y, 25600);
}

TEST_F(FoeTest, FieldBoundsAndTheLoad)
{
    // A record inside the field counts in the slowdown's load with the one
    // at rest; one outside is gone.
    struct {
        // The field takes x from 0 to 40959 and y from 0 to 61439. Each limit is tried on its last
        // inside value and its first outside one.
        int x, y, stays;
    } cases[] = {
        {-1, 100, 0}, {100, -1, 0},    {40960, 100, 0}, {100, 61440, 0},
        {0, 0, 1},    {40959, 100, 1}, {100, 61439, 1},
    };
    for (auto &c : cases) {
        initFoes();
        // This bullet stays inside in all cases, so the load is 1 when the tested one is dropped
        // and 2 when it is kept. It also shows that foeLoad is counted afresh in each step.
        restingBullet(20000, 20000);
        struct foe *b = restingBullet(c.x, c.y);
        runStep();
        EXPECT_EQ(b->kind != NOT_EXIST, c.stays) << c.x << "," << c.y;
        EXPECT_EQ(foeLoad, c.stays ? 2 : 1) << c.x << "," << c.y;
    }
}

// Only its destruction ends a boss scene, so the boss is never lost to the
// edge: it is held there, still counted, while a small enemy is released.
TEST_F(FoeTest, BossLeavingTheFieldIsHeldAtTheEdge)
{
    // Each coordinate is held on its own: (-1, 61440) is outside on both axes and ends at (0,
    // 61439), while an inside coordinate is left as it was.
    struct {
        int x, y, heldX, heldY;
    } cases[] = {
        {-300, 100, 0, 100},      {100, -5000, 100, 0},  {41000, 100, 40959, 100},
        {100, 70000, 100, 61439}, {-1, 61440, 0, 61439},
    };
    for (auto &c : cases) {
        initFoes();
        struct foe *boss = addFoe(c.x, c.y, 0.5, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, NULL);
        // Same place and same step as the boss, so only the type can explain the different
        // outcome.
        struct foe *zako = addFoe(c.x, c.y, 0.5, HEADING_DOWN, 0, 0, 3, NULL);
        runStep();
        EXPECT_EQ(zako->kind, NOT_EXIST) << c.x << "," << c.y;
        ASSERT_EQ(boss->kind, KIND_ENEMY) << c.x << "," << c.y;
        EXPECT_EQ(boss->pos.x, c.heldX);
        EXPECT_EQ(boss->pos.y, c.heldY);
        EXPECT_EQ(enNum[3], 1);
    }
}

TEST_F(FoeTest, SlowdownTable)
{
    // The wanted values fit 16 * records / threshold held between 16 and 32: 150 records at
    // threshold 100 give 24, 101 give 16 after truncation, and 300 would give 48 but stop at 32.
    // Insane mode stays at 16 whatever the load.
    struct {
        int threshold, records, insaneMode, want;
    } cases[] = {
        {100, 0, 0, 16},   {100, 100, 0, 16}, {100, 101, 0, 16}, {100, 150, 0, 24}, {100, 200, 0, 32},
        {100, 300, 0, 32}, {100, 300, 1, 16}, {80, 120, 0, 24},  {120, 180, 0, 24},
    };
    for (auto &c : cases) {
        initFoes();
        // Rows of 150 bullets, 256 units apart, end at x = 1000 + 149 * 256 = 39144. All 300
        // therefore stay inside the field and count in the load.
        for (int i = 0; i < c.records; i++)
            restingBullet(1000 + (i % 150) * 256, 1000 + (i / 150) * 256);
        stageState.slowdownFrom = c.threshold;
        stageState.insane = c.insaneMode;
        runStep();
        EXPECT_EQ(stepInterval(foeLoad), c.want)
            << c.records << " records, threshold " << c.threshold << ", insane " << c.insaneMode;
    }
    stageState.insane = 0;
}

// ---------------------------------------------------------------------------
// Shots against enemies

TEST_F(FoeTest, ShotReach)
{
    // S = 2880 for a small enemy; 1536 more along y for the shot's length.
    struct {
        // Both limits are exclusive: 2880 along x and 2880 + 1536 = 4416 along y. The last case is
        // just inside on both axes at once and still hits, so the reach is a rectangle and not a
        // circle.
        int dx, dy, hit;
    } cases[] = {
        {2879, 0, 1}, {2880, 0, 0},  {-2879, 0, 1}, {-2880, 0, 0},   {0, 4415, 1},
        {0, 4416, 0}, {0, -4415, 1}, {0, -4416, 0}, {2879, 4415, 1},
    };
    for (auto &c : cases) {
        initFoes();
        initShots();
        struct foe *e = addFoe(20000, 30000, 0.5, 0, 0, 0, 5, NULL);
        shotAt(0, 20000 + c.dx, 30000 + c.dy);
        runStep();
        // A hit takes one from the shield, sets wasHit and uses up the shot. A miss must change
        // none of the three.
        EXPECT_EQ(e->shield, c.hit ? 4 : 5) << c.dx << "," << c.dy;
        EXPECT_EQ(e->wasHit, c.hit) << c.dx << "," << c.dy;
        EXPECT_EQ(shot[0].cnt == NOT_EXIST, c.hit) << c.dx << "," << c.dy;
    }
}

TEST_F(FoeTest, ShieldWearsDownAndDestroysOnce)
{
    struct foe *e = addFoe(20000, 30000, 0.5, 0, 0, 0, 3, NULL);
    int score0 = score;
    for (int step = 1; step <= 3; step++) {
        // A hit uses up the shot, so it has to be placed again for each step.
        shotAt(0, 20000, 30000);
        runStep();
        if (step < 3) {
            EXPECT_EQ(e->kind, KIND_ENEMY);
            EXPECT_EQ(e->shield, 3 - step);
            EXPECT_EQ(e->wasHit, 1);
        }
    }
    EXPECT_EQ(e->kind, NOT_EXIST);
    EXPECT_EQ(enNum[0], 0);
    // The score rises by 500 once, at the destruction. A middle enemy, further down, is worth
    // 1000.
    EXPECT_EQ(score, score0 + 500);

    // The flash lasts one step.
    e = addFoe(20000, 30000, 0.5, 0, 0, 0, 3, NULL);
    // The second step below has no live shot, because this one was used up in the first, so wasHit
    // must fall back to 0.
    shotAt(0, 20000, 30000);
    runStep();
    EXPECT_EQ(e->wasHit, 1);
    runStep();
    EXPECT_EQ(e->wasHit, 0);

    // Two shots at once on the last hit: one destruction, one shot used.
    initFoes();
    e = addFoe(20000, 30000, 0.5, 0, 0, 1, 1, NULL);
    // Both shots are within reach of an enemy with one hit left. The one with the lower index is
    // taken, and shot 7 must stay live because its target is already gone.
    shotAt(3, 20000, 30000);
    shotAt(7, 20100, 30100);
    score0 = score;
    runStep();
    EXPECT_EQ(e->kind, NOT_EXIST);
    EXPECT_EQ(score, score0 + 1000);
    EXPECT_EQ(enNum[1], 0);
    EXPECT_EQ(shot[3].cnt, NOT_EXIST);
    EXPECT_EQ(shot[7].cnt, 1);
}

TEST_F(FoeTest, DestructionTurnsNearBulletsIntoBonuses)
{
    // A middle enemy: radius 14400 by vctDist.
    struct foe *e = addFoe(20000, 30000, 0.5, 0, 0, 1, 1, NULL);
    // Bullets just inside the radius of 14400 go and one exactly on it stays, so the limit is
    // exclusive.
    struct foe *near = restingBullet(20000 + 14399, 30000);
    struct foe *edge = restingBullet(20000, 30000 + 14400);
    // vctDist adds half the shorter axis to the longer one: 9600 + 9599 / 2 = 14399, one unit
    // inside. The true distance would be about 13576, so a bullet on a diagonal is judged farther
    // away than it is.
    struct foe *diag = restingBullet(20000 + 9600, 30000 + 9599); // 9600 + 4799
    // Emitter and second enemy lie well within the radius but must survive, since only bullets are
    // turned. The enemy has three hits left, so a single shot could not destroy it either.
    struct foe *emitter = addFoeBossActiveBullet(20000, 30000, 0.5, 0, 0, NULL);
    struct foe *other = addFoe(20500, 30000, 0.5, 0, 0, 0, 3, NULL);
    shotAt(0, 20000, 30000);
    runStep();
    EXPECT_EQ(e->kind, NOT_EXIST);
    EXPECT_EQ(near->kind, NOT_EXIST);
    EXPECT_EQ(diag->kind, NOT_EXIST);
    EXPECT_EQ(edge->kind, KIND_NORMAL_BULLET);
    EXPECT_EQ(emitter->kind, KIND_BOSS_ACTIVE_BULLET);
    EXPECT_EQ(other->kind, KIND_ENEMY);
    EXPECT_EQ(enNum[0], 1);
    EXPECT_EQ(enNum[1], 0);
}

// ---------------------------------------------------------------------------
// Bullets against the ship

TEST_F(FoeTest, SweptShipTest)
{
    // Each bullet starts at ship + (sx, sy) and moves by (vx, vy) in its
    // first step, so its streak runs from the start to start + v.
    struct {
        // A hit needs the ship beside the streak, not beyond an end, and a squared distance d2
        // below 262144, which is 512 * 512. In the last case the ship lies 5/6 along the streak,
        // but d2 is 320000 and it misses.
        int sx, sy, vx, vy, hit;
        const char *what;
    } cases[] = {
        {256, -512, 0, 1024, 1, "vertical streak past the ship, d2 = 65536"},
        {512, -512, 0, 1024, 0, "512 to the side, d2 = 262144"},
        {0, 0, 0, 0, 0, "not moving, on the ship"},
        {0, -2048, 0, 1024, 0, "wholly above"},
        {0, 512, 0, 1024, 0, "wholly below"},
        {-600, 100, 1200, 0, 1, "horizontal through the ship"},
        {-600, -600, 1200, 1200, 1, "diagonal through the ship"},
        {-600, -1400, 1200, 1200, 0, "diagonal far off"},
    };
    for (auto &c : cases) {
        initFoes();
        // A hit leaves 240 in invCnt and one ship fewer, so both are set back before the next
        // case.
        ship.invCnt = 0;
        left = 3;
        struct foe *b = restingBullet(ship.pos.x + c.sx, ship.pos.y + c.sy);
        // The bullet has speed 0, so accel alone becomes its velocity. In the first step the tail
        // trails by exactly one velocity, which puts it on the starting point.
        b->accel.x = c.vx;
        b->accel.y = c.vy;
        runStep();
        EXPECT_EQ(left, c.hit ? 2 : 3) << c.what;
        EXPECT_EQ(ship.invCnt, c.hit ? 240 : 0) << c.what;
    }
}

// The float test alone, as the step ran it before any shortcut: the cheap
// rejection in front of it must never change its answer, near the ship's
// reach, at the edge of the rejection box or for streaks of any length.
static bool floatHit(Vector tail, Vector pos, Vector s)
{
    // seg runs from tail to head and w from tail to ship. Their inner product places the ship
    // along the streak.
    Vector seg = pos, w = s;
    vctSub(&seg, &tail);
    vctSub(&w, &tail);
    float ll = vctInnerProduct(&seg, &seg);
    // Written as a negated comparison so that NaN is turned away too. It also keeps the division
    // below from meeting a zero length.
    if (!(ll > 1.0f))
        return false;
    // t is the ship's place along the streak, 0 at the tail and 1 at the head. Both ends are
    // excluded, so a ship level with either end is not hit.
    float dot = vctInnerProduct(&seg, &w), t = dot / ll;
    if (!(t > 0.0f && t < 1.0f))
        return false;
    // Squared distance from the line by Pythagoras. Float rounding can bring it slightly below 0
    // when the ship is almost on the line. That counts as a miss here, and the step has to give
    // the same answer.
    float d2 = vctInnerProduct(&w, &w) - (dot * dot) / ll;
    return d2 >= 0.0f && d2 < 262144.0f;
}

TEST_F(FoeTest, SweptShipTestMatchesTheFloatTestEverywhere)
{
    // A fixed seed makes the 20000 cases the same in each run, so a failure can be repeated.
    gameSrand(7);
    int hits = 0;
    for (int i = 0; i < 20000; i++) {
        int scale = 1 << (gameRand() % 18); // streaks from 1/256 pixel to 1024 pixels
        // Each component lies between -scale and scale, so a bullet that does not move can come up
        // too. Braced initialisers are evaluated left to right, which fixes the order of the
        // draws.
        Vector v = {gameRand() % (2 * scale + 1) - scale, gameRand() % (2 * scale + 1) - scale};
        int reach = 256 << (gameRand() % 9); // starts within 1 ... 256 pixels of the ship
        Vector start = {ship.pos.x + gameRand() % (2 * reach + 1) - reach,
                        ship.pos.y + gameRand() % (2 * reach + 1) - reach};
        Vector end = {start.x + v.x, start.y + v.y};
        initFoes();
        ship.invCnt = 0;
        left = 3;
        struct foe *b = restingBullet(start.x, start.y);
        ASSERT_NE(b, nullptr);
        b->accel = v;
        runStep();
        // floatHit knows nothing of the field. A long streak can pass the ship and end outside,
        // and the step must still count the hit although the bullet is leaving.
        bool hit = floatHit(start, end, ship.pos);
        hits += hit;
        ASSERT_EQ(left, hit ? 2 : 3)
            << "from " << start.x << "," << start.y << " by " << v.x << "," << v.y;
    }
    // Agreement on misses alone would prove little, so the sample must also contain a fair number
    // of hits.
    EXPECT_GT(hits, 100);
}

TEST_F(FoeTest, ClearingOnLossSparesTheBoss)
{
    struct foe *boss =
        addFoe(BOSS_X, BOSS_Y, 0.5, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, fixture("aim.xml"));
    struct foe *em = addFoeBossActiveBullet(10000, 12288, 0.5, HEADING_DOWN, 0, fixture("aim.xml"));
    struct foe *zako = addFoe(5000, 5000, 0.5, HEADING_DOWN, 0, 0, 3, fixture("aim.xml"));
    // A few steps let the scripts fire, and the check after them makes sure there are bullets for
    // clearFoesZako to remove.
    for (int i = 0; i < 3; i++)
        runStep();
    ASSERT_GT(countKind(KIND_NORMAL_BULLET), 0);
    clearFoesZako();
    EXPECT_EQ(boss->kind, KIND_ENEMY);
    // Boss and emitter keep their runners, so their patterns go on after the ship is lost. The
    // small enemy gives up both its record and its runner.
    EXPECT_NE(boss->runner, nullptr);
    EXPECT_EQ(em->kind, KIND_BOSS_ACTIVE_BULLET);
    EXPECT_NE(em->runner, nullptr);
    EXPECT_EQ(zako->kind, NOT_EXIST);
    EXPECT_EQ(zako->runner, nullptr);
    EXPECT_EQ(countKind(KIND_NORMAL_BULLET), 0);
    EXPECT_EQ(enNum[0], 0);
    EXPECT_EQ(enNum[3], 1);

    // Unlike clearFoesZako, this takes the boss and the emitter too, and no record may keep a
    // runner afterwards.
    clearFoes();
    EXPECT_EQ(liveFoes(), 0);
    EXPECT_EQ(enNum[3], 0);
    for (int i = 0; i < FOE_MAX; i++)
        ASSERT_EQ(foe[i].runner, nullptr);
}

// ---------------------------------------------------------------------------
// Patterns

TEST_F(FoeTest, AimedFireFromAMovingEnemy)
{
    struct foe *e = addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 0, 3, fixture("aim.xml"));
    runStep();
    // The first pair leaves from where the enemy stood before moving.
    ASSERT_EQ(countKind(KIND_NORMAL_BULLET), 2);
    // Headings count 1024 steps to the turn, so the allowed 24 steps are about 8.4 degrees. The
    // ship does not move in runStep, so its aim can still be worked out after the step.
    int aim = getPlayerDeg(20480, 10240);
    for (int i = 0; i < FOE_MAX; i++) {
        if (foe[i].kind != KIND_NORMAL_BULLET)
            continue;
        EXPECT_EQ(foe[i].origin.x, 20480);
        EXPECT_EQ(foe[i].origin.y, 10240);
        EXPECT_EQ(foe[i].generation, 1);
        EXPECT_NEAR(foe[i].dir, aim, 24);
        // A BulletML speed of 1 is 800 units, so this asks for more than 0.875.
        EXPECT_GT(foe[i].speed, 700);
    }
    for (int s = 0; s < 30; s++)
        runStep();
    EXPECT_EQ(e->speed, 240); // 0.3 of a BulletML speed
    EXPECT_GT(e->pos.y, 10240);
    // Three pairs after 31 steps, all still in flight.
    EXPECT_EQ(countKind(KIND_NORMAL_BULLET), 6);
}

TEST_F(FoeTest, ActiveBulletsFireAgain)
{
    addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 0, 3, fixture("active.xml"));
    runStep();
    ASSERT_EQ(countKind(KIND_ACTIVE_BULLET), 1);
    // This makes 26 steps in all, short of the 30 after which the enemy fires its next seed, so
    // none is left once the first has burst.
    for (int s = 0; s < 25; s++)
        runStep();
    // The seed burst into three of the next generation and vanished.
    EXPECT_EQ(countKind(KIND_ACTIVE_BULLET), 0);
    int gen2 = 0;
    // Only the second generation is counted: a bullet is one generation further than whatever
    // fired it, and the seed came from the enemy.
    for (int i = 0; i < FOE_MAX; i++)
        if (foe[i].kind == KIND_NORMAL_BULLET)
            gen2 += foe[i].generation == 2;
    EXPECT_EQ(gen2, 3);
    // A free record must not hold a runner, whether it was never used or its bullet has just
    // vanished.
    for (int i = 0; i < FOE_MAX; i++) {
        if (foe[i].kind == NOT_EXIST) {
            ASSERT_EQ(foe[i].runner, nullptr);
        }
    }
}

TEST_F(FoeTest, AccelerationAddsToTheHeading)
{
    struct foe *e = addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 0, 3, fixture("accel.xml"));
    for (int s = 0; s < 30; s++)
        runStep();
    // Accelerations use the same scale as speeds, 800 units for 1, so 400 stands for 0.5. The
    // enemy's own speed is 0, and its velocity is therefore the acceleration alone.
    EXPECT_EQ(e->accel.x, 400);
    EXPECT_EQ(e->accel.y, 800);
    EXPECT_EQ(e->vel.x, 400);
    EXPECT_EQ(e->vel.y, 800);
}

TEST_F(FoeTest, VanishFreesRecordAndRunner)
{
    struct foe *e = addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 1, 6, fixture("vanish.xml"));
    // The limit of 20 steps ends the loop even if the script never vanishes, and the checks after
    // it then fail.
    for (int s = 0; s < 20 && e->kind != NOT_EXIST; s++)
        runStep();
    EXPECT_EQ(e->kind, NOT_EXIST);
    EXPECT_EQ(e->runner, nullptr);
    EXPECT_EQ(enNum[1], 0);
}

// A script that vanishes and fires in the same step must not have its new
// bullets land in its own, still running, record.
TEST_F(FoeTest, VanishThenFireInOneStep)
{
    // The pool hands out the lowest free index first. Were index 0 freed at the moment of the
    // vanish, the next bullet would be put there while the script that fires it is still running.
    struct foe *e = addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 0, 3, fixture("vanishfire.xml"));
    for (int s = 0; s < 5; s++)
        runStep();
    EXPECT_EQ(e->kind, NOT_EXIST);
    EXPECT_EQ(e->runner, nullptr);
    EXPECT_EQ(enNum[0], 0);
    EXPECT_EQ(countKind(KIND_ACTIVE_BULLET), 1);
    EXPECT_EQ(countKind(KIND_NORMAL_BULLET), 1);
    // The new active bullet must still have its own runner after that of the enemy that fired it
    // is gone.
    for (int i = 0; i < FOE_MAX; i++) {
        if (foe[i].kind == KIND_ACTIVE_BULLET) {
            EXPECT_NE(foe[i].runner, nullptr);
        }
    }
}

TEST_F(FoeTest, BossPatternsLoopAndNeverVanish)
{
    // vanish.xml ends after its vanish; on the boss it starts over instead.
    struct foe *boss =
        addFoe(BOSS_X, BOSS_Y, 0.5, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, fixture("vanish.xml"));
    struct foe *em = addFoeBossActiveBullet(10000, 12288, 0.5, HEADING_DOWN, 0, fixture("vanish.xml"));
    for (int s = 0; s < 30; s++)
        runStep();
    EXPECT_EQ(boss->kind, KIND_ENEMY);
    EXPECT_EQ(em->kind, KIND_BOSS_ACTIVE_BULLET);
    // A removal request leaves the boss and its count alone. It goes only by its shield running
    // out or by clearing the pool.
    removeFoe(boss);
    removeFoe(em);
    EXPECT_EQ(boss->kind, KIND_ENEMY);
    EXPECT_EQ(enNum[3], 1);

    // aim.xml fires 40 times; a boss keeps going after the 40th.
    initFoes();
    boss = addFoe(BOSS_X, BOSS_Y, 0.5, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, fixture("aim.xml"));
    int fired = 0;
    for (int s = 0; s < 40 * 12 + 30; s++) {
        int before = countKind(KIND_NORMAL_BULLET);
        runStep();
        // Counts the steps in which the number of bullets rose, not the bullets themselves. A step
        // that loses as many as it fires is missed, so the result can only be too low.
        fired += countKind(KIND_NORMAL_BULLET) > before;
        boss->pos.y = 12288; // keep it on the field
        // Set again in each step so that no bullet costs a ship during the long run.
        ship.invCnt = 1000;
    }
    EXPECT_GT(fired, 40);
}

// ---------------------------------------------------------------------------
// Faulty scripts

// A runner past its limit of commands in one step is a fault: the check
// refuses such files, the pool drops what slips through.
TEST_F(FoeTest, ScriptErrorDropsTheRecordAndIsReportedOnce)
{
    testing::internal::CaptureStderr();
    long dropped = droppedRunners;
    struct foe *a = addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 0, 3, fixture("overrun.xml"));
    struct foe *b = addFoe(10000, 10240, 0.5, HEADING_DOWN, 0, 1, 6, fixture("overrun.xml"));
    for (int s = 0; s < 10; s++)
        runStep();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a->kind, NOT_EXIST);
    EXPECT_EQ(b->kind, NOT_EXIST);
    EXPECT_EQ(a->runner, nullptr);
    EXPECT_EQ(enNum[0] + enNum[1], 0);
    EXPECT_EQ(droppedRunners - dropped, 2);
    size_t first = err.find("BulletML pattern dropped: more than 4000 commands in one step\n");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("BulletML pattern dropped", first + 1), std::string::npos) << err;
}

TEST_F(FoeTest, ScriptErrorLeavesTheBossDestructible)
{
    testing::internal::CaptureStderr();
    struct foe *boss = addFoe(20480, 12288, 0.5, HEADING_DOWN, 0, 3, 2, fixture("overrun.xml"));
    struct foe *em = addFoeBossActiveBullet(10000, 12288, 0.5, HEADING_DOWN, 0, fixture("overrun.xml"));
    for (int s = 0; s < 10; s++)
        runStep();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boss->kind, KIND_ENEMY);
    EXPECT_EQ(boss->runner, nullptr);
    EXPECT_EQ(em->kind, KIND_BOSS_ACTIVE_BULLET);
    EXPECT_EQ(em->runner, nullptr);
    for (int s = 0; s < 2; s++) {
        shotAt(0, boss->pos.x, boss->pos.y);
        runStep();
    }
    EXPECT_EQ(boss->kind, NOT_EXIST);
    EXPECT_EQ(enNum[3], 0);
}

TEST_F(FoeTest, AbsurdNumbersStayInRange)
{
    addFoe(20480, 10240, 0.5, HEADING_DOWN, 0, 0, 3, fixture("huge.xml"));
    for (int s = 0; s < 12; s++) {
        runStep();
        for (int i = 0; i < FOE_MAX; i++) {
            if (foe[i].kind == NOT_EXIST)
                continue;
            ASSERT_GE(foe[i].dir, 0);
            ASSERT_LE(foe[i].dir, 1023);
            // The limit of 65536 equals a BulletML speed of 81.92. Speeds and accelerations may
            // reach it but not pass it, and headings stay between 0 and 1023.
            ASSERT_LE(abs(foe[i].speed), 65536);
            ASSERT_LE(abs(foe[i].accel.x), 65536);
            ASSERT_LE(abs(foe[i].accel.y), 65536);
        }
    }
}

// ---------------------------------------------------------------------------
// Units of the binding

TEST_F(FoeTest, BindingUnits)
{
    // The script serves only to get a runner, and no step is run. The fields are set by hand and
    // read back through the binding.
    struct foe *e = addFoe(20480, 10240, 0.75, 0, 0, 0, 3, fixture("vanish.xml"));
    FoeCommand *cmd = e->runner;
    ASSERT_NE(cmd, nullptr);

    e->dir = 256;
    EXPECT_DOUBLE_EQ(cmd->getBulletDirection(), 90.0);
    e->dir = 1023;
    // 1023 of 1024 steps, times 360 degrees, gives 359.6484375.
    EXPECT_DOUBLE_EQ(cmd->getBulletDirection(), 359.6484375);
    e->speed = 800;
    EXPECT_DOUBLE_EQ(cmd->getBulletSpeed(), 1.0);
    e->accel.x = 400;
    e->accel.y = -200;
    EXPECT_DOUBLE_EQ(cmd->getBulletSpeedX(), 0.5);
    EXPECT_DOUBLE_EQ(cmd->getBulletSpeedY(), -0.25);
    EXPECT_DOUBLE_EQ(cmd->getDefaultSpeed(), 1.0);
    EXPECT_DOUBLE_EQ(cmd->getRank(), 0.75);
    foeTurn = 1234;
    EXPECT_EQ(cmd->getTurn(), 1234);

    // Directions and speeds of new bullets, with absurd values saturated.
    struct {
        // Degrees become steps by a factor of 1024 / 360, cut toward zero and wrapped: 359.9 gives
        // 1023.7 and so 1023, and -90 gives -256 and so 768. Speeds saturate at 65536 instead of
        // wrapping. NaN becomes 0 in both, and so does an infinite angle.
        double deg, speed;
        int dir, spd;
    } fire[] = {
        {90, 1.0, 256, 800},
        {45, 0.5, 128, 400},
        {-90, -0.25, 768, -200},
        {360, 0, 0, 0},
        {359.9, 2, 1023, 1600},
        {1, 1e-9, 2, 0},
        {NAN, NAN, 0, 0},
        {INFINITY, INFINITY, 0, 65536},
        {-INFINITY, -INFINITY, 0, -65536},
        {1e12, 1e12, (int)fmod(1e12 * 2.8444444444444446, 1024.0), 65536},
        {-1e12, -1e300, (int)(fmod(-1e12 * 2.8444444444444446, 1024.0)) & 1023, -65536},
        {754974720.0, 81.91, 0, 65528}, // 2^31 steps exactly
    };
    for (auto &c : fire) {
        // Starting from an empty pool puts the enemy at index 0 and its bullet at index 1, where
        // it is looked for below.
        initFoes();
        e = addFoe(20480, 10240, 0.75, 0, 0, 0, 3, fixture("vanish.xml"));
        e->generation = 2;
        e->runner->createSimpleBullet(c.deg, c.speed);
        struct foe *b = &foe[1];
        ASSERT_EQ(b->kind, KIND_NORMAL_BULLET) << c.deg;
        EXPECT_EQ(b->dir, c.dir) << c.deg;
        EXPECT_EQ(b->speed, c.spd) << c.speed;
        // The bullet takes rank and position from its shooter and is one generation further on.
        EXPECT_EQ(b->generation, 3);
        EXPECT_EQ(b->rank, 0.75);
        EXPECT_EQ(b->pos.x, 20480);
        EXPECT_EQ(b->pos.y, 10240);
    }

    // initFoes released the runner that cmd pointed to, so it is fetched again from the last enemy
    // made.
    cmd = e->runner;
    // -10 degrees is -28.4 steps, cut to -28 and wrapped to 996; rounding down would give 995.
    // 720.5 degrees is 2049.4 steps, two whole turns and 1. A double as large as 1e200 is a
    // multiple of 1024, so it wraps to 0.
    struct {
        double deg;
        int dir;
    } turns[] = {{-10, 996}, {0, 0}, {180, 512}, {720.5, 1}, {NAN, 0}, {-1e200, 0}};
    for (auto &c : turns) {
        cmd->doChangeDirection(c.deg);
        EXPECT_EQ(e->dir, c.dir) << c.deg;
    }
    cmd->doChangeSpeed(0.5);
    EXPECT_EQ(e->speed, 400);
    cmd->doChangeSpeed(-1e30);
    EXPECT_EQ(e->speed, -65536);
    cmd->doAccelX(-0.25);
    EXPECT_EQ(e->accel.x, -200);
    cmd->doAccelY(NAN);
    EXPECT_EQ(e->accel.y, 0);
    cmd->doAccelY(1e30);
    EXPECT_EQ(e->accel.y, 65536);

    // Aim: straight above the ship is 180 degrees, straight left 90.
    e->pos.x = ship.pos.x;
    // y grows downward, so subtracting puts the enemy above the ship. The aim is worked out from
    // the current position at each call.
    e->pos.y = ship.pos.y - 10000;
    EXPECT_DOUBLE_EQ(cmd->getAimDirection(), 180.0);
    e->pos.x = ship.pos.x - 10000;
    e->pos.y = ship.pos.y;
    EXPECT_DOUBLE_EQ(cmd->getAimDirection(), 90.0);
}

// The integer conversion of speeds against the double arithmetic it stands
// for (on the desktop's FPU): every power of two the conversion treats
// differently, both signs, random mantissas (a sixteenth of them ties in the
// rounding), the neighbours of the saturation and of whole steps, and the
// special values.
static int speedByDoubles(double s)
{
    double v = s * 800.0;
    // NaN fails this comparison and falls through to the next test. Converting it, or a value
    // outside int's range, would be undefined, so the cast is kept for values that fit. The cast
    // cuts toward zero.
    if (fabs(v) < 65536)
        return (int)v;
    if (isnan(v))
        return 0;
    if (v >= 65536)
        return 65536;
    if (v <= -65536)
        return -65536;
    return (int)v;
}

TEST(SpeedConversion, MatchesTheDoubleArithmetic)
{
    uint64_t seed = 12345;
    auto next = [&seed]() {
        // A 64-bit generator with a fixed seed. Unsigned overflow wraps by definition, and the
        // shift drops the low bits, which are the least random, leaving 53.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    // These biased exponents cover 2^-23 to 2^17. A result first reaches 1 at 0.00125, under
    // exponent 1013, and saturates from 81.92, under exponent 1029, so both changes lie well
    // within the range.
    for (int e = 1000; e <= 1040; e++)
        for (int i = 0; i < 20000; i++) {
            // Builds the double from its parts: the exponent from bit 52 up, 52 random mantissa
            // bits below it, and the sign in bit 63, which alternates with i.
            uint64_t bits = ((uint64_t)e << 52) | (next() & ((1ull << 52) - 1)) | (i & 1ull) << 63;
            double s;
            memcpy(&s, &bits, sizeof(s));
            ASSERT_EQ(toSpeed(s), speedByDoubles(s)) << s;
        }
    // Includes both zeros, numbers too small for a normal double, 0.00125 (exactly one step),
    // 0.000625 (half a step) and 81.92, where saturation begins.
    const double edges[] = {0.0,      -0.0,       1e-310,  -1e-310, 81.92,         -81.92,   0.00125,
                            0.000625, 1.0 / 1024, 128.0,   -128.0,  NAN,           INFINITY, -INFINITY,
                            1e300,    -1e300,     DBL_MAX, DBL_MIN, 65535.0 / 800, 0.1};
    for (double x : edges)
        for (double s : {nextafter(x, -INFINITY), x, nextafter(x, INFINITY)})
            EXPECT_EQ(toSpeed(s), speedByDoubles(s)) << s;
    // k / 800 is rounded, and multiplying back may land just below or on k. Cutting then gives k -
    // 1 or k, so the quotient and both neighbours are tried. The range runs past 65536 to take in
    // saturation.
    for (int k = -70000; k <= 70000; k++) {
        double s = k / 800.0;
        for (double t : {nextafter(s, -INFINITY), s, nextafter(s, INFINITY)})
            ASSERT_EQ(toSpeed(t), speedByDoubles(t)) << t;
    }
}

// ---------------------------------------------------------------------------
// Drawing

static const int PX = 80, PY = 100;
static const int X = 20480, Y = 25680; // converts to pixel (80, 100)

// The box around all non-zero pixels, with both corners included, and n as their number.
struct Bounds {
    int x0, y0, x1, y1, n;
};

static Bounds bounds(unsigned char *b)
{
    // Starts inside out so that the first pixel sets all four sides. With no pixel at all it stays
    // that way, so n has to be looked at before the size is used.
    Bounds r = {LAYER_WIDTH, LAYER_HEIGHT, -1, -1, 0};
    for (int y = 0; y < LAYER_HEIGHT; y++)
        for (int x = 0; x < LAYER_WIDTH; x++)
            if (b[y * LAYER_WIDTH + x]) {
                r.x0 = x < r.x0 ? x : r.x0;
                r.y0 = y < r.y0 ? y : r.y0;
                r.x1 = x > r.x1 ? x : r.x1;
                r.y1 = y > r.y1 ? y : r.y1;
                r.n++;
            }
    return r;
}

static int countColor(unsigned char *b, int c)
{
    int n = 0;
    for (int i = 0; i < LAYER_WIDTH * LAYER_HEIGHT; i++)
        n += b[i] == c;
    return n;
}

static void clearLayers(void)
{
    // l1buf takes enemies and wakes, buf takes bullets. Both are emptied so that a check on either
    // sees only what was drawn since.
    memset(l1buf, 0, LAYER_WIDTH * LAYER_HEIGHT);
    memset(buf, 0, LAYER_WIDTH * LAYER_HEIGHT);
}

TEST_F(FoeTest, EnemyGrowsInAndFlashes)
{
    // A size of 15 is reached at cnt 16 and kept after that. Before, the sizes fit 15 * cnt / 16
    // cut down: 7 at cnt 8 and 14 at cnt 15. Below 2 pixels nothing is drawn.
    struct {
        int type, cnt, size;
    } cases[] = {{0, 1, 0},    {0, 8, 7},   {0, 15, 14}, {0, 16, 15},
                 {0, 500, 15}, {1, 16, 20}, {2, 16, 28}, {3, 16, 48}};
    for (auto &c : cases) {
        initFoes();
        // A shield of 0 gives no ring boxes, which would widen the measured bounds.
        struct foe *e = addFoe(X, Y, 0.5, 0, 0, c.type, 0, NULL);
        e->cnt = c.cnt;
        clearLayers();
        drawFoes();
        Bounds b = bounds(l1buf);
        if (c.size < 2) {
            EXPECT_EQ(b.n, 0) << "cnt " << c.cnt;
            continue;
        }
        EXPECT_EQ(b.x1 - b.x0 + 1, c.size) << "type " << c.type << " cnt " << c.cnt;
        EXPECT_EQ(b.y1 - b.y0 + 1, c.size) << "type " << c.type << " cnt " << c.cnt;
        EXPECT_EQ(l1buf[PY * LAYER_WIDTH + PX], foeColor[c.type][0]);
        EXPECT_EQ(l1buf[b.y0 * LAYER_WIDTH + b.x0], foeColor[c.type][1]);
        EXPECT_EQ(bounds(buf).n, 0); // enemies go to the trail layer only
    }
}

TEST_F(FoeTest, ShieldRing)
{
    // Three hits left at cnt 128: 5 x 5 boxes at angles 0, 341 and 682, the
    // first 9 pixels straight below the centre.
    struct foe *e = addFoe(X, Y, 0.5, 0, 0, 0, 3, NULL);
    // Well past the 16 steps of growth, so the body has its full 15 pixels. It also fixes the
    // angle of the ring.
    e->cnt = 128;
    clearLayers();
    drawFoes();
    EXPECT_EQ(l1buf[(PY + 9) * LAYER_WIDTH + PX], 63);
    // The opposite corners of a 5 x 5 box centred 9 pixels down. They have the border colour,
    // while the centre has the interior one.
    EXPECT_EQ(l1buf[(PY + 7) * LAYER_WIDTH + PX - 2], 153);
    EXPECT_EQ(l1buf[(PY + 11) * LAYER_WIDTH + PX + 2], 153);
    for (int k = 1; k < 3; k++) {
        // 5461 is a third of 16384, and the shift by 4 brings it to the table's 1024 steps: 341
        // for box 1 and 682 for box 2. The entry 256 further on is a quarter turn ahead and gives
        // the y part.
        int a = (k * 5461) >> 4;
        int cx = PX + ((5 * sctbl[a]) >> 7), cy = PY + ((5 * sctbl[a + 256]) >> 7);
        EXPECT_EQ(l1buf[cy * LAYER_WIDTH + cx], 63) << "box " << k;
    }
    // Hit this step: the body and the ring flash.
    e->wasHit = 1;
    clearLayers();
    drawFoes();
    EXPECT_EQ(l1buf[PY * LAYER_WIDTH + PX], 47);
    EXPECT_EQ(l1buf[(PY + 9) * LAYER_WIDTH + PX], 47);
    EXPECT_EQ(countColor(l1buf, 63), 0);

    // The boss: a 16 x 16 box per hit left, its first 31 pixels below.
    initFoes();
    e = addFoe(X, Y, 0.5, 0, 0, 3, 1, NULL);
    e->cnt = 128;
    clearLayers();
    drawFoes();
    Bounds b = bounds(l1buf);
    EXPECT_EQ(b.x1 - b.x0 + 1, 48);
    EXPECT_EQ(b.y0, PY - 24);
    // A 16 x 16 box reaches from 8 before its centre to 7 after it. Around a point 31 pixels down,
    // that sets the lower edge at PY + 38, while the width remains the body's 48.
    EXPECT_EQ(b.y1, PY + 31 + 7);
    EXPECT_EQ(l1buf[(PY + 31) * LAYER_WIDTH + PX], 5);
}

TEST_F(FoeTest, BulletColoursAndWakes)
{
    // The colours repeat every three generations: 3 looks like 0, and 5 like 2.
    struct {
        int generation, interior, border;
    } colours[] = {{0, 223, 31}, {1, 255, 63}, {2, 191, 95}, {3, 223, 31}, {5, 191, 95}};
    for (auto &c : colours) {
        initFoes();
        Vector p = {X, Y};
        addFoeNormalBullet(&p, 0.5, 0, 0, c.generation);
        // The tail is set by hand because a bullet that has never been stepped has no length to
        // draw.
        foe[0].tail.y = Y + 2560; // ten pixels below
        clearLayers();
        drawBullets();
        EXPECT_GT(countColor(buf, c.interior), 0) << "generation " << c.generation;
        EXPECT_GT(countColor(buf, c.border), 0) << "generation " << c.generation;
        // The two colours together must account for every pixel drawn, so no third one can slip
        // in.
        EXPECT_EQ(countColor(buf, c.interior) + countColor(buf, c.border), bounds(buf).n);
        EXPECT_EQ(bounds(l1buf).n, 0);
    }
    // Emitters are bullets of generation 0.
    initFoes();
    addFoeBossActiveBullet(X, Y, 0.5, 0, 0, NULL);
    foe[0].tail.y = Y + 2560;
    clearLayers();
    drawBullets();
    // drawFoes must leave the emitter out although it carries the boss's type, so the trail layer
    // stays empty.
    drawFoes();
    EXPECT_GT(countColor(buf, 223), 0);
    EXPECT_EQ(bounds(l1buf).n, 0);

    struct {
        // The colours fit 13 - cnt / 5, for example 12 at cnt 9 and 1 at cnt 63. That would still
        // give 1 at cnt 64, so the end of the wake there is a limit of its own.
        int cnt, colour;
    } wakes[] = {{0, 13}, {4, 13}, {5, 12}, {9, 12}, {60, 1}, {63, 1}, {64, 0}, {200, 0}};
    for (auto &c : wakes) {
        initFoes();
        Vector p = {X, Y};
        addFoeNormalBullet(&p, 0.5, 0, 0, 1);
        foe[0].origin.y = Y - 12800; // fired fifty pixels higher up
        foe[0].cnt = c.cnt;
        clearLayers();
        drawBulletsWake();
        Bounds b = bounds(l1buf);
        if (!c.colour) {
            EXPECT_EQ(b.n, 0) << "cnt " << c.cnt;
            continue;
        }
        EXPECT_EQ(countColor(l1buf, c.colour), b.n) << "cnt " << c.cnt;
        EXPECT_EQ(b.x0, PX);
        EXPECT_EQ(b.x1, PX);
        // The wake covers about fifty pixels in a single column. The lower bound leaves some room
        // at both ends.
        EXPECT_GE(b.n, 45) << "cnt " << c.cnt;
        EXPECT_EQ(bounds(buf).n, 0);
    }
}

// Draws the records one at a time in pool order, each alone in the pool:
// the picture the wakes and bullets must give however they are drawn.
static void drawEachAlone(void (*draw)(void))
{
    static int kinds[FOE_MAX];
    for (int i = 0; i < FOE_MAX; i++) {
        kinds[i] = foe[i].kind;
        foe[i].kind = NOT_EXIST;
    }
    for (int i = 0; i < FOE_MAX; i++) {
        if (kinds[i] == NOT_EXIST)
            continue;
        foe[i].kind = kinds[i];
        foePoolChanged();
        draw();
        foe[i].kind = NOT_EXIST;
    }
    for (int i = 0; i < FOE_MAX; i++)
        foe[i].kind = kinds[i];
}

// Many bullets on a few spots, so that some repeat one another exactly and
// others cross them in other colours in between.
TEST_F(FoeTest, RepeatedWakesAndBandsDrawAsAll)
{
    // Static because two whole layers are large for the stack.
    static unsigned char l1[LAYER_WIDTH * LAYER_HEIGHT], sharp[LAYER_WIDTH * LAYER_HEIGHT];
    unsigned int seed = 99;
    // Gives 0 to n - 1 from a fixed seed, so each round is the same in each run. The shift leaves
    // out the low bits, which repeat quickly in such a generator.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)n);
    };
    for (int round = 0; round < 10; round++) {
        initFoes();
        for (int i = 0; i < 400; i++) {
            // Twenty-five starting points, 7 pixels apart across and 9 down, for 400 bullets, so
            // many share one.
            Vector p = {X + 1792 * (next(5) - 2), Y + 2304 * (next(5) - 2)};
            addFoeNormalBullet(&p, 0.5, 0, 0, next(4));
            // After initFoes the pool fills from index 0 without gaps, so the bullet just added is
            // record i.
            struct foe *f = &foe[i];
            f->pos.x = p.x + 2816 * (next(3) - 1);
            f->pos.y = p.y + 3840 * (next(3) - 1);
            // The streak is 0 or 3 pixels across and 0 or 4 down, so a quarter of the bullets have
            // no length on average.
            f->tail.x = f->pos.x - 768 * next(2);
            f->tail.y = f->pos.y - 1024 * next(2);
            // The ages 0, 5 and 10 give three different wake colours, so crossing wakes show which
            // was drawn last.
            f->cnt = 5 * next(3);
        }
        clearLayers();
        drawBulletsWake();
        drawBullets();
        // Wakes and bullets go to separate layers, so one pass can draw both, and each layer is
        // kept and compared on its own.
        memcpy(l1, l1buf, sizeof(l1));
        memcpy(sharp, buf, sizeof(sharp));
        clearLayers();
        // Later records are drawn over earlier ones here. Leaving out a repeated wake is right
        // only if nothing in between crossed it in another colour, and a mistake there shows as a
        // different byte.
        drawEachAlone(drawBulletsWake);
        drawEachAlone(drawBullets);
        ASSERT_EQ(memcmp(l1, l1buf, sizeof(l1)), 0) << "wakes, round " << round;
        ASSERT_EQ(memcmp(sharp, buf, sizeof(sharp)), 0) << "bands, round " << round;
    }
}
