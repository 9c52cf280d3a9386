// Score keeping and what the panels, the menu and the captions draw. The
// font and the sound are replaced in this test by recorders, so the tests
// see each text, glyph and number with its place and colours.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "play/bonus.h"
#include "platform/letterrender.h"
#include "platform/screen.h"
#include "platform/soundmanager.h"
#include "testutil.h"

// ---- recorders standing in for the font and the sound ----------------------

enum { STR, LETTER, NUM, NUM_RIGHT, NUM_CENTER };

// One recorded drawing call. The recorders fill it by position in a brace list, so a change in the
// order of the fields must be matched in each push_back below. Text calls leave value at 0, and
// the others leave text empty.
struct Call {
    int fn;
    std::string text; // STR
    int value;        // glyph or number
    int x, y, size, dir, c1, c2;
    unsigned char *buffer;
};

// Both recorders append in call order, so back() is the item drawn last and index 0 the first
// since the last clear().
static std::vector<Call> calls;
static std::vector<int> chunks;

// Counts decimal digits for the height of a number: 4321 shrinks to 432, 43 and 4, which gives 4.
// Zero and negative values count as one digit, and the result stops at 9.
static int digits(int n)
{
    int d = 1;
    while (n >= 10 && d < 9) {
        n /= 10;
        d++;
    }
    return d;
}

// Distance from one digit to the next, cut to a whole pixel: size 24 gives 20 (from 20.4) and size
// 28 gives 23 (from 23.8).
static int pitchOf(int size)
{
    return (int)(size * 0.85f);
}

// Takes the place of the font's stroke table. Zeros are enough, since the recorders below note the
// glyph index and draw no strokes.
const float spData[GLYPH_NUM][GLYPH_STROKES][5] = {};
// The last argument has no name and is not recorded, so no test here can check it.
void drawLetterBuf(int idx, int lx, int ly, int ltSize, int d, unsigned char c1, unsigned char c2,
                   unsigned char *b, int)
{
    calls.push_back({LETTER, "", idx, lx, ly, ltSize, d, c1, c2, b});
}
void drawLetter(int idx, int lx, int ly, int ltSize, int d, unsigned char c1, unsigned char c2,
                unsigned char *b)
{
    // Goes through the Buf version, so a glyph leaves the same LETTER record whichever of the two
    // functions the game calls.
    drawLetterBuf(idx, lx, ly, ltSize, d, c1, c2, b, 1);
}
void drawStringBuf(const char *s, int lx, int ly, int ltSize, int d, unsigned char c1, unsigned char c2,
                   unsigned char *b, int)
{
    calls.push_back({STR, s, 0, lx, ly, ltSize, d, c1, c2, b});
}
void drawString(const char *s, int lx, int ly, int ltSize, int d, unsigned char c1, unsigned char c2,
                unsigned char *b)
{
    drawStringBuf(s, lx, ly, ltSize, d, c1, c2, b, 1);
}
// Takes no direction or buffer from the caller, so the record gets fixed ones: 1 and lpbuf. The
// result is the y just past the number: 4321 at y 12 in size 28 gives 12 + 4 * 23 = 104.
int drawNum(int n, int lx, int ly, int ltSize, int c1, int c2)
{
    calls.push_back({NUM, "", n, lx, ly, ltSize, 1, c1, c2, lpbuf});
    return ly + digits(n) * pitchOf(ltSize);
}
// The returned y matters here, because the right panel's expected places follow from it: 10 at y
// 12 in size 24 returns 12 + 2 * 20 = 52, where the separator after stage 10 is expected.
int drawNumRight(int n, int lx, int ly, int ltSize, int c1, int c2)
{
    calls.push_back({NUM_RIGHT, "", n, lx, ly, ltSize, 3, c1, c2, rpbuf});
    return ly + digits(n) * pitchOf(ltSize);
}
// Unlike the other two number recorders, this one returns ly unchanged, whatever the number of
// digits.
int drawNumCenter(int n, int lx, int ly, int ltSize, int c1, int c2)
{
    calls.push_back({NUM_CENTER, "", n, lx, ly, ltSize, 2, c1, c2, buf});
    return ly;
}

