// Game state and attract: the running score, ships left and extra ships,
// the two side panels, the preference file with the best scores, the title
// menu, and the pause, stage-clear and game-over screens.
#include "attractmanager.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "barragemanager.h"
#include "bonus.h"
#include "degutil.h"
#include "letterrender.h"
#include "savefile.h"
#include "screen.h"
#include "soundmanager.h"
#include "vortuxe.h"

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
#define QUIT_CELL 14

#define SLIDE_STEPS 128
#define AUTO_END_STEPS 900

// Cursor moves per cell: up, right, down, left.
static const int stgMv[MENU_CELLS][4] = {
    {0, 0, 1, 0},  {-1, 1, 2, 0},  {0, 0, 2, -1},  {-2, 1, 3, 0},  {-2, 1, 3, -1},
    {0, 0, 3, -1}, {-3, 1, 4, 0},  {-3, 1, 4, -1}, {-3, 1, 4, -1}, {0, 0, 3, -1},
    {-4, 1, 4, 0}, {-4, 1, 3, -1}, {-4, 1, 2, -1}, {0, 0, 1, -1},  {-4, 0, 0, 0},
};

// Header of the selected cell: up to two words and their x; stages add the
// stage number after "STAGE".
typedef struct {
    const char *word[2];
    int x[2];
} MenuHeader;

static const MenuHeader stageHeader = {{"STAGE", NULL}, {90, 0}};
static const MenuHeader modeHeader[MENU_CELLS - STAGE_NUM] = {
    {{"ENDLESS", NULL}, {94, 0}},       {{"ENDLESS", "HARD"}, {46, 124}},
    {{"ENDLESS", "EXTREME"}, {18, 95}}, {{"ENDLESS", "INSANE"}, {28, 105}},
    {{"QUIT", NULL}, {115, 0}},
};

// Second glyph of the endless cells' labels (the first is E).
static const int modeGlyph[4] = {0, GLYPH_H, GLYPH_E, GLYPH_I};

// ---- state -----------------------------------------------------------------

int score, left, stage, nextExtend, ssSc;
static int neAdd; // next extend add: the step to the one after
int hsScene = -1, hsScSc, hsOfs, dsc = -1;
int hiScore[HISCORE_NUM];
int stageX[MENU_CELLS], stageY[MENU_CELLS];
int slcStg, titleCnt, mnp;
int psCnt, scCnt, goCnt;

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

void showScore(void)
{
    dsc = -1;
}

void drawScore(void)
{
    if (score == dsc)
        return;
    dsc = score;
    clearLPanel();
    drawNum(score, 59, 12, 28, 4, 13);
    drawNum(bonusScore, 12, 7, 16, 4, 13);
}

// The scene summary is drawn at size 4, where the font leaves no pixels.
static void drawSceneSummary(void)
{
    int y = drawNumRight(stage + 1, 38, 4, 4, 4, 13);
    drawLetter(GLYPH_MINUS, 38, y, 4, 3, 4, 13, rpbuf);
    y = (int)(y + 6.8f);
    y = drawNumRight(hsScene + 1, 38, y, 4, 4, 13);
    y = (int)(y + 13.6f);
    y = drawNumRight(hsScSc, 38, y, 4, 4, 13);
    y = (int)(y + 6.8f);
    if (hsOfs >= 0) {
        drawLetter(GLYPH_PLUS, 38, y, 4, 3, 20, 29, rpbuf);
        y = (int)(y + 6.8f);
        drawNumRight(hsOfs, 38, y, 4, 20, 29);
    } else {
        drawLetter(GLYPH_MINUS, 38, y, 4, 3, 52, 61, rpbuf);
        y = (int)(y + 6.8f);
        drawNumRight(-hsOfs, 38, y, 4, 52, 61);
    }
}

