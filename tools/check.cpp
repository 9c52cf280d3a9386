// vortuxe-check: runs each BulletML pattern of a directory alone, on the
// game's own foe pool, and reports what it does: whether it loads, how many
// bullets it fires, how crowded the field gets and whether the enemy goes.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "play/barragemanager.h"
#include "base/defs.h"
#include "base/degutil.h"
#include "play/foe.h"
#include "play/foecommand.h"
#include "play/patterncheck.h"
#include "base/savefile.h"
#include "patternstats.h"
#include "play/ship.h"
#include "play/shot.h"

// Walks each path given on the command line, gathers and sorts the pattern names of a directory,
// and parses each file once. The parsed pattern is then simulated for one or two roles at two
// ranks, and each run's measurements are turned into a printed row with at most one reason for
// failure. Options sit in file-level variables that must be set before the first path is checked,
// and two shared counters build up the summary and the exit status. The game's pool and counters
// are global, so runs go one after another, each starting from an emptied field.
static const char USAGE[] =
    "usage: vortuxe-check [options] DIR|FILE ...\n"
    "\n"
    "Runs every BulletML pattern (*.xml) of each DIR, or each FILE, alone on an\n"
    "empty field, the way the game runs it: the game's own file check and\n"
    "parser, its foe pool and BulletML binding, the ship resting at its start\n"
    "position and firing nothing. The pattern's category comes from the name\n"
    "of its directory, as in the game's data/ folder:\n"
    "  zako    run as a small enemy (3 hits)\n"
    "  middle  run as a middle-sized enemy (6 hits)\n"
    "  boss    run as a large enemy (9 hits) and again as the boss (128 hits,\n"
    "          its pattern restarting whenever it ends)\n"
    "Each role runs at rank 0.3 and at rank 1.0, for at most --steps logic\n"
    "steps; an enemy's run stops early once it is gone and the field is empty.\n"
    "\n"
    "One row per run: file, role, rank, verdict, bullets fired, the peak of\n"
    "live records on the field (enemy and bullets), what became of the enemy\n"
    "(\"left\" the field or vanished, its pattern \"ended\", or it \"stays\";\n"
    "the boss \"stays\" by design) with the step, the steps run, and the slowest\n"
    "step: the most calls the BulletML library made into the game in one step,\n"
    "a measure of the work the pattern asks for. A file that does not load gets\n"
    "one row with the reason, the same the game gives when it skips the file.\n"
    "\n"
    "A run is a problem (verdict FAIL, with the reason) when the file does not\n"
    "load, the game drops a runner of it for a fault (more than 4000 commands\n"
    "in one step, a library error), the pattern fires no bullet, a small or\n"
    "middle enemy neither leaves nor ends within the steps, the boss leaves the\n"
    "field (the stage could not be cleared), or at rank 1.0 the peak reaches\n"
    "--peak (the pool holds 1024 records, and a scene has several enemies at\n"
    "once), or the slowest step makes more than --budget calls. A directory\n"
    "with more than 32 patterns, or with none, is a problem too: the game loads\n"
    "only 32 of them, and does not start without one.\n"
    "\n"
    "options:\n"
    "  --steps N         steps per run (default 3000)\n"
    "  --peak N          peak of live records that counts as too many at rank\n"
    "                    1.0 (default 900)\n"
    "  --budget N        library calls allowed in the slowest step (default 5000;\n"
    "                    the shipped patterns stay under 300)\n"
    "  --category NAME   zako, middle or boss, for paths whose directory is not\n"
    "                    named so\n"
    "  --seed N          seed of the patterns' $rand (default 1)\n"
    "  --quiet           print only the problems and the summary\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 when no run is a problem, 1 when any is, 2 on bad usage.\n";

#define ENEMY_X 20480
#define ENEMY_Y 11264 // the middle of the band where enemies enter

// The order matters: the value indexes ROLE_NAME, and for the first three roles it is also passed
// to addFoe as the type and used as the index into shield. The boss takes its own constants
// instead.
enum { ROLE_SMALL, ROLE_MIDDLE, ROLE_LARGE, ROLE_BOSS };
static const char *ROLE_NAME[] = {"small", "middle", "large", "boss"};
// checkFile applies the peak limit by testing for at least 1.0, so the last entry has to stay
// exactly 1.0 for that limit to be applied.
static const double RANKS[] = {0.3, 1.0};

