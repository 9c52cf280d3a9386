// vortuxe-sim: the game's real start-up and main loop under SDL's dummy
// video driver, with a virtual clock, scripted input and frame dumps.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "platform/config.h"
#include "flow/crowdscene.h"
#include "base/degutil.h"
#include "play/foe.h"
#include "platform/input.h"
#include "play/patterncheck.h"
#include "randominput.h"
#include "state/replay.h"
#include "base/savefile.h"
#include "platform/screen.h"
#include "platform/screenshot.h"
#include "play/ship.h"
#include "platform/video.h"
#include "virtualclock.h"
#include "loop/vortuxe.h"
#include "platform/window.h"

// Parses the command line into locals, the script and dumps lists and the game's own globals, then
// sets up the data path, scores file and virtual clock before startUp(), which relies on them.
// Each turn of the loop in main then sets the virtual keys, runs one pass of the game's main loop
// and reports what changed, with the game's tick and status as the shared record of progress.
// Patterns, crowds and replays start between start-up and the first pass. An exit handler prints
// the last line, so runs ended through exit() report as well.
static const char USAGE[] =
    "usage: vortuxe-sim [options]\n"
    "\n"
    "Runs Vortuxe headless: the real start-up and main loop under SDL's dummy\n"
    "video driver, on a virtual clock (time passes only when the game sleeps,\n"
    "so the start-up fades take no wall time and every run is repeatable).\n"
    "\n"
    "options:\n"
    "  --steps N         logic steps to run (default 600); the run ends after\n"
    "                    the pass that reaches step N\n"
    "  --data DIR        data directory (default: data/ beside this program)\n"
    "  --input FILE      scripted input, see below\n"
    "  --dump STEP:FILE  after the pass that reaches STEP, write the displayed\n"
    "                    frame to FILE (.png or .bmp) and print its hash;\n"
    "                    may be given many times; STEP 0 is the last start-up\n"
    "                    frame (title letters, logo and full loading bar)\n"
    "  --hash STEP       print the hash of the frame at STEP without a file\n"
    "  --seed N          start value of the virtual clock (default 0); it seeds\n"
    "                    rand() and the endless modes, as the tick count does\n"
    "  --start CELL      start the game on menu CELL (0-13) right after start-up\n"
    "  --place FILE      start a game on an empty stage and place the BulletML\n"
    "                    pattern FILE as one enemy at the top of the field\n"
    "  --boss            with --place: place it as the boss (128 hits)\n"
    "  --type N          with --place: enemy size class 0-2 (default 0)\n"
    "  --rank R          with --place: BulletML rank (default 0.5)\n"
    "  --invincible      keep the ship invincible\n"
    "  --crowd           start on the densest boss scene (every boss pattern at\n"
    "                    rank 1.0, the boss healed, the ship invincible and\n"
    "                    firing), the crowded field of the benchmarks\n"
    "  --record FILE     write the replay of the game played to FILE (a game\n"
    "                    ends on the title or when the run ends)\n"
    "  --replay FILE     play a replay instead of the input script, until its\n"
    "                    end; prints 'replay end steps N score S frame H'\n"
    "  --verify          with --replay: compare every checksum, the end and the\n"
    "                    last picture; exit 1 at the first difference. A file\n"
    "                    that is damaged, made with another pattern library,\n"
    "                    game version or format version, or whose game starts\n"
    "                    another cell than its header names: one line and exit 2.\n"
    "                    A replay watched from the title is always compared, as\n"
    "                    the game compares it\n"
    "  --catch-up SEED   make every pass run a random 1 to 5 logic steps, as a\n"
    "                    starved CPU does (the clock jumps ahead before it)\n"
    "  --trace           print every logic step's status, score and pool count\n"
    "  --real-time       sleep as the game sleeps, in wall time too: the game\n"
    "                    runs at its own pace (to hear or record its sound)\n"
    "  --scale N         present into a window N times larger (1-8); the frame\n"
    "                    hashes and dumps stay those of the 320 x 240 picture\n"
    "  --shot STEP       press F12 after the pass that reaches STEP: the game\n"
    "                    saves that frame in $HOME/.vortuxe/screenshots/\n"
    "  --config FILE     read the options file FILE (volumes, keys, pad buttons)\n"
    "                    as the game reads $HOME/.vortuxe/vortuxe.cfg; without it\n"
    "                    the driver uses the built-in controls\n"
    "  --pref FILE       keep the scores in FILE, and the replays beside it\n"
    "  --help            this text\n"
    "\n"
    "Input script: one line per change, '#' starts a comment:\n"
    "  STEP [KEY ...]    from logic step STEP on, exactly these keys are held\n"
    "KEY is up, down, left, right, fire (Left Ctrl), slow (Left Alt),\n"
    "pause (Return), quit (Escape) or any other key by its SDL name, '_' for a\n"
    "space (z, space, left_shift). Keys are read once per pass, as the game\n"
    "reads them; after start-up each pass runs one logic step.\n"
    "\n"
    "Output: 'step S status NAME' at every scene change, 'frame S hash H [FILE]'\n"
    "for every dump, and a last line 'end step S status NAME score N left N\n"
    "scene N foes N'. Exit status 0 when the steps ran out, and 0 when the\n"
    "game itself quit (Escape on the title, the QUIT cell, QUIT in the pause\n"
    "menu), as the game does: a quit is no failure. In a game Escape opens\n"
    "the pause menu, as Return does.\n";

