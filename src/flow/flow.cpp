// The flow of the game: the table of phases and the only code that enters
// them. A phase lists, in order, what moves in a logic step and what is drawn
// in a frame; entering it resets what it needs. A screen's move comes first
// in its step and returns an outcome the flow acts on at once (the rest of
// that step's list then runs, as it always has, on what the outcome started).
// Events deep in play ask for a phase with requestPhase; the flow enters it
// at the end of the step, before the replay's checksum.
#include "flow/flow.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "base/savefile.h"
#include "screens/attractmanager.h"
#include "play/background.h"
#include "play/barragemanager.h"
#include "play/bonus.h"
#include "play/foe.h"
#include "play/frag.h"
#include "state/replay.h"
#include "state/score.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "play/shot.h"
#include "platform/soundmanager.h"
#include "platform/input.h"
#include "screens/pausemenu.h"
#include "screens/titlemenus.h"
#include "state/records.h"
#include "screens/titlereplay.h"
#include "platform/trail.h"

// Per menu cell: stage seed (negative: endless modes), first budget and the
// budget's growth per scene (a tenth of the first, for the stages). Stage n
// is drawn from seed n, no seed picked for its draw. The budgets come from
// the ships each budget costs the autopilots over many draws of a stage
// (scripts/difficulty.sh --draws): they rise by about half from stage to
// stage, faster at the start where little is lost, and stage 10's is high
// enough that it costs even the best pilot more ships than its points give.
// Stage 1 stays under the lowest rank ceiling (0.3), so it forgives. The
// endless modes grow fast enough to end a good pilot's game before scene 30.
const float stagePrm[STAGE_CELLS][3] = {
    {1.0f, 0.1f, 0.01f},  {2.0f, 0.6f, 0.06f},   {3.0f, 1.8f, 0.18f},   {4.0f, 3.4f, 0.34f},
    {5.0f, 5.6f, 0.56f},  {6.0f, 8.4f, 0.84f},   {7.0f, 12.0f, 1.2f},   {8.0f, 17.5f, 1.75f},
    {9.0f, 27.0f, 2.7f},  {10.0f, 44.0f, 4.4f},  {-3.0f, 6.0f, 3.0f},   {-1.0f, 10.0f, 2.6f},
    {-4.0f, 15.0f, 2.4f}, {-2.0f, 16.0f, 2.4f},  {0.0f, -1.0f, 0.0f},
};

// ---- replays --------------------------------------------------------------
// The replay module records and compares; the flow hands it the score and
// the state, and carries out the phase changes of a playback.

static int savedScores[HISCORE_NUM]; // the player's, set aside while a replay plays
static int scoresAside;

// Only the fields the pool reads for each kind: a free record keeps stale
// values, and a bullet keeps the shield of whatever held its record before.
// The ship and its shots count too, so a changed input shows at the next
// checkpoint even before it changes the score.
unsigned int stateChecksum(void)
{
    unsigned int h = REPLAY_HASH_START;
    h = replayHashInt(h, score);
    h = replayHashInt(h, left);
    h = replayHashInt(h, stageState.scene);
    h = replayHashInt(h, (int)stageState.rnd);
    h = replayHashInt(h, status);
    h = replayHashInt(h, ship.pos.x);
    h = replayHashInt(h, ship.pos.y);
    for (int i = 0; i < SHOT_MAX; i++) {
        h = replayHashInt(h, shot[i].cnt);
        if (shot[i].cnt != NOT_EXIST) {
            h = replayHashInt(h, shot[i].pos.x);
            h = replayHashInt(h, shot[i].pos.y);
        }
    }
    for (int i = 0; i < FOE_MAX; i++) {
        const struct foe *f = &foe[i];
        if (f->kind == NOT_EXIST)
            continue;
        h = replayHashInt(h, i);
        h = replayHashInt(h, f->kind);
        h = replayHashInt(h, f->pos.x);
        h = replayHashInt(h, f->pos.y);
        h = replayHashInt(h, f->dir);
        h = replayHashInt(h, f->speed);
        if (f->kind == KIND_ENEMY) {
            h = replayHashInt(h, f->type);
            h = replayHashInt(h, f->shield);
        }
    }
    return h;
}

// Once a playback has ended (at its end, a desync or a stop), the player's
// scores come back.
static void restoreScores(void)
{
    if (scoresAside && replayMode != REPLAY_PLAYING) {
        memcpy(hiScore, savedScores, sizeof(hiScore));
        scoresAside = 0;
    }
}

