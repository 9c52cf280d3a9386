// Replays watched from the title. The menu only asks; the flow takes the
// request between two passes, where a replay can start cleanly.
#include "screens/titlereplay.h"

#include <stdio.h>

#include "base/defs.h"
#include "platform/letterrender.h"
#include "platform/pixelfont.h"
#include "state/replay.h"
#include "platform/screen.h"

// How long the refusal caption stays, in frames.
#define REFUSED_FRAMES 120

int watching;
int fastReplay;
static int askedCell = -1;
static char askedFile[1024];
static int refusedCnt;

void askTitleReplay(int cell)
{
    askedCell = cell;
}

void askReplayFile(const char *path)
{
    snprintf(askedFile, sizeof(askedFile), "%s", path);
    askedCell = REPLAY_ASKED_FILE;
}

const char *askedReplayFile(void)
{
    return askedFile;
}

// A damaged best is played too: its refusal is said, not skipped.
int findCellReplay(int cell, char *path, size_t size)
{
    if (bestReplayPath(cell, path, size) && isRegularFile(path))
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

int titleReplayCaptionDue(void)
{
    return (watching && replayMode == REPLAY_PLAYING) || (status == TITLE && refusedCnt > 0);
}

// In the pixel font over the field's top left corner (the field spans
// screen x 80 to 239), ringed in black to stand out on any picture.
void drawTitleReplayCaption(void)
{
    if (watching && replayMode == REPLAY_PLAYING) {
        drawTextOutlined(fastReplay ? "REPLAY X4" : "REPLAY", 86, 6, 2, 0, 15);
    } else if (status != TITLE) {
        refusedCnt = 0; // a game started meanwhile: the caption is over
    } else if (refusedCnt > 0) {
        refusedCnt--;
        // Right of the cells' first rows, clear of the menu and the hint.
        drawTextOutlined("REPLAY", 150, 92, 2, 31, 15);
        drawTextOutlined("REFUSED", 150, 110, 2, 31, 15);
    }
}