// Indexed directly by the game's status, so the order here must follow the values of those
// constants. A new scene needs its name added, or the lookup reads past the end.
static const char *STATUS_NAME[] = {"TITLE", "IN_GAME", "GAMEOVER", "STAGE_CLEAR", "PAUSE"};

// One line of the input script. An empty key list is meaningful: a line holding just "120" lets go
// of everything from step 120 on.
struct InputLine {
    int step;
    std::vector<int> keys;
};

// One requested frame. An empty file name asks for the hash alone, and done keeps a frame from
// being taken twice, because the loop tests for a step reached or passed, not for an exact match.
struct Dump {
    int step;
    std::string file;
    bool done;
};

// Kept in file order and never sorted. A second --input appends to the first.
static std::vector<InputLine> script;
static std::vector<Dump> dumps;

// The game's own key names, tried before SDL's, so "up" or "fire" in a script means the control
// and not a key that SDL might call the same.
static const struct {
    const char *name;
    int key;
} KEY_NAMES[] = {
    {"up", KEY_UP},     {"down", KEY_DOWN}, {"left", KEY_LEFT},   {"right", KEY_RIGHT},
    {"fire", KEY_FIRE}, {"slow", KEY_SLOW}, {"pause", KEY_PAUSE}, {"quit", KEY_QUIT},
};

// Leaves through exit(), so exit handlers run: once main has registered printEnd, a failure here
// still prints the end line. Pass NULL as arg when the message needs no detail.
static void die(const char *msg, const char *arg)
{
    fprintf(stderr, "vortuxe-sim: %s%s\n", msg, arg ? arg : "");
    exit(2);
}

// Nothing was played: no end line.
static void dieReplay(const char *file, const char *why)
{
    fprintf(stderr, "vortuxe-sim: replay %s: %s\n", file, why);
    // _Exit skips the exit handlers, which is what suppresses the end line, but it need not flush
    // stdio either. Without this flush, lines already printed could be lost when stdout is a pipe.
    fflush(stdout);
    _Exit(2);
}

