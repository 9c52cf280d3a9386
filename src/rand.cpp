// Linear congruential generator; the caller owns the state word so that a
// seeded stage unfolds the same way every time.
#include "rand.h"

unsigned int nextRandInt(unsigned int *state)
{
    *state = *state * 8513u + 179u;
    return *state;
}