// What a hook of the loop leaves to the game.
void followReplay(int toTitle)
{
    restoreScores();
    if (toTitle)
        initTitle();
}

void endReplayGame(int toTitle)
{
    unsigned int checksum = replayMode == REPLAY_IDLE ? 0 : stateChecksum();
    replayEndGame(toTitle, score, checksum, recordBest(replayInfo.cell));
    restoreScores();
}

// A playback sets what its recording started from; any other game is
// recorded from the values it starts with.
static void startReplayGame(int cell)
{
    int *bests = cell < STAGE_NUM ? &hiScore[SCENE_BEST + STAGE_NUM * cell] : NULL;
    restoreScores();
    if (replayMode == REPLAY_PLAYING) {
        if (!replayStartGame(cell, NULL)) {
            // Another cell than the file names: back to the title after this step.
            requestPhase(TITLE);
            refuseTitleReplay();
            return;
        }
        setPauseCount((int)replayInfo.pauseCnt);
        if (bests)
            memcpy(bests, replayInfo.sceneBest, sizeof(replayInfo.sceneBest));
        return;
    }
    ReplayStart s = {
        (unsigned int)(int)stagePrm[cell][0], pauseCount(), {0}, recordBest(cell), libraryDigest()};
    if (bests)
        memcpy(s.sceneBest, bests, sizeof(s.sceneBest));
    replayStartGame(cell, &s);
}

int startReplay(char *why, size_t whyLen)
{
    const ReplayInfo *r = &replayInfo;
    if (!replayFits(libraryDigest(), (int)stagePrm[r->cell][0], why, whyLen))
        return 0;
    if (r->start == REPLAY_FROM_MENU && status != TITLE)
        initTitle();
    restoreScores();
    memcpy(savedScores, hiScore, sizeof(hiScore));
    scoresAside = 1;
    beginPlayback();
    if (r->start == REPLAY_FROM_MENU) {
        standMenuOn(r->cell);
    } else {
        hiScore[HISCORE_LAST_CELL] = r->cell;
        initGame(r->cell);
    }
    return 1;
}

// ---- entering the phases --------------------------------------------------

static void initStage(int cell)
{
    initBarrages((int)stagePrm[cell][0], stagePrm[cell][1], stagePrm[cell][2]);
}

void initTitle(void)
{
    int cell;
    endReplayGame(1);
    status = TITLE;
    cell = initTitleAtr();
    initShip();
    initShots();
    initFrags();
    initBonuses();
    initBackground();
    setStageBackground(1);
    initFoes();
    initStage(cell);
    stopMusic();
    savePreference();
    playMusic(9);
}

void initGame(int cell)
{
    int b;
    startReplayGame(cell);
    status = IN_GAME;
    initShip();
    initShots();
    initFoes();
    initFrags();
    initBonuses();
    initBackground();
    initStage(cell);
    initGameState(cell);
    if (cell < 10)
        b = cell % 5 + 1;
    else
        b = stageState.insane ? 6 : 0;
    setStageBackground(b);
    playMusic(b);
}

void initTitleStage(int cell)
{
    initFoes();
    initStage(cell);
}

void initStageClear(void)
{
    status = STAGE_CLEAR;
    initStageClearAtr();
}

void initGameover(void)
{
    status = GAMEOVER;
    initGameoverAtr();
}

static void enterTitle(int)
{
    initTitle();
}

static void enterGame(int cell)
{
    hiScore[HISCORE_LAST_CELL] = cell;
    initGame(cell);
}

static void enterStageClear(int)
{
    initStageClear();
}

static void enterGameover(int)
{
    initGameover();
}

static void enterPause(int)
{
    status = PAUSE;
    openPauseMenu();
}

// The replay of a menu cell, watched from the title: its best, else the
// newest kept game of the cell; nothing when it has none. A refused file is
// one line and a caption, and the title stays.
static void enterPlayback(int cell)
{
    char path[1024], why[160], shown[PRINTABLE_MAX];
    if (cell == REPLAY_ASKED_FILE)
        snprintf(path, sizeof(path), "%s", askedReplayFile());
    else if (!findCellReplay(cell, path, sizeof(path)))
        return;
    if (!loadReplay(path, why, sizeof(why)) || !startReplay(why, sizeof(why))) {
        fprintf(stderr, "Cannot play replay %s: %s\n", printableName(path, shown, sizeof(shown)), why);
        refuseTitleReplay();
        return;
    }
    printf("Playing replay %s\n", printableName(path, shown, sizeof(shown)));
    fflush(stdout);
}

