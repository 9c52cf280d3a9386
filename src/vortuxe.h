// Program entry, start-up and shut-down order, the fixed-step main loop and
// the scene switch.
#ifndef VORTUXE_H
#define VORTUXE_H

#include <stddef.h>

#include "defs.h"

#define STAGE_CELLS 15

extern const float stagePrm[STAGE_CELLS][3];

void startUp(void);     // every subsystem, in start-up order, then the title
int mainLoopPass(void); // one pass of the loop; 1 when the program is to quit
void closeAll(void);    // the shut-down sequence without the final exit
void shutDown(void);    // closeAll, then exit with status 1
int runGame(int argc, char **argv);
// Where runGame reads the program's real path ("/proc/self/exe"); tests
// point it elsewhere to reach the fallback to the first argument.
extern const char *exeLink;

// Reference time of the frame clock (milliseconds); reset by startUp.
extern uint32_t loopRef;

void initTitle(void);
void initGame(int cell);
void initTitleStage(int cell);
void initStageClear(void);
void initGameover(void);
void quitLast(void);

// Plays the loaded replay: 0 with the reason when it was made with another
// pattern library or does not fit this game. Scores are restored after.
int startReplay(char *why, size_t whyLen);
// The state a replay's checkpoints compare: score, ships, scene, the stage
// generator, the ship, its shots and the foe pool.
unsigned int stateChecksum(void);

#endif