static void readScript(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
        die("cannot read input script ", path);
    char line[1024];
    while (fgets(line, sizeof(line), f)) {
        // The comment is cut off before the line is split, so "60 fire # go" gives step 60 with
        // one key, and a line that is all comment has no token left and is skipped.
        char *hash = strchr(line, '#');
        if (hash)
            *hash = '\0';
        char *tok = strtok(line, " \t\r\n");
        if (!tok)
            continue;
        InputLine in;
        in.step = atoi(tok);
        while ((tok = strtok(NULL, " \t\r\n"))) {
            size_t k;
            for (k = 0; k < sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0]); k++)
                if (!strcmp(tok, KEY_NAMES[k].name))
                    break;
            if (k < sizeof(KEY_NAMES) / sizeof(KEY_NAMES[0])) {
                in.keys.push_back(KEY_NAMES[k].key);
                continue;
            }
            // Underscores turn into spaces because blanks separate the tokens: "left_shift" is
            // looked up as "left shift". A lone "_" is left as it is, so the underscore key can
            // still be named.
            std::string name = tok;
            for (char &c : name)
                if (c == '_' && name.size() > 1)
                    c = ' ';
            int code = keyByName(name.c_str());
            if (code < 0)
                die("unknown key in input script: ", tok);
            in.keys.push_back(code);
        }
        script.push_back(in);
    }
    fclose(f);
}

// Holds the keys of the last script line at or before step.
static void applyScript(int step)
{
    const InputLine *cur = NULL;
    // The search runs through the whole list and the last match in file order wins, so script
    // lines must be in rising step order. With lines for steps 10, 50 and 30, step 60 would get
    // the keys of step 30. Of two lines for one step, the later counts.
    for (const InputLine &in : script)
        if (in.step <= step)
            cur = &in;
    // Clearing first releases the keys of the previous line. Before the first line is due, nothing
    // is held.
    clearVirtualKeys();
    if (cur)
        for (int k : cur->keys)
            virtualKeys[k] = 1;
}

// Hashes the displayed frame and, given a file name, writes it too. The hash comes from
// frameHash() and not from the file, so it is the same for either format. A failed write ends the
// run with status 2.
static void dumpFrame(int step, const std::string &file)
{
    unsigned int h = frameHash();
    if (file.empty()) {
        printf("frame %d hash %08x\n", step, h);
        return;
    }
    int ok;
    size_t len = file.size();
    // The ending is compared without regard to case. Every other name, with or without an ending,
    // gets a PNG.
    if (len > 4 && !strcasecmp(file.c_str() + len - 4, ".bmp")) {
        ok = SDL_SaveBMP(real_video, file.c_str()) == 0;
    } else {
        ok = writeSurfacePng(file.c_str(), real_video) == 0;
    }
    if (!ok)
        die("cannot write ", file.c_str());
    printf("frame %d hash %08x %s\n", step, h, file.c_str());
}

// Takes no arguments because atexit() calls it; all it prints comes from the game's globals.
static void printEnd(void)
{
    printf("end step %d status %s score %d left %d scene %d foes %d\n", tick, STATUS_NAME[status], score,
           left, stageState.scene, liveFoes());
    fflush(stdout);
}

// The process's peak resident memory so far, for soak runs.
static void printRss(void)
{
    // On Linux ru_maxrss is in kB and is a high-water mark: it never falls, so a steady rise over
    // a long run is the sign of growth, while memory given back does not show.
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("rss step %d maxrss %ld kB\n", tick, ru.ru_maxrss);
    fflush(stdout);
}

// The marks around the measured passes: empty, out of line and never cloned,
// so that an instruction counter finds them by name (scripts/console-
// instructions.sh, callgrind's --toggle-collect=countedPass).
#if defined(__GNUC__) && !defined(__clang__)
#define COUNTED __attribute__((noipa))
#else
// noipa is GCC's own attribute, so other compilers get noinline. The empty asm statement in each
// body counts as a side effect, which keeps calls to an otherwise empty function from being
// dropped.
#define COUNTED __attribute__((noinline))
#endif
// C linkage keeps the symbol name unmangled, so a counter can be given plain "countBegin".
extern "C" COUNTED void countBegin(void)
{
    __asm__ volatile("");
}
extern "C" COUNTED void countEnd(void)
{
    __asm__ volatile("");
}

// The start-up's end: the first pass that shows the title is over
// (scripts/console-instructions.sh, scripts/bench-instructions.sh).
extern "C" COUNTED void titleShown(void)
{
    __asm__ volatile("");
}

