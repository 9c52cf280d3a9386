// The pattern library and the stage composition.
//
// At start-up every BulletML file of the three pattern directories is
// checked and parsed once; a stage is then composed scene by scene from
// those patterns by a seeded generator and a difficulty budget. Each file
// goes through the safety check (patterncheck) before the library parses it.
#include "play/barragemanager.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <bulletml/bulletmlparser.h>

#include "base/defs.h"
#include "base/degutil.h"
#include "play/foe.h"
#include "play/patterncheck.h"
#include "base/rand.h"
#include "state/replay.h"
#include "base/savefile.h"
#include "state/score.h"

const char *BARRAGE_DIR_NAME[BARRAGE_TYPE_NUM] = {"zako", "middle", "boss"};
// Hits an enemy takes and its base appearance period in steps, by category.
const int shield[BARRAGE_TYPE_NUM] = {3, 6, 9};
static const int appFreq[BARRAGE_TYPE_NUM] = {90, 360, 800};

Barrage barragePattern[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX];
int barragePatternNum[BARRAGE_TYPE_NUM];
char barrageFile[BARRAGE_TYPE_NUM][BARRAGE_PATTERN_MAX][BARRAGE_PATH_MAX];

// No bar until start-up binds the display's (showIntro).
static void noProgress(int, int) {}
void (*barrageProgress)(int n, int max) = noProgress;
int loadUserPatterns = 1;

#define PROGRESS_MAX 48
#define PROGRESS_PER_DIR 16

// ===========================================================================
// Loading the library
// ===========================================================================

int isPatternName(const char *name)
{
    const char *dot = strrchr(name, '.');
    return dot && !strcmp(dot, ".xml");
}

// Names in byte order: the listing order differs between file systems, and
// the stages drawn from a seed must not.
static int byName(const struct dirent **a, const struct dirent **b)
{
    return strcmp((*a)->d_name, (*b)->d_name);
}

static int isPatternEntry(const struct dirent *ent)
{
    return isPatternName(ent->d_name);
}

