// Shared set-up for the tests: the virtual clock, the scripted keys and a
// display opened on SDL's dummy driver with the built data.
#ifndef TESTUTIL_H
#define TESTUTIL_H

#include "virtualclock.h"

// Points datapath at the run directory's data folder, with no preference
// file (defaults, nothing written).
void useRunData(void);
// Angle tables and display on the dummy driver, virtual clock, run data.
// Safe to call more than once.
void bootDisplay(void);

#endif
