// Program entry, start-up and shut-down order and the fixed-step main loop.
// What moves and draws in a step is the flow's (flow.cpp).
#include "loop/vortuxe.h"

#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "screens/attractmanager.h"
#include "play/barragemanager.h"
#include "platform/config.h"
#include "base/degutil.h"
#include "platform/input.h"
#include "base/installdata.h"
#include "platform/intro.h"
#include "loop/options.h"
#include "base/rand.h"
#include "state/records.h"
#include "state/replay.h"
#include "base/savefile.h"
#include "state/score.h"
#include "platform/screen.h"
#include "platform/soundmanager.h"
#include "screens/titlemenus.h"
#include "screens/titlereplay.h"
#include "platform/trail.h"
#include "platform/video.h"

static int pPrsd = 1; // Return was down at the last pass
Uint32 loopRef = 0;
int loopDraws = 1;

#define MAX_STEPS_PER_PASS 5
#define FAST_REPLAY_PASSES 4

const char *exeLink = "/proc/self/exe";

// The signals that end a game the way a quit does, the replay saved: SDL
// turns SIGINT and SIGTERM into its quit event; a hang-up, SIGQUIT and
// SIGUSR1 are caught here. SIGPIPE (the output read by a program that has
// gone) is ignored: the write fails and the game goes on.
static volatile sig_atomic_t endSignal;

static void noteEndSignal(int sig)
{
    endSignal = sig;
}

// Before SDL starts, which leaves handlers it finds in place. A signal
// ignored from the start (nohup's hang-up) stays ignored.
static void catchEndSignals(void)
{
    static const int ENDING[] = {SIGHUP, SIGQUIT, SIGUSR1};
    struct sigaction sa, was;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = noteEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : ENDING)
        if (sigaction(sig, NULL, &was) == 0 && was.sa_handler != SIG_IGN)
            sigaction(sig, &sa, NULL);
    signal(SIGPIPE, SIG_IGN);
}

// A quit asked for while the patterns load (the window closed, SIGTERM,
// which SDL turns into the same event, or a signal above): looked for
// before each file.
static int quitWhileLoading(void)
{
    static int asked;
    SDL_Event e;
    if (!asked) {
        SDL_PumpEvents();
        asked = endSignal || SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
    }
    return asked;
}

// Leaves during the start-up, a quit asked for: nothing has changed, so
// nothing is saved (the scores may not even be read yet).
static void quitStartUp(void)
{
    closeSound();
    closeBarragemanager();
    closeSDL();
    SDL_Quit();
    exit(0);
}

// The start-up in steps, so that a browser's frames can run it one a
// frame: the display, each frame of the fade-in, the preferences, each
// pattern category, then sound and the title.
enum { UP_DISPLAY, UP_FADE, UP_PREFERENCE, UP_LOAD, UP_TITLE = UP_LOAD + BARRAGE_TYPE_NUM, UP_DONE };
static int upStep = UP_DISPLAY;

int startUpStep(void)
{
    if (upStep == UP_DISPLAY) {
        catchEndSignals();
        openIntro();
        upStep++;
    } else if (upStep == UP_FADE) {
        if (!fadeInStep())
            upStep++;
    } else if (upStep == UP_PREFERENCE) {
        if (quitWhileLoading())
            quitStartUp();
        loadPreference();
        loadPlayerRecords();
        removeStaleTemporaries(prefPath());
        removeStaleTemporaries(userDirName()); // the options file's folder
        gameSrand(sysTicks());
        barrageProgress = showIntro;
        barrageQuit = quitWhileLoading;
        startBarrageLibrary();
        upStep++;
    } else if (upStep < UP_TITLE) {
        loadBarrageCategory(upStep - UP_LOAD);
        upStep++;
    } else if (upStep == UP_TITLE) {
        if (barrageQuit())
            quitStartUp();
        checkBarrageLibrary();
        // Sound opens once the patterns are in: its thread would make every
        // allocation of the loading take the C library's lock.
        initSound();
        initAttractManager();
        loopRef = 0;
        enterPhase(TITLE, 0);
        upStep++;
    }
    return upStep < UP_DONE;
}