// One pass as the benchmarks count it: keeping the crowded scene, then the
// main loop's pass.
extern "C" COUNTED int countedPass(int crowd)
{
    countBegin();
    if (crowd)
        holdCrowdScene();
    // The result waits in a local so that countEnd() is called before returning; otherwise the
    // driver's own printing and bookkeeping would fall between the marks.
    int quit = mainLoopPass();
    countEnd();
    return quit;
}

// Starts a game on an empty stage and puts one pattern on the field.
static void placePattern(const char *file, int boss, int type, double rank)
{
    // Loaded before the scene is built, so a file that cannot be used stops the run first.
    BulletMLParser *p = loadBarrage(file);
    if (!p)
        die("cannot use pattern ", file);
    buildEmptyScene();
    // A boss ignores type. Otherwise type also indexes shield[], which is why main limits it to 0
    // to 2. Positions are in 1/256 pixel: 10240 is 40 pixels from the top.
    if (boss)
        addFoe(BOSS_X, BOSS_Y, rank, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, p);
    else
        addFoe(BOSS_X, 10240, rank, HEADING_DOWN, 0, type, shield[type], p);
}

int main(int argc, char **argv)
{
    int steps = 600, seed = 0, startCell = -1, boss = 0, type = 0, invincible = 0, trace = 0;
    // -1 stands for "not given" here as for startCell and countFrom, since 0 is a valid step or
    // cell.
    int shotStep = -1;
    double rank = 0.5;
    const char *dataDir = NULL, *place = NULL, *pref = "", *replayFile = NULL;
    int randomInput = 0, rssEvery = 0, verify = 0, crowd = 0, empty = 0, countFrom = -1;
    int catchUp = 0;
    unsigned int catchUpRnd = 0;

    // Options act as they are read: scripts and the options file are loaded at once, and for a
    // repeated single-value option the last one wins. Checks on combinations have to wait until
    // the loop is done.
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Captures i by reference and moves it on, so the outer loop does not take the value for
        // another option.
        auto next = [&]() -> const char * {
            if (i + 1 >= argc)
                die("missing value after ", argv[i]);
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            fputs(USAGE, stdout);
            return 0;
        } else if (a == "--steps") {
            steps = atoi(next());
        } else if (a == "--data") {
            dataDir = next();
        } else if (a == "--input") {
            readScript(next());
        } else if (a == "--dump" || a == "--hash") {
            const char *v = next();
            Dump d;
            // atoi stops at the colon: "120:out.png" gives step 120, and the file name is all that
            // follows the first colon, so it may contain colons itself.
            d.step = atoi(v);
            d.done = false;
            const char *colon = strchr(v, ':');
            if (a == "--dump") {
                if (!colon)
                    die("--dump wants STEP:FILE, got ", v);
                d.file = colon + 1;
            }
            dumps.push_back(d);
        } else if (a == "--seed") {
            seed = atoi(next());
        } else if (a == "--start") {
            startCell = atoi(next());
            if (startCell < 0 || startCell >= GAME_CELLS)
                die("--start wants a cell 0-13", NULL);
        } else if (a == "--place") {
            place = next();
        } else if (a == "--boss") {
            boss = 1;
        } else if (a == "--type") {
            type = atoi(next());
            if (type < 0 || type > 2)
                die("--type wants 0, 1 or 2", NULL);
        } else if (a == "--rank") {
            rank = atof(next());
        } else if (a == "--real-time") {
            virtualPaced = 1;
        } else if (a == "--invincible") {
            invincible = 1;
        } else if (a == "--crowd") {
            crowd = 1;
        } else if (a == "--catch-up") {
            catchUp = 1;
            catchUpRnd = (unsigned int)strtoul(next(), NULL, 10);
        } else if (a == "--empty") {
            empty = 1;
        } else if (a == "--count-from") {
            countFrom = atoi(next());
            if (countFrom < 0)
                die("--count-from wants a step count of 0 or more", NULL);
        } else if (a == "--trace") {
            trace = 1;
        } else if (a == "--random-input") {
            randomInput = 1;
            initRandomInput((unsigned int)strtoul(next(), NULL, 10));
        } else if (a == "--rss-every") {
            rssEvery = atoi(next());
            if (rssEvery <= 0)
                die("--rss-every wants a step count above 0", NULL);
        } else if (a == "--record") {
            replayOut = next();
        } else if (a == "--replay") {
            replayFile = next();
        } else if (a == "--verify") {
            verify = 1;
        } else if (a == "--scale") {
            videoScale = atoi(next());
            if (videoScale < 1 || videoScale > SCALE_MAX)
                die("--scale wants 1-8", NULL);
        } else if (a == "--shot") {
            shotStep = atoi(next());
        } else if (a == "--config") {
            const char *c = next();
            if (loadConfig(c) < 0)
                die("cannot read the options file ", c);
        } else if (a == "--pref") {
            pref = next();
            if (!pref[0])
                die("--pref wants a file name", NULL);
        } else {
            die("unknown option ", argv[i]);
        }
    }

    // The last argument 0 leaves a value already in the environment alone, so a caller can choose
    // a real driver. SDL reads these when it opens video and audio, hence before startUp().
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (dataDir ? setDataDir(dataDir) < 0 : setDataPath(argv[0]) < 0)
        die("data path too long", NULL);
    // The sim is not named vortuxe.dge, so its own directory is the prefix.
    printf("DataPath is %s\n", datapath);
    setPrefFile(pref); // never the player's file unless asked for
    loadUserPatterns = 0;
    // Has to precede startUp(), so that the fades run on virtual time and the seed is already the
    // clock's start value.
    useVirtualClock((uint32_t)seed);
    clearVirtualKeys();
    // Registered only now, so a bad option above ends without an end line, while the failures
    // below through die() do print one.
    atexit(printEnd);

    // crowd and empty are 0 or 1, so a sum of 2 means both were given.
    if ((crowd || empty) && (replayFile || replayOut || place || startCell >= 0 || crowd + empty > 1))
        die("--crowd and --empty run alone: no --replay, --record, --place or --start", NULL);
    if (replayFile && (startCell >= 0 || place || invincible || replayOut))
        die("--replay plays alone: no --start, --place, --invincible or --record", NULL);
    if (replayOut && (place || invincible))
        die("--record cannot replay --place or --invincible", NULL);
    if (verify && !replayFile)
        die("--verify needs --replay", NULL);
    char why[160];
    replayVerify = replayFile ? verify : 1; // the title's replays are checked, as in the game
    if (replayFile && !loadReplay(replayFile, why, sizeof(why)))
        dieReplay(replayFile, why);

    // A replay is loaded before start-up, so a bad file is reported early, but started only after
    // it, once there is a running game to play it in.
    startUp();
    if (replayFile && !startReplay(why, sizeof(why)))
        dieReplay(replayFile, why);
    if (startCell >= 0) {
        hiScore[HISCORE_LAST_CELL] = startCell;
        initGame(startCell);
    }
    if (place)
        placePattern(place, boss, type, rank);
    if (crowd)
        buildCrowdScene();
    if (empty)
        buildEmptyScene();

    // Step 0 shows the last start-up frame: the logo and the full loading bar.
    for (Dump &d : dumps)
        if (d.step <= 0) {
            dumpFrame(0, d.file);
            d.done = true;
        }
    // Taken after any game or scene has been set up, so the loop reports only changes from this
    // point on.
    int lastStatus = status;
    printf("step %d status %s\n", tick, STATUS_NAME[status]);
    int nextRss = rssEvery;
    long counted = 0, countedLive = 0;
    int titleMarked = 0;
    // A replay runs until its result is settled and ignores --steps. Otherwise a pass may run
    // several steps and overshoot: with --catch-up, a pass begun at step 599 of 600 can end at
    // 604.
    while (replayFile ? replayResult == REPLAY_RUNNING : tick < steps) {
        // Random play takes precedence over the script. In a plain replay neither is applied, so
        // the driver leaves the keys alone.
        if (randomInput)
            applyRandomInput();
        else if (!replayFile)
            applyScript(tick);
        // Written again before every pass, so whatever the last pass did to the counter is made
        // good.
        if (invincible)
            ship.invCnt = 64;
        // Must come after the input above, which clears all virtual keys and would let go of fire
        // again.
        if (crowd)
            virtualKeys[SDLK_LCTRL] = 1;
        // Queued as an SDL event for the coming pass to read, while the frame of that step is
        // still the displayed one. Resetting shotStep makes it a single press.
        if (shotStep >= 0 && tick >= shotStep) {
            SDL_Event f12;
            memset(&f12, 0, sizeof(f12));
            f12.type = SDL_KEYDOWN;
            f12.key.keysym.sym = KEY_SCREENSHOT;
            SDL_PushEvent(&f12);
            shotStep = -1;
        }
        if (catchUp) {
            // The clock jumps 1 to 5 steps past the loop's reference.
            catchUpRnd = catchUpRnd * 1103515245u + 12345u;
            // The high bits are used because the low bits of such a generator repeat after short
            // cycles. With SEED 0 the first value is 12345, whose upper half is 0, so the pass
            // gets 1 step; the next upper half is 54236, remainder 1, so 2 steps.
            virtualNow = loopRef + (1 + (catchUpRnd >> 16) % 5) * interval;
        }
        int quit;
        // Both branches do the same work and differ only in the marks, so --count-from does not
        // change how the game runs.
        if (countFrom >= 0 && tick >= countFrom) {
            quit = countedPass(crowd);
            counted++;
            // Added up outside the marks, so this walk over the foes is not part of the measured
            // cost.
            countedLive += liveFoes();
        } else {
            if (crowd)
                holdCrowdScene();
            quit = mainLoopPass();
        }
        // Leaves before any status, trace or dump is printed for the unfinished step. Other quits
        // are handled at the end of the turn, after those reports.
        if (quit == PASS_QUIT_NOW)
            shutDown(); // the menu's quit: the pass stopped in its step
        // Happens once per run. With --start it waits until the game first comes back to the
        // title.
        if (!titleMarked && status == TITLE) {
            titleShown();
            titleMarked = 1;
        }
        if (status != lastStatus) {
            // Coming from the title is what makes it a new game; a return from PAUSE to IN_GAME is
            // not counted as one.
            if (randomInput && status == IN_GAME && lastStatus == TITLE)
                printf("game step %d cell %d\n", tick, slcStg);
            printf("step %d status %s\n", tick, STATUS_NAME[status]);
            lastStatus = status;
        }
        if (rssEvery && tick >= nextRss) {
            printRss();
            // Advances by the period and not from tick, so the reports keep to its multiples: with
            // a period of 100, a report made at step 103 is followed by one due at 200.
            nextRss += rssEvery;
        }
        if (trace)
            printf("trace %d %s score %d left %d scene %d foes %d interval %d\n", tick,
                   STATUS_NAME[status], score, left, stageState.scene, liveFoes(), interval);
        for (Dump &d : dumps)
            if (!d.done && tick >= d.step) {
                // Prints the step really reached: a dump asked for at 100 says 102 if the pass
                // went from 99 to 102.
                dumpFrame(tick, d.file);
                d.done = true;
            }
        if (quit)
            shutDown();
    }
    // The mean number of live foes per counted pass, rounded down, or 0 when the run ended before
    // any pass was counted.
    if (countFrom >= 0)
        printf("counted passes %ld live %ld\n", counted, counted ? countedLive / counted : 0);
    if (replayFile) {
        printf("replay end steps %u score %d frame %08x\n", replayStepsPlayed, score, replayFrameSeen);
        // A replay that differs gives exit status 1 and a refused one 2; any other result falls
        // through to 0.
        if (replayResult == REPLAY_DESYNC || replayResult == REPLAY_REFUSED) {
            closeAll();
            return replayResult == REPLAY_DESYNC ? 1 : 2;
        }
    }
    // printEnd runs after main returns, so the state it reads, the foe pool included, must still
    // be readable after closeAll().
    closeAll();
    return 0;
}
