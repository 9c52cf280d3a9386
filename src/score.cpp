// Game state: the running score, ships left and extra ships, the scene
// bests, and the preference file that keeps the best scores.
#include "score.h"

#include <stdio.h>

#include "attractmanager.h"
#include "barragemanager.h"
#include "defs.h"
#include "savefile.h"
#include "soundmanager.h"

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
int hsScene = -1, hsScSc, hsOfs;
int hiScore[HISCORE_NUM];

// ---- score, ships, extends -------------------------------------------------

void initGameState(int cell)
{
    nextExtend = FIRST_EXTEND;
    neAdd = FIRST_EXTEND_ADD;
    left = START_LEFT;
    hiScore[HISCORE_LAST_CELL] = cell;
    hsScene = -1;
    score = 0;
    ssSc = 0;
    dsc = -1;
    stage = cell;
    drawRPanel();
}

int extendShip(void)
{
    if (left >= LEFT_MAX)
        return 0;
    left++;
    drawRPanel();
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
    drawRPanel();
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
    if (stage < 0 || stage >= STAGE_NUM || scene < 0 || scene >= SCENE_NUM) {
        ssSc = score;
        return;
    }
    int *best = &hiScore[SCENE_BEST + STAGE_NUM * stage + scene];
    hsScene = scene;
    hsOfs = clampScore((long long)points - *best);
    hsScSc = points;
    if (*best < points)
        *best = points;
    drawRPanel();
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

// Reads one preference file into hiScore; 0 when it is absent, not a
// regular file, of another version or short.
static int readPreference(const char *path)
{
    int words[HISCORE_NUM];
    FILE *f = path ? openRegularFile(path) : NULL;
    if (!f)
        return 0;
    int version = getw(f);
    for (int i = 0; i < HISCORE_NUM; i++)
        words[i] = getw(f);
    int whole = !ferror(f) && !feof(f);
    fclose(f);
    if (version != PREF_VERSION || !whole)
        return 0;
    for (int w = 1; w < PREF_WORDS; w++)
        hiScore[prefIndex(w)] = words[w - 1];
    int cell = hiScore[HISCORE_LAST_CELL];
    if (cell < 0 || cell >= GAME_CELLS)
        hiScore[HISCORE_LAST_CELL] = 0;
    return 1;
}

// A missing or damaged file gives the defaults; a last cell outside the
// game cells starts the menu on cell 0.
void loadPreference(void)
{
    if (!readPreference(prefPath()) && !readPreference(prefFallbackPath()))
        setDefaultPreference();
}

// Words in the machine's order, as getw reads them back.
void savePreference(void)
{
    const char *path = prefPath();
    int words[PREF_WORDS];
    if (!path)
        return;
    words[0] = PREF_VERSION;
    for (int w = 1; w < PREF_WORDS; w++)
        words[w] = hiScore[prefIndex(w)];
    writeFileSafely(path, words, sizeof(words));
}