int useAudio;
void initSound(void) {}
// The only sound call that is recorded. The tests compare the list with index 6, expected once for
// an extra ship.
void playChunk(int idx)
{
    chunks.push_back(idx);
}
void playMusic(int) {}
void stopMusic(void) {}
void fadeMusic(void) {}
void closeSound(void) {}

// Finds the first recorded string that matches exactly, or NULL. The pointer leads into calls, so
// it must not be used after a clear() or a further drawing call.
static const Call *findStr(const char *s)
{
    for (const Call &c : calls)
        if (c.fn == STR && c.text == s)
            return &c;
    return NULL;
}

// Returns copies in drawing order, so unlike the pointer from findStr they stay valid after calls
// is cleared.
static std::vector<Call> ofKind(int fn)
{
    std::vector<Call> out;
    for (const Call &c : calls)
        if (c.fn == fn)
            out.push_back(c);
    return out;
}

class Attract : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bootDisplay(); }
    // Resets the shared game state before each test. The recorders are cleared last, so nothing
    // recorded during the reset counts towards the test.
    void SetUp() override
    {
        stageState.endless = 0;
        stageState.scene = 0;
        bonusScore = 10;
        initGameState(0);
        calls.clear();
        chunks.clear();
    }
};

// ---- score and ships --------------------------------------------------------

TEST_F(Attract, ExtendsAtTheThresholds)
{
    // The score adds up from row to row: 199999, 200000, 499999, 500000, 1000000, 1500000.
    // Reaching a threshold exactly is enough for the ship.
    struct {
        int add, left, nextExtend, sound;
    } steps[] = {
        {199999, 2, 200000, 0}, {1, 3, 500000, 1},       {299999, 3, 500000, 0},
        {1, 4, 1000000, 1},     {500000, 5, 1500000, 1}, {500000, 6, 2000000, 1},
    };
    for (auto &s : steps) {
        chunks.clear();
        addScore(s.add);
        EXPECT_EQ(left, s.left) << "score " << score;
        EXPECT_EQ(nextExtend, s.nextExtend) << "score " << score;
        EXPECT_EQ(chunks, s.sound ? std::vector<int>{6} : std::vector<int>{}) << "score " << score;
    }
}

TEST_F(Attract, OneShipPerCallAcrossTwoThresholds)
{
    // The first call stays below 200000. The second passes two thresholds but grants one ship and
    // moves nextExtend to 500000 only; the next call finds 510001 above that and grants the
    // second.
    addScore(190000);
    addScore(320000); // 510000 crosses 200000 and 500000
    EXPECT_EQ(left, 3);
    EXPECT_EQ(nextExtend, 500000);
    addScore(1);
    EXPECT_EQ(left, 4);
    EXPECT_EQ(nextExtend, 1000000);
    EXPECT_EQ(chunks, (std::vector<int>{6, 6}));
}

TEST_F(Attract, FullReserveAdvancesThresholdSilently)
{
    // Nine ships is the full reserve. The threshold must still move on to 500000, and extendShip
    // reports 0 because no ship was added.
    left = 9;
    addScore(200000);
    EXPECT_EQ(left, 9);
    EXPECT_EQ(nextExtend, 500000);
    EXPECT_TRUE(chunks.empty());
    EXPECT_EQ(extendShip(), 0);
}

TEST_F(Attract, ThirdLossEndsTheGameAndLeftGoes)
{
    // Starting from 2, left goes to 1, 0 and -1. With 0 in reserve the last ship is still in play,
    // so LEFT is still drawn; at -1 it disappears.
    for (int loss = 1; loss <= 3; loss++) {
        calls.clear();
        EXPECT_EQ(decrementShip(), loss == 3) << "loss " << loss;
        EXPECT_EQ(left, 2 - loss);
        // The panel is drawn only after a request, so this also checks that decrementShip asks for
        // the redraw.
        drawRPanel();
        const Call *label = findStr("LEFT");
        if (loss < 3) {
            ASSERT_TRUE(label) << "loss " << loss;
            EXPECT_EQ(label->buffer, rpbuf);
            auto count = ofKind(LETTER);
            ASSERT_FALSE(count.empty());
            // The ships count must be the first glyph drawn, and its glyph index equals the digit.
            EXPECT_EQ(count[0].value, left);
            EXPECT_EQ(count[0].y, 225);
            EXPECT_EQ(count[0].c1, 22);
        } else {
            EXPECT_FALSE(label) << "no LEFT once the last ship is gone";
        }
    }
}

