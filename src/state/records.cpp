// The player's records. The file is text, one game a line:
//
//   # Vortuxe records: cell score scene date (seconds since 1970, UTC)
//   0 7500 2 1767541234
//
// '#' starts a comment; the cell is 0-13, the scene 0 and up. Best first
// within a cell; a cell keeps at most five.
#include "state/records.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>

#include "base/savefile.h"

// Keeps a small table of best games per cell in memory and moves it to and from a text file.
// Loading passes each valid line through addRecord, the insertion meant for finished games, so
// sorting and the limit per cell are enforced in one place and the file's lines may stand in any
// order. Printing and saving walk the same table, cell by cell.
static const char *const MODE_NAMES[GAME_CELLS - 10] = {"ENDLESS", "ENDLESS HARD", "ENDLESS EXTREME",
                                                        "ENDLESS INSANE"};

Records records;

void resetRecords(void)
{
    memset(&records, 0, sizeof(records));
}

const char *recordsPath(char *buf, size_t size)
{
    return besidePref(RECORDS_FILE_NAME, buf, size);
}

int addRecord(int cell, int score, int scene, long long when)
{
    if (cell < 0 || cell >= GAME_CELLS)
        return -1;
    Record *r = records.row[cell];
    int n = records.count[cell], at = 0;
    while (at < n && r[at].score >= score) // an equal score keeps its older game first
        at++;
    // Reached only when the row is full and no kept score is lower than the new one.
    if (at >= RECORDS_KEPT)
        return -1;
    int last = n < RECORDS_KEPT ? n : RECORDS_KEPT - 1;
    // Shifts the lower games down one place; in a full row the last is overwritten. With 900, 700,
    // 500 kept, a new 700 gets at = 2 and last = 3, so one record moves. In a full row last is 4,
    // and the count stays 5.
    memmove(&r[at + 1], &r[at], (size_t)(last - at) * sizeof(Record));
    r[at].score = score;
    r[at].scene = scene;
    r[at].when = when;
    if (n < RECORDS_KEPT)
        records.count[cell]++;
    return at;
}

int recordBest(int cell)
{
    if (cell < 0 || cell >= GAME_CELLS || records.count[cell] == 0)
        return -1;
    return records.row[cell][0].score;
}

int loadRecords(const char *path)
{
    char shown[1024];
    printableName(path, shown, sizeof(shown));
    // Cleared so that a failed open that sets no errno can be told from a system error below.
    errno = 0;
    FILE *f = openRegularFile(path);
    if (!f) {
        if (errno != ENOENT)
            fprintf(stderr, "%s: cannot read: %s\n", shown,
                    errno ? strerror(errno) : "not a regular file");
        return -1;
    }
    char line[256];
    int lineNo = 0, bad = 0;
    while (fgets(line, sizeof(line), f)) {
        lineNo++;
        char *hash = strchr(line, '#');
        if (hash)
            *hash = '\0';
        int cell, score, scene, used = 0;
        long long when;
        char rest[2];
        // The final %1s catches text after the date: "0 7500 2 1767541234 x" gives 5, not 4, and
        // is rejected.
        int got = sscanf(line, " %d %d %d %lld %n%1s", &cell, &score, &scene, &when, &used, rest);
        if (got == EOF || (got <= 0 && strspn(line, " \t\r\n") == strlen(line)))
            continue;
        if (got != 4 || cell < 0 || cell >= GAME_CELLS || score < 0 || scene < 0) {
            fprintf(stderr, "%s:%d: not a record (cell 0-%d, score, scene, date)\n", shown, lineNo,
                    GAME_CELLS - 1);
            bad++;
            continue;
        }
        // A valid line that doesn't make the best five is dropped without counting as bad.
        addRecord(cell, score, scene, when);
    }
    fclose(f);
    return bad;
}

// Rows are written best first, so equal scores keep their order when addRecord reads them back.
int saveRecords(const char *path)
{
    std::string s = "# Vortuxe records: cell score scene date (seconds since 1970, UTC)\n";
    char line[96];
    for (int c = 0; c < GAME_CELLS; c++)
        for (int i = 0; i < records.count[c]; i++) {
            const Record *r = &records.row[c][i];
            snprintf(line, sizeof(line), "%d %d %d %lld\n", c, r->score, r->scene, r->when);
            s += line;
        }
    return writeFileSafely(path, s.data(), s.size());
}

const char *cellName(int cell, char *buf, size_t size)
{
    if (cell >= 0 && cell < 10)
        snprintf(buf, size, "STAGE %d", cell + 1);
    else if (cell >= 10 && cell < GAME_CELLS)
        snprintf(buf, size, "%s", MODE_NAMES[cell - 10]);
    else
        snprintf(buf, size, "?");
    return buf;
}

const char *recordDate(long long when, char *buf, size_t size)
{
    time_t t = (time_t)when;
    struct tm tm;
    // The loader accepts any date value, so one whose year can't be represented gets a placeholder
    // of the usual width.
    if (!localtime_r(&t, &tm) || !strftime(buf, size, "%Y-%m-%d %H:%M", &tm))
        snprintf(buf, size, "0000-00-00 00:00");
    return buf;
}

void printRecords(FILE *f)
{
    char name[32], date[32];
    fprintf(f, "%-16s %-2s %9s %5s  %s\n", "cell", "#", "score", "scene", "date");
    for (int c = 0; c < GAME_CELLS; c++)
        for (int i = 0; i < records.count[c]; i++) {
            const Record *r = &records.row[c][i];
            // Scenes are stored from 0 but shown from 1. Name and date need separate buffers
            // because both are filled before the line prints.
            fprintf(f, "%-16s %-2d %9d %5d  %s\n", cellName(c, name, sizeof(name)), i + 1, r->score,
                    r->scene + 1, recordDate(r->when, date, sizeof(date)));
        }
}

void loadPlayerRecords(void)
{
    char path[1024];
    // loadRecords only adds to the table, so loading again without this would enter the same games
    // twice.
    resetRecords();
    if (recordsPath(path, sizeof(path)))
        loadRecords(path);
}
