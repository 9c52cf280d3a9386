// The title menu and the end screens on the real start-up, driven through
// the keyboard: cursor moves, the release rule, starting a game, and the
// game-over and stage-clear timing back to the title.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screens/attractmanager.h"
#include "platform/input.h"
#include "base/savefile.h"
#include "platform/screen.h"
#include "testutil.h"
#include "loop/vortuxe.h"

namespace fs = std::filesystem;

static fs::path dataDir;

// Holds exactly the given keys.
static void hold(std::initializer_list<SDLKey> ks)
{
    clearVirtualKeys();
    for (SDLKey k : ks)
        virtualKeys[k] = 1;
}

static std::vector<int> prefWords()
{
    std::ifstream in(dataDir / "vortuxe.prf", std::ios::binary);
    std::vector<int> w(PREF_WORDS, -12345);
    in.read((char *)w.data(), PREF_WORDS * sizeof(int));
    return w;
}

class Menu : public ::testing::Test {
  protected:
    // A data folder of links to the built data, so the preference file the
    // game writes stays out of the build.
    static void SetUpTestSuite()
    {
        bootDisplay();
        char tmpl[] = "/tmp/vortuxe-menu-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dataDir = tmpl;
        for (const char *sub : {"images", "sounds", "musics", "zako", "middle", "boss"})
            fs::create_directory_symlink(fs::path(VORTUXE_RUN_DATA) / sub, dataDir / sub);
        ASSERT_EQ(setDataDir(dataDir.c_str()), 0);
        setPrefFile(NULL);
        startUp();
    }
    static void TearDownTestSuite() { fs::remove_all(dataDir); }
    void SetUp() override
    {
        clearVirtualKeys();
        initTitle();
    }
};

TEST_F(Menu, StartUpWritesTheDefaultsAndStartsOnCellZero)
{
    std::vector<int> w = prefWords();
    EXPECT_EQ(w[0], 50);
    EXPECT_EQ(w[1], 100000);
    EXPECT_EQ(w[115], 0);
    EXPECT_EQ(fs::file_size(dataDir / "vortuxe.prf"), 464u);
    EXPECT_EQ(slcStg, 0);
}

TEST_F(Menu, MovesBetweenCells)
{
    static const struct {
        SDLKey key;
        int to[MENU_CELLS];
    } moves[] = {
        {SDLK_UP, {0, 0, 2, 1, 2, 5, 3, 4, 5, 9, 6, 7, 8, 13, 10}},
        {SDLK_RIGHT, {0, 2, 2, 4, 5, 5, 7, 8, 9, 9, 11, 12, 13, 13, 14}},
        {SDLK_DOWN, {1, 3, 4, 6, 7, 8, 10, 11, 12, 12, 14, 14, 14, 14, 14}},
        {SDLK_LEFT, {0, 1, 1, 3, 3, 4, 6, 6, 7, 8, 10, 10, 11, 12, 14}},
    };
    for (auto &m : moves)
        for (int c = 0; c < MENU_CELLS; c++) {
            slcStg = c;
            allReleased = 1;
            hold({m.key});
            moveTitleMenu();
            EXPECT_EQ(slcStg, m.to[c]) << "key " << m.key << " from cell " << c;
            // A push against the edge still takes the press and restarts the pulse.
            EXPECT_EQ(allReleased, 0);
            EXPECT_EQ(titleCnt, 17);
        }
    EXPECT_EQ(status, TITLE);
}