// ---- what a screen's outcome does -----------------------------------------

static int restartCell = -1; // the pause menu's RESTART: the cell to start at the next step

// A game that ended (not a replay's): the player's records count it.
static void countGame(void)
{
    char path[1024];
    if (replayMode == REPLAY_PLAYING)
        return;
    if (addRecord(stage, score, stageState.scene, (long long)time(NULL)) >= 0 &&
        recordsPath(path, sizeof(path)))
        saveRecords(path);
}

// The title's step that carries out a restart: the game starts as the
// title menu starts one, on a step that holds fire alone, and the rest of
// the title's step runs after it.
static int startRestart(void)
{
    if (restartCell < 0 || status != TITLE)
        return 0;
    int cell = restartCell;
    restartCell = -1;
    replayPad = PAD_BUTTON1;
    enterGame(cell);
    replayPad = -1;
    return 1;
}

// The menu: a cell's game starts, the cursor shows another cell's stage, or
// the player quits.
static int followMenu(int outcome)
{
    if (outcome == MENU_QUIT)
        return 1;
    if (outcome == MENU_MOVED)
        initTitleStage(menuCell());
    else if (outcome >= 0)
        enterGame(outcome);
    return 0;
}

// The end screens: back to the title once done.
static int followEndScreen(int outcome)
{
    if (outcome == SCREEN_DONE) {
        countGame();
        initTitle();
    }
    return 0;
}

// The pause menu. TITLE, RESTART and QUIT end the game as a game over
// does, in this step: its score counted, its replay kept, ending here. A
// restart then starts the cell at the title's next step, the way the title
// menu starts a game, so its replay plays from the title like any other.
// A replay being watched that ends so goes to the title and no further.
static int followPause(int outcome)
{
    int watched = replayMode == REPLAY_PLAYING;
    switch (outcome) {
    case PAUSE_RESUME:
        status = IN_GAME;
        break;
    case PAUSE_RESTART:
    case PAUSE_TITLE:
        countGame();
        setHiScore();
        initTitle();
        if (outcome == PAUSE_RESTART && !watched)
            restartCell = stage;
        break;
    case PAUSE_QUIT:
        countGame();
        setHiScore();
        if (watched) {
            initTitle();
            break;
        }
        endReplayGame(1);
        return 1;
    }
    return 0;
}

// The title: its own menus when one is open (never in a replay, which
// plays the cells), else the cells; a button that closed a menu does not
// reach the cells.
static int moveTitleScreen(void)
{
    if (titleMenuOpen() && replayMode != REPLAY_PLAYING) {
        moveTitleMenus();
        allReleased = 0;
        return MENU_STAY;
    }
    return moveTitleMenu();
}

// ---- the pace -----------------------------------------------------------------

// A crowded field lengthens the step, up to half speed; the insane mode
// never slows.
int stepInterval(int load)
{
    int p = stageState.slowdownFrom;
    if (stageState.insane || p <= 0 || load <= p)
        return STEP_MS;
    int ms = STEP_MS + (STEP_MS * (load - p)) / p;
    return ms > STEP_MS_MAX ? STEP_MS_MAX : ms;
}

// Right after the pool moves, from its load: the loop reads the interval
// when it next counts the steps due.
static void setPace(void)
{
    interval = stepInterval(foeLoad);
}

// ---- the table --------------------------------------------------------------

#define LIST_MAX 12

typedef void (*StepFn)(void);

typedef struct {
    const char *name;
    void (*enter)(int arg);
    int (*screen)(void);        // the screen's move, first in the step, or NULL
    int (*follow)(int outcome); // acts on its outcome; 1 quits the game
    StepFn move[LIST_MAX];      // then these, in order (NULL ends a list)
    StepFn draw[LIST_MAX];
    void (*present)(void);
} Phase;

static void presentTitle(void);
static void presentPause(void);

// An old replay's pause blinks "PAUSE"; the menu is drawn at the present.
static void drawPauseCaption(void)
{
    if (!pauseMenuOn())
        drawPause();
}