TEST_F(Attract, LeftBonusAtTheBoss)
{
    // The bonus is 100000 a ship: 123 with two ships becomes 200123. That passes 200000, yet no
    // ship follows because nextExtend has been raised to 999999999. In the last row the bonus
    // reaches exactly that value, so one ship is granted and the threshold moves on by 300000, to
    // 1000299999, which still fits an int.
    struct {
        int score, left;
        int wantScore, wantLeft, wantNext, sound;
    } cases[] = {
        // Two ships: 200000 points and no extra ship, none later either.
        {123, 2, 200123, 2, 999999999, 0},
        {0, 0, 0, 0, 999999999, 0},
        // Reaching the cap still gives its ship.
        {999899999, 1, 999999999, 2, 300000 + 999999999, 1},
    };
    for (auto &c : cases) {
        initGameState(0);
        chunks.clear();
        score = c.score;
        left = c.left;
        addLeftBonus();
        EXPECT_EQ(score, c.wantScore);
        EXPECT_EQ(left, c.wantLeft);
        EXPECT_EQ(nextExtend, c.wantNext);
        EXPECT_EQ(chunks.size(), (size_t)c.sound);
    }
    initGameState(0);
    addLeftBonus();
    // 5200000 is far past the ordinary thresholds but below 999999999, so left must not change.
    addScore(5000000);
    EXPECT_EQ(left, 2) << "no extra ship in the stage-clear screen";
}

// ---- scene summary ----------------------------------------------------------

TEST_F(Attract, SceneSummaryAgainstTheBest)
{
    struct {
        int best;
        int sign, colour, shown, keptBest;
    } cases[] = {
        {15000, 38, 52, 3000, 15000}, // worse: minus sign, deep red
        {10000, 39, 20, 2000, 12000}, // the default best: plus sign, new best
        {12000, 39, 20, 0, 12000},    // equal: plus zero, nothing new
    };
    for (auto &c : cases) {
        initGameState(3);
        stageState.scene = 2;
        // Scene bests follow the 14 cell totals, ten to a stage: stage 3, scene 2 is 14 + 30 + 2 =
        // 46. The reference lets the test see the stored value change.
        int &best = hiScore[14 + 10 * 3 + 2];
        best = c.best;
        // ssSc is the score at which the scene began, so the scene is worth 17000 - 5000 = 12000.
        ssSc = 5000;
        score = 17000;
        calls.clear();
        setClearScore();
        drawRPanel();
        EXPECT_EQ(sceneSummary.scene, 2);
        EXPECT_EQ(sceneSummary.score, 12000);
        // The offset is taken against the best as it was before the update: a best of 10000 gives
        // +2000, although 12000 is stored by then.
        EXPECT_EQ(sceneSummary.offset, 12000 - c.best);
        EXPECT_EQ(best, c.keptBest);
        // The base moves up to the current score, so that the next scene is counted from here.
        EXPECT_EQ(ssSc, 17000);
        // The summary's last two items: the sign glyph and the magnitude.
        auto letters = ofKind(LETTER);
        auto nums = ofKind(NUM_RIGHT);
        ASSERT_FALSE(letters.empty());
        ASSERT_FALSE(nums.empty());
        // The summary is drawn last in the panel, so back() picks its sign and number.
        EXPECT_EQ(letters.back().value, c.sign);
        EXPECT_EQ(letters.back().c1, c.colour);
        EXPECT_EQ(nums.back().value, c.shown);
        EXPECT_EQ(nums.back().c1, c.colour);
        EXPECT_EQ(nums.back().size, 4);
    }
}

