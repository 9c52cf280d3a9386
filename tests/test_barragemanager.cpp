// The pattern library (directory rules, progress, limits)
// and the stage composition (seeds, shuffles, scene budgets, the scene
// clock, the boss).
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <bulletml/bulletmlparser.h>

#include "play/barragemanager.h"
#include "base/degutil.h"
#include "play/foe.h"
#include "platform/intro.h"
#include "play/patterncheck.h"
#include "base/rand.h"
#include "platform/screen.h"
#include "testutil.h"
#include "loop/vortuxe.h"

static const std::string FIXTURES = std::string(VORTUXE_SOURCE_DIR) + "/tests/fixtures/barrage/";

static std::vector<int> progress;

static void recordProgress(int n, int max)
{
    EXPECT_EQ(max, 48);
    progress.push_back(n);
}

static std::string readFile(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

static std::string baseName(const char *path)
{
    const char *s = strrchr(path, '/');
    return s ? s + 1 : path;
}

// ---------------------------------------------------------------------------
// Loading

class BarrageLoad : public ::testing::Test {
  protected:
    void SetUp() override
    {
        progress.clear();
        barrageProgress = recordProgress;
    }
    void TearDown() override
    {
        closeBarragemanager();
        barrageProgress = showIntro;
    }
};

// Only names ending in exactly ".xml" load ("b.XML", "notes.xml.bak",
// "README", "." and ".." do not); the bar moves per even pattern and per
// directory, an empty directory included.
TEST_F(BarrageLoad, NamesCountsAndProgress)
{
    setDataDir((FIXTURES + "progress").c_str());
    loadBarrageLibrary();
    EXPECT_EQ(barragePatternNum[BARRAGE_ZAKO], 5);
    EXPECT_EQ(barragePatternNum[BARRAGE_MIDDLE], 0);
    EXPECT_EQ(barragePatternNum[BARRAGE_BOSS], 3);
    EXPECT_EQ(progress, (std::vector<int>{0, 0, 6, 12, 16, 32, 32, 42, 48}));

    std::set<std::string> names, want = {"a.xml", "z1.xml", "z2.xml", "z3.xml", "z4.xml"};
    for (int k = 0; k < barragePatternNum[BARRAGE_ZAKO]; k++) {
        ASSERT_TRUE(barragePattern[BARRAGE_ZAKO][k].parser);
        EXPECT_EQ(barragePattern[BARRAGE_ZAKO][k].category, BARRAGE_ZAKO);
        // The library keeps the path as the pattern's name: it must stay valid.
        EXPECT_STREQ(barragePattern[BARRAGE_ZAKO][k].parser->getName(), barrageFile[BARRAGE_ZAKO][k]);
        names.insert(baseName(barrageFile[BARRAGE_ZAKO][k]));
    }
    EXPECT_EQ(names, want);
    EXPECT_EQ(barragePattern[BARRAGE_BOSS][2].category, BARRAGE_BOSS);
}

// A full row keeps 32 patterns and names what it left out in one line;
// files that fail the check take no place in the row.
TEST_F(BarrageLoad, RowHoldsThirtyTwo)
{
    std::string root = makeTempDir("barrage");
    std::string pattern = readFile(FIXTURES + "progress/zako/a.xml");
    for (const char *d : {"zako", "middle", "boss"})
        ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
    for (int i = 0; i < 34; i++)
        writeFile(root + "/zako/p" + std::to_string(i) + ".xml", pattern);
    writeFile(root + "/middle/broken.xml", "<bulletml><action label=\"top\">");
    writeFile(root + "/middle/m.xml", pattern);
    writeFile(root + "/boss/b.xml", pattern);
    barragePattern[BARRAGE_ZAKO][BARRAGE_PATTERN_MAX - 1].parser = NULL;

    setDataDir(root.c_str());
    testing::internal::CaptureStderr();
    loadBarrageLibrary();
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(barragePatternNum[BARRAGE_ZAKO], 32);
    EXPECT_TRUE(barragePattern[BARRAGE_ZAKO][BARRAGE_PATTERN_MAX - 1].parser);
    EXPECT_EQ(barragePatternNum[BARRAGE_MIDDLE], 1);
    EXPECT_EQ(barragePatternNum[BARRAGE_BOSS], 1);
    // One line for the overflow naming both files left out, one for the broken file.
    std::set<std::string> kept;
    for (int k = 0; k < 32; k++)
        kept.insert(baseName(barrageFile[BARRAGE_ZAKO][k]));
    int namedSkipped = 0;
    for (int i = 0; i < 34; i++) {
        std::string n = "p" + std::to_string(i) + ".xml";
        if (!kept.count(n)) {
            EXPECT_NE(err.find(n), std::string::npos) << err;
            namedSkipped++;
        }
    }
    EXPECT_EQ(namedSkipped, 2);
    EXPECT_NE(err.find("Only 32 patterns are kept in " + root + "/zako; 2 skipped"), std::string::npos)
        << err;
    EXPECT_NE(err.find("broken.xml: XML error"), std::string::npos) << err;
    int lines = 0;
    for (char c : err)
        lines += c == '\n';
    EXPECT_EQ(lines, 2) << err;
    system(("rm -rf " + root).c_str());
}

// Files load in the byte order of their names, whatever order the file
// system lists them in: capitals before small letters, '-' before '.',
// bytes above 127 last.
TEST_F(BarrageLoad, FilesLoadInByteOrderOfTheirNames)
{
    std::string root = makeTempDir("barrage");
    std::string pattern = readFile(FIXTURES + "progress/zako/a.xml");
    for (const char *d : {"zako", "middle", "boss"})
        ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
    const char *made[] = {
        "b.xml", "\xc3\xa9t\xc3\xa9.xml", "a.xml", "Z.xml", "a-b.xml", "p10.xml", "p9.xml", "_x.xml"};
    for (const char *n : made)
        writeFile(root + "/zako/" + n, pattern);
    setDataDir(root.c_str());
    loadBarrageLibrary();
    std::vector<std::string> got;
    for (int k = 0; k < barragePatternNum[BARRAGE_ZAKO]; k++)
        got.push_back(baseName(barrageFile[BARRAGE_ZAKO][k]));
    EXPECT_EQ(got, (std::vector<std::string>{"Z.xml", "_x.xml", "a-b.xml", "a.xml", "b.xml", "p10.xml",
                                             "p9.xml", "\xc3\xa9t\xc3\xa9.xml"}));
    system(("rm -rf " + root).c_str());
}

// The player's own folders in $HOME/.vortuxe come after the shipped
// patterns and share their 32 places; a missing one is no error.
TEST_F(BarrageLoad, PlayersOwnPatternsComeAfterTheShippedOnes)
{
    std::string home = makeTempDir("barrage");
    std::string own = home + "/.vortuxe";
    std::string pattern = readFile(FIXTURES + "progress/zako/a.xml");
    ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((own + "/zako").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((own + "/boss").c_str(), 0755), 0);
    for (int i = 0; i < 30; i++)
        writeFile(own + "/zako/mine" + std::to_string(i) + ".xml", pattern);
    writeFile(own + "/boss/myboss.xml", pattern);
    const char *was = getenv("HOME");
    std::string oldHome = was ? was : "";
    setenv("HOME", home.c_str(), 1);
    setDataDir((FIXTURES + "progress").c_str());

    testing::internal::CaptureStderr();
    loadBarrageLibrary();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(barragePatternNum[BARRAGE_ZAKO], 32);
    for (int k = 0; k < 32; k++) {
        std::string name = baseName(barrageFile[BARRAGE_ZAKO][k]);
        EXPECT_EQ(name.compare(0, 4, "mine") == 0, k >= 5) << k << " " << name;
        EXPECT_EQ(barragePattern[BARRAGE_ZAKO][k].category, BARRAGE_ZAKO);
    }
    EXPECT_NE(err.find("Only 32 patterns are kept in " + own + "/zako; 3 skipped"), std::string::npos)
        << err;
    EXPECT_EQ(barragePatternNum[BARRAGE_MIDDLE], 0);
    EXPECT_EQ(barragePatternNum[BARRAGE_BOSS], 4);
    EXPECT_EQ(baseName(barrageFile[BARRAGE_BOSS][3]), "myboss.xml");
    // The bar still runs once per category.
    EXPECT_EQ(progress.back(), 48);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), 16), 1);

    // Switched off (the headless driver): the data folder alone.
    closeBarragemanager();
    loadUserPatterns = 0;
    loadBarrageLibrary();
    loadUserPatterns = 1;
    EXPECT_EQ(barragePatternNum[BARRAGE_ZAKO], 5);
    EXPECT_EQ(barragePatternNum[BARRAGE_BOSS], 3);
    system(("rm -rf " + home).c_str());
    setenv("HOME", oldHome.c_str(), 1);
}

