// Program entry, start-up order, the fixed-step main loop and the scenes.
// status decides which modules move and draw; only the scene entry
// functions below and the pause key change it.
#include "vortuxe.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "attractmanager.h"
#include "background.h"
#include "barragemanager.h"
#include "bonus.h"
#include "config.h"
#include "degutil.h"
#include "foe.h"
#include "frag.h"
#include "input.h"
#include "installdata.h"
#include "intro.h"
#include "options.h"
#include "rand.h"
#include "replay.h"
#include "screen.h"
#include "ship.h"
#include "shot.h"
#include "soundmanager.h"
#include "titlereplay.h"
#include "trail.h"
#include "video.h"

static int pPrsd = 1; // Return was down at the last pass
Uint32 loopRef = 0;

// Per menu cell: stage seed (negative: endless modes), first budget and the
// budget's growth per scene.
const float stagePrm[STAGE_CELLS][3] = {
    {13.0f, 0.5f, 0.12f}, {2.0f, 1.8f, 0.15f},  {3.0f, 3.2f, 0.1f},  {90.0f, 6.0f, 0.3f},
    {5.0f, 5.0f, 0.6f},   {6.0f, 10.0f, 0.6f},  {7.0f, 5.0f, 2.2f},  {98.0f, 12.0f, 1.5f},
    {9.0f, 10.0f, 2.0f},  {79.0f, 21.0f, 1.5f}, {-3.0f, 5.0f, 0.7f}, {-1.0f, 10.0f, 1.2f},
    {-4.0f, 15.0f, 1.8f}, {-2.0f, 16.0f, 1.8f}, {0.0f, -1.0f, 0.0f},
};

#define MAX_STEPS_PER_PASS 5

const char *exeLink = "/proc/self/exe";

void startUp(void)
{
    initDegutil();
    initSDL();
    initSound();
    loadPreference();
    gameSrand(sysTicks());
    barrageProgress = showIntro;
    initBarragemanager();
    initAttractManager();
    loopRef = 0;
    initTitle();
}

// ---- replays -------------------------------------------------------------
// The replay module records and compares; the game hands it the score and
// its state, and carries out the scene switches of a playback.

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
    h = replayHashInt(h, scene);
    h = replayHashInt(h, (int)rnd);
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
static void followReplay(int toTitle)
{
    restoreScores();
    if (toTitle)
        initTitle();
}

static void endReplayGame(int toTitle)
{
    unsigned int checksum = replayMode == REPLAY_IDLE ? 0 : stateChecksum();
    replayEndGame(toTitle, score, checksum, hiScore[replayInfo.cell]);
    restoreScores();
}

// A playback sets what its recording started from; any other game is
// recorded from the values it starts with.
static void startReplayGame(int cell)
{
    int *bests = cell < STAGE_NUM ? &hiScore[SCENE_BEST + STAGE_NUM * cell] : NULL;
    restoreScores();
    if (replayMode == REPLAY_PLAYING) {
        replayStartGame(cell, NULL);
        psCnt = (int)replayInfo.pauseCnt;
        if (bests)
            memcpy(bests, replayInfo.sceneBest, sizeof(replayInfo.sceneBest));
        return;
    }
    ReplayStart s = {(unsigned int)(int)stagePrm[cell][0], psCnt, {0}, hiScore[cell], libraryDigest()};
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
        // The menu stands on the cell, ready for the recorded press.
        slcStg = r->cell;
        mnp = 1;
    } else {
        hiScore[HISCORE_LAST_CELL] = r->cell;
        initGame(r->cell);
    }
    return 1;
}

// ---- scenes --------------------------------------------------------------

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
        b = insane ? 6 : 0;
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

void closeAll(void)
{
    endReplayGame(0);
    closeSound();
    savePreference();
    closeBarragemanager();
    closeSDL();
    SDL_Quit();
}

void shutDown(void)
{
    closeAll();
    exit(1);
}

void quitLast(void)
{
    shutDown();
}

// ---- the loop ------------------------------------------------------------

static void moveScene(void)
{
    switch (status) {
    case TITLE:
        moveTitleMenu();
        moveBackground();
        addBullets();
        moveFoes();
        break;
    case IN_GAME:
        moveBackground();
        addBullets();
        moveShots();
        moveShip();
        moveFoes();
        moveFrags();
        moveBonuses();
        break;
    case GAMEOVER:
        moveGameover();
        moveBackground();
        addBullets();
        moveShots();
        moveFoes();
        moveFrags();
        break;
    case STAGE_CLEAR:
        moveStageClear();
        moveBackground();
        moveShots();
        moveShip();
        moveFrags();
        moveBonuses();
        break;
    case PAUSE:
        movePause();
        break;
    }
}

static void drawGame(void)
{
    drawBackground();
    drawBonuses();
    drawFoes();
    drawBulletsWake();
    drawFrags();
    blendScreen();
    drawShots();
    drawShip();
    drawBullets();
    drawScore();
}

static void drawScene(void)
{
    switch (status) {
    case TITLE:
        drawBackground();
        drawFoes();
        drawBulletsWake();
        blendScreen();
        drawBullets();
        drawScore();
        drawTitleMenu();
        break;
    case IN_GAME:
        drawGame();
        break;
    case GAMEOVER:
        drawBackground();
        drawFoes();
        drawBulletsWake();
        drawFrags();
        blendScreen();
        drawShots();
        drawBullets();
        drawScore();
        drawGameover();
        break;
    case STAGE_CLEAR:
        drawBackground();
        drawBonuses();
        drawFrags();
        blendScreen();
        drawShots();
        drawShip();
        drawScore();
        drawStageClear();
        break;
    case PAUSE:
        // The frozen game, still redrawn so its trails go on fading.
        drawGame();
        drawPause();
        break;
    }
}

