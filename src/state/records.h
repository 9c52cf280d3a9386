// The player's records: per menu cell the five best games (score, the
// scene reached, the date), in a file of their own beside the preference
// file, "vortuxe.rec".
#ifndef RECORDS_H
#define RECORDS_H

#include <stddef.h>
#include <stdio.h>

#include "base/defs.h"

#define RECORDS_KEPT 5
#define RECORDS_FILE_NAME "vortuxe.rec"

typedef struct {
    int score;
    int scene;      // the scene reached, 0 the first
    long long when; // seconds since 1970 (UTC)
} Record;

typedef struct {
    Record row[GAME_CELLS][RECORDS_KEPT]; // best first
    int count[GAME_CELLS];
} Records;

extern Records records;

void resetRecords(void);
// The file beside the preference file; NULL when there is none.
const char *recordsPath(char *buf, size_t size);
// Reads the file (absent: no records). A bad line is one line on standard
// error and is skipped. Returns the number of bad lines, -1 when absent.
int loadRecords(const char *path);
// The player's records from the file beside the preference file.
void loadPlayerRecords(void);
// Writes the records atomically; returns success.
int saveRecords(const char *path);
// A finished game: its place among the cell's best five (0 the best), or
// -1 when it is not among them (nothing changes).
int addRecord(int cell, int score, int scene, long long when);
// The cell's best score, -1 when it has no record.
int recordBest(int cell);
// The cell's name as the title shows it ("STAGE 3", "ENDLESS HARD").
const char *cellName(int cell, char *buf, size_t size);
// when as local "YYYY-MM-DD HH:MM".
const char *recordDate(long long when, char *buf, size_t size);
// Every record, one game a line, under a heading line.
void printRecords(FILE *f);

#endif