TEST(BarrageLoadDeathTest, StartUpNeedsEveryDirectoryAndAPatternInEach)
{
    barrageProgress = recordProgress;
    setDataDir((FIXTURES + "progress").c_str());
    EXPECT_EXIT(initBarragemanager(), ::testing::ExitedWithCode(1),
                "No usable BulletML pattern in .*progress/middle");

    std::string root = makeTempDir("barrage");
    mkdir((root + "/zako").c_str(), 0755);
    setDataDir(root.c_str());
    EXPECT_EXIT(initBarragemanager(), ::testing::ExitedWithCode(1),
                "Can't open directory: " + root + "/middle\n");
    system(("rm -rf " + root).c_str());
    barrageProgress = showIntro;
}

// ---------------------------------------------------------------------------
// Stage composition, on a library made up in memory: n records per
// category sharing one small real pattern per category.

static BulletMLParser *zakoParser, *bossParser;

static void fakeLibrary(int n0, int n1, int n2)
{
    int n[3] = {n0, n1, n2};
    if (!zakoParser) {
        zakoParser = loadBarrage((FIXTURES + "progress/zako/a.xml").c_str());
        bossParser = loadBarrage((FIXTURES + "progress/boss/b1.xml").c_str());
    }
    memset(barragePattern, 0, sizeof(barragePattern));
    for (int c = 0; c < BARRAGE_TYPE_NUM; c++) {
        barragePatternNum[c] = n[c];
        for (int k = 0; k < n[c]; k++) {
            barragePattern[c][k].category = c;
            barragePattern[c][k].parser = c == BARRAGE_BOSS ? bossParser : zakoParser;
        }
    }
}