static int steps = 3000, peakLimit = 900, quiet = 0;
static long budget = 5000;
static unsigned int seed = 1;
// Both count beyond plain pattern runs: an unloadable file or a bad directory adds one to each,
// while the stats calls add to problems alone. So problems can exceed runs.
static int problems, runs;

// Steps are numbered from 1, and -1 in goneAt, endedAt or droppedAt means it did not happen.
// leftField has a meaning only when goneAt is set.
typedef struct {
    int fired, peak, goneAt, endedAt, leftField, stepsRun;
    long slowest;  // the most library calls of one step
    int droppedAt; // the step a runner of it was dropped for a fault, or -1
} RunResult;

// Does not return, so callers need no error path after it. It ends the whole program with status
// 2, even when earlier paths have already printed rows, and no summary follows. arg may be NULL.
static void die(const char *msg, const char *arg)
{
    char shown[PRINTABLE_MAX];
    fprintf(stderr, "vortuxe-check: %s%s\n", msg, arg ? printableName(arg, shown, sizeof(shown)) : "");
    exit(2);
}

// The index found is the category itself, compared elsewhere with BARRAGE_ZAKO and BARRAGE_MIDDLE.
// The match is exact and case-sensitive; -1 means no category has that name.
static int categoryOf(const char *name)
{
    int c;
    for (c = 0; c < BARRAGE_TYPE_NUM; c++)
        if (!strcmp(name, BARRAGE_DIR_NAME[c]))
            return c;
    return -1;
}

