// The stage generator: a linear congruential step over a caller-owned word.
#ifndef RAND_H
#define RAND_H

unsigned int nextRandInt(unsigned int *state);

#endif