TEST_F(Attract, ScenesWithoutARecordChangeNothing)
{
    // Without a range check, the index 14 + 10 * stage + scene would reach foreign entries: stage
    // 0, scene 10 gives 24, which belongs to scene 0 of stage 1.
    struct {
        int stage, scene;
    } cases[] = {
        {0, 10},
        {9, 23}, // a boss that outlived its scene
        {10, 3},
        {13, 9}, // endless cells have no scene bests
    };
    for (auto &c : cases) {
        initGameState(c.stage);
        // Uses up the redraw request pending from the reset. Without this draw, the empty call
        // list expected below would not show that setClearScore asked for nothing.
        drawRPanel();
        // A marker value: it must still be 4 afterwards, which shows the summary was left alone.
        sceneSummary.scene = 4;
        int saved[HISCORE_NUM];
        memcpy(saved, hiScore, sizeof(saved));
        stageState.scene = c.scene;
        score = 50000;
        calls.clear();
        setClearScore();
        drawRPanel();
        EXPECT_EQ(memcmp(saved, hiScore, sizeof(saved)), 0) << c.stage << "/" << c.scene;
        EXPECT_EQ(sceneSummary.scene, 4);
        EXPECT_TRUE(calls.empty()) << "the panel is kept as it is";
        // The base still moves on, even where no record is kept.
        EXPECT_EQ(ssSc, 50000);
    }
}

TEST_F(Attract, BestTotalOnlyRises)
{
    initGameState(12);
    hiScore[12] = 100000;
    score = 99999;
    setHiScore();
    EXPECT_EQ(hiScore[12], 100000);
    score = 100001;
    setHiScore();
    EXPECT_EQ(hiScore[12], 100001);
}

// ---- panels -----------------------------------------------------------------

TEST_F(Attract, RightPanelStageAndScene)
{
    struct {
        int endless, stage, scene;
        std::vector<int> nums; // drawNumRight values at size 24
        std::vector<int> ys;
        int letter, letterY; // last size-24 glyph besides the ships count
    } cases[] = {
        {0, 2, 4, {3, 5}, {12, 52}, 38, 32},
        {0, 9, 0, {10, 1}, {12, 72}, 38, 52},
        {0, 0, 10, {1}, {12}, 14, 52}, // past the boss scene: the letter E
        {1, 11, 14, {15}, {12}, 0, 0}, // endless: only the scene
    };
    for (auto &c : cases) {
        initGameState(c.stage);
        stageState.endless = c.endless;
        stageState.scene = c.scene;
        // The same in all the cases, so whether the summary appears depends on the stage state
        // alone.
        sceneSummary.scene = 1;
        askRPanel();
        // askRPanel must have copied the scene. If drawRPanel read stageState itself, 99 would
        // turn up in the numbers below.
        stageState.scene = 99; // drawn from the values the rule asked with
        calls.clear();
        drawRPanel();
        std::vector<int> nums, ys;
        int letter = 0, letterY = 0;
        for (const Call &k : calls) {
            // Size 24 singles out the stage and scene line. Items there follow each other 20
            // pixels a character: stage 3 at 12, separator at 32, scene at 52. Stage 10 has two
            // digits, which pushes the rest to 52 and 72.
            if (k.size != 24)
                continue;
            EXPECT_EQ(k.buffer, rpbuf);
            EXPECT_EQ(k.dir, 3);
            if (k.fn == NUM_RIGHT) {
                EXPECT_EQ(k.x, 62);
                nums.push_back(k.value);
                ys.push_back(k.y);
            } else if (k.fn == LETTER && k.x == 62) {
                letter = k.value;
                letterY = k.y;
            }
        }
        EXPECT_EQ(nums, c.nums) << c.stage << "/" << c.scene;
        EXPECT_EQ(ys, c.ys) << c.stage << "/" << c.scene;
        EXPECT_EQ(letter, c.letter);
        EXPECT_EQ(letterY, c.letterY);
        bool summary = false;
        for (const Call &k : calls)
            summary |= k.size == 4;
        EXPECT_EQ(summary, c.endless || c.scene <= 9) << "no summary after the letter E";
    }
    stageState.endless = 0;
}

