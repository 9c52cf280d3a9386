// The board's entries in a database: an SQLite file, or a PostgreSQL server
// that several boards share. The board creates and migrates the schema.
#ifndef BOARD_STORE_H
#define BOARD_STORE_H

#include <stddef.h>

#include <string>
#include <vector>

// One verified game.
struct Entry {
    long long id;
    int cell, score, steps, scene;
    std::string name, date; // date: "YYYY-MM-DD HH:MM:SS" UTC
};

// url: "sqlite:FILE", or "postgresql://…" / "postgres://…" (libpq's URI).
// 0 with a one-line reason when it cannot be opened or migrated.
int openStore(const char *url, char *why, size_t whyLen);
void closeStore(void);

// Adds the entry of a file unless one with the same digest is there; out
// is the stored entry either way. 1 added, 0 already there, -1 a failure
// (nothing committed). Returns only once the entry is committed.
int addEntry(const std::string &digest, const Entry &e, const std::string &bytes, Entry *out);
// The entry of a digest: 1 found, 0 none, -1 a failure.
int findEntry(const std::string &digest, Entry *out);
// A cell's best entries, best first (equal scores: the earlier first). 0 on a failure.
int topEntries(int cell, int limit, std::vector<Entry> *out);
// The bytes uploaded for an entry: 1 found, 0 none, -1 a failure.
int replayBytes(long long id, std::string *out);

#endif
