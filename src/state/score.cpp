// Game state: the running score, ships left and extra ships, the bonus
// items' worth, the scene bests, the panels' view of them, and the
// preference file that keeps the best scores.
#include "state/score.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "base/defs.h"
#include "base/savefile.h"
#include "platform/soundmanager.h"
#include "state/stage.h"

// ---- tables ----------------------------------------------------------------

#define FIRST_EXTEND 200000
#define FIRST_EXTEND_ADD 300000
#define EXTEND_ADD 500000
#define START_LEFT 2
#define LEFT_MAX 9
#define LEFT_BONUS 100000
#define NO_EXTEND 999999999
#define SCORE_CAP 999999999

#define DEFAULT_TOTAL 100000
#define DEFAULT_SCENE 10000

// ---- state -----------------------------------------------------------------

int score, left, stage, nextExtend, ssSc;
static int neAdd; // next extend add: the step to the one after
int bonusScore = BONUS_SCORE_MIN;
SceneSummary sceneSummary = {-1, 0, 0};
int hiScore[HISCORE_NUM];
int shownScore = -1;
RPanelView rpanelView;

// ---- what the panels show --------------------------------------------------

void markScorePanel(void)
{
    shownScore = -1;
}

// The right panel is drawn from the values of the moment a rule asks, at
// the next frame: a later change of scene alone leaves it as it was.
void askRPanel(void)
{
    RPanelView *v = &rpanelView;
    v->due = 1;
    v->left = left;
    v->stage = stage;
    v->scene = stageState.scene;
    v->endless = stageState.endless;
    v->summary = sceneSummary;
}

void resetBonusScore(void)
{
    bonusScore = BONUS_SCORE_MIN;
    markScorePanel();
}

// ---- score, ships, extends -------------------------------------------------

void initGameState(int cell)
{
    nextExtend = FIRST_EXTEND;
    neAdd = FIRST_EXTEND_ADD;
    left = START_LEFT;
    hiScore[HISCORE_LAST_CELL] = cell;
    sceneSummary.scene = -1;
    score = 0;
    ssSc = 0;
    markScorePanel();
    stage = cell;
    askRPanel();
}

int extendShip(void)
{
    if (left >= LEFT_MAX)
        return 0;
    left++;
    askRPanel();
    return 1;
}

// At most one ship per call, even when the points cross two thresholds.
void addScore(int s)
{
    score += s;
    if (score >= nextExtend) {
        nextExtend += neAdd;
        neAdd = EXTEND_ADD;
        if (extendShip())
            playChunk(SND_EXTEND);
    }
}

int decrementShip(void)
{
    left--;
    askRPanel();
    return left < 0;
}

// The ships in reserve pay out at the boss; no extra ship is given in the
// stage-clear screen that follows.
void addLeftBonus(void)
{
    score += left * LEFT_BONUS;
    nextExtend = NO_EXTEND;
    if (score >= NO_EXTEND) {
        nextExtend = neAdd + NO_EXTEND;
        neAdd = EXTEND_ADD;
        if (extendShip())
            playChunk(SND_EXTEND);
    }
}

static int clampScore(long long v)
{
    if (v > SCORE_CAP)
        return SCORE_CAP;
    if (v < -SCORE_CAP)
        return -SCORE_CAP;
    return (int)v;
}

// Books the scene just finished against its best. Scene bests exist only for
// scenes 0..9 of stages 0..9; a boss that outlives its scene runs into scenes
// without a record, which leave the bests and the summary alone.
void setClearScore(void)
{
    int points = score - ssSc;
    if (stage < 0 || stage >= STAGE_NUM || stageState.scene < 0 || stageState.scene >= SCENE_NUM) {
        ssSc = score;
        return;
    }
    int *best = &hiScore[SCENE_BEST + STAGE_NUM * stage + stageState.scene];
    sceneSummary.scene = stageState.scene;
    sceneSummary.offset = clampScore((long long)points - *best);
    sceneSummary.score = points;
    if (*best < points)
        *best = points;
    askRPanel();
    ssSc = score;
}

void setHiScore(void)
{
    if (stage < 0 || stage >= GAME_CELLS)
        return;
    if (hiScore[stage] < score)
        hiScore[stage] = score;
}

// ---- preference file -------------------------------------------------------

// File word order: per stage its total then its ten scene bests, then the
// four endless totals, then the last cell. Maps file word 1.. to hiScore.
static int prefIndex(int word)
{
    int w = word - 1;
    if (w < STAGE_NUM * (SCENE_NUM + 1)) {
        int s = w / (SCENE_NUM + 1), n = w % (SCENE_NUM + 1);
        return n == 0 ? s : SCENE_BEST + STAGE_NUM * s + (n - 1);
    }
    w -= STAGE_NUM * (SCENE_NUM + 1);
    return w < GAME_CELLS - STAGE_NUM ? STAGE_NUM + w : HISCORE_LAST_CELL;
}

