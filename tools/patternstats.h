// Design rules and a likeness measure for the patterns, run by vortuxe-check:
// fairness (aimed shots from point-blank range, walls without a way through,
// boss barrages with a spot that is never swept), how a pattern grows with
// rank, and how alike the patterns of one category are.
#ifndef PATTERNSTATS_H
#define PATTERNSTATS_H

class BulletMLParser;

// Which reports to make: the rules (rules != 0) and the likeness table
// (likeMax > 0: pairs above it are problems).
void statsOptions(int rules, double likeMax, unsigned int seed);
// Runs the rule trials of one pattern of a category (0 zako, 1 middle,
// 2 boss), prints one line per broken rule, keeps its bullet profile for the
// likeness table. Returns the number of problems.
int statsPattern(BulletMLParser *p, int category, const char *shown);
// The field a pattern runs alone on: rand seeded, the title scene (the ship
// takes no hits), the clock at 0, no foes, no shots, the ship at its start.
void startEmptyField(unsigned int seed);
// Prints the likeness table of the patterns seen so far; returns the number
// of pairs above the limit.
int statsLikeness(void);

#endif