// The name of the directory a path names or lies in.
static std::string dirName(const std::string &path, int isDir)
{
    // Both "data/zako/" and "data/zako/a.xml" give "zako". A bare "a.xml" becomes "." and then
    // takes the last part of the working directory. If getcwd fails, "." itself is returned, which
    // matches a category only if one is so named.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (!isDir) {
        size_t s = p.rfind('/');
        p = s == std::string::npos ? "." : p.substr(0, s);
    }
    if (p == ".") {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
            p = cwd;
    }
    size_t s = p.rfind('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}

// Bullets added since the last step. A record added during a step at an
// index above its firer has moved once already (cnt 1); one added below it
// has not (cnt 0) and is counted then, not again at cnt 1.
static int prevCnt0[FOE_MAX];

// Call it exactly once after each moveFoes, because it also updates prevCnt0 for the next step. A
// bullet first seen with cnt 0 is counted and flagged; one step later its cnt of 1 meets the flag
// and is skipped. One first seen with cnt 1 finds no flag and is counted.
static int newBullets(void)
{
    int i, n = 0;
    for (i = 0; i < FOE_MAX; i++) {
        struct foe *f = &foe[i];
        int bullet = f->kind == KIND_ACTIVE_BULLET || f->kind == KIND_NORMAL_BULLET;
        if (bullet && (f->cnt == 0 || (f->cnt == 1 && !prevCnt0[i])))
            n++;
        // Written for every slot, bullet or not, so a flag lasts one step and cannot hide a later
        // bullet that reuses the slot.
        prevCnt0[i] = bullet && f->cnt == 0;
    }
    return n;
}

// Plays one role at one rank and measures it. The parser is borrowed: the caller keeps it for
// further runs and deletes it.
static RunResult runPattern(BulletMLParser *p, int role, double rank)
{
    RunResult r = {0, 0, -1, -1, 0, 0, 0, -1};
    struct foe *e;
    int s;

    startEmptyField(seed);
    memset(prevCnt0, 0, sizeof(prevCnt0));
    // The roles are the size classes; the others take their category's hits.
    if (role == ROLE_BOSS)
        e = addFoe(BOSS_X, BOSS_Y, rank, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, p);
    else
        e = addFoe(ENEMY_X, ENEMY_Y, rank, HEADING_DOWN, 0, role, shield[role], p);
    // The untouched result has fired at 0, so checkFile reports such a run as firing nothing, with
    // 0 steps.
    if (!e)
        return r;
    for (s = 1; s <= steps; s++) {
        // Copied before the move, since the record may be released or reused during the step. The
        // last position is then still there to tell leaving the field from vanishing inside it.
        Vector last = e->pos;
        int wasLive = e->kind == KIND_ENEMY;
        // Both are running totals that this loop never resets, so the work and the faults of one
        // step are the differences across moveFoes.
        long calls = runnerCalls, dropped = droppedRunners;
        moveFoes();
        // Only the first drop is kept; later ones do not move the step.
        if (droppedRunners != dropped && r.droppedAt < 0)
            r.droppedAt = s;
        tick++;
        if (runnerCalls - calls > r.slowest)
            r.slowest = runnerCalls - calls;
        r.fired += newBullets();
        int live = liveFoes();
        if (live > r.peak)
            r.peak = live;
        // The pool holds a boss that leaves the field at the edge.
        if (role == ROLE_BOSS && r.goneAt < 0 && e->kind == KIND_ENEMY && e->tail.x == e->pos.x &&
            e->tail.y == e->pos.y &&
            (e->pos.x == 0 || e->pos.x == FIELD_MAX_X || e->pos.y == 0 || e->pos.y == FIELD_MAX_Y)) {
            // Set at the first step the boss rests on an edge. The run goes on to the full number
            // of steps, because the early exit below excludes the boss.
            r.goneAt = s;
            r.leftField = 1;
        }
        // True only on the step where the record stops being an enemy, so a slot that stays empty
        // or becomes a bullet does not change goneAt again.
        if (wasLive && e->kind != KIND_ENEMY) {
            r.goneAt = s;
            r.leftField = last.x < 0 || last.x > FIELD_MAX_X || last.y < 0 || last.y > FIELD_MAX_Y ||
                          e->tail.x < 0 || e->tail.x > FIELD_MAX_X || e->tail.y < 0 ||
                          e->tail.y > FIELD_MAX_Y;
        }
        // An ended pattern does not stop the run: its enemy may still leave later, and its bullets
        // still count towards the peak. The boss is left out because its pattern restarts.
        if (e->kind == KIND_ENEMY && r.endedAt < 0 && role != ROLE_BOSS && e->runner &&
            e->runner->isEnd())
            r.endedAt = s;
        r.stepsRun = s;
        // Waits for the last bullet as well as the enemy, so shots fired just before it went still
        // count.
        if (role != ROLE_BOSS && e->kind != KIND_ENEMY && live == 0)
            break;
    }
    initFoes();
    return r;
}

// Counts the problem before the quiet test, and quiet hides only passing rows, so the summary is
// the same either way. An empty or NULL reason leaves out the dashes. The caller counts the run.
static void row(const char *file, const char *role, const char *rank, int fail, const char *rest,
                const char *reason)
{
    if (fail)
        problems++;
    if (quiet && !fail)
        return;
    char shown[PRINTABLE_MAX];
    printf("%-32s %-6s %-4s %-4s %s%s%s\n", printableName(file, shown, sizeof(shown)), role, rank,
           fail ? "FAIL" : "ok", rest, reason && *reason ? "  -- " : "", reason ? reason : "");
}

static void checkFile(const std::string &path, const std::string &shown, int category)
{
    char why[256], rank[8], rest[128], reason[160];
    // One parse serves all runs of the file: two for a small or middle enemy, four for a boss
    // pattern. On failure the reason comes back in why.
    BulletMLParser *p = parseBarrage(path.c_str(), why, sizeof(why));
    if (!p) {
        runs++;
        row(shown.c_str(), "-", "-", 1, "", why);
        return;
    }
    int roles[2], roleNum = 0;
    if (category == BARRAGE_ZAKO)
        roles[roleNum++] = ROLE_SMALL;
    else if (category == BARRAGE_MIDDLE)
        roles[roleNum++] = ROLE_MIDDLE;
    else {
        roles[roleNum++] = ROLE_LARGE;
        roles[roleNum++] = ROLE_BOSS;
    }
    for (int k = 0; k < roleNum; k++)
        for (double rk : RANKS) {
            int role = roles[k];
            RunResult r = runPattern(p, role, rk);
            char fate[40];
            runs++;
            // Being gone outranks having ended: a pattern that ended at step 400 and whose enemy
            // left at step 520 shows as "left 520".
            if (r.goneAt >= 0)
                snprintf(fate, sizeof(fate), "%s %d", r.leftField ? "left" : "vanished", r.goneAt);
            else if (r.endedAt >= 0)
                snprintf(fate, sizeof(fate), "ended %d", r.endedAt);
            else
                snprintf(fate, sizeof(fate), "stays");
            // An empty reason is what marks a pass. The tests run in order and the first that
            // matches is the only one reported, so a dropped runner is named rather than the lack
            // of bullets it may have caused.
            reason[0] = '\0';
            if (r.droppedAt >= 0)
                snprintf(reason, sizeof(reason), "dropped at step %d: %s", r.droppedAt, droppedWhy);
            else if (r.fired == 0)
                snprintf(reason, sizeof(reason), "fires nothing");
            else if ((role == ROLE_SMALL || role == ROLE_MIDDLE) && r.goneAt < 0 && r.endedAt < 0)
                snprintf(reason, sizeof(reason), "never leaves nor ends in %d steps", steps);
            else if (role == ROLE_BOSS && r.goneAt >= 0)
                snprintf(reason, sizeof(reason), "the boss is driven off the field at step %d",
                         r.goneAt);
            else if (rk >= 1.0 && r.peak >= peakLimit)
                snprintf(reason, sizeof(reason), "peak %d at rank 1.0 reaches the limit %d", r.peak,
                         peakLimit);
            else if (r.slowest > budget)
                snprintf(reason, sizeof(reason), "its slowest step makes %ld calls, beyond %ld",
                         r.slowest, budget);
            snprintf(rank, sizeof(rank), "%.1f", rk);
            snprintf(rest, sizeof(rest), "fired %-5d peak %-4d %-13s steps %-5d slowest %ld", r.fired,
                     r.peak, fate, r.stepsRun, r.slowest);
            row(shown.c_str(), ROLE_NAME[role], rank, reason[0] != '\0', rest, reason);
        }
    problems += statsPattern(p, category, shown.c_str());
    delete p;
}

static void checkPath(const std::string &path, int forced)
{
    struct stat st;
    if (stat(path.c_str(), &st) < 0)
        die("cannot read ", path.c_str());
    int isDir = S_ISDIR(st.st_mode);
    std::string dn = dirName(path, isDir);
    // A category given by option wins over the directory name, and it then applies to every path
    // on the command line.
    int category = forced >= 0 ? forced : categoryOf(dn.c_str());
    if (category < 0)
        die("cannot tell the category (zako, middle or boss) of ", path.c_str());
    if (!isDir) {
        checkFile(path,
                  dn + "/" + path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1),
                  category);
        return;
    }
    std::vector<std::string> names;
    DIR *d = opendir(path.c_str());
    if (!d)
        die("cannot open directory ", path.c_str());
    struct dirent *ent;
    while ((ent = readdir(d)) != NULL)
        if (isPatternName(ent->d_name))
            names.push_back(ent->d_name);
    closedir(d);
    // readdir promises no order, so sorting keeps the rows the same from one machine or run to the
    // next.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
        checkFile(path + "/" + n, dn + "/" + n, category);
    // Every file has been checked by now, including those past the limit. 33 patterns with a limit
    // of 32 therefore give their normal rows plus this failing one.
    if ((int)names.size() > BARRAGE_PATTERN_MAX) {
        char why[128];
        snprintf(why, sizeof(why), "%d patterns; the game loads only %d of them", (int)names.size(),
                 BARRAGE_PATTERN_MAX);
        runs++;
        row((dn + "/").c_str(), "-", "-", 1, "", why);
    }
    if (names.empty()) {
        runs++;
        row((dn + "/").c_str(), "-", "-", 1, "",
            "no .xml files: the game does not start without a pattern here");
    }
}

