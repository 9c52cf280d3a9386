// The ship's shots: a pool of 16 flying straight up at 16 pixels per step.
// Hits are decided by the foe code, which frees a shot by setting its cnt.
#include "play/shot.h"

#include "base/defs.h"
#include "base/degutil.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/soundmanager.h"

Shot shot[SHOT_MAX];

#define SHOT_SPEED 4096

void initShots(void)
{
    int i;
    for (i = 0; i < SHOT_MAX; i++)
        shot[i].cnt = NOT_EXIST;
}

void addShot(Vector *p)
{
    int i;
    for (i = 0; i < SHOT_MAX; i++) {
        if (shot[i].cnt != NOT_EXIST)
            continue;
        shot[i].pos = *p;
        shot[i].cnt = 0;
        playChunk(SND_SHOT);
        return;
    }
}

void moveShots(void)
{
    int i;
    for (i = 0; i < SHOT_MAX; i++) {
        if (shot[i].cnt == NOT_EXIST)
            continue;
        shot[i].pos.y -= SHOT_SPEED;
        if (shot[i].pos.y < 0)
            shot[i].cnt = NOT_EXIST;
        else
            shot[i].cnt++;
    }
}

// Two boxes that spread apart and close again over eight steps.
void drawShots(void)
{
    int i;
    for (i = 0; i < SHOT_MAX; i++) {
        if (shot[i].cnt == NOT_EXIST)
            continue;
        int px = pixelX(shot[i].pos.x);
        int py = pixelY(shot[i].pos.y);
        int d = (shot[i].cnt % 8) * 16;
        int off = (sctbl[d] * 4) >> 8;
        drawBox(px + off, py, 4, 12, 104, 111, buf);
        drawBox(px - off, py, 4, 12, 104, 111, buf);
    }
}
