// Data path rules, the frame clock and the pause key of the main loop.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "play/foe.h"
#include "base/rand.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "testutil.h"
#include "loop/vortuxe.h"

TEST(DataPath, FromProgramPath)
{
    struct {
        const char *argv0;
        const char *want;
    } cases[] = {
        {"/mnt/games/vortuxe.dge", "/mnt/games/data/"},
        {"vortuxe.dge", "data/"},
        {"./vortuxe.dge", "./data/"},
        // The first occurrence counts.
        {"/a/vortuxe.dge/b/vortuxe.dge", "/a/data/"},
        // Renamed program or symlink: its own directory.
        {"/opt/games/shmup", "/opt/games/data/"},
        {"shmup", "data/"},
        {"", "data/"},
    };
    for (auto &c : cases) {
        ASSERT_EQ(setDataPath(c.argv0), 0) << c.argv0;
        EXPECT_STREQ(datapath, c.want) << c.argv0;
    }
    EXPECT_EQ(setDataPath(NULL), 0);
    EXPECT_STREQ(datapath, "data/");
}

TEST(DataPath, TooLongIsRefusedWithoutOverflow)
{
    // 250 characters of prefix + "data/" + NUL is exactly 256.
    std::string fits = "/" + std::string(249, 'a');
    ASSERT_EQ(setDataPath((fits + "vortuxe.dge").c_str()), 0);
    EXPECT_EQ(strlen(datapath), 255u);

    std::string tooLong = "/" + std::string(250, 'a');
    EXPECT_EQ(setDataPath((tooLong + "vortuxe.dge").c_str()), -1);
    EXPECT_STREQ(datapath, "");
    EXPECT_EQ(setDataPath((tooLong + "/x/renamed").c_str()), -1);
    EXPECT_EQ(setDataDir(std::string(300, 'b').c_str()), -1);

    ASSERT_EQ(setDataDir("/tmp/somewhere"), 0);
    EXPECT_STREQ(datapath, "/tmp/somewhere/");
}

TEST(DataPathDeathTest, TooLongEndsWithMessage)
{
    std::string argv0 = "/" + std::string(300, 'a') + "/vortuxe.dge";
    char *argv[] = {&argv0[0], NULL};
    exeLink = "/nonexistent"; // the first argument is used when the system cannot tell
    EXPECT_EXIT(runGame(1, argv), ::testing::ExitedWithCode(1), "Data path too long");
    exeLink = "/proc/self/exe";
}

// The loop is exercised on the real start-up with the virtual clock.
class MainLoop : public ::testing::Test {
  public:
    static void SetUpTestSuite()
    {
        bootDisplay();
        startUp();
    }
    // Runs one pass and returns the logic steps it ran.
    int pass(int *quit = NULL)
    {
        int before = tick;
        int q = mainLoopPass();
        if (quit)
            *quit = q;
        return tick - before;
    }
    void settle()
    {
        clearVirtualKeys();
        virtualNow += 1000;
        pass(); // far behind: five steps, reference = now
    }
};

TEST_F(MainLoop, FirstPassCatchesUpFiveSteps)
{
    // Start-up took virtual seconds of logo and loading; the reference is 0.
    EXPECT_EQ(loopRef, 0u);
    EXPECT_EQ(pass(), 5);
    EXPECT_EQ(loopRef, virtualNow);
}

TEST_F(MainLoop, TimingRule)
{
    settle();
    ASSERT_EQ(interval, 16);

    // 40 ms late: two steps, the 8 ms remainder kept in the reference.
    Uint32 ref = loopRef;
    virtualNow = ref + 40;
    EXPECT_EQ(pass(), 2);
    EXPECT_EQ(loopRef, ref + 32);

    // Ahead by more than 5 ms: sleeps exactly up to the step, runs one.
    ref = loopRef;
    virtualNow = ref + 8; // the step is due at ref + 16
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(virtualNow, ref + 16);
    EXPECT_EQ(loopRef, ref + 16);

    // Due in 1 to 5 ms: no sleep, the step runs early.
    ref = loopRef;
    virtualNow = ref + 12;
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(virtualNow, ref + 12);
    EXPECT_EQ(loopRef, ref + 16);

    // Far behind: five steps, the backlog dropped.
    virtualNow = loopRef + 16 * 20;
    EXPECT_EQ(pass(), 5);
    EXPECT_EQ(loopRef, virtualNow);
}

// The pool's load sets the step interval the next pass counts with, and
// it holds while the pool does not move.
TEST_F(MainLoop, CrowdedFieldSlowsTheNextSteps)
{
    settle();
    initGame(0);
    pass(); // the first scene begins, clearing the field
    for (int i = 0; i < 200; i++) {
        Vector p = {1000 + (i % 100) * 256, 1000 + (i / 100) * 256};
        addFoeNormalBullet(&p, 0.5, 0, 0, 1);
    }
    pass();
    ASSERT_EQ(interval, 32);
    Uint32 ref = loopRef;
    virtualNow = ref + 64;
    EXPECT_EQ(pass(), 2);
    EXPECT_EQ(loopRef, ref + 64);
    status = PAUSE;
    initFoes();
    pass();
    EXPECT_EQ(interval, 32) << "the pool did not move";
    status = IN_GAME;
    pass();
    EXPECT_EQ(interval, 16);
    initTitle();
}