// The game's picture: field, items, enemies and wakes into the trail
// layers, mixed, then the sharp sprites and the score. The pause draws it
// too, so the frozen game's trails go on fading.
#define GAME_DRAW                                                                                       \
    drawBackground, drawBonuses, drawFoes, drawBulletsWake, drawFrags, blendScreen, drawShots,          \
        drawShip, drawBullets, drawScore

// Rows in the order of the status values.
static const Phase phases[PHASE_NUM] = {
    {"title",
     enterTitle,
     moveTitleScreen,
     followMenu,
     {moveBackground, addBullets, moveFoes, setPace},
     {drawBackground, drawFoes, drawBulletsWake, blendScreen, drawBullets, drawScore, drawTitleMenu},
     presentTitle},
    {"game",
     enterGame,
     NULL,
     NULL,
     {moveBackground, addBullets, moveShots, moveShip, moveFoes, setPace, moveFrags, moveBonuses},
     {GAME_DRAW},
     flipScreen},
    {"game over",
     enterGameover,
     moveGameover,
     followEndScreen,
     {moveBackground, addBullets, moveShots, moveFoes, setPace, moveFrags},
     {drawBackground, drawFoes, drawBulletsWake, drawFrags, blendScreen, drawShots, drawBullets,
      drawScore, drawGameover},
     flipScreen},
    {"stage clear",
     enterStageClear,
     moveStageClear,
     followEndScreen,
     {moveBackground, moveShots, moveShip, moveFrags, moveBonuses},
     {drawBackground, drawBonuses, drawFrags, blendScreen, drawShots, drawShip, drawScore,
      drawStageClear},
     flipScreen},
    {"pause",
     enterPause,
     movePauseMenu,
     followPause,
     {movePause},
     {GAME_DRAW, drawPauseCaption},
     presentPause},
    // Entered only, between two passes: the replay then plays in the title
    // and game phases.
    {"replay", enterPlayback, NULL, NULL, {NULL}, {NULL}, flipScreen},
};
static_assert(TITLE == 0 && IN_GAME == 1 && GAMEOVER == 2 && STAGE_CLEAR == 3 && PAUSE == 4 &&
                  PLAYBACK == 5,
              "the rows of phases follow the status values");

// What goes over field and panels alike: the menus and the replays'
// captions, in the pixel font.
static void drawOverlays(void)
{
    if (status == TITLE && !watching && replayMode != REPLAY_PLAYING) {
        drawTitleLabels();
        drawTitleMenus();
    }
    if (status == PAUSE && pauseMenuOn())
        drawPauseMenu();
    drawTitleReplayCaption();
}

// The title letters go over the field and the panels.
static void presentTitle(void)
{
    copyScreen();
    drawTitle();
    drawOverlays();
    presentScreen();
}

static void presentPause(void)
{
    if (!pauseMenuOn() && !titleReplayCaptionDue()) {
        flipScreen();
        return;
    }
    copyScreen();
    drawOverlays();
    presentScreen();
}

static void runList(const StepFn *list)
{
    for (int i = 0; i < LIST_MAX && list[i]; i++)
        list[i]();
}

void enterPhase(int phase, int arg)
{
    if (phase >= 0 && phase < PHASE_NUM)
        phases[phase].enter(arg);
}

int moveFlow(void)
{
    const Phase *p = &phases[status];
    if (startRestart())
        p = &phases[TITLE];
    else if (p->screen && p->follow(p->screen()))
        return 1;
    runList(p->move);
    int asked = takePhaseRequest();
    if (asked >= 0)
        enterPhase(asked, 0);
    return 0;
}

int endPassFlow(void)
{
    if (status != TITLE || replayMode != REPLAY_IDLE)
        return 0;
    int cell = takeTitleReplay();
    if (cell == -1)
        return 0;
    enterPhase(PLAYBACK, cell);
    return replayMode == REPLAY_PLAYING;
}

void drawFlow(void)
{
    drawRPanel();
    runList(phases[status].draw);
}

void presentFlow(void)
{
    if (status != TITLE && status != PAUSE && titleReplayCaptionDue()) {
        copyScreen();
        drawOverlays();
        presentScreen();
        return;
    }
    phases[status].present();
}

void togglePause(void)
{
    if (status == IN_GAME)
        enterPhase(PAUSE, 0);
    else if (status == PAUSE)
        status = IN_GAME;
}
