// Shared set-up for the benchmarks.
#ifndef BENCHUTIL_H
#define BENCHUTIL_H

// Opens the display on SDL's dummy drivers with the built data, without the
// start-up fades' sleeps, in a game scene. Does the work once per process;
// returns 1 the first time, so the caller can fill its buffers then.
int bootBenchDisplay(void);

#endif
