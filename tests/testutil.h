// Shared set-up for the tests: the virtual clock, the scripted keys and a
// display opened on SDL's dummy driver with the built data.
#ifndef TESTUTIL_H
#define TESTUTIL_H

#include <functional>

#include "virtualclock.h"

// Points datapath at the run directory's data folder, with no preference
// file (defaults, nothing written).
void useRunData(void);
// Angle tables and display on the dummy driver, virtual clock, run data.
// Safe to call more than once.
void bootDisplay(void);

// Runs body in a child process that cannot write where the file modes say
// no: as "nobody" when the tests run as root, after handing it the folder
// own (which body then fills). The child's failures are printed by the
// child. Returns 0 when it passed, 1 when it failed, 77 when no plain user
// could be taken.
int asPlainUser(const char *own, const std::function<void()> &body);

#endif
