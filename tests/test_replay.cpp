// Replays: a game played through the real loop is saved beside the
// preference file and plays back to the same score, state and picture; a
// changed input is caught at the next checkpoint; damaged files are refused
// with one line.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <utime.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "platform/input.h"
#include "state/replay.h"
#include "base/savefile.h"
#include "platform/screen.h"
#include "testutil.h"
#include "loop/vortuxe.h"

namespace fs = std::filesystem;
typedef std::vector<unsigned char> Bytes;

static Bytes slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- the file format, as documented in replay.cpp ---------------------------------

#define HEADER_END 112 // magic and 27 words
#define W_RULES 108
#define W_CELL 8
#define W_LIBRARY 68
#define W_STEPS 76
#define W_INPUT_BYTES 96

static unsigned int word(const Bytes &b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((unsigned int)b[at + 3] << 24);
}

static void setWord(Bytes &b, size_t at, unsigned int v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (8 * i));
}

// Rewrites the trailer so that only the change itself is wrong.
static void reseal(Bytes &b)
{
    unsigned int h = 2166136261u;
    for (size_t i = 0; i + 4 < b.size(); i++)
        h = (h ^ b[i]) * 16777619u;
    setWord(b, b.size() - 4, h);
}

static void putCount(Bytes &out, unsigned int v)
{
    while (v >= 128) {
        out.push_back((unsigned char)(v | 128));
        v >>= 7;
    }
    out.push_back((unsigned char)v);
}

// The input of every step, and back.
static std::vector<int> decodeInputs(const Bytes &b)
{
    std::vector<int> steps;
    size_t at = HEADER_END, end = at + word(b, W_INPUT_BYTES);
    while (at < end) {
        int bits = b[at++];
        unsigned int n = 0;
        for (int shift = 0;; shift += 7) {
            n |= (unsigned int)(b[at] & 127) << shift;
            if (!(b[at++] & 128))
                break;
        }
        steps.insert(steps.end(), n, bits);
    }
    return steps;
}

static Bytes withInputs(const Bytes &b, const std::vector<int> &steps)
{
    Bytes runs;
    for (size_t i = 0; i < steps.size();) {
        size_t j = i;
        while (j < steps.size() && steps[j] == steps[i])
            j++;
        runs.push_back((unsigned char)steps[i]);
        putCount(runs, (unsigned int)(j - i));
        i = j;
    }
    unsigned int oldLen = word(b, W_INPUT_BYTES);
    Bytes out(b.begin(), b.begin() + HEADER_END);
    for (unsigned char c : runs)
        out.push_back(c);
    for (size_t i = HEADER_END + oldLen; i < b.size(); i++)
        out.push_back(b[i]);
    setWord(out, W_INPUT_BYTES, (unsigned int)runs.size());
    reseal(out);
    return out;
}

// ---- playing through the real loop ------------------------------------------------

class Replay : public ::testing::Test {
  public:
    static fs::path dir;
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/vortuxe-replay-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        fs::create_directories(dir / "home");
        setenv("HOME", (dir / "home").c_str(), 1);
        bootDisplay();
        loadUserPatterns = 0;
        startUp();
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void TearDown() override
    {
        stopReplay();
        replayOut = NULL;
        replayVerify = 1;
        setPrefFile("");
        clearVirtualKeys();
        if (status != TITLE)
            initTitle();
    }

    // Plays a loaded replay to its end; the steps it ran.
    int playBack(void)
    {
        char why[128];
        EXPECT_TRUE(startReplay(why, sizeof(why))) << why;
        int passes = 0;
        while (replayResult == REPLAY_RUNNING && passes++ < 200000)
            mainLoopPass();
        return passes;
    }
};

fs::path Replay::dir;

