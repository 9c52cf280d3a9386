// Replays watched from the title: the slow button on a game cell plays its
// best replay, else the newest kept game of that cell. This module keeps
// the request and picks the file and draws the captions; the flow plays it
// (its PLAYBACK phase) between two passes.
#ifndef TITLEREPLAY_H
#define TITLEREPLAY_H

#include <stddef.h>

// Set while a replay chosen on the title plays (the main loop sets and
// clears it).
extern int watching;
// Set while the slow button runs the watched replay four times faster.
extern int fastReplay;

// The title menu asks for the replay of a cell.
void askTitleReplay(int cell);
// The replay list asks for a file: takeTitleReplay then returns
// REPLAY_ASKED_FILE and askedReplayFile names it.
#define REPLAY_ASKED_FILE -2
void askReplayFile(const char *path);
const char *askedReplayFile(void);
// The cell asked for, or -1 when nothing was asked. Clears the request.
int takeTitleReplay(void);
// The file a cell plays: its best replay (damaged or not), else the newest
// of the kept games recorded on it. 0 when there is none.
int findCellReplay(int cell, char *path, size_t size);
// A refused replay: its caption shows on the title for a while.
void refuseTitleReplay(void);
// "REPLAY" while one watched from the title plays, or the refusal caption,
// drawn over the picture at the present when titleReplayCaptionDue.
int titleReplayCaptionDue(void);
void drawTitleReplayCaption(void);

#endif