// The pause toggles once per press of Return, and only in a game.
static void handlePauseKey(void)
{
    if (pauseHeld()) {
        // A replay brings its own pauses.
        if (!pPrsd && replayMode != REPLAY_PLAYING && (status == IN_GAME || status == PAUSE)) {
            status = status == IN_GAME ? PAUSE : IN_GAME;
            replayPauseToggled();
        }
        pPrsd = 1;
    } else {
        pPrsd = 0;
    }
}

// How many logic steps this pass runs: at most five, sleeping when ahead.
static int stepsDue(void)
{
    Uint32 now = sysTicks();
    int n = (int)(now - loopRef) / interval;
    if (n <= 0) {
        int wait = (int)(loopRef + interval - now);
        if (wait > 5)
            sysDelay(wait);
        n = 1;
        loopRef += interval;
    } else if (n <= MAX_STEPS_PER_PASS) {
        loopRef += n * interval;
    } else {
        n = MAX_STEPS_PER_PASS;
        loopRef = now;
    }
    return n;
}

// ---- replays watched from the title -------------------------------------

static int watchArmed;  // fire and quit were released since the replay began
static int quitLatched; // the quit that ended a replay counts once released

// Between two passes: the replay the title menu asked for, if its cell has
// one. A refused file is one line and a caption; the title stays.
static void watchTitleReplay(void)
{
    char path[1024], why[160];
    if (status != TITLE || replayMode != REPLAY_IDLE || !takeTitleReplay(path, sizeof(path)))
        return;
    if (!loadReplay(path, why, sizeof(why)) || !startReplay(why, sizeof(why))) {
        fprintf(stderr, "Cannot play replay %s: %s\n", path, why);
        refuseTitleReplay();
        return;
    }
    printf("Playing replay %s\n", path);
    fflush(stdout);
    watching = 1;
    watchArmed = 0;
    replayCompareFrame = 0; // the pictures carry the caption
}

// While it plays, a fresh press of fire or quit ends it and the title
// returns; a quit does not end the program here. Returns whether the quit
// key is left to quit.
static int followWatching(int quitDown)
{
    if (quitLatched) {
        quitLatched = quitDown;
        quitDown = 0;
    }
    if (watching && replayMode != REPLAY_PLAYING) {
        watching = 0;
        replayCompareFrame = 1;
    }
    if (!watching)
        return quitDown;
    int fire = heldButtons() & PAD_BUTTON1;
    if (!watchArmed) {
        watchArmed = !fire && !quitDown;
    } else if (fire || quitDown) {
        stopReplay();
        watching = 0;
        replayCompareFrame = 1;
        quitLatched = quitDown;
        followReplay(1);
    }
    return 0;
}

int mainLoopPass(void)
{
    SDL_Event event;
    int quit = 0;
    int gotEvent = SDL_PollEvent(&event);
    if (gotEvent)
        handleWindowEvent(&event);
    keys = sysKeys();
    if (followWatching(quitHeld()) || (gotEvent && event.type == SDL_QUIT))
        quit = 1;
    handlePauseKey();
    int due = stepsDue();
    int n = replayPassSteps(due);
    loopRef += (n - due) * interval; // the clock keeps time for the steps a replay runs
    for (int i = 0; i < n; i++) {
        replayBeforeStep();
        moveScene();
        tick++;
        followReplay(replayAfterStep(score, replayStateDue() ? stateChecksum() : 0));
    }
    smokeScreen();
    drawScene();
    drawTitleReplayCaption();
    if (status == TITLE) {
        // The title letters go over the field and the panels.
        copyScreen();
        drawTitle();
        presentScreen();
    } else {
        flipScreen();
    }
    followReplay(replayEndPass(score));
    watchTitleReplay();
    return quit;
}

// The program's real path. Started through a symlink or from PATH, the
// first argument names the link or a bare name, not the folder of data/;
// the first argument serves only where the system cannot tell.
static const char *programPath(const char *argv0, char *buf, size_t size)
{
    ssize_t n = readlink(exeLink, buf, size - 1);
    if (n <= 0 || (size_t)n >= size - 1)
        return argv0;
    buf[n] = '\0';
    return buf;
}

int runGame(int argc, char **argv)
{
    char real[PATH_MAX];
    const char *self = argc > 0 ? argv[0] : "";
    int opt = parseOptions(argc, argv);
    if (opt != OPTIONS_PLAY)
        exit(opt);
    if (setDataPath(programPath(self, real, sizeof(real))) < 0) {
        fprintf(stderr, "Data path too long: %s\n", self);
        exit(1);
    }
    // An installed game started from anywhere: its data is found from the
    // program file itself.
    if (!haveData())
        findInstalledData();
    printf("Vortuxe, a vertical shoot-'em-up\n");
    printf("Exepath is %s\n", self);
    printf("DataPath is %s\n", datapath);
    fflush(stdout);
    const char *cfg = configPath();
    if (cfg)
        loadConfig(cfg);
    char why[160];
    if (replayArg && !loadReplay(replayArg, why, sizeof(why))) {
        fprintf(stderr, "Cannot play replay %s: %s\n", replayArg, why);
        exit(2);
    }
    startUp();
    if (replayArg && !startReplay(why, sizeof(why))) {
        fprintf(stderr, "Cannot play replay %s: %s\n", replayArg, why);
        closeAll();
        exit(2);
    }
    while (!mainLoopPass())
        ;
    shutDown();
    return 1;
}