void drawRPanel(void)
{
    int y;
    clearRPanel();
    if (left >= 0) {
        drawString("LEFT", 17, 136, 24, 3, 4, 13, rpbuf);
        drawLetter(left, 17, 225, 24, 3, 22, 31, rpbuf);
    }
    if (endless) {
        drawNumRight(scene + 1, 62, 12, 24, 4, 13);
    } else {
        y = drawNumRight(stage + 1, 62, 12, 24, 4, 13);
        drawLetter(GLYPH_MINUS, 62, y, 24, 3, 4, 13, rpbuf);
        y = (int)(y + 20.4f);
        if (scene > 9) {
            drawLetter(GLYPH_E, 62, y, 24, 3, 4, 13, rpbuf);
            return;
        }
        drawNumRight(scene + 1, 62, y, 24, 4, 13);
    }
    if (hsScene >= 0)
        drawSceneSummary();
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
    int words[PREF_WORDS + 1];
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
    size_t n = fread(words, sizeof(int), PREF_WORDS + 1, f);
    int bad = ferror(f);
    fclose(f);
    if (bad) {
        snprintf(what, whatLen, "cannot be read (read error)");
        return PREF_FOREIGN;
    }
    if (n >= 1 && words[0] != PREF_VERSION) {
        snprintf(what, whatLen, "is of version %d, this game's is %d", words[0], PREF_VERSION);
        return PREF_FOREIGN;
    }
    if (n != PREF_WORDS) {
        snprintf(what, whatLen, "is damaged (not %d bytes long)", (int)(PREF_WORDS * sizeof(int)));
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

// ---- title menu ------------------------------------------------------------

void initAttractManager(void)
{
    static const int rowX[4] = {20, 44, 68, 92};
    int c = 0;
    for (int r = 0; r < 4; r++)
        for (int i = 0; i <= r; i++, c++) {
            stageX[c] = rowX[i];
            stageY[c] = 90 + 24 * r;
        }
    for (int i = 0; i < 4; i++, c++) {
        stageX[c] = i < 3 ? rowX[i] : 116;
        stageY[c] = 186;
    }
    stageX[c] = 20;
    stageY[c] = 216;
}

int initTitleAtr(void)
{
    stopMusic();
    slcStg = hiScore[HISCORE_LAST_CELL];
    if (slcStg < 0 || slcStg >= GAME_CELLS)
        slcStg = 0;
    titleCnt = 0;
    mnp = 0;
    return slcStg;
}

// Direction column of stgMv: down wins over up, up over the sideways ones.
static int padColumn(int pad)
{
    if (pad & PAD_DOWN)
        return 2;
    if (pad & PAD_UP)
        return 0;
    if (pad & PAD_RIGHT)
        return 1;
    if (pad & PAD_LEFT)
        return 3;
    return -1;
}

// One press acts once: after a move or a start everything must be released
// before the next action is taken.
static void moveTitleMenuInput(int pad, int btn)
{
    int col = padColumn(pad);
    if (col < 0 && btn == 0) {
        mnp = 1;
    } else if (mnp) {
        if (col >= 0) {
            int d = stgMv[slcStg][col];
            mnp = 0;
            slcStg += d;
            if (d != 0)
                initTitleStage(slcStg);
            titleCnt = 16;
        } else if (btn & PAD_BUTTON1) {
            if (slcStg == QUIT_CELL) {
                quitLast();
                return;
            }
            hiScore[HISCORE_LAST_CELL] = slcStg;
            initGame(slcStg);
        }
    }
    titleCnt++;
}

void moveTitleMenu(void)
{
    moveTitleMenuInput(getPadState(), getButtonState());
}

// Side of the cursor box: 18 to 28 pixels, pulsing with a period of 64 steps.
static int cursorSize(int cnt)
{
    return ((sctbl[(cnt * 16) & 1008] / 24 + 6) / 2) + 20;
}

static void drawMenuHeader(int cell)
{
    const MenuHeader *h = cell < STAGE_NUM ? &stageHeader : &modeHeader[cell - STAGE_NUM];
    for (int i = 0; i < 2 && h->word[i]; i++)
        drawStringBuf(h->word[i], h->x[i], 40, 12, 2, 2, 14, buf, 0);
    if (cell < STAGE_NUM)
        drawNumCenter(cell + 1, 154, 40, 12, 2, 14);
    if (cell < GAME_CELLS)
        drawNumCenter(hiScore[cell], 154, 60, 12, 2, 14);
}

static void drawCellLabel(int cell)
{
    int x = stageX[cell], y = stageY[cell];
    if (cell < 9) {
        drawNumCenter(cell + 1, x, y, 12, 0, 15);
    } else if (cell == 9) {
        drawNumCenter(10, x + 4, y, 12, 0, 15);
    } else if (cell == 10) {
        drawLetterBuf(GLYPH_E, x, y, 12, 2, 0, 15, buf, 0);
    } else if (cell < QUIT_CELL) {
        drawLetterBuf(GLYPH_E, x - 4, y, 12, 2, 0, 15, buf, 0);
        drawLetterBuf(modeGlyph[cell - 10], x + 4, y, 12, 2, 0, 15, buf, 0);
    } else {
        drawLetterBuf(GLYPH_Q, x, y, 12, 2, 0, 15, buf, 0);
    }
}

void drawTitleMenu(void)
{
    for (int c = 0; c < MENU_CELLS; c++) {
        if (c == slcStg) {
            int s = cursorSize(titleCnt);
            drawBox(stageX[c], stageY[c], s, s, 18, 29, buf);
            drawMenuHeader(c);
        }
        drawBox(stageX[c], stageY[c], 20, 20, 2, 13, buf);
        drawCellLabel(c);
    }
}

void drawTitle(void)
{
    for (int n = 0; n < SPRITE_NUM; n++)
        drawSprite(n, 81 + 23 * n, 8);
}

// ---- pause, stage clear, game over -----------------------------------------

void movePause(void)
{
    psCnt++;
}

void drawPause(void)
{
    if ((psCnt & 63) < 32)
        drawStringBuf("PAUSE", 46, 80, 20, 2, 22, 15, buf, 0);
}

void initStageClearAtr(void)
{
    scCnt = 0;
    mnp = 0;
    fadeMusic();
}

void initGameoverAtr(void)
{
    goCnt = 0;
    mnp = 0;
    fadeMusic();
}

// The end screens leave for the title after a while, or on fire pressed
// after the caption has settled, once every button was released.
static void moveEndScreenInput(int *cnt, int btn)
{
    if (*cnt > AUTO_END_STEPS || (*cnt > SLIDE_STEPS && mnp && (btn & PAD_BUTTON1))) {
        setHiScore();
        initTitle();
        return;
    }
    if (btn == 0)
        mnp = 1;
    (*cnt)++;
}

void moveStageClear(void)
{
    moveEndScreenInput(&scCnt, getButtonState());
}

void moveGameover(void)
{
    moveEndScreenInput(&goCnt, getButtonState());
}

void drawStageClear(void)
{
    int y = scCnt >= SLIDE_STEPS ? 80 : 240 - (scCnt * 160) / SLIDE_STEPS;
    drawStringBuf("STAGE CLEAR", 12, y, 16, 2, 38, 15, buf, 0);
}

void drawGameover(void)
{
    int y = goCnt >= SLIDE_STEPS ? 80 : (goCnt * 80) / SLIDE_STEPS;
    drawStringBuf("GAME OVER", 12, y, 20, 2, 54, 15, buf, 0);
}