static void setAllMaxRank(double m)
{
    for (int c = 0; c < BARRAGE_TYPE_NUM; c++)
        for (int k = 0; k < barragePatternNum[c]; k++)
            barragePattern[c][k].maxRank = m;
}

static int liveFoes(int kind, int type)
{
    int n = 0;
    for (int i = 0; i < FOE_MAX; i++)
        if (foe[i].kind == kind && (type < 0 || foe[i].type == type))
            n++;
    return n;
}

// The limit of patterns the next normal scene draws first.
static int nextLimit(void)
{
    unsigned int r = stageState.rnd;
    return 4 + nextRandInt(&r) % 3;
}

static uint32_t fixedTicks(void)
{
    return 777;
}

class Stage : public ::testing::Test {
  protected:
    void SetUp() override
    {
        bootDisplay();
        fakeLibrary(8, 8, 8);
        initFoes();
        status = IN_GAME;
    }
    void TearDown() override
    {
        initFoes();
        memset(barragePattern, 0, sizeof(barragePattern));
        memset(barragePatternNum, 0, sizeof(barragePatternNum));
        sysTicks = NULL;
        useVirtualClock(0);
    }
};

TEST_F(Stage, SeedsChooseTheMode)
{
    struct {
        int seed, endless, insane, slowdown;
    } cases[] = {
        {5, 0, 0, 100}, {0, 0, 0, 100},  {-1, 1, 0, 100}, {-2, 1, 1, 100},
        {-3, 1, 0, 80}, {-4, 1, 0, 120}, {-7, 1, 0, 100},
    };
    sysTicks = fixedTicks;
    initBarrages(777, 1.0f, 0.1f);
    unsigned int fromTicks = stageState.rnd;
    for (auto &c : cases) {
        initBarrages(c.seed, 2.0f, 0.5f);
        EXPECT_EQ(stageState.endless, c.endless) << c.seed;
        EXPECT_EQ(stageState.insane, c.insane) << c.seed;
        EXPECT_EQ(stageState.slowdownFrom, c.slowdown) << c.seed;
        EXPECT_EQ(stageState.scene, -1);
        EXPECT_EQ(stageState.sceneCnt, 0);
        EXPECT_EQ(stageState.level, 2.0f);
        // The endless modes start the generator from the tick count.
        if (c.seed < 0) {
            EXPECT_EQ(stageState.rnd, fromTicks) << c.seed;
        }
    }
}

// The queues are permutations of the rows, every ceiling within 0.3 ... 0.99.
TEST_F(Stage, ShuffleAndCeilings)
{
    fakeLibrary(8, 3, 1);
    initBarrages(42, 1.0f, 0.1f);
    for (int c = 0; c < BARRAGE_TYPE_NUM; c++) {
        std::set<Barrage *> seen;
        for (int k = 0; k < barragePatternNum[c]; k++) {
            Barrage *b = stageState.queue[c][k];
            seen.insert(b);
            EXPECT_EQ(b->category, c);
            EXPECT_GE(b->maxRank, 0.3 - 1e-6);
            EXPECT_LE(b->maxRank, 0.99 + 1e-6);
            EXPECT_EQ(b->frequency, 1);
        }
        EXPECT_EQ((int)seen.size(), barragePatternNum[c]);
    }
}