TEST_F(Attract, LeftPanelRedrawsOnlyOnChange)
{
    score = 4321;
    bonusScore = 70;
    drawScore();
    auto nums = ofKind(NUM);
    ASSERT_EQ(nums.size(), 2u);
    EXPECT_EQ(nums[0].value, 4321);
    EXPECT_EQ(nums[0].x, 59);
    EXPECT_EQ(nums[0].y, 12);
    EXPECT_EQ(nums[0].size, 28);
    EXPECT_EQ(nums[1].value, 70);
    EXPECT_EQ(nums[1].x, 12);
    EXPECT_EQ(nums[1].y, 7);
    EXPECT_EQ(nums[1].size, 16);

    calls.clear();
    // A changed bonus alone does not trigger a redraw. It takes markScorePanel or a changed score,
    // and then both numbers are drawn again.
    bonusScore = 80;
    drawScore();
    EXPECT_TRUE(calls.empty());
    markScorePanel();
    drawScore();
    EXPECT_EQ(ofKind(NUM).size(), 2u);
    calls.clear();
    score++;
    drawScore();
    EXPECT_EQ(ofKind(NUM).size(), 2u);
}

// ---- title menu -------------------------------------------------------------

TEST_F(Attract, MenuCellsHeadersAndLabels)
{
    struct Word {
        const char *text;
        int x;
    };
    // One row per menu cell, in the order of slcStg. The header words are listed in the order they
    // must be drawn.
    struct {
        int x, y;
        std::vector<Word> header;
        int number;             // after "STAGE", 0 for none
        std::vector<int> label; // glyphs, or the number as one entry
        bool labelIsNumber;
    } cells[MENU_CELLS] = {
        {20, 90, {{"STAGE", 90}}, 1, {1}, true},
        {20, 114, {{"STAGE", 90}}, 2, {2}, true},
        {44, 114, {{"STAGE", 90}}, 3, {3}, true},
        {20, 138, {{"STAGE", 90}}, 4, {4}, true},
        {44, 138, {{"STAGE", 90}}, 5, {5}, true},
        {68, 138, {{"STAGE", 90}}, 6, {6}, true},
        {20, 162, {{"STAGE", 90}}, 7, {7}, true},
        {44, 162, {{"STAGE", 90}}, 8, {8}, true},
        {68, 162, {{"STAGE", 90}}, 9, {9}, true},
        {92, 162, {{"STAGE", 90}}, 10, {10}, true},
        {20, 186, {{"ENDLESS", 94}}, 0, {}, false},
        {44, 186, {{"ENDLESS", 46}, {"HARD", 124}}, 0, {}, false},
        {68, 186, {{"ENDLESS", 18}, {"EXTREME", 95}}, 0, {}, false},
        {116, 186, {{"ENDLESS", 28}, {"INSANE", 105}}, 0, {}, false},
        {20, 216, {{"QUIT", 115}}, 0, {26}, false},
    };
    initAttractManager();
    // Set after initAttractManager so that it cannot replace them, and different for each cell so
    // that a best read from the wrong cell shows.
    for (int c = 0; c < 14; c++)
        hiScore[c] = 5000 + c;
    for (int c = 0; c < MENU_CELLS; c++) {
        auto &want = cells[c];
        EXPECT_EQ(stageX[c], want.x) << "cell " << c;
        EXPECT_EQ(stageY[c], want.y) << "cell " << c;

        slcStg = c;
        titleCnt = 5;
        calls.clear();
        drawTitleMenu();
        std::vector<Call> strs = ofKind(STR);
        ASSERT_EQ(strs.size(), want.header.size()) << "cell " << c;
        for (size_t i = 0; i < strs.size(); i++) {
            EXPECT_EQ(strs[i].text, want.header[i].text) << "cell " << c;
            EXPECT_EQ(strs[i].x, want.header[i].x) << "cell " << c;
            EXPECT_EQ(strs[i].y, 40);
            EXPECT_EQ(strs[i].size, 12);
            EXPECT_EQ(strs[i].dir, 2);
            EXPECT_EQ(strs[i].c1, 2);
            EXPECT_EQ(strs[i].c2, 14);
            EXPECT_EQ(strs[i].buffer, buf);
        }
        // Numbers ending at x 154: the stage number at y 40, the best at 60.
        int stageNum = 0, best = -1;
        for (const Call &k : ofKind(NUM_CENTER))
            if (k.x == 154) {
                EXPECT_EQ(k.size, 12);
                EXPECT_EQ(k.c1, 2);
                if (k.y == 40)
                    stageNum = k.value;
                else if (k.y == 60)
                    best = k.value;
                else
                    ADD_FAILURE() << "cell " << c << " number at y " << k.y;
            }
        EXPECT_EQ(stageNum, want.number) << "cell " << c;
        EXPECT_EQ(best, c < 14 ? 5000 + c : -1) << "cell " << c;

        // The label inside the cell, in colours 0 and 15 (cells are 24 apart).
        std::vector<int> label;
        for (const Call &k : calls) {
            // drawTitleMenu draws more than the chosen cell, so the label is picked out by colour
            // and place. A reach of 4 pixels cannot touch a neighbour 24 away, yet it admits the
            // 10 of cell 9, expected at 92 + 4 = 96.
            if (k.c1 != 0 || k.c2 != 15 || k.y != want.y || abs(k.x - want.x) > 4)
                continue;
            if (k.fn == NUM_CENTER) {
                EXPECT_EQ(k.x, want.x + (c == 9 ? 4 : 0)) << "cell " << c;
            } else if (want.label.size() == 2) {
                EXPECT_EQ(k.x, want.x + (label.empty() ? -4 : 4)) << "cell " << c;
            } else {
                EXPECT_EQ(k.x, want.x) << "cell " << c;
            }
            EXPECT_EQ(k.fn == NUM_CENTER, want.labelIsNumber) << "cell " << c;
            label.push_back(k.value);
        }
        EXPECT_EQ(label, want.label) << "cell " << c;
    }
}