// Stage 10 from the title menu, fire held and a pause; a ship left standing
// is lost soon, and the game-over screen runs out on its own.
TEST_F(Replay, AGameFromTheMenuIsSavedAndPlaysBackExactly)
{
    fs::path pref = dir / "play" / "vortuxe.prf";
    fs::create_directories(pref.parent_path());
    setPrefFile(pref.c_str());
    clearVirtualKeys();
    mainLoopPass();
    hiScore[9] = -1; // any score, even none, is a new best
    hiScore[HISCORE_LAST_CELL] = 9;
    initTitle();

    int passes = 0;
    while (status != TITLE || passes < 2) {
        passes++;
        virtualKeys[SDLK_LCTRL] = passes > 1; // the menu wants a fresh press
        virtualKeys[SDLK_LEFT] = (passes / 40) % 2;
        virtualKeys[SDLK_RETURN] = passes == 300 || passes == 340;
        mainLoopPass();
        ASSERT_LT(passes, 20000) << "the game never ended";
    }
    ASSERT_EQ(replayInfo.end, REPLAY_TO_TITLE);
    int played = score;
    Bytes best = slurp(pref.parent_path() / "best-09.vrp");
    ASSERT_FALSE(best.empty()) << "a new best keeps its replay";
    EXPECT_EQ(best, slurp(pref.parent_path() / "last.vrp"));
    EXPECT_LT(best.size(), 4096u) << "a few kilobytes";

    // Played back: the same end, score and last picture; the scores as they
    // were, though the game played is a new best again and its recording
    // brings other scene records.
    hiScore[9] = -1;
    hiScore[SCENE_BEST + STAGE_NUM * 9] = 12345;
    int before[HISCORE_NUM];
    memcpy(before, hiScore, sizeof(hiScore));
    setPrefFile("");
    char why[128];
    ASSERT_TRUE(loadReplay((pref.parent_path() / "best-09.vrp").c_str(), why, sizeof(why))) << why;
    unsigned int frame = replayInfo.frame;
    playBack();
    EXPECT_EQ(replayResult, REPLAY_DONE);
    EXPECT_EQ(score, played);
    EXPECT_EQ(replayFrameSeen, frame);
    EXPECT_EQ(status, TITLE);
    EXPECT_EQ(memcmp(before, hiScore, sizeof(hiScore)), 0) << "a playback sets no record";

    // An ordinary game replaces only the last one; a replay that cannot be
    // written says so in one line and costs the scores nothing.
    fs::remove(pref.parent_path() / "last.vrp");
    setPrefFile(pref.c_str());
    hiScore[HISCORE_LAST_CELL] = 0;
    initTitle();
    initGame(0);
    mainLoopPass();
    initTitle();
    EXPECT_EQ(slurp(pref.parent_path() / "best-09.vrp"), best);
    EXPECT_FALSE(slurp(pref.parent_path() / "last.vrp").empty());

    fs::remove(pref.parent_path() / "last.vrp");
    fs::create_directories(pref.parent_path() / "last.vrp" / "in-the-way");
    fs::remove(pref);
    initGame(0);
    mainLoopPass();
    testing::internal::CaptureStderr();
    initTitle();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("last.vrp"), std::string::npos) << err;
    EXPECT_EQ(fs::file_size(pref), 464u) << "the preference file is saved all the same";
}