TEST_F(MainLoop, PauseTogglesOncePerPressAndOnlyInGame)
{
    settle();
    status = TITLE;
    virtualKeys[SDLK_RETURN] = 1;
    pass();
    EXPECT_EQ(status, TITLE);

    clearVirtualKeys();
    pass();
    initGame(0);
    virtualKeys[SDLK_RETURN] = 1;
    pass();
    EXPECT_EQ(status, PAUSE);
    pass(); // still held
    EXPECT_EQ(status, PAUSE);
    int t = tick;
    pass();
    EXPECT_EQ(tick, t + 1) << "tick grows in every scene, pause included";
    clearVirtualKeys();
    pass();
    EXPECT_EQ(status, PAUSE);
    virtualKeys[SDLK_RETURN] = 1;
    pass();
    EXPECT_EQ(status, IN_GAME);

    // Held while a new game starts: nothing until released and pressed.
    initGame(0);
    pass();
    EXPECT_EQ(status, IN_GAME);
    clearVirtualKeys();
    pass();
    virtualKeys[SDLK_RETURN] = 1;
    pass();
    EXPECT_EQ(status, PAUSE);
    clearVirtualKeys();
    pass();
    virtualKeys[SDLK_RETURN] = 1;
    pass();
    EXPECT_EQ(status, IN_GAME);
}

TEST_F(MainLoop, EscapeEndsAfterAFullPass)
{
    settle();
    virtualKeys[SDLK_ESCAPE] = 1;
    int quit = 0;
    EXPECT_GE(pass(&quit), 1);
    EXPECT_EQ(quit, 1);
    clearVirtualKeys();
}

TEST_F(MainLoop, MenuQuitStopsInItsStep)
{
    settle();
    initTitle();
    standMenuOn(MENU_CELLS - 1); // the quit cell
    virtualKeys[SDLK_LCTRL] = 1;
    int quit = 0;
    EXPECT_EQ(pass(&quit), 0) << "the quitting step is not counted";
    EXPECT_EQ(quit, PASS_QUIT_NOW);
    EXPECT_EQ(status, TITLE);
    clearVirtualKeys();
}

// A bullet through the ship: a ship lost while others are left clears the
// small foes' bullets; the last ship lost begins the game-over phase at the
// end of the step, and a second bullet in that step takes no further ship.
static void twoBulletsThroughTheShip(void)
{
    for (int i = 0; i < 2; i++) {
        Vector p = {ship.pos.x, ship.pos.y - 300};
        addFoeNormalBullet(&p, 0, 512, 600, 1); // straight down through the ship
    }
}

TEST_F(MainLoop, ShipLossesInAStep)
{
    settle();
    initGame(0);
    moveFlow(); // the first scene begins on a cleared field
    left = 1;
    ship.invCnt = 0;
    twoBulletsThroughTheShip();
    Vector far = {1000, 1000};
    addFoeNormalBullet(&far, 0, 0, 0, 1);
    EXPECT_EQ(moveFlow(), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(status, IN_GAME);
    EXPECT_EQ(liveFoes(), 0) << "the small foes' bullets are cleared";

    ship.invCnt = 0;
    twoBulletsThroughTheShip();
    EXPECT_EQ(moveFlow(), 0);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(status, GAMEOVER);
    EXPECT_EQ(goCnt, 0);
    EXPECT_EQ(takePhaseRequest(), -1);
    initTitle();
}

// Where a boss fight stands after some unpaused steps.
struct FightState {
    int bossX, bossY, score, records;
    long long poolSum;
    bool operator==(const FightState &o) const
    {
        return bossX == o.bossX && bossY == o.bossY && score == o.score && records == o.records &&
               poolSum == o.poolSum;
    }
};

static FightState fightState(void)
{
    FightState s = {-1, -1, score, 0, 0};
    for (int i = 0; i < FOE_MAX; i++) {
        const struct foe *f = &foe[i];
        if (f->kind == NOT_EXIST)
            continue;
        if (f->kind == KIND_ENEMY && f->type == 3) {
            s.bossX = f->pos.x;
            s.bossY = f->pos.y;
        }
        s.records++;
        s.poolSum += (long long)f->pos.x * 31 + f->pos.y + f->dir * 7 + f->kind;
    }
    return s;
}

// The stage-1 boss scene with fire held and the ship kept alive; every 100
// unpaused steps the game pauses for pauseSteps.
static std::vector<FightState> bossFight(MainLoop *t, int pauseSteps)
{
    std::vector<FightState> seen;
    gameSrand(7);
    initGame(0);
    stageState.scene = 8; // the next scene is the boss scene
    stageState.sceneCnt = 0;
    virtualKeys[SDLK_LCTRL] = 1;
    for (int unpaused = 1; unpaused <= 2000; unpaused++) {
        ship.invCnt = 64;
        EXPECT_EQ(t->pass(), 1);
        if (unpaused % 100)
            continue;
        seen.push_back(fightState());
        status = PAUSE;
        for (int i = 0; i < pauseSteps; i++)
            t->pass();
        status = IN_GAME;
    }
    clearVirtualKeys();
    return seen;
}

TEST_F(MainLoop, PausesDoNotChangeABossFight)
{
    settle();
    std::vector<FightState> plain = bossFight(this, 0);
    ASSERT_NE(plain[0].bossX, -1) << "the boss is on the field";
    settle();
    std::vector<FightState> paused = bossFight(this, 30);
    ASSERT_EQ(plain.size(), paused.size());
    for (size_t i = 0; i < plain.size(); i++)
        EXPECT_TRUE(plain[i] == paused[i])
            << "after " << (i + 1) * 100 << " unpaused steps: boss " << paused[i].bossX << ","
            << paused[i].bossY << " score " << paused[i].score << ", expected " << plain[i].bossX << ","
            << plain[i].bossY << " score " << plain[i].score;
    initTitle();
}
