// Replays watched from the title. The menu only asks; the flow takes the
// request between two passes, where a replay can start cleanly.
#include "screens/titlereplay.h"

#include "base/defs.h"
#include "platform/letterrender.h"
#include "state/replay.h"
#include "platform/screen.h"

// How long the refusal caption stays, in frames.
#define REFUSED_FRAMES 120

int watching;
static int askedCell = -1;
static int refusedCnt;

void askTitleReplay(int cell)
{
    askedCell = cell;
}

int findCellReplay(int cell, char *path, size_t size)
{
    if (bestReplayPath(cell, path, size) && replayFileCell(path) == cell)
        return 1;
    for (int n = 0; n < REPLAY_KEPT; n++)
        if (keptReplayPath(n, path, size) && replayFileCell(path) == cell)
            return 1;
    return 0;
}

int takeTitleReplay(void)
{
    int cell = askedCell;
    askedCell = -1;
    return cell;
}

void refuseTitleReplay(void)
{
    refusedCnt = REFUSED_FRAMES;
}

void drawTitleReplayCaption(void)
{
    if (watching && replayMode == REPLAY_PLAYING) {
        drawStringBuf("REPLAY", 8, 10, 10, 2, 38, 15, buf, 0);
    } else if (status != TITLE) {
        refusedCnt = 0; // a game started meanwhile: the caption is over
    } else if (refusedCnt > 0) {
        refusedCnt--;
        drawStringBuf("REPLAY REFUSED", 40, 216, 10, 2, 54, 15, buf, 0);
    }
}