int main(int argc, char **argv)
{
    std::vector<std::string> paths;
    int forced = -1, rules = 0;
    double likeMax = 0;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it and the value is
        // not read as an option or path.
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
            // atoi gives 0 for text that is not a number, so such a value is refused here too.
            if (steps < 1)
                die("--steps wants a positive number", NULL);
        } else if (a == "--peak") {
            peakLimit = atoi(next());
        } else if (a == "--budget") {
            budget = atol(next());
        } else if (a == "--category") {
            forced = categoryOf(next());
            if (forced < 0)
                die("--category wants zako, middle or boss", NULL);
        } else if (a == "--seed") {
            seed = (unsigned int)strtoul(next(), NULL, 10);
        } else if (a == "--quiet") {
            quiet = 1;
        } else if (a == "--rules") {
            rules = 1;
        } else if (a == "--likeness") {
            // The length test lets a lone "-" through as a path instead of an unknown option.
            likeMax = atof(next());
        } else if (a.size() > 1 && a[0] == '-') {
            die("unknown option ", argv[i]);
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) {
        fputs(USAGE, stderr);
        return 2;
    }
    // Runs after all arguments are read and before any path, so an option counts for every path
    // even when it is written after them.
    statsOptions(rules, likeMax, seed);
    for (const std::string &p : paths)
        checkPath(p, forced);
    // Comes after the last path and before the summary, so what it returns is in both the printed
    // total and the exit status.
    problems += statsLikeness();
    printf("%d run%s, %d problem%s\n", runs, runs == 1 ? "" : "s", problems, problems == 1 ? "" : "s");
    return problems ? 1 : 0;
}