void startUp(void)
{
    while (startUpStep())
        ;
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

// A quit the player asked for is a success: status 0. Failures (no
// display, no patterns) exit 1 where they are found.
void shutDown(void)
{
    closeAll();
    exit(0);
}

// ---- the loop ------------------------------------------------------------

static int qPrsd = 1; // the quit key was down at the last pass

// In a game the pause key and the quit key alike open the pause menu and
// close it; a replay brings its own pauses.
static void pressPause(void)
{
    if (replayMode == REPLAY_PLAYING)
        return;
    if (status == IN_GAME || status == PAUSE) {
        togglePause();
        replayPauseToggled();
    } else if (status == TITLE) {
        pressTitlePause();
    }
}

// The pause toggles once per press of Return, and only in a game.
static void handlePauseKey(void)
{
    if (pauseHeld()) {
        if (!pPrsd)
            pressPause();
        pPrsd = 1;
    } else {
        pPrsd = 0;
    }
}

// A fresh press of the quit key: in a game it pauses; on the title it
// goes back one menu; else (a replay shown with --replay too), and on the
// title without a menu, it quits.
// Returns whether the program is to end.
static int handleQuitKey(int quitDown)
{
    int fresh = quitDown && !qPrsd;
    qPrsd = quitDown;
    if (!fresh)
        return 0;
    if ((status == IN_GAME || status == PAUSE) && replayMode != REPLAY_PLAYING) {
        pressPause();
        return 0;
    }
    return !(status == TITLE && pressTitleQuit());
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

// A replay the title menu asked for has started (the flow's PLAYBACK).
static void startWatching(void)
{
    watching = 1;
    watchArmed = 0;
    replayCompareFrame = 0; // the pictures carry the caption
}

// While it plays, a fresh press of fire, pause or quit ends it and the
// title returns; a quit does not end the program here, nor a pause open a
// menu. Returns whether the quit key is left to the game.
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
    int fire = heldButtons() & PAD_BUTTON1, pause = pauseHeld();
    fastReplay = (heldButtons() & PAD_BUTTON2) != 0;
    if (!watchArmed) {
        watchArmed = !fire && !quitDown && !pause;
    } else if (fire || quitDown || pause) {
        stopReplay();
        watching = 0;
        replayCompareFrame = 1;
        quitLatched = quitDown;
        pPrsd = 1;
        followReplay(1);
    }
    return 0;
}

int mainLoopPass(void)
{
    SDL_Event event;
    int quit = PASS_GO_ON;
    int gotEvent = SDL_PollEvent(&event);
    if (gotEvent)
        handleWindowEvent(&event);
    keys = sysKeys();
    if (handleQuitKey(followWatching(quitHeld())) || (gotEvent && event.type == SDL_QUIT) || endSignal)
        quit = PASS_QUIT;
    handlePauseKey();
    int due = stepsDue();
    // A watched replay with the slow button held runs four recorded passes
    // to a picture; the pictures are not compared while it is watched.
    int rounds = watching && fastReplay ? FAST_REPLAY_PASSES : 1;
    for (int r = 0; r < rounds && (r == 0 || replayStepsLeft()); r++) {
        int n = replayPassSteps(due);
        if (r == 0)
            loopRef += (n - due) * interval; // the clock keeps time for the steps a replay runs
        for (int i = 0; i < n; i++) {
            if (replayBeforeStep())
                togglePause();
            if (moveFlow())
                return PASS_QUIT_NOW;
            tick++;
            followReplay(replayAfterStep(score, replayStateDue() ? stateChecksum() : 0));
        }
    }
    if (loopDraws) {
        smokeScreen();
        drawFlow();
        presentFlow();
    }
    followReplay(replayEndPass(score));
    if (endPassFlow())
        startWatching();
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

void prepareGame(int argc, char **argv)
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
    if (recordsArg) {
        loadPlayerRecords();
        printRecords(stdout);
        exit(0);
    }
    loadConfigs();
    char why[160], shown[PRINTABLE_MAX];
    if (replayArg && !loadReplay(replayArg, why, sizeof(why))) {
        fprintf(stderr, "Cannot play replay %s: %s\n", printableName(replayArg, shown, sizeof(shown)),
                why);
        exit(2);
    }
}

void beginPlay(void)
{
    char why[160], shown[PRINTABLE_MAX];
    if (replayArg && !startReplay(why, sizeof(why))) {
        fprintf(stderr, "Cannot play replay %s: %s\n", printableName(replayArg, shown, sizeof(shown)),
                why);
        closeAll();
        exit(2);
    }
}

int runGame(int argc, char **argv)
{
    prepareGame(argc, argv);
    startUp();
    beginPlay();
    while (!mainLoopPass())
        ;
    shutDown();
    return 0;
}
