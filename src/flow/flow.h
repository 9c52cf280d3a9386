// The flow of the game: the table of phases (title, game, stage clear, game
// over, pause, replay), what entering each does and the lists of modules
// that move and draw in it. The only code that enters a phase and sets
// status: screens return an outcome, deep events ask with requestPhase.
#ifndef FLOW_H
#define FLOW_H

#include <stddef.h>

#include "base/defs.h"

#define STAGE_CELLS 15

extern const float stagePrm[STAGE_CELLS][3];

// Entering a phase. initTitleStage shows the stage of another menu cell
// behind the title.
void initTitle(void);
void initGame(int cell);
void initStageClear(void);
void initGameover(void);
void initTitleStage(int cell);
// Enters a phase by its status value; arg is the menu cell where the phase
// takes one. PLAYBACK plays the replay of that cell from the title.
void enterPhase(int phase, int arg);

// One logic step of the phase in status: its move list, then the phase a
// deep event asked for. Returns 1 when the player quit from the menu; the
// rest of that step did not run.
int moveFlow(void);
// Between two passes, where a replay can start cleanly: the title menu's
// request for a cell's replay, carried out as the PLAYBACK phase. Returns 1
// when the replay started.
int endPassFlow(void);
// One frame of the phase in status: its draw list, then (after anything
// drawn over it) its present.
void drawFlow(void);
void presentFlow(void);
// The milliseconds of a logic step with load records on the field, by the
// stage's slowdown threshold. The flow sets interval from the pool's load
// right after the pool moves.
int stepInterval(int load);
// The pause key or a replay's recorded press: a game pauses, a pause ends.
void togglePause(void);

// Plays the loaded replay: 0 with the reason when it was made with another
// pattern library or does not fit this game. Scores are restored after.
int startReplay(char *why, size_t whyLen);
// What a replay hook of the loop leaves to the game: the player's scores
// back once a playback has ended, and the title when toTitle is set.
void followReplay(int toTitle);
// The end of the game in progress, for the shut-down (toTitle 0).
void endReplayGame(int toTitle);
// The state a replay's checkpoints compare: score, ships, phase, the stage
// generator, the ship, its shots and the foe pool.
unsigned int stateChecksum(void);

#endif