// The last ten games are kept, newest first: each game moves the others one
// number up and the eleventh falls out; a game of a few steps never costs
// the only copy of the one before.
TEST_F(Replay, TheLastTenGamesAreKeptNewestFirst)
{
    fs::path pref = dir / "kept" / "vortuxe.prf";
    fs::create_directories(pref.parent_path());
    setPrefFile(pref.c_str());
    clearVirtualKeys();
    std::vector<Bytes> games;
    for (int g = 0; g < REPLAY_KEPT + 2; g++) {
        initGame(g % GAME_CELLS);
        for (int p = 0; p <= g; p++)
            mainLoopPass();
        initTitle();
        games.push_back(slurp(pref.parent_path() / "last.vrp"));
        ASSERT_FALSE(games.back().empty()) << g;
        char path[1024];
        ASSERT_TRUE(keptReplayPath(0, path, sizeof(path)));
        EXPECT_EQ(replayFileCell(path), g % GAME_CELLS);
    }
    for (int n = 0; n < REPLAY_KEPT; n++) {
        char path[1024];
        ASSERT_TRUE(keptReplayPath(n, path, sizeof(path)));
        EXPECT_EQ(slurp(path), games[games.size() - 1 - n]) << path;
    }
    EXPECT_FALSE(fs::exists(pref.parent_path() / "last-10.vrp"));
    EXPECT_NE(games[0], games[1]);
    char path[1024];
    EXPECT_STREQ(keptReplayPath(3, path, sizeof(path)), (pref.parent_path() / "last-3.vrp").c_str());
    EXPECT_STREQ(bestReplayPath(7, path, sizeof(path)), (pref.parent_path() / "best-07.vrp").c_str());
    EXPECT_EQ(replayFileCell(pref.c_str()), -1) << "not a replay";
    setPrefFile("");
    EXPECT_EQ(keptReplayPath(0, path, sizeof(path)), nullptr);
}

// Ten kept games, "game 0" as last.vrp to "game 9" as last-9.vrp, each
// padded to a few kilobytes.
static void putKeptGames(const fs::path &folder)
{
    for (int n = 0; n < REPLAY_KEPT; n++) {
        char path[1024];
        ASSERT_TRUE(keptReplayPath(n, path, sizeof(path)));
        std::ofstream(path, std::ios::binary) << "game " << n << std::string(3000, '.');
    }
    (void)folder;
}

// Which old game each kept name holds: 0-9, -1 for another (a new game),
// -2 for none.
static std::vector<int> keptGames(void)
{
    std::vector<int> held;
    for (int n = 0; n < REPLAY_KEPT; n++) {
        char path[1024];
        keptReplayPath(n, path, sizeof(path));
        Bytes b = slurp(path);
        std::string text(b.begin(), b.end());
        if (!fs::exists(path))
            held.push_back(-2);
        else if (text.rfind("game ", 0) == 0)
            held.push_back(text[5] - '0');
        else
            held.push_back(-1);
    }
    return held;
}

static int noHardLink(const char *, const char *)
{
    errno = EPERM;
    return -1;
}

static int killAtStep, stepsSeen;
static void killAtTheStep(void)
{
    if (++stepsSeen == killAtStep)
        raise(SIGKILL);
}

// A short game played to the title, where its replay is kept.
static void playShortGame(int cell)
{
    initGame(cell);
    for (int p = 0; p < 30; p++)
        mainLoopPass();
    initTitle();
}