// ---- captions ---------------------------------------------------------------

TEST_F(Attract, PauseBlinksFromWhereItLeftOff)
{
    // The caption blinks with a period of 64 steps, shown for the first 32: 100 is 36 into its
    // period, so it is hidden.
    struct {
        int cnt;
        bool shown;
    } cases[] = {{0, true}, {31, true}, {32, false}, {63, false}, {64, true}, {100, false}};
    for (auto &c : cases) {
        psCnt = c.cnt;
        calls.clear();
        drawPause();
        EXPECT_EQ(findStr("PAUSE") != NULL, c.shown) << "psCnt " << c.cnt;
    }
    // A pause that begins at 40 shows the caption after 24 steps.
    psCnt = 40;
    int hidden = 0;
    // Counts the movePause calls until the caption returns: from 40 up to 64 is 24. The break
    // leaves the last calls in place for the checks below.
    for (;; hidden++) {
        calls.clear();
        drawPause();
        if (findStr("PAUSE"))
            break;
        movePause();
    }
    EXPECT_EQ(hidden, 24);
    const Call *p = findStr("PAUSE");
    EXPECT_EQ(p->x, 46);
    EXPECT_EQ(p->y, 80);
    EXPECT_EQ(p->size, 20);
    EXPECT_EQ(p->c1, 22);
    EXPECT_EQ(p->buffer, buf);
}

TEST_F(Attract, EndCaptionsSlideIn)
{
    // Both captions need 128 steps to reach y 80, then stay. STAGE CLEAR rises from 240 by cnt *
    // 160 / 128 and GAME OVER comes down from 0 by cnt * 80 / 128, fractions dropped: at 127 that
    // is 240 - 158 = 82 and 79.
    struct {
        int cnt, clearY, overY;
    } cases[] = {
        {0, 240, 0}, {1, 239, 0}, {64, 160, 40}, {127, 82, 79}, {128, 80, 80}, {900, 80, 80},
    };
    for (auto &c : cases) {
        scCnt = goCnt = c.cnt;
        calls.clear();
        drawStageClear();
        drawGameover();
        // Looked up only after both draws, since a further recorded call could move the entries
        // that the pointers lead to.
        const Call *sc = findStr("STAGE CLEAR"), *go = findStr("GAME OVER");
        ASSERT_TRUE(sc && go);
        EXPECT_EQ(sc->y, c.clearY) << "count " << c.cnt;
        EXPECT_EQ(go->y, c.overY) << "count " << c.cnt;
        EXPECT_EQ(sc->x, 12);
        EXPECT_EQ(go->x, 12);
        EXPECT_EQ(sc->size, 16);
        EXPECT_EQ(go->size, 20);
        EXPECT_EQ(sc->c1, 38);
        EXPECT_EQ(go->c1, 54);
    }
}
