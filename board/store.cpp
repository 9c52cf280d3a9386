// The entries in SQLite or PostgreSQL. Both run the same statements (with
// $1, $2… parameters, which SQLite reads as named ones in that order); one
// connection, used under a lock, since verification and not the database
// is what takes time. SQLite runs in WAL mode with full syncs, PostgreSQL
// with its synchronous commits: a committed entry survives a kill of the
// board, and an uncommitted one leaves nothing.
#include "store.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

// Schema changes in order; the board applies those the database lacks.
// Each entry: {SQLite's statement, PostgreSQL's statement}.
static const struct {
    // An entry's position is its schema version: entry 0 takes a database from version 0 to 1,
    // entry 1 from 1 to 2. Reordering or removing entries would make existing databases skip or
    // repeat a statement, so changes go at the end.
    const char *sqlite, *postgres;
} migrations[] = {
    {"CREATE TABLE entries (id INTEGER PRIMARY KEY AUTOINCREMENT, digest TEXT NOT NULL UNIQUE, "
     "cell INTEGER NOT NULL, score BIGINT NOT NULL, steps INTEGER NOT NULL, scene INTEGER NOT NULL, "
     "name TEXT NOT NULL, uploaded TEXT NOT NULL, bytes BLOB NOT NULL)",
     "CREATE TABLE entries (id BIGSERIAL PRIMARY KEY, digest TEXT NOT NULL UNIQUE, "
     "cell INTEGER NOT NULL, score BIGINT NOT NULL, steps INTEGER NOT NULL, scene INTEGER NOT NULL, "
     "name TEXT NOT NULL, uploaded TEXT NOT NULL, bytes BYTEA NOT NULL)"},
    {"CREATE INDEX entries_rank ON entries (cell, score DESC, id)",
     "CREATE INDEX entries_rank ON entries (cell, score DESC, id)"},
};
#define SCHEMA_VERSION ((int)(sizeof(migrations) / sizeof(migrations[0])))

// The order matters: entryOf reads these columns by position.
#define ENTRY_COLUMNS "id, cell, score, steps, scene, name, uploaded"

// Not recursive. The functions declared in store.h take it; run, migrate and findLocked expect it
// to be held already and must not lock again.
static std::mutex lock;
// openStore sets one of these two handles, and run picks the database by whether lite is null.
static sqlite3 *lite;
static PGconn *pg;

typedef std::vector<std::string> Row;

// One parameter: text, or bytes when blob is set.
struct Param {
    // A std::string also carries raw bytes, zeros included, because its length goes along with it.
    std::string value;
    bool blob;
};

// ---- running a statement --------------------------------------------------------

