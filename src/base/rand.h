// Random numbers: the stage generator, one LCG step over a word the caller
// owns, and the game's own rand, which gives the GNU C library's rand
// sequence for every seed, so play is the same whatever C library a build
// links.
#ifndef RAND_H
#define RAND_H

// The largest value gameRand returns (glibc's RAND_MAX).
#define GAME_RAND_MAX 2147483647

unsigned int nextRandInt(unsigned int *state);

// Seeds the game's generator, as srand does; it starts as if seeded with 1.
void gameSrand(unsigned int seed);
// The next number, 0 ... GAME_RAND_MAX, as rand does.
int gameRand(void);

#endif