static unsigned long long fnv64(unsigned long long h, const void *data, size_t len)
{
    const unsigned char *p = (const unsigned char *)data;
    for (size_t i = 0; i < len; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

#define DIGEST_START 14695981039346656037ull
static unsigned long long digest = DIGEST_START;

// 64-bit FNV-1a over each pattern's category, file name and bytes, in load
// order, from the bytes the library parsed.
static void addToDigest(int c, const char *name, const char *text, size_t len)
{
    unsigned char cat = (unsigned char)c;
    digest = fnv64(digest, &cat, 1);
    digest = fnv64(digest, name, strlen(name) + 1);
    digest = fnv64(digest, text, len);
}

unsigned long long libraryDigest(void)
{
    return digest;
}

static int neverQuit(void)
{
    return 0;
}
int (*barrageQuit)(void) = neverQuit;

// Reads, checks and parses one file; 1 when it joins category c as its
// pattern n.
static int loadPattern(int c, int n, const char *dir, const char *name)
{
    char *file = barrageFile[c][n];
    char why[256], shown[PRINTABLE_MAX];
    size_t len;
    if ((size_t)snprintf(file, BARRAGE_PATH_MAX, "%s/%s", dir, name) >= BARRAGE_PATH_MAX) {
        snprintf(file, BARRAGE_PATH_MAX, "%s/%s", dir, name);
        fprintf(stderr, "Skipped BulletML file %s: path too long\n",
                printableName(file, shown, sizeof(shown)));
        return 0;
    }
    char *text = readBarrageFile(file, &len, why, sizeof(why));
    BulletMLParser *p = text ? parseBarrageText(file, text, len, why, sizeof(why)) : NULL;
    if (p) {
        barragePattern[c][n].parser = p;
        const char *slash = strrchr(file, '/');
        addToDigest(c, slash ? slash + 1 : file, text, len);
    } else {
        fprintf(stderr, "Skipped BulletML file %s: %s\n", printableName(file, shown, sizeof(shown)),
                why);
    }
    free(text);
    return p != NULL;
}

// Adds the patterns of one folder to category c after those already
// loaded: at most BARRAGE_CANDIDATE_MAX files are read, so a folder of
// thousands of bad files costs no more than a full one. Returns -1 when the
// folder cannot be opened.
static int loadDir(int c, const char *dir)
{
    char skipped[256], shown[PRINTABLE_MAX];
    struct dirent **list;
    int n = barragePatternNum[c], over = 0, tried = 0, num, i;

    num = scandir(dir, &list, isPatternEntry, byName);
    if (num < 0)
        return -1;
    skipped[0] = '\0';
    for (i = 0; i < num; i++) {
        const char *name = list[i]->d_name;
        if (n == BARRAGE_PATTERN_MAX || tried == BARRAGE_CANDIDATE_MAX || barrageQuit()) {
            // The row is full: name what is left out, as far as the line holds.
            size_t len = strlen(skipped);
            printableName(name, shown, sizeof(shown));
            if (len + strlen(shown) + 6 < sizeof(skipped))
                snprintf(skipped + len, sizeof(skipped) - len, "%s%s", over ? ", " : "", shown);
            else if (!strstr(skipped, "..."))
                snprintf(skipped + len, sizeof(skipped) - len, "%s", ", ...");
            over++;
            continue;
        }
        tried++;
        n += loadPattern(c, n, dir, name);
    }
    for (i = 0; i < num; i++)
        free(list[i]);
    free(list);
    printableName(dir, shown, sizeof(shown));
    if (over && barrageQuit())
        ; // leaving: nothing to report
    else if (over && n == BARRAGE_PATTERN_MAX)
        fprintf(stderr, "Only %d patterns are kept in %s; %d skipped: %s\n", BARRAGE_PATTERN_MAX, shown,
                over, skipped);
    else if (over)
        fprintf(stderr, "Only %d files are read in %s; %d not read: %s\n", BARRAGE_CANDIDATE_MAX, shown,
                over, skipped);
    barragePatternNum[c] = n;
    return 0;
}

// The shipped folder must open; the player's own folder
// ($HOME/.vortuxe/zako etc., which no build touches) may be missing.
void loadBarrageCategory(int c)
{
    char dir[PATH_MAX];
    int n, k;

    barragePatternNum[c] = 0;
    snprintf(dir, sizeof(dir), "%s%s", datapath, BARRAGE_DIR_NAME[c]);
    if (loadDir(c, dir) < 0) {
        fprintf(stderr, "Can't open directory: %s\n", dir);
        exit(1);
    }
    const char *own = loadUserPatterns ? userDir() : NULL;
    if (own && (size_t)snprintf(dir, sizeof(dir), "%s%s", own, BARRAGE_DIR_NAME[c]) < sizeof(dir) &&
        loadDir(c, dir) < 0 && errno != ENOENT) {
        char shown[PRINTABLE_MAX];
        fprintf(stderr, "Can't read your patterns in %s: %s\n", printableName(dir, shown, sizeof(shown)),
                strerror(errno));
    }
    n = barragePatternNum[c];
    for (k = 0; k < n; k++) {
        barragePattern[c][k].category = c;
        if (!(k & 1))
            barrageProgress(k * PROGRESS_PER_DIR / n + c * PROGRESS_PER_DIR, PROGRESS_MAX);
    }
    barrageProgress((c + 1) * PROGRESS_PER_DIR, PROGRESS_MAX);
}

void startBarrageLibrary(void)
{
    digest = DIGEST_START;
    barrageProgress(0, PROGRESS_MAX);
}

void loadBarrageLibrary(void)
{
    startBarrageLibrary();
    for (int c = 0; c < BARRAGE_TYPE_NUM; c++)
        loadBarrageCategory(c);
}

// A stage draws from every category, so each needs a pattern.
void checkBarrageLibrary(void)
{
    int c, empty = 0;
    for (c = 0; c < BARRAGE_TYPE_NUM; c++)
        if (barragePatternNum[c] == 0) {
            fprintf(stderr, "No usable BulletML pattern in %s%s\n", datapath, BARRAGE_DIR_NAME[c]);
            empty = 1;
        }
    if (empty)
        exit(1);
}

// A quit asked for while loading returns at once, the library incomplete.
void initBarragemanager(void)
{
    loadBarrageLibrary();
    if (barrageQuit())
        return;
    checkBarrageLibrary();
}

void closeBarragemanager(void)
{
    int c, k;
    for (c = 0; c < BARRAGE_TYPE_NUM; c++) {
        for (k = 0; k < barragePatternNum[c]; k++) {
            delete barragePattern[c][k].parser;
            barragePattern[c][k].parser = NULL;
        }
        barragePatternNum[c] = 0;
    }
    digest = DIGEST_START;
}

// ===========================================================================
// Stage composition
// ===========================================================================

#define SCENE_STEPS 1000
#define BOSS_SCENE_STEPS 999999
#define ZAKO_APP_STEPS 1500
#define QUIET_STEPS 100 // no entries in the last steps of a scene
#define AFTER_BOSS_STEPS 180
#define APP_X 6826 // the middle two thirds of the field
#define APP_X_RANGE 27306
#define APP_Y 6144 // 24 to 64 pixels down
#define APP_Y_RANGE 10240

static unsigned int nextRnd(void)
{
    return nextRandInt(&stageState.rnd);
}

void initBarrages(int seed, float level0, float inc)
{
    int c, k;
    for (c = 0; c < BARRAGE_TYPE_NUM; c++)
        for (k = 0; k < barragePatternNum[c]; k++)
            stageState.queue[c][k] = &barragePattern[c][k];

    stageState.slowdownFrom = SLOWDOWN_FROM;
    if (seed >= 0) {
        stageState.rnd = (unsigned int)seed;
        stageState.endless = 0;
        stageState.insane = 0;
    } else {
        stageState.rnd = replayEndlessSeed(); // the tick count, or a replay's
        stageState.endless = 1;
        stageState.insane = seed == -2;
        if (seed == -3)
            stageState.slowdownFrom = 80;
        else if (seed == -4)
            stageState.slowdownFrom = 120;
    }

    for (c = 0; c < BARRAGE_TYPE_NUM; c++) {
        unsigned int n = barragePatternNum[c];
        if (n == 0)
            continue; // nothing to shuffle; start-up refuses this anyway
        int t = 60 + (nextRnd() & 3);
        for (k = 0; k < t; k++) {
            unsigned int a = nextRnd() % n;
            unsigned int b = nextRnd() % n;
            Barrage *s = stageState.queue[c][a];
            stageState.queue[c][a] = stageState.queue[c][b];
            stageState.queue[c][b] = s;
        }
        for (k = 0; k < (int)n; k++) {
            stageState.queue[c][k]->maxRank = (float)(nextRnd() % 70) * 0.01f + 0.3f;
            stageState.queue[c][k]->frequency = 1;
        }
    }

    stageState.level = level0;
    stageState.levelInc = inc;
    stageState.sceneCnt = 0;
    stageState.scene = -1;
}

// The pattern at the head of the queue sinks back to a random depth
// between about half and all of it; the new head is chosen and its ceiling
// moves on (0.4 -> 0.8 -> 0.9 -> 0.4 ...).
static Barrage *choosePattern(int c)
{
    int n = barragePatternNum[c];
    Barrage **q = stageState.queue[c];
    unsigned int r = nextRnd();
    int d = (int)((float)n / ((float)(r & 31) * 0.03125f + 1.0f) + 0.5f);
    if (n == 0)
        return NULL;
    if (d != 0) {
        int m = d < n ? d : n, k;
        Barrage *head = q[0];
        for (k = 0; k < m - 1; k++)
            q[k] = q[k + 1];
        q[m - 1] = head;
        q[0]->maxRank *= 2;
        while (q[0]->maxRank > 1.0)
            q[0]->maxRank -= 0.699999988079071;
    }
    return q[0];
}

void setBarrages(float budget, int boss, int quickMiddle)
{
    float b = budget;
    int limit, c, i = 0, repeat = 0;

    stageState.barrageNum = 0;
    limit = 4 + nextRnd() % 3;
    stageState.bossMode = boss;
    stageState.quickType = quickMiddle ? BARRAGE_MIDDLE : BARRAGE_ZAKO;
    c = stageState.quickType;
    for (;;) {
        if (i == 0 && b < 0)
            break;
        if (boss) {
            if (i == 0) {
                c = BARRAGE_ZAKO;
            } else {
                c = BARRAGE_BOSS;
                if (i >= SCENE_BARRAGE_MAX)
                    break;
            }
        } else if (i >= limit) {
            i = 0;
            repeat = 1;
        }
        if (repeat) {
            Barrage *p = stageState.barrage[i];
            p->frequency++;
            b = (float)((double)b - (p->rank + 1.0));
            if (b < 0)
                break;
            i++;
            continue;
        }
        Barrage *p = choosePattern(c);
        if (!p)
            break;
        stageState.barrage[i] = p;
        stageState.barrageNum++;
        p->frequency = 1;
        double m = p->maxRank;
        if ((double)b < m) {
            if (b < 0)
                b = 0;
            if (!(boss && i == 0)) {
                p->rank = b;
                break;
            }
            p->rank = m;
        } else {
            p->rank = m;
            if (!boss)
                b = (float)((double)b - (m + 1.0));
            else if (i >= 1)
                b = (float)((double)b - (6 * m + 4.0));
        }
        c = c + 1 == BARRAGE_TYPE_NUM ? stageState.quickType : c + 1;
        i++;
    }
    stageState.quickX = APP_X + nextRnd() % APP_X_RANGE;
    stageState.scene++;
    stageState.quickY = APP_Y + nextRnd() % APP_Y_RANGE;
}

void addBoss(void)
{
    int i;
    stageState.bossFoe = NULL;
    for (i = 0; i < stageState.barrageNum; i++) {
        Barrage *b = stageState.barrage[i];
        if (b->category != BARRAGE_BOSS)
            continue;
        if (!stageState.bossFoe)
            stageState.bossFoe =
                addFoe(BOSS_X, BOSS_Y, b->rank, HEADING_DOWN, 0, BOSS_TYPE, BOSS_SHIELD, b->parser);
        else
            addFoeBossActiveBullet(BOSS_X, BOSS_Y, b->rank, HEADING_DOWN, 0, b->parser);
    }
}

static void startScene(void)
{
    int s;
    if (!stageState.insane)
        clearFoes();
    if (stageState.scene >= 0 && !stageState.endless)
        setClearScore();
    s = stageState.scene % 10;
    if (s == 8) {
        stageState.zakoEntryCnt = ZAKO_APP_STEPS;
        stageState.sceneCnt = BOSS_SCENE_STEPS;
        setBarrages(stageState.level, 1, 0);
        addBoss();
    } else {
        stageState.sceneCnt = SCENE_STEPS;
        setBarrages(stageState.level, 0, s == 3);
    }
    stageState.level += stageState.levelInc;
    if (status == IN_GAME)
        askRPanel();
    else
        stageState.sceneCnt = BOSS_SCENE_STEPS; // title and game over: the scene stays
}

void addBullets(void)
{
    int i;
    stageState.sceneCnt--;
    if (stageState.sceneCnt < 0)
        startScene();
    if (stageState.sceneCnt < QUIET_STEPS)
        return;
    for (i = 0; i < stageState.barrageNum; i++) {
        Barrage *b = stageState.barrage[i];
        int c = b->category, period, x, y;
        if (stageState.bossMode) {
            if (i >= 1 || stageState.zakoEntryCnt <= 0)
                break;
            stageState.zakoEntryCnt--;
        }
        if (c == stageState.quickType && enNum[c] == 0)
            addFoe(stageState.quickX, stageState.quickY, b->rank, HEADING_DOWN, 0, c, shield[c],
                   b->parser);
        period = appFreq[c] / b->frequency;
        if (period < 2)
            period = 2;
        if (nextRnd() % period != 0)
            continue;
        x = APP_X + nextRnd() % APP_X_RANGE;
        y = APP_Y + nextRnd() % APP_Y_RANGE;
        if (c == stageState.quickType) {
            stageState.quickX = x;
            stageState.quickY = y;
        }
        addFoe(x, y, b->rank, HEADING_DOWN, 0, c, shield[c], b->parser);
    }
}

void bossDestroyed(void)
{
    if (!stageState.endless) {
        setClearScore();
        addLeftBonus();
        requestPhase(STAGE_CLEAR);
    }
    clearFoes();
    stageState.sceneCnt = AFTER_BOSS_STEPS;
    stageState.zakoEntryCnt = 0;
}

const char *barrageName(BulletMLParser *p)
{
    for (int c = 0; c < BARRAGE_TYPE_NUM; c++)
        for (int k = 0; k < barragePatternNum[c]; k++)
            if (p && barragePattern[c][k].parser == p)
                return barrageFile[c][k];
    return NULL;
}
