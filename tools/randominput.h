// Seeded random play for the headless driver's soak runs: it roams the
// title menu, starts games on every cell, moves, fires and pauses, and
// never quits (no Escape, no fire on the QUIT cell).
#ifndef RANDOMINPUT_H
#define RANDOMINPUT_H

void initRandomInput(unsigned int seed);
// Sets the virtual keys for the coming pass from the game's state.
void applyRandomInput(void);

#endif
