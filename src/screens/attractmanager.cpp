// Attract: the two side panels, the title menu, and the pause, stage-clear
// and game-over screens.
#include "screens/attractmanager.h"

#include <stdio.h>
#include <string.h>

#include "base/defs.h"
#include "base/degutil.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/letterrender.h"
#include "platform/pixelfont.h"
#include "state/score.h"
#include "platform/screen.h"
#include "platform/soundmanager.h"
#include "screens/titlereplay.h"

// ---- tables ----------------------------------------------------------------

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

// The endless cells' labels, in the pixel font: two stroke letters do not
// fit a cell legibly.
static const char *const MODE_LABEL[4] = {"E", "EH", "EE", "EI"};

// ---- state -----------------------------------------------------------------

int stageX[MENU_CELLS], stageY[MENU_CELLS];
int slcStg, titleCnt, allReleased;
static int slowPrsd; // the slow button was down at the last menu step
int psCnt, scCnt, goCnt;

// ---- side panels -------------------------------------------------------------

void drawScore(void)
{
    if (score == shownScore)
        return;
    shownScore = score;
    clearLPanel();
    drawNum(score, 59, 12, 28, 4, 13);
    drawNum(bonusScore, 12, 7, 16, 4, 13);
}

// The scene summary is drawn at size 4, where the font leaves no pixels.
static void drawSceneSummary(const RPanelView *v)
{
    const SceneSummary *s = &v->summary;
    int y = drawNumRight(v->stage + 1, 38, 4, 4, 4, 13);
    drawLetter(GLYPH_MINUS, 38, y, 4, 3, 4, 13, rpbuf);
    y = (int)(y + 6.8f);
    y = drawNumRight(s->scene + 1, 38, y, 4, 4, 13);
    y = (int)(y + 13.6f);
    y = drawNumRight(s->score, 38, y, 4, 4, 13);
    y = (int)(y + 6.8f);
    if (s->offset >= 0) {
        drawLetter(GLYPH_PLUS, 38, y, 4, 3, 20, 29, rpbuf);
        y = (int)(y + 6.8f);
        drawNumRight(s->offset, 38, y, 4, 20, 29);
    } else {
        drawLetter(GLYPH_MINUS, 38, y, 4, 3, 52, 61, rpbuf);
        y = (int)(y + 6.8f);
        drawNumRight(-s->offset, 38, y, 4, 52, 61);
    }
}

void drawRPanel(void)
{
    const RPanelView *v = &rpanelView;
    int y;
    if (!v->due)
        return;
    rpanelView.due = 0;
    clearRPanel();
    if (v->left >= 0) {
        drawString("LEFT", 17, 136, 24, 3, 4, 13, rpbuf);
        drawLetter(v->left, 17, 225, 24, 3, 22, 31, rpbuf);
    }
    if (v->endless) {
        drawNumRight(v->scene + 1, 62, 12, 24, 4, 13);
    } else {
        y = drawNumRight(v->stage + 1, 62, 12, 24, 4, 13);
        drawLetter(GLYPH_MINUS, 62, y, 24, 3, 4, 13, rpbuf);
        y = (int)(y + 20.4f);
        if (v->scene > 9) {
            drawLetter(GLYPH_E, 62, y, 24, 3, 4, 13, rpbuf);
            return;
        }
        drawNumRight(v->scene + 1, 62, y, 24, 4, 13);
    }
    if (v->summary.scene >= 0)
        drawSceneSummary(v);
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
    allReleased = 0;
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
static int moveTitleMenuInput(int pad, int btn)
{
    int col = padColumn(pad), outcome = MENU_STAY;
    if (col < 0 && btn == 0) {
        allReleased = 1;
    } else if (allReleased) {
        if (col >= 0) {
            int d = stgMv[slcStg][col];
            allReleased = 0;
            slcStg += d;
            if (d != 0)
                outcome = MENU_MOVED;
            titleCnt = 16;
        } else if (btn & PAD_BUTTON1) {
            if (slcStg == QUIT_CELL)
                return MENU_QUIT;
            outcome = slcStg;
        } else if ((btn & PAD_BUTTON2) && !slowPrsd && slcStg < GAME_CELLS && replayPad < 0) {
            askTitleReplay(slcStg); // the flow plays it, if the cell has one
        }
    }
    slowPrsd = btn & PAD_BUTTON2;
    titleCnt++;
    return outcome;
}

int moveTitleMenu(void)
{
    return moveTitleMenuInput(getPadState(), getButtonState());
}

int menuCell(void)
{
    return slcStg;
}

void standMenuOn(int cell)
{
    slcStg = cell;
    allReleased = 1;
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
    } else if (cell < QUIT_CELL) {
        return; // in the pixel font, at the present (drawTitleLabels)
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

// Over the field at the present: the field's x 0 is the screen's 80.
void drawTitleLabels(void)
{
    for (int c = STAGE_NUM; c < QUIT_CELL; c++) {
        const char *l = MODE_LABEL[c - STAGE_NUM];
        drawText(l, 80 + stageX[c] - textWidth(l, 1) / 2, stageY[c] - TEXT_GLYPH_H / 2, 1, 15);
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

int pauseCount(void)
{
    return psCnt;
}

void setPauseCount(int n)
{
    psCnt = n;
}

void drawPause(void)
{
    if ((psCnt & 63) < 32)
        drawStringBuf("PAUSE", 46, 80, 20, 2, 22, 15, buf, 0);
}

void initStageClearAtr(void)
{
    scCnt = 0;
    allReleased = 0;
    fadeMusic();
}

void initGameoverAtr(void)
{
    goCnt = 0;
    allReleased = 0;
    fadeMusic();
}

// The end screens leave for the title after a while, or on fire pressed
// after the caption has settled, once every button was released.
static int moveEndScreenInput(int *cnt, int btn)
{
    if (*cnt > AUTO_END_STEPS || (*cnt > SLIDE_STEPS && allReleased && (btn & PAD_BUTTON1))) {
        setHiScore();
        return SCREEN_DONE;
    }
    if (btn == 0)
        allReleased = 1;
    (*cnt)++;
    return SCREEN_STAY;
}

int moveStageClear(void)
{
    return moveEndScreenInput(&scCnt, getButtonState());
}

int moveGameover(void)
{
    return moveEndScreenInput(&goCnt, getButtonState());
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
