// Program entry, start-up and shut-down order and the fixed-step main loop.
// The phases it runs are the flow's (flow.h).
#ifndef VORTUXE_H
#define VORTUXE_H

#include "base/defs.h"
#include "flow/flow.h"

// What a pass of the loop returns: go on; quit after this pass (Escape, the
// window closed); or quit now, from the menu in mid-pass (nothing after
// that step ran).
#define PASS_GO_ON 0
#define PASS_QUIT 1
#define PASS_QUIT_NOW 2

void startUp(void);     // every subsystem, in start-up order, then the title
int startUpStep(void);  // startUp one step at a time: 0 once the title is in
int mainLoopPass(void); // one pass of the loop: PASS_GO_ON or a quit
void closeAll(void);    // the shut-down sequence without the final exit
void shutDown(void);    // closeAll, then exit with status 1
// runGame: prepareGame (the command line, the data folder, the options
// file, the replay asked for), startUp, beginPlay (that replay started),
// then passes until a quit, then shutDown.
int runGame(int argc, char **argv);
void prepareGame(int argc, char **argv);
void beginPlay(void);
// Where runGame reads the program's real path ("/proc/self/exe"); tests
// point it elsewhere to reach the fallback to the first argument.
extern const char *exeLink;

// 1: each pass draws and presents its picture; 0: the passes only move
// (the score board's verification, which compares no picture: play never
// reads one).
extern int loopDraws;

// Reference time of the frame clock (milliseconds); reset by startUp.
extern uint32_t loopRef;

#endif