// Plays a game whose save is killed at its first step, its second, ... up
// to a save that runs whole, each time from ten kept games: no gap, no game
// lost but the oldest, nothing left beside them but what the clean-up
// removes.
static void killAtEveryStep(const fs::path &mnt, int (*linker)(const char *, const char *))
{
    makeHardLink = linker;
    for (killAtStep = 1;; killAtStep++) {
        SCOPED_TRACE((linker == link ? "links, killed at step " : "copies, killed at step ") +
                     std::to_string(killAtStep));
        for (const auto &e : fs::directory_iterator(mnt))
            fs::remove_all(e.path());
        putKeptGames(mnt);
        fflush(stdout);
        fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) {
            stepsSeen = 0;
            saveStepHook = killAtTheStep;
            playShortGame(3);
            _exit(0);
        }
        int st;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        std::vector<int> held = keptGames();
        for (int n = 0; n < REPLAY_KEPT; n++)
            EXPECT_NE(held[n], -2) << "a gap at " << n;
        for (int g = 0; g < REPLAY_KEPT - 1; g++)
            EXPECT_NE(std::find(held.begin(), held.end(), g), held.end()) << "game " << g << " lost";
        struct utimbuf hourAgo = {time(NULL) - 3600, time(NULL) - 3600};
        for (const auto &e : fs::directory_iterator(mnt))
            utime(e.path().c_str(), &hourAgo);
        removeStaleTemporaries((mnt / "vortuxe.prf").c_str());
        for (const auto &e : fs::directory_iterator(mnt)) {
            std::string name = e.path().filename();
            EXPECT_TRUE(name == "vortuxe.prf" || (name.rfind("last", 0) == 0 && name.size() <= 10))
                << name;
        }
        if (WIFEXITED(st)) {
            EXPECT_EQ(held, std::vector<int>({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_GT(killAtStep, 20) << "a save of ten kept games has 20 steps";
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(st));
    }
    makeHardLink = link;
}

// Fills the disk of path, then gives back room bytes.
static void fillDisk(const fs::path &path, size_t room)
{
    FILE *fill = fopen(path.c_str(), "wb");
    ASSERT_TRUE(fill);
    std::string block(1024, 'f');
    while (fwrite(block.data(), 1, block.size(), fill) == block.size() && fflush(fill) == 0)
        ;
    fclose(fill);
    fs::resize_file(path, fs::file_size(path) > room ? fs::file_size(path) - room : 0);
}

// The kept games on a disk of their own. A full disk keeps the new game out
// and changes nothing else, and says so; with room again the games move up
// and the oldest falls out. A kill at every step of a save leaves every
// name holding a game and no game lost but the oldest (which the new one
// replaces), and only temporaries the clean-up removes.
TEST_F(Replay, KeptGamesSurviveAFullDiskAndAKill)
{
    fs::path mnt = dir / "disk";
    fs::create_directories(mnt);
    onSmallTmpfs(mnt.c_str(), "size=192k", [&] {
        fs::path pref = mnt / "vortuxe.prf";
        setPrefFile(pref.c_str());
        clearVirtualKeys();
        putKeptGames(mnt);
        const std::vector<int> old = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        fillDisk(mnt / "fill", 0);
        testing::internal::CaptureStderr();
        playShortGame(2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Couldn't save " + (mnt / "last.vrp").string() +
                           ": No space left on device; the 10 kept games are left as they were\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(keptGames(), old);

        fs::remove(mnt / "fill");
        playShortGame(2);
        EXPECT_EQ(keptGames(), std::vector<int>({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(replayFileCell((mnt / "last.vrp").c_str()), 2);

        // With hard links, and with copies where the file system has none.
        for (int copies = 0; copies < 2; copies++)
            // With hard links, and with copies where the file system has none.
            killAtEveryStep(mnt, link);
        killAtEveryStep(mnt, noHardLink);

        // Without hard links the copies need room too: a disk with room for
        // the new game but not for them keeps the old games as they were.
        makeHardLink = noHardLink;
        for (const auto &e : fs::directory_iterator(mnt))
            fs::remove_all(e.path());
        putKeptGames(mnt);
        fillDisk(mnt / "fill", 8192);
        testing::internal::CaptureStderr();
        playShortGame(2);
        err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("; the 10 kept games are left as they were\n"), std::string::npos) << err;
        EXPECT_EQ(keptGames(), old);
        makeHardLink = link; // links need no room: the same disk takes the game
        playShortGame(2);
        EXPECT_EQ(keptGames(), std::vector<int>({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    });
}

// One game recorded by the driver's way in (started between passes, cut
// short), then played back with one input changed at a time.
TEST_F(Replay, AChangedInputIsCaughtAtTheNextCheckpoint)
{
    fs::path file = dir / "cut.vrp";
    replayOut = file.c_str();
    clearVirtualKeys();
    initGame(3);
    virtualKeys[SDLK_LCTRL] = 1;
    int t0 = tick;
    for (int p = 0; tick - t0 < 400; p++) {
        virtualKeys[SDLK_RIGHT] = (p / 25) % 2;
        virtualKeys[SDLK_LEFT] = !virtualKeys[SDLK_RIGHT];
        mainLoopPass();
    }
    clearVirtualKeys();
    initTitle();
    replayOut = NULL;
    Bytes good = slurp(file);
    ASSERT_FALSE(good.empty());
    int last = (int)word(good, W_STEPS);
    std::vector<int> steps = decodeInputs(good);
    ASSERT_EQ((int)steps.size(), last);
    std::string atLast = "replay desynchronised at step " + std::to_string(last) + " ";

    char why[128];
    ASSERT_TRUE(parseReplay(good.data(), good.size(), why, sizeof(why))) << why;
    playBack();
    EXPECT_EQ(replayResult, REPLAY_DONE);

    // A desynchronised playback gives the scores back too.
    hiScore[SCENE_BEST + STAGE_NUM * 3] = 12345;
    int before[HISCORE_NUM];
    memcpy(before, hiScore, sizeof(hiScore));

    struct {
        int step; // 1-based step whose input changes
        int bits;
        std::string want;
    } cases[] = {
        {1, 0, "replay desynchronised at step 60 "},
        {100, PAD_UP | PAD_BUTTON1, "replay desynchronised at step 120 "},
        {120, PAD_UP, "replay desynchronised at step 120 "},
        {121, PAD_UP | PAD_BUTTON1, "replay desynchronised at step 180 "},
        {last - 1, PAD_UP, atLast},
    };
    for (auto &c : cases) {
        std::vector<int> changed = steps;
        changed[c.step - 1] = c.bits;
        Bytes b = withInputs(good, changed);
        ASSERT_TRUE(parseReplay(b.data(), b.size(), why, sizeof(why))) << why;
        testing::internal::CaptureStderr();
        playBack();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(replayResult, REPLAY_DESYNC) << "step " << c.step;
        EXPECT_EQ(err.find(c.want), 0u) << "step " << c.step << ": " << err;
        // The line says what differs: a score that differs, or the state
        // behind the same score (never "score N, expected N").
        int got, want;
        size_t at = err.find("(score ");
        if (at != std::string::npos) {
            ASSERT_EQ(sscanf(err.c_str() + at, "(score %d, expected %d", &got, &want), 2) << err;
            EXPECT_NE(got, want) << err;
        } else {
            EXPECT_NE(err.find("(state checksum "), std::string::npos) << err;
            EXPECT_NE(err.find(" as recorded)"), std::string::npos) << err;
        }
        EXPECT_EQ(status, TITLE);
        EXPECT_EQ(memcmp(before, hiScore, sizeof(hiScore)), 0) << "step " << c.step;
    }

    // Without checking it plays on to its end.
    std::vector<int> changed = steps;
    changed[99] = PAD_UP;
    Bytes b = withInputs(good, changed);
    ASSERT_TRUE(parseReplay(b.data(), b.size(), why, sizeof(why)));
    replayVerify = 0;
    playBack();
    EXPECT_EQ(replayResult, REPLAY_DONE);
}

// Every damaged file is refused whole, with its reason.
TEST_F(Replay, DamagedFilesAreRefused)
{
    fs::path file = dir / "short.vrp";
    replayOut = file.c_str();
    initGame(1);
    for (int p = 0; p < 130; p++)
        mainLoopPass();
    initTitle();
    replayOut = NULL;
    Bytes good = slurp(file);
    ASSERT_GT(good.size(), (size_t)HEADER_END + 8);

    auto edit = [&](std::function<void(Bytes &)> f, bool seal) {
        Bytes b = good;
        f(b);
        if (seal)
            reseal(b);
        return b;
    };
    struct {
        const char *what;
        Bytes bytes;
        const char *reason;
    } cases[] = {
        {"empty", Bytes(), "not a Vortuxe replay"},
        {"magic", edit([](Bytes &b) { b[0] = 'X'; }, true), "not a Vortuxe replay"},
        {"magic only", Bytes(good.begin(), good.begin() + 4), "truncated"},
        {"version", edit([](Bytes &b) { setWord(b, 4, 3); }, true),
         "replay format version 3, this game plays version 2"},
        {"version 0", edit([](Bytes &b) { setWord(b, 4, 0); }, true),
         "replay format version 0, this game plays version 2"},
        {"header cut", Bytes(good.begin(), good.begin() + 60), "truncated"},
        {"body cut", Bytes(good.begin(), good.end() - 9), "truncated"},
        {"trailer cut", Bytes(good.begin(), good.end() - 1), "truncated"},
        {"bytes after", edit([](Bytes &b) { b.push_back(0); }, false), "damaged (bytes after the end)"},
        {"flipped bit", edit([](Bytes &b) { b[HEADER_END] ^= 4; }, false),
         "damaged (checksum mismatch)"},
        {"cell", edit([](Bytes &b) { setWord(b, W_CELL, 14); }, true), "damaged (bad header)"},
        {"no steps", edit([](Bytes &b) { setWord(b, W_STEPS, 0); }, true), "damaged (bad step count)"},
        {"more steps", edit([](Bytes &b) { setWord(b, W_STEPS, 131); }, true),
         "damaged (the inputs do not match the steps)"},
        {"huge steps", edit([](Bytes &b) { setWord(b, W_STEPS, 0xffffffffu); }, true),
         "damaged (bad step count)"},
        {"bad input bits", edit([](Bytes &b) { b[HEADER_END] = 0x80; }, true),
         "damaged (the inputs do not match the steps)"},
        {"input count", edit([](Bytes &b) { setWord(b, W_INPUT_BYTES, 0x7fffffffu); }, true),
         "truncated"},
    };
    for (auto &c : cases) {
        char why[128] = "";
        EXPECT_FALSE(parseReplay(c.bytes.data(), c.bytes.size(), why, sizeof(why))) << c.what;
        EXPECT_STREQ(why, c.reason) << c.what;
    }

    char why[128];
    EXPECT_FALSE(loadReplay((dir / "missing.vrp").c_str(), why, sizeof(why)));
    EXPECT_STREQ(why, "cannot read: No such file or directory");
    EXPECT_FALSE(loadReplay(dir.c_str(), why, sizeof(why)));
    EXPECT_STREQ(why, "cannot read: not a regular file");

    // Whole, but from another pattern library: refused before any step.
    Bytes other = edit([](Bytes &b) { b[W_LIBRARY] ^= 1; }, true);
    ASSERT_TRUE(parseReplay(other.data(), other.size(), why, sizeof(why)));
    EXPECT_FALSE(startReplay(why, sizeof(why)));
    EXPECT_STREQ(why, "made with another pattern library");
    EXPECT_EQ(replayMode, REPLAY_IDLE);

    // Other rules of play: refused before any step too.
    Bytes rules = edit([](Bytes &b) { setWord(b, W_RULES, PLAY_RULES + 1); }, true);
    ASSERT_TRUE(parseReplay(rules.data(), rules.size(), why, sizeof(why)));
    EXPECT_FALSE(startReplay(why, sizeof(why)));
    EXPECT_STREQ(why, "made with another version of the game");

    // A version 1 file (no rules word) still plays, to the same end.
    Bytes v1 = good;
    v1.erase(v1.begin() + W_RULES, v1.begin() + W_RULES + 4);
    setWord(v1, 4, 1);
    reseal(v1);
    ASSERT_TRUE(parseReplay(v1.data(), v1.size(), why, sizeof(why))) << why;
    EXPECT_EQ(replayInfo.version, 1);
    EXPECT_EQ(replayInfo.steps, word(good, W_STEPS));
    playBack();
    EXPECT_EQ(replayResult, REPLAY_DONE);
    EXPECT_EQ(replayStepsPlayed, word(good, W_STEPS));
}

// A game from the menu whose first steps move the cursor to the next cell
// before fire starts it: the header's cell is not the one played, and the
// playback stops at the start with one line.
TEST_F(Replay, AGameOfAnotherCellThanItsHeaderIsRefused)
{
    fs::path file = dir / "menu.vrp";
    replayOut = file.c_str();
    clearVirtualKeys();
    hiScore[HISCORE_LAST_CELL] = 3;
    initTitle();
    mainLoopPass();
    virtualKeys[SDLK_LCTRL] = 1;
    for (int p = 0; p < 150; p++)
        mainLoopPass();
    clearVirtualKeys();
    initTitle();
    replayOut = NULL;
    Bytes good = slurp(file);
    ASSERT_EQ(word(good, W_CELL), 3u);
    std::vector<int> steps = decodeInputs(good);
    steps[0] = PAD_BUTTON1 | PAD_RIGHT; // held fire, but the cursor moves
    steps[1] = 0;
    Bytes forged = withInputs(good, steps);

    char why[128];
    ASSERT_TRUE(parseReplay(forged.data(), forged.size(), why, sizeof(why))) << why;
    testing::internal::CaptureStderr();
    playBack();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(replayResult, REPLAY_REFUSED);
    EXPECT_EQ(err, "replay refused: its game starts cell 4, its header names cell 3\n");
    EXPECT_EQ(replayStepsPlayed, 3u);
    mainLoopPass();
    EXPECT_EQ(status, TITLE) << "back on the title";
    EXPECT_EQ(replayMode, REPLAY_IDLE);

    // The driver refuses it too, in one line with exit status 2.
    fs::path bad = dir / "forged.vrp";
    std::ofstream(bad, std::ios::binary).write((const char *)forged.data(), forged.size());
    std::string cmd = std::string(VORTUXE_EMULATOR VORTUXE_RUN_DIR) + "/vortuxe-sim --replay " +
                      bad.string() + " --verify >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(system(cmd.c_str())), 2);
}

static std::string runSim(const std::string &args, int *rc)
{
    std::string cmd =
        std::string(VORTUXE_EMULATOR VORTUXE_RUN_DIR) + "/vortuxe-sim " + args + " 2>&1 >/dev/null";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    char line[512];
    while (p && fgets(line, sizeof(line), p))
        out += line;
    *rc = p ? WEXITSTATUS(pclose(p)) : -1;
    return out;
}

// The driver's verdicts on standard error: nothing for a faithful replay,
// one line for a damaged one and for one made with another pattern library.
TEST(ReplayDriver, VerdictsAndExitStatus)
{
    fs::path dir = fs::temp_directory_path() / ("vortuxe-replay-sim-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string good = std::string(VORTUXE_SOURCE_DIR) + "/tests/replays/cell-00.vrp";
    std::string data = std::string(" --data ") + VORTUXE_RUN_DATA;
    int rc;
    std::string out = runSim("--replay " + good + " --verify" + data, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "");

    Bytes b = slurp(good);
    b.resize(b.size() / 2);
    std::ofstream((dir / "cut.vrp").c_str(), std::ios::binary)
        .write((const char *)b.data(), (std::streamsize)b.size());
    out = runSim("--replay " + (dir / "cut.vrp").string() + " --verify" + data, &rc);
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(out, "vortuxe-sim: replay " + (dir / "cut.vrp").string() + ": truncated\n");

    // The same files but one pattern a byte longer.
    fs::path other = dir / "data";
    fs::create_directories(other);
    for (auto &e : fs::directory_iterator(VORTUXE_RUN_DATA))
        if (e.path().filename() != "zako" && e.path().filename() != "vortuxe.prf")
            fs::create_symlink(e.path(), other / e.path().filename());
    fs::copy(fs::path(VORTUXE_RUN_DATA) / "zako", other / "zako");
    fs::path first = *fs::directory_iterator(other / "zako");
    std::ofstream(first, std::ios::app) << "\n";
    out = runSim("--replay " + good + " --verify --data " + other.string(), &rc);
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(out, "vortuxe-sim: replay " + good + ": made with another pattern library\n");
    fs::remove_all(dir);
}
