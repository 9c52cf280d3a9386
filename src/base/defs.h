// The constants and the few globals that every layer of the game reads: the
// free-record marker, the phases, the step clock, the data folder and the
// seams the headless driver rebinds. A leaf: it includes nothing of the
// game's and nothing of SDL, and defs.cpp defines it below every module, so
// low modules can use it without depending on the main loop.
#ifndef DEFS_H
#define DEFS_H

#include <stdint.h>

// The marker of a free record in the shot, bonus, foe and board pools.
#define NOT_EXIST -999999

// Phases, the values of status (flow.cpp holds their table). PLAYBACK is
// only entered: it starts the loaded replay, which plays in the others.
#define TITLE 0
#define IN_GAME 1
#define GAMEOVER 2
#define STAGE_CLEAR 3
#define PAUSE 4
#define PLAYBACK 5
#define PHASE_NUM 6

// The title menu's cells that start a game (0-13); the next one quits.
#define GAME_CELLS 14

#define DATAPATH_MAX 256

// Defined in defs.cpp, below every module: the data folder and its setters,
// the phase, the step clock and the phase requests.
extern char datapath[DATAPATH_MAX]; // the data folder, ending in "data/"
extern int status;                  // the phase, one of the values above; set by the flow only
extern int tick;                    // logic steps since start
extern int interval; // milliseconds per logic step, STEP_MS to STEP_MS_MAX; set by the flow
#define STEP_MS 16
#define STEP_MS_MAX 32 // half speed, the slowdown's most
// Works out datapath from the program's own path. Returns 0, or -1 when the
// result would not fit (datapath is then left empty).
int setDataPath(const char *argv0);
// Sets datapath to a directory given directly (it gets a trailing '/').
// Returns 0, or -1 when it does not fit.
int setDataDir(const char *dir);
// Play asks for a phase (the last ship lost: GAMEOVER; the boss destroyed:
// STAGE_CLEAR); the flow enters it at the end of the step. The last request
// of a step wins. takePhaseRequest returns it, or -1, and forgets it.
void requestPhase(int phase);
int takePhaseRequest(void);
// The file given with --replay, for the replay player; NULL without it.
extern const char *replayArg;

// Test and driver seams: the clock, the delay and the key state. They do
// nothing until bound: the game binds them to SDL (bindSDLSeams, intro.h);
// the headless driver binds them to a virtual clock and a scripted key
// array. Everything else runs the same code.
extern uint32_t (*sysTicks)(void);
extern void (*sysDelay)(uint32_t ms);
extern unsigned char *(*sysKeys)(void);

#endif
