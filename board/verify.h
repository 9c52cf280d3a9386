// The board's verification: each upload is played by the game's own code in
// a worker process, under limits of CPU time, memory and steps.
#ifndef BOARD_VERIFY_H
#define BOARD_VERIFY_H

#include <stddef.h>

#define VERIFY_STEPS_MAX (1 << 20) // about four and a half hours of play
#define VERIFY_CPU_SECONDS 60
#define VERIFY_MEMORY_BYTES (1024L << 20)
#define VERIFY_QUEUE_MAX 256 // uploads waiting for a worker

// What the board answers for an upload.
typedef struct {
    int status;       // 201 verified, 400 damaged, 422 refused, 500, 503 queue full
    char reason[200]; // one line, for a refusal
    int cell, score, steps, scene;
} Verdict;

// Starts n worker processes, each one the board's own program run with
// --worker on the game's data folder dataDir. Call it before any thread.
// 0 with a line on standard error when the game cannot start.
int startVerifiers(int n, const char *dataDir);
// Verifies one file in a free worker; blocks until it is done. Thread safe.
void verifyUpload(const unsigned char *data, size_t len, Verdict *v);
void stopVerifiers(void);

// The worker's side: serves jobs on fd until it closes; returns the exit status.
int runVerifyWorker(int fd, const char *dataDir);

#endif
