// Bonus items: bullets near a destroyed foe turn into items that sink to the
// bottom, bounce once, rise and are lost through the top. The ship picks them
// up by coming close and pulls in those within a wider radius. Each pick-up
// is worth bonusScore, which grows with every item taken.
#include "play/bonus.h"

#include "base/defs.h"
#include "base/degutil.h"
#include "platform/draw.h"
#include "state/score.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "platform/soundmanager.h"

Bonus bonus[BONUS_MAX];

// In 1/256 pixel of the play field.
#define WALL_LEFT 5120
#define WALL_RIGHT 35840
#define FIELD_BOTTOM 61440
#define SINK_SPEED 400
#define PICKUP_DIST 8000
#define ATTRACT_DIST 24000

#define BONUS_SCORE_STEP 10
#define BONUS_SCORE_MAX 1000

#define BONUS_DOT_SIZE 4
#define BONUS_COLOR1 45
#define BONUS_COLOR2 57

void initBonuses(void)
{
    for (int i = 0; i < BONUS_MAX; i++)
        bonus[i].cnt = NOT_EXIST;
    resetBonusScore();
}

void addBonus(Vector *p, Vector *v)
{
    for (int i = 0; i < BONUS_MAX; i++) {
        Bonus *b = &bonus[i];
        if (b->cnt != NOT_EXIST)
            continue;
        b->pos = *p;
        b->vel = *v;
        b->cnt = 0;
        b->down = 1;
        return;
    }
}

// An item lost through the top halves the value, never below the minimum.
static void escapeBonus(Bonus *b)
{
    bonusScore = (bonusScore / 20) * 10;
    if (bonusScore < BONUS_SCORE_MIN)
        bonusScore = BONUS_SCORE_MIN;
    markScorePanel();
    b->cnt = NOT_EXIST;
}

// Scores with the value before the increase: 10, 20, 30, ... up to the cap.
static void collectBonus(Bonus *b)
{
    addScore(bonusScore);
    if (bonusScore < BONUS_SCORE_MAX)
        bonusScore += BONUS_SCORE_STEP;
    playChunk(SND_BONUS);
    b->cnt = NOT_EXIST;
}

void moveBonuses(void)
{
    for (int i = 0; i < BONUS_MAX; i++) {
        Bonus *b = &bonus[i];
        if (b->cnt == NOT_EXIST)
            continue;
        b->pos.x += b->vel.x;
        b->pos.y += b->vel.y;
        b->vel.x -= b->vel.x >> 6;

        if (b->pos.x < WALL_LEFT) {
            b->pos.x = WALL_LEFT;
            if (b->vel.x < 0)
                b->vel.x = -b->vel.x;
        } else if (b->pos.x > WALL_RIGHT) {
            b->pos.x = WALL_RIGHT;
            if (b->vel.x > 0)
                b->vel.x = -b->vel.x;
        }

        // Ease toward the sinking speed, bounce once off the bottom, then
        // ease toward the rising speed until the item leaves the top.
        if (b->down) {
            b->vel.y += (SINK_SPEED - b->vel.y) >> 6;
            if (b->pos.y > FIELD_BOTTOM) {
                b->vel.y = -b->vel.y;
                b->down = 0;
                b->pos.y = FIELD_BOTTOM;
            }
        } else {
            b->vel.y += (-SINK_SPEED - b->vel.y) >> 6;
            if (b->pos.y < 0) {
                escapeBonus(b);
                continue;
            }
        }

        int d = vctDist(&ship.pos, &b->pos);
        if (d < PICKUP_DIST) {
            collectBonus(b);
            continue;
        }
        if (d < ATTRACT_DIST) {
            b->vel.x += ((ATTRACT_DIST - d) * (ship.pos.x - b->pos.x)) >> 20;
            b->vel.y += ((ATTRACT_DIST - d) * (ship.pos.y - b->pos.y)) >> 20;
        }
        b->cnt++;
    }
}

// Four dots on a small circle, turning once every 128 steps.
void drawBonuses(void)
{
    for (int i = 0; i < BONUS_MAX; i++) {
        Bonus *b = &bonus[i];
        if (b->cnt == NOT_EXIST)
            continue;
        int a = (int)(((unsigned)b->cnt * 8) & 1023);
        int s = sctbl[a] >> 5, c = sctbl[a + 256] >> 5;
        int px = pixelX(b->pos.x);
        int py = pixelY(b->pos.y);
        drawBox(px + s, py + c, BONUS_DOT_SIZE, BONUS_DOT_SIZE, BONUS_COLOR1, BONUS_COLOR2, l1buf);
        drawBox(px - s, py - c, BONUS_DOT_SIZE, BONUS_DOT_SIZE, BONUS_COLOR1, BONUS_COLOR2, l1buf);
        drawBox(px + c, py - s, BONUS_DOT_SIZE, BONUS_DOT_SIZE, BONUS_COLOR1, BONUS_COLOR2, l1buf);
        drawBox(px - c, py + s, BONUS_DOT_SIZE, BONUS_DOT_SIZE, BONUS_COLOR1, BONUS_COLOR2, l1buf);
    }
}
