// Program entry, start-up and shut-down order, the fixed-step main loop and
// the scene switch.
#ifndef VORTUXE_H
#define VORTUXE_H

#include <SDL.h>

#define NOT_EXIST -999999

// Scenes, the values of status.
#define TITLE 0
#define IN_GAME 1
#define GAMEOVER 2
#define STAGE_CLEAR 3
#define PAUSE 4

#define DATAPATH_MAX 256
#define STAGE_CELLS 15

extern char datapath[DATAPATH_MAX];
extern int status;
extern int tick;
extern int interval;
extern int pPrsd;
extern const float stagePrm[STAGE_CELLS][3];
// The file given with --replay, for the replay player; NULL without it.
extern const char *replayArg;

// Test and driver seams: the clock, the delay and the key state. The game
// binds them to SDL; the headless driver binds them to a virtual clock and a
// scripted key array. Everything else runs the same code.
extern Uint32 (*sysTicks)(void);
extern void (*sysDelay)(Uint32 ms);
extern Uint8 *(*sysKeys)(void);

// Works out datapath from the program's own path. Returns 0, or -1 when the
// result would not fit (datapath is then left empty).
int setDataPath(const char *argv0);
// Sets datapath to a directory given directly (it gets a trailing '/').
// Returns 0, or -1 when it does not fit.
int setDataDir(const char *dir);

void startUp(void);       // every subsystem, in start-up order, then the title
int mainLoopPass(void);   // one pass of the loop; 1 when the program is to quit
void closeAll(void);      // the shut-down sequence without the final exit
void shutDown(void);      // closeAll, then exit with status 1
int runGame(int argc, char **argv);
// Where runGame reads the program's real path ("/proc/self/exe"); tests
// point it elsewhere to reach the fallback to the first argument.
extern const char *exeLink;

// Reference time of the frame clock (milliseconds); reset by startUp.
extern Uint32 loopRef;

void initTitle(void);
void initGame(int cell);
void initTitleStage(int cell);
void initStageClear(void);
void initGameover(void);
void quitLast(void);

#endif