// Choosing sinks the head to a depth of about n/2 ... n and moves the new
// head's ceiling: 0.4 -> 0.8 -> 0.9 -> 0.4.
TEST_F(Stage, ChoosingSinksAndMovesTheCeiling)
{
    initBarrages(3, 0.0f, 0.0f);
    for (int round = 0; round < 20; round++) {
        Barrage *head = stageState.queue[BARRAGE_ZAKO][0];
        setBarrages(0.0f, 0, 0);
        int k = 0;
        while (stageState.queue[BARRAGE_ZAKO][k] != head)
            k++;
        EXPECT_GE(k, 3);
        EXPECT_LE(k, 7);
        EXPECT_EQ(stageState.barrage[0], stageState.queue[BARRAGE_ZAKO][0]);
    }

    fakeLibrary(1, 1, 1);
    initBarrages(3, 0.0f, 0.0f);
    barragePattern[BARRAGE_ZAKO][0].maxRank = 0.4;
    for (double want : {0.8, 0.9, 0.4, 0.8}) {
        setBarrages(0.0f, 0, 0);
        EXPECT_NEAR(stageState.barrage[0]->maxRank, want, 1e-6);
        EXPECT_EQ(stageState.barrageNum, 1);
        EXPECT_EQ(stageState.barrage[0]->rank, 0.0);
    }
}

// A budget below, at and above the first pattern's ceiling (every ceiling
// is 0.75 once chosen), in normal and quick-middle scenes.
TEST_F(Stage, SceneBudgets)
{
    struct {
        float budget;
        int quickMiddle;
        std::vector<double> ranks;
        std::vector<int> categories;
    } cases[] = {
        {-1.0f, 0, {}, {}},
        {0.5f, 0, {0.5}, {0}},
        {0.75f, 0, {0.75, 0.0}, {0, 1}},
        {2.0f, 0, {0.75, 0.25}, {0, 1}},
        {4.0f, 0, {0.75, 0.75, 0.5}, {0, 1, 2}},
        {5.0f, 1, {0.75, 0.75, 0.75, 0.0}, {1, 2, 1, 2}},
    };
    for (auto &c : cases) {
        initBarrages(11, 0.0f, 0.0f);
        setAllMaxRank(0.375);
        int before = stageState.scene;
        setBarrages(c.budget, 0, c.quickMiddle);
        ASSERT_EQ(stageState.barrageNum, (int)c.ranks.size()) << c.budget;
        for (int i = 0; i < stageState.barrageNum; i++) {
            EXPECT_FLOAT_EQ(stageState.barrage[i]->rank, c.ranks[i]) << c.budget << " #" << i;
            EXPECT_EQ(stageState.barrage[i]->category, c.categories[i]) << c.budget << " #" << i;
            EXPECT_EQ(stageState.barrage[i]->frequency, 1);
        }
        EXPECT_EQ(stageState.quickType, c.quickMiddle);
        EXPECT_EQ(stageState.bossMode, 0);
        EXPECT_EQ(stageState.scene, before + 1);
        EXPECT_GE(stageState.quickX, 6826);
        EXPECT_LT(stageState.quickX, 6826 + 27306);
        EXPECT_GE(stageState.quickY, 6144);
        EXPECT_LT(stageState.quickY, 6144 + 10240);
    }
}

// Past the limit of patterns the budget raises their frequencies in turn:
// each step costs rank + 1, and the one that overdraws is the last.
TEST_F(Stage, RepeatPhaseRaisesFrequencies)
{
    initBarrages(11, 0.0f, 0.0f);
    setAllMaxRank(0.375);
    int limit = nextLimit();
    setBarrages(100.0f, 0, 0);
    ASSERT_EQ(stageState.barrageNum, limit);
    int total = 0;
    for (int i = 0; i < stageState.barrageNum; i++) {
        EXPECT_EQ(stageState.barrage[i]->rank, 0.75);
        EXPECT_EQ(stageState.barrage[i]->category, i % 3);
        EXPECT_LE(stageState.barrage[i]->frequency, stageState.barrage[0]->frequency);
        EXPECT_GE(stageState.barrage[i]->frequency, stageState.barrage[0]->frequency - 1);
        total += stageState.barrage[i]->frequency;
    }
    // 1.75 * 57 = 99.75 still fits the budget of 100; the 58th step overdraws.
    EXPECT_EQ(total, 58);
}

