// The random player: keys are held in spans of a few steps to a second,
// chosen from the scene the game is in. Its generator is its own, so the
// game's rand() and stage seeds run as they would under a real player.
#include "randominput.h"

#include "screens/attractmanager.h"
#include "platform/input.h"
#include "virtualclock.h"
#include "loop/vortuxe.h"

#define QUIT_CELL 14
#define PAUSE_CHANCE 60 // one pause in about this many in-game spans
#define SPAN_MAX 48     // steps one choice of keys lasts, at most

static const int DIRECTION[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};

static unsigned int rs = 1;
static int spanLeft, held; // held: bits 0-3 directions, 4 fire, 5 slow, 6 pause

static unsigned int nextRandom(void)
{
    // xorshift32: never 0 once seeded with a non-zero value.
    rs ^= rs << 13;
    rs ^= rs >> 17;
    rs ^= rs << 5;
    return rs;
}

static int chance(int n)
{
    return nextRandom() % (unsigned int)n == 0;
}

void initRandomInput(unsigned int seed)
{
    rs = seed ? seed : 0x9e3779b9u;
    spanLeft = 0;
    held = 0;
}

// On the title: let go (so the next press counts), move the cursor, or fire
// to start a game on the cell under the cursor.
static int titleKeys(void)
{
    int r = nextRandom() % 8;
    if (r < 3)
        return 0;
    if (r < 7)
        return 1 << (nextRandom() % 4);
    return 1 << 4;
}

// In a game: any mix of directions, fire most of the time, sometimes slow,
// now and then the pause key for a step.
static int gameKeys(void)
{
    if (chance(PAUSE_CHANCE))
        return 1 << 6;
    int k = 0;
    int dir = nextRandom() % 9; // none, four straight, four diagonal
    if (dir >= 1 && dir <= 4)
        k |= 1 << (dir - 1);
    else if (dir > 4)
        k |= (1 << ((dir - 5) / 2)) | (1 << (2 + (dir - 5) % 2));
    if (nextRandom() % 4)
        k |= 1 << 4;
    if (chance(6))
        k |= 1 << 5;
    return k;
}

void applyRandomInput(void)
{
    if (spanLeft <= 0 || held == 1 << 6) {
        if (status == PAUSE)
            held = chance(4) ? 1 << 6 : 0; // paused for some 100 steps, then on
        else if (status == TITLE)
            held = titleKeys();
        else
            held = gameKeys();
        spanLeft = held == 1 << 6 ? 1 : 1 + (int)(nextRandom() % SPAN_MAX);
    }
    spanLeft--;
    // The QUIT cell must never be chosen.
    if (status == TITLE && slcStg == QUIT_CELL)
        held &= ~(1 << 4);
    clearVirtualKeys();
    for (int i = 0; i < 4; i++)
        if (held & (1 << i))
            virtualKeys[DIRECTION[i]] = 1;
    if (held & (1 << 4))
        virtualKeys[KEY_FIRE] = 1;
    if (held & (1 << 5))
        virtualKeys[KEY_SLOW] = 1;
    if (held & (1 << 6))
        virtualKeys[KEY_PAUSE] = 1;
}