static int runSqlite(const char *sql, const std::vector<Param> &params, std::vector<Row> *rows)
{
    sqlite3_stmt *st;
    if (sqlite3_prepare_v2(lite, sql, -1, &st, NULL) != SQLITE_OK) {
        fprintf(stderr, "vortuxe-board: %s\n", sqlite3_errmsg(lite));
        return 0;
    }
    // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it take its own copy of each value.
    for (size_t i = 0; i < params.size(); i++) {
        const std::string &v = params[i].value;
        if (params[i].blob)
            sqlite3_bind_blob(st, (int)i + 1, v.data(), (int)v.size(), SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(st, (int)i + 1, v.data(), (int)v.size(), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row r;
        for (int c = 0; c < sqlite3_column_count(st); c++) {
            // The blob call comes before the byte count, since it may convert the value: an
            // integer column arrives as its decimal text. NULL and an empty blob both give a null
            // pointer and become an empty string.
            const char *p = (const char *)sqlite3_column_blob(st, c);
            r.push_back(p ? std::string(p, (size_t)sqlite3_column_bytes(st, c)) : std::string());
        }
        if (rows)
            rows->push_back(r);
    }
    if (rc != SQLITE_DONE)
        fprintf(stderr, "vortuxe-board: %s\n", sqlite3_errmsg(lite));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Text results, except a query of one bytes column (binary).
static int runPostgres(const char *sql, const std::vector<Param> &params, std::vector<Row> *rows,
                       bool binary)
{
    // These pointers refer into params, which outlives the call. For text parameters libpq ignores
    // the length and reads up to the terminating zero; the length counts for blobs.
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    for (const Param &p : params) {
        values.push_back(p.value.data());
        lengths.push_back((int)p.value.size());
        formats.push_back(p.blob ? 1 : 0);
    }
    // The second attempt is for a lost connection: the first fails, the status is no longer OK,
    // and the next pass resets the connection and sends the statement again.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (PQstatus(pg) != CONNECTION_OK)
            PQreset(pg);
        // With no parameter types given, the server infers them from the statement. The last
        // argument sets the format of every result column at once; as text, a bytes column would
        // arrive escaped.
        PGresult *res = PQexecParams(pg, sql, (int)params.size(), NULL, values.data(), lengths.data(),
                                     formats.data(), binary ? 1 : 0);
        ExecStatusType s = PQresultStatus(res);
        if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) {
            for (int i = 0; rows && i < PQntuples(res); i++) {
                Row r;
                for (int c = 0; c < PQnfields(res); c++)
                    r.push_back(std::string(PQgetvalue(res, i, c), (size_t)PQgetlength(res, i, c)));
                rows->push_back(r);
            }
            PQclear(res);
            return 1;
        }
        // libpq's message already ends in a newline.
        fprintf(stderr, "vortuxe-board: %s", PQerrorMessage(pg));
        PQclear(res);
        if (PQstatus(pg) == CONNECTION_OK)
            return 0; // the statement failed, not the connection
    }
    return 0;
}

static int run(const char *sql, const std::vector<Param> &params = {}, std::vector<Row> *rows = NULL,
               bool binary = false)
{
    // SQLite needs no binary flag, as runSqlite reads every column as raw bytes.
    return lite ? runSqlite(sql, params, rows) : runPostgres(sql, params, rows, binary);
}

static Param text(const std::string &s)
{
    return Param{s, false};
}

// Numbers travel as decimal text to both databases, which convert them to the type the column or
// LIMIT needs.
static Param number(long long v)
{
    return Param{std::to_string(v), false};
}

// ---- the schema -----------------------------------------------------------------

static int refuse(char *why, size_t whyLen, const char *reason)
{
    snprintf(why, whyLen, "%s", reason);
    return 0;
}

// Brings the schema up to date in one transaction; a second board starting
// at the same time waits for it (SQLite's write lock, PostgreSQL's advisory
// lock) and then finds nothing to do.
static int migrate(char *why, size_t whyLen)
{
    // IMMEDIATE takes SQLite's write lock before the version is read. A plain BEGIN would take it
    // at the first write, so two boards could both start from the same old version.
    if (!run(lite ? "BEGIN IMMEDIATE" : "BEGIN"))
        return refuse(why, whyLen, "cannot begin the schema's transaction");
    std::vector<Row> rows;
    int ok = (lite || run("SELECT pg_advisory_xact_lock(3434)")) &&
             run("CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)") &&
             run("SELECT version FROM board_schema", {}, &rows);
    // A new database has no row and counts as version 0, so every migration runs. At version 1 the
    // loop below runs just migrations[1].
    int version = ok && !rows.empty() ? atoi(rows[0][0].c_str()) : 0;
    if (ok && version > SCHEMA_VERSION) {
        run("ROLLBACK");
        return refuse(why, whyLen, "the database was made by a newer board");
    }
    for (int v = version; ok && v < SCHEMA_VERSION; v++)
        ok = run(lite ? migrations[v].sqlite : migrations[v].postgres);
    // Deleting before inserting keeps a single version row. A database already up to date skips
    // this.
    if (ok && version < SCHEMA_VERSION)
        ok = run("DELETE FROM board_schema") &&
             run("INSERT INTO board_schema (version) VALUES ($1)", {number(SCHEMA_VERSION)});
    // Both databases roll back schema statements too, so a failure halfway leaves neither some of
    // the tables nor a wrong version.
    if (!ok || !run("COMMIT")) {
        run("ROLLBACK");
        return refuse(why, whyLen, "cannot create or migrate the schema");
    }
    return 1;
}

int openStore(const char *url, char *why, size_t whyLen)
{
    std::lock_guard<std::mutex> l(lock);
    if (strncmp(url, "sqlite:", 7) == 0) {
        if (sqlite3_open_v2(url + 7, &lite,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            NULL) != SQLITE_OK) {
            snprintf(why, whyLen, "cannot open %s: %s", url + 7,
                     lite ? sqlite3_errmsg(lite) : "no memory");
            // A failed open can still hand back a handle that must be closed; closing a null one
            // does nothing.
            sqlite3_close(lite);
            lite = NULL;
            return 0;
        }
        sqlite3_busy_timeout(lite, 10000);
        if (!run("PRAGMA journal_mode=WAL", {}, NULL) || !run("PRAGMA synchronous=FULL")) {
            snprintf(why, whyLen, "cannot use %s: %s", url + 7, sqlite3_errmsg(lite));
            return 0;
        }
    } else if (strncmp(url, "postgresql://", 13) == 0 || strncmp(url, "postgres://", 11) == 0) {
        pg = PQconnectdb(url);
        if (PQstatus(pg) != CONNECTION_OK) {
            snprintf(why, whyLen, "cannot connect to PostgreSQL: %s", PQerrorMessage(pg));
            // libpq's message may span several lines; the first is kept, as store.h promises one.
            why[strcspn(why, "\n")] = '\0';
            PQfinish(pg);
            pg = NULL;
            return 0;
        }
        // Drops server notices, such as the one CREATE TABLE IF NOT EXISTS gives when the table is
        // there.
        PQsetNoticeProcessor(
            pg, [](void *, const char *) {}, NULL);
    } else {
        return refuse(why, whyLen, "--db wants sqlite:FILE or postgresql://...");
    }
    return migrate(why, whyLen);
}

void closeStore(void)
{
    std::lock_guard<std::mutex> l(lock);
    if (lite)
        sqlite3_close(lite);
    if (pg)
        PQfinish(pg);
    // Cleared so that a second close does nothing and a later openStore starts with neither handle
    // set.
    lite = NULL;
    pg = NULL;
}

// ---- entries --------------------------------------------------------------------

static Entry entryOf(const Row &r)
{
    Entry e;
    e.id = atoll(r[0].c_str());
    e.cell = atoi(r[1].c_str());
    e.score = atoi(r[2].c_str());
    e.steps = atoi(r[3].c_str());
    e.scene = atoi(r[4].c_str());
    e.name = r[5];
    e.date = r[6];
    return e;
}

// For callers that hold the lock, as addEntry does. out is written only when the result is 1.
static int findLocked(const std::string &digest, Entry *out)
{
    std::vector<Row> rows;
    if (!run("SELECT " ENTRY_COLUMNS " FROM entries WHERE digest = $1", {text(digest)}, &rows))
        return -1;
    if (rows.empty())
        return 0;
    *out = entryOf(rows[0]);
    return 1;
}

int findEntry(const std::string &digest, Entry *out)
{
    std::lock_guard<std::mutex> l(lock);
    return findLocked(digest, out);
}

int addEntry(const std::string &digest, const Entry &e, const std::string &bytes, Entry *out)
{
    std::lock_guard<std::mutex> l(lock);
    std::vector<Row> rows;
    // One statement, one implicit transaction: it is committed when it returns.
    if (!run("INSERT INTO entries (digest, cell, score, steps, scene, name, uploaded, bytes) "
             "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (digest) DO NOTHING RETURNING id",
             {text(digest), number(e.cell), number(e.score), number(e.steps), number(e.scene),
              text(e.name), text(e.date), Param{bytes, true}},
             &rows))
        return -1;
    // On a conflict RETURNING yields no row, so the stored entry is read back in both cases.
    // Finding none here counts as a failure.
    int found = findLocked(digest, out);
    if (found <= 0)
        return -1;
    return rows.empty() ? 0 : 1;
}

int topEntries(int cell, int limit, std::vector<Entry> *out)
{
    std::lock_guard<std::mutex> l(lock);
    std::vector<Row> rows;
    if (!run("SELECT " ENTRY_COLUMNS " FROM entries WHERE cell = $1 ORDER BY score DESC, id LIMIT $2",
             {number(cell), number(limit)}, &rows))
        return 0;
    // Cleared after the query succeeded, so a failure leaves the caller's list as it was.
    out->clear();
    for (const Row &r : rows)
        out->push_back(entryOf(r));
    return 1;
}

int replayBytes(long long id, std::string *out)
{
    std::lock_guard<std::mutex> l(lock);
    std::vector<Row> rows;
    // The true asks PostgreSQL for the column in binary, giving back the bytes as uploaded.
    if (!run("SELECT bytes FROM entries WHERE id = $1", {number(id)}, &rows, true))
        return -1;
    if (rows.empty())
        return 0;
    *out = rows[0][0];
    return 1;
}