// A boss scene: the small-enemy pattern at its full ceiling for free, then
// boss-category patterns at 6 M + 4 each, never more than 16 entries.
TEST_F(Stage, BossSceneComposition)
{
    initBarrages(11, 0.0f, 0.0f);
    setAllMaxRank(0.375);
    setBarrages(1000.0f, 1, 0);
    ASSERT_EQ(stageState.barrageNum, SCENE_BARRAGE_MAX);
    EXPECT_EQ(stageState.bossMode, 1);
    EXPECT_EQ(stageState.barrage[0]->category, BARRAGE_ZAKO);
    for (int i = 1; i < stageState.barrageNum; i++)
        EXPECT_EQ(stageState.barrage[i]->category, BARRAGE_BOSS);

    initBarrages(11, 0.0f, 0.0f);
    setAllMaxRank(0.375);
    setBarrages(0.25f, 1, 0);
    // The small pattern takes its ceiling although the budget is below it.
    ASSERT_EQ(stageState.barrageNum, 2);
    EXPECT_EQ(stageState.barrage[0]->rank, 0.75);
    EXPECT_EQ(stageState.barrage[1]->rank, 0.25);

    // A boss pattern at 0.75 costs 8.5: 9.0 leaves 0.5 for the next one.
    initBarrages(11, 0.0f, 0.0f);
    setAllMaxRank(0.375);
    setBarrages(9.0f, 1, 0);
    ASSERT_EQ(stageState.barrageNum, 3);
    EXPECT_EQ(stageState.barrage[1]->rank, 0.75);
    EXPECT_EQ(stageState.barrage[2]->rank, 0.5);
}

// The boss at (80, 48) pixels with 128 hits, the other boss-category
// patterns as its emitters; with the pool full there is no boss.
TEST_F(Stage, BossAndEmitters)
{
    initBarrages(11, 0.0f, 0.0f);
    setAllMaxRank(0.375);
    setBarrages(30.0f, 1, 0);
    ASSERT_EQ(stageState.barrageNum, 6); // the small pattern and five at 8.5 each (the last overdraws)
    addBoss();
    ASSERT_TRUE(stageState.bossFoe);
    EXPECT_EQ(stageState.bossFoe->kind, KIND_ENEMY);
    EXPECT_EQ(stageState.bossFoe->type, 3);
    EXPECT_EQ(stageState.bossFoe->shield, 128);
    EXPECT_EQ(stageState.bossFoe->pos.x, 20480);
    EXPECT_EQ(stageState.bossFoe->pos.y, 12288);
    EXPECT_EQ(stageState.bossFoe->script, stageState.barrage[1]->parser);
    EXPECT_TRUE(stageState.bossFoe->runner);
    EXPECT_EQ(liveFoes(KIND_BOSS_ACTIVE_BULLET, 3), 4);
    EXPECT_EQ(liveFoes(KIND_ENEMY, -1), 1);

    // Normal stage: destroying the boss clears the field and the stage.
    bossDestroyed();
    EXPECT_EQ(takePhaseRequest(), STAGE_CLEAR);
    EXPECT_EQ(liveFoes(KIND_ENEMY, -1) + liveFoes(KIND_BOSS_ACTIVE_BULLET, -1), 0);

    // With the pool full nobody becomes the boss.
    initFoes();
    Vector p = {100, 100};
    for (int i = 0; i < FOE_MAX; i++)
        addFoeNormalBullet(&p, 0.0, 0, 0, 1);
    addBoss();
    EXPECT_EQ(stageState.bossFoe, nullptr);
}

// Scenes 4 and 14 bring middle enemies back at once, 9 and 19 are boss
// scenes; the budget grows by levelInc per scene.
TEST_F(Stage, SceneSequence)
{
    initBarrages(-1, 1.0f, 0.5f);
    for (int s = 0; s < 21; s++) {
        stageState.sceneCnt = 0;
        addBullets();
        ASSERT_EQ(stageState.scene, s);
        EXPECT_EQ(stageState.bossMode, s % 10 == 9) << s;
        EXPECT_EQ(stageState.quickType, s % 10 == 4) << s;
        EXPECT_EQ(stageState.sceneCnt, s % 10 == 9 ? 999999 : 1000);
        EXPECT_FLOAT_EQ(stageState.level, 1.0f + 0.5f * (s + 1));
    }
    // Off the game the scene just begun goes on.
    status = TITLE;
    initBarrages(2, 1.0f, 0.5f);
    addBullets();
    EXPECT_EQ(stageState.scene, 0);
    EXPECT_EQ(stageState.sceneCnt, 999999);
}