static void setDefaultPreference(void)
{
    for (int i = 0; i < GAME_CELLS; i++)
        hiScore[i] = DEFAULT_TOTAL;
    for (int i = GAME_CELLS; i < HISCORE_LAST_CELL; i++)
        hiScore[i] = DEFAULT_SCENE;
    hiScore[HISCORE_LAST_CELL] = 0;
}

enum { PREF_ABSENT, PREF_READ, PREF_FOREIGN };

// Reads one preference file into hiScore: PREF_READ when it is this game's
// file, PREF_ABSENT when there is none, else PREF_FOREIGN with what it is
// (unreadable, not a regular file, another version, damaged) in what.
static int readPreference(const char *path, char *what, size_t whatLen)
{
    int words[PREF_WORDS];
    unsigned char bytes[sizeof(words) + 1];
    if (!path)
        return PREF_ABSENT;
    errno = 0;
    FILE *f = openRegularFile(path);
    if (!f) {
        if (errno == ENOENT)
            return PREF_ABSENT;
        if (errno)
            snprintf(what, whatLen, "cannot be read (%s)", strerror(errno));
        else
            snprintf(what, whatLen, "is not a regular file");
        return PREF_FOREIGN;
    }
    // A byte more than the file should hold tells a longer file.
    size_t n = fread(bytes, 1, sizeof(bytes), f);
    int bad = ferror(f);
    struct stat st;
    long long size = fstat(fileno(f), &st) == 0 ? (long long)st.st_size : (long long)n;
    fclose(f);
    if (bad) {
        snprintf(what, whatLen, "cannot be read (read error)");
        return PREF_FOREIGN;
    }
    memcpy(words, bytes, n < sizeof(words) ? n : sizeof(words));
    if (n >= sizeof(int) && words[0] != PREF_VERSION) {
        snprintf(what, whatLen, "is of version %d, this game's is %d", words[0], PREF_VERSION);
        return PREF_FOREIGN;
    }
    if (n != sizeof(words)) {
        snprintf(what, whatLen, "is damaged (%lld bytes long, not %d)", size, (int)sizeof(words));
        return PREF_FOREIGN;
    }
    for (int w = 1; w < PREF_WORDS; w++)
        hiScore[prefIndex(w)] = words[w];
    int cell = hiScore[HISCORE_LAST_CELL];
    if (cell < 0 || cell >= GAME_CELLS)
        hiScore[HISCORE_LAST_CELL] = 0;
    return PREF_READ;
}

// A file at the preference's place that is not this game's (another
// version's, damaged, unreadable) is never written over: it is renamed
// aside as vortuxe.prf.bad, or, where that cannot be done without losing
// an older .bad, left as it is and this session saves no scores. One line
// says which.
static int prefKept; // saves are off: the file in place is not ours

static void keepForeignPreference(const char *path, const char *what)
{
    char aside[PATH_MAX], shown[PRINTABLE_MAX];
    printableName(path, shown, sizeof(shown));
    if (setFileAside(path, aside, sizeof(aside))) {
        char shownAside[PRINTABLE_MAX];
        fprintf(stderr, "Preference file %s %s: kept as %s; the scores start from the defaults\n", shown,
                what, printableName(aside, shownAside, sizeof(shownAside)));
    } else {
        prefKept = 1;
        fprintf(stderr, "Preference file %s %s: left as it is; this session's scores are not saved\n",
                shown, what);
    }
}

// A missing file gives the defaults; a last cell outside the game cells
// starts the menu on cell 0.
void loadPreference(void)
{
    char what[128];
    const char *path = prefPath();
    prefKept = 0;
    int got = readPreference(path, what, sizeof(what));
    if (got == PREF_FOREIGN)
        keepForeignPreference(path, what);
    if (got == PREF_ABSENT) {
        // The data folder's file, read when the save lives at home, is only
        // read: nothing is ever written over it.
        const char *fallback = prefFallbackPath();
        got = readPreference(fallback, what, sizeof(what));
        if (got == PREF_FOREIGN) {
            char shown[PRINTABLE_MAX];
            fprintf(stderr, "Preference file %s %s: not read\n",
                    printableName(fallback, shown, sizeof(shown)), what);
        }
    }
    if (got != PREF_READ)
        setDefaultPreference();
}

// Words in the machine's order, as getw reads them back.
void savePreference(void)
{
    const char *path = prefPath();
    int words[PREF_WORDS];
    if (!path || prefKept)
        return;
    words[0] = PREF_VERSION;
    for (int w = 1; w < PREF_WORDS; w++)
        words[w] = hiScore[prefIndex(w)];
    writeFileSafely(path, words, sizeof(words));
}