TEST_F(Menu, OnePressOneActionAfterARelease)
{
    hiScore[HISCORE_LAST_CELL] = 4;
    initTitle();
    struct {
        std::initializer_list<SDLKey> keys;
        int cell;
    } steps[] = {
        {{SDLK_LCTRL}, 4}, // fire held over from the game
        {{SDLK_DOWN}, 4},
        {{}, 4},                   // everything released
        {{SDLK_DOWN, SDLK_UP}, 7}, // down wins over up
        {{SDLK_DOWN}, 7},          // held: no second move
        {{}, 7},
        {{SDLK_UP, SDLK_RIGHT}, 4}, // up wins over the sideways ones
        {{}, 4},
        {{SDLK_LEFT, SDLK_LCTRL}, 3}, // a move with fire starts no game
        {{SDLK_LCTRL}, 3},
        {{SDLK_LALT}, 3}, // a button still held is no release
        {{SDLK_LALT, SDLK_LCTRL}, 3},
        {{}, 3},
        {{SDLK_LALT}, 3}, // the slow button does nothing
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
        hold(steps[i].keys);
        moveTitleMenu();
        EXPECT_EQ(slcStg, steps[i].cell) << "step " << i;
        EXPECT_EQ(status, TITLE) << "step " << i;
    }
    // Slow held does not undo the release: fire starts cell 3.
    hold({SDLK_LALT, SDLK_LCTRL});
    EXPECT_EQ(moveFlow(), 0);
    EXPECT_EQ(status, IN_GAME);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(hiScore[HISCORE_LAST_CELL], 3);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(left, 2);
    initTitle();
    EXPECT_EQ(slcStg, 3) << "the title returns to the cell just played";
}

// Game over and stage clear share their timing.
struct EndScreen {
    const char *name;
    void (*enter)(void);
    int *cnt;
    int status;
};

static const EndScreen endScreens[] = {
    {"game over", initGameover, &goCnt, GAMEOVER},
    {"stage clear", initStageClear, &scCnt, STAGE_CLEAR},
};

// Starts a game on the cell with the score, enters the screen, and runs
// steps with the keys given per step until the title or the limit.
// Returns the steps spent in the screen.
static int runEndScreen(const EndScreen &e, int cell, int points, bool (*fire)(int step),
                        int limit = 2000)
{
    initGame(cell);
    score = points;
    e.enter();
    int steps = 0;
    while (status == e.status && steps < limit) {
        if (fire(steps))
            hold({SDLK_LCTRL});
        else
            hold({});
        moveFlow();
        steps++;
    }
    return steps;
}

TEST_F(Menu, EndScreensLastAbout900Steps)
{
    struct {
        const char *what;
        bool (*fire)(int step);
        int steps; // the step that returns to the title is counted
    } cases[] = {
        {"no input", [](int) { return false; }, 902},
        {"fire held from the last hit", [](int) { return true; }, 902},
        {"fire only up to 128", [](int s) { return s > 10 && s <= 128; }, 902},
        {"released, fire from 100 on", [](int s) { return s >= 100; }, 130},
        {"held, released at 300, pressed at 400", [](int s) { return s < 300 || s >= 400; }, 401},
        {"released at 500, pressed at once", [](int s) { return s < 500 || s > 500; }, 502},
    };
    for (const EndScreen &e : endScreens)
        for (auto &c : cases) {
            int cell = 2;
            int steps = runEndScreen(e, cell, 150000, c.fire);
            EXPECT_EQ(steps, c.steps) << e.name << ", " << c.what;
            EXPECT_EQ(status, TITLE) << e.name << ", " << c.what;
            EXPECT_EQ(slcStg, cell);
            hiScore[cell] = 100000;
        }
}

TEST_F(Menu, NewBestIsSavedOnTheWayToTheTitle)
{
    for (const EndScreen &e : endScreens) {
        hiScore[7] = 100000;
        runEndScreen(e, 7, 123456, [](int) { return false; });
        ASSERT_EQ(status, TITLE) << e.name;
        EXPECT_EQ(hiScore[7], 123456) << e.name;
        std::vector<int> w = prefWords();
        EXPECT_EQ(w[1 + 11 * 7], 123456) << e.name;
        EXPECT_EQ(w[115], 7) << e.name;
        EXPECT_EQ(slcStg, 7) << e.name;

        // A lower score keeps the best.
        runEndScreen(e, 7, 99, [](int) { return false; });
        EXPECT_EQ(hiScore[7], 123456) << e.name;
    }
}