// The scene clock: a normal scene lasts 1001 steps and lets nobody in
// during its last 100, not even a quick appearance.
TEST_F(Stage, NormalSceneClock)
{
    initBarrages(7, 3.0f, 0.2f);
    addBullets();
    ASSERT_EQ(stageState.scene, 0);
    int steps = 1, entered = 0;
    while (stageState.sceneCnt > 100) {
        addBullets();
        steps++;
    }
    entered = liveFoes(KIND_ENEMY, -1);
    EXPECT_GT(entered, 0);
    initFoes(); // leaves the quick category empty
    for (int i = 0; i < 100; i++) {
        addBullets();
        steps++;
        EXPECT_EQ(liveFoes(KIND_ENEMY, -1), 0) << "sceneCnt " << stageState.sceneCnt;
    }
    EXPECT_EQ(stageState.scene, 0);
    addBullets();
    EXPECT_EQ(stageState.scene, 1);
    EXPECT_EQ(steps, 1001);
    // The empty quick category is refilled at once in the new scene.
    EXPECT_GE(enNum[stageState.quickType], 1);
}

// Small enemies enter a boss scene for its first 1500 steps only; after an
// endless boss the next scene begins 181 steps later, with nobody before.
TEST_F(Stage, BossSceneClock)
{
    initBarrages(-1, 3.0f, 0.2f);
    stageState.scene = 8;
    stageState.sceneCnt = 0;
    addBullets();
    ASSERT_EQ(stageState.bossMode, 1);
    ASSERT_TRUE(stageState.bossFoe);
    for (int i = 1; i < 1500; i++)
        addBullets();
    EXPECT_EQ(stageState.zakoEntryCnt, 0);
    EXPECT_GT(liveFoes(KIND_ENEMY, 0), 0);
    clearFoesZako();
    for (int i = 0; i < 500; i++)
        addBullets();
    EXPECT_EQ(liveFoes(KIND_ENEMY, 0), 0);

    bossDestroyed();
    EXPECT_EQ(status, IN_GAME);
    EXPECT_EQ(liveFoes(KIND_ENEMY, -1) + liveFoes(KIND_BOSS_ACTIVE_BULLET, -1), 0);
    for (int i = 0; i < 180; i++) {
        addBullets();
        EXPECT_EQ(stageState.scene, 9);
        EXPECT_EQ(liveFoes(KIND_ENEMY, -1), 0);
    }
    addBullets();
    EXPECT_EQ(stageState.scene, 10);
}

// The insane mode leaves the field as it is when a scene changes.
TEST_F(Stage, InsaneKeepsTheField)
{
    for (int seed : {-1, -2}) {
        initFoes();
        initBarrages(seed, 1.0f, 0.1f);
        addBullets();
        addFoe(20000, 20000, 0.5, HEADING_DOWN, 0, 0, 3, zakoParser);
        int before = liveFoes(KIND_ENEMY, -1);
        stageState.sceneCnt = 0;
        addBullets();
        EXPECT_EQ(liveFoes(KIND_ENEMY, -1) >= before, seed == -2) << seed;
    }
}

// The same seed composes the same scenes and schedules the same entries.
TEST_F(Stage, SameSeedSameStage)
{
    auto play = [](int seed) {
        std::vector<unsigned long long> trace;
        initFoes();
        initBarrages(seed, 2.0f, 0.8f);
        for (int step = 0; step < 3200; step++) {
            addBullets();
            unsigned long long h = stageState.scene * 1000003ULL + stageState.barrageNum;
            for (int i = 0; i < stageState.barrageNum; i++)
                h = h * 31 + (stageState.barrage[i] - &barragePattern[0][0]) * 7 +
                    stageState.barrage[i]->frequency +
                    (unsigned long long)(stageState.barrage[i]->rank * 1e6);
            for (int i = 0; i < FOE_MAX; i++)
                if (foe[i].kind != NOT_EXIST)
                    h = h * 131 + i * 17 + foe[i].pos.x * 3 + foe[i].pos.y + foe[i].type;
            trace.push_back(h);
        }
        return trace;
    };
    std::vector<unsigned long long> a = play(9), b = play(9), c = play(10);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}
