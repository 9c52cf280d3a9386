// Random numbers. nextRandInt is a linear congruential generator whose
// state the caller owns, so that a seeded stage unfolds the same way every
// time. gameRand is glibc's rand bit for bit (its TYPE_3 additive feedback
// generator, x[i] = x[i-3] + x[i-31] over 32-bit words, the result shifted
// right once), which the fragments, the patterns' $rand and the replay's
// start seed draw from: a replay recorded on one C library plays the same on
// any other.
#include "base/rand.h"

#include <stdint.h>

#define RAND_DEG 31 // words of state
#define RAND_SEP 3  // distance of the second tap
#define RAND_DISCARD (10 * RAND_DEG)

static int32_t randTbl[RAND_DEG];
static int randFront, randRear; // the two taps, as indices into randTbl
static int randSeeded;

unsigned int nextRandInt(unsigned int *state)
{
    *state = *state * 8513u + 179u;
    return *state;
}

static int32_t stepRand(void)
{
    uint32_t val = (uint32_t)randTbl[randFront] + (uint32_t)randTbl[randRear];
    randTbl[randFront] = (int32_t)val;
    randFront = (randFront + 1) % RAND_DEG;
    randRear = (randRear + 1) % RAND_DEG;
    return (int32_t)(val >> 1);
}

void gameSrand(unsigned int seed)
{
    // Park-Miller's minimal standard fills the table (Schrage's method, as
    // glibc computes it, on the seed taken as a signed word).
    int32_t word = (int32_t)(seed ? seed : 1);
    randTbl[0] = word;
    for (int i = 1; i < RAND_DEG; i++) {
        int32_t hi = word / 127773;
        int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        randTbl[i] = word;
    }
    randFront = RAND_SEP;
    randRear = 0;
    for (int i = 0; i < RAND_DISCARD; i++)
        stepRand();
    randSeeded = 1;
}

int gameRand(void)
{
    if (!randSeeded)
        gameSrand(1);
    return stepRand();
}
