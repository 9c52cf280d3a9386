// vortuxe-board: a score board that trusts no upload. A replay holds only
// inputs and seeds and the game plays it back bit for bit, so the board
// plays every uploaded file itself (in worker processes, verify.cpp) and
// keeps it only when it reaches the end it claims; the entries live in
// SQLite or PostgreSQL (store.cpp) and are shown as JSON and as a page.
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "base/defs.h"
#include "page.h"
#include "sha256.h"
#include "store.h"
#include "verify.h"

static const char USAGE[] =
    "usage: vortuxe-board [--listen 127.0.0.1:8080] [--db sqlite:FILE | --db postgresql://...]\n"
    "                     [--data DIR] [--web-root DIR] [--rate N]\n"
    "\n"
    "Serves a score board of verified Vortuxe replays.\n"
    "  --listen HOST:PORT  where to listen (default 127.0.0.1:8080; port 0: any free one)\n"
    "  --db URL            sqlite:FILE (default: vortuxe-board.sqlite beside the program)\n"
    "                      or a PostgreSQL URL, which several boards may share\n"
    "  --data DIR          the game's data folder (default: data/ beside the program)\n"
    "  --web-root DIR      serve the browser build from DIR under /play/ and link to it\n"
    "  --rate N            uploads a minute from one address (default 30; 0: no limit)\n"
    "\n"
    "API: POST /api/replays[?name=NAME] (the file as the body), GET /api/scores?cell=N&limit=K,\n"
    "GET /replays/ID.vrp, GET / (the page).\n";

// 1048576 bytes. The tests use a strict comparison, so a body of exactly this size is accepted.
#define UPLOAD_MAX (1 << 20)
#define NAME_MAX_CHARS 24
#define LIMIT_DEFAULT 10
#define LIMIT_MAX 100
#define RATE_WINDOW 60 // seconds
// A request holds its thread until its handler returns, and an upload waits there for its verdict.
#define HTTP_THREADS 64

// Written by parseArgs and main before the server listens, and only read by the handlers after
// that. An empty db or data is filled in by main; an empty webRoot means no /play/ and no watch
// links.
static struct {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db, data, webRoot;
    int rate = 30;
} opt;

static httplib::Server server;

// Ends the process with status 2, without the shutdown steps at the end of main. arg is appended
// to msg and may be NULL.
static void die(const char *msg, const char *arg)
{
    fprintf(stderr, "vortuxe-board: %s%s\n", msg, arg ? arg : "");
    exit(2);
}

// The folder of the program itself, with a trailing '/'.
static std::string programDir(void)
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    // readlink writes no terminator, which is why one byte of the buffer was held back for it.
    // Without a usable path the current folder stands in.
    if (n <= 0)
        return "./";
    buf[n] = '\0';
    char *slash = strrchr(buf, '/');
    return slash ? std::string(buf, (size_t)(slash - buf + 1)) : "./";
}

// Reads a decimal number that must fill the whole string and lie in lo to hi. Returns 1 and sets
// *out, or returns 0 and leaves *out alone, so callers can preset a default. "80x" is refused
// because strtol stops at the x.
static int number(const std::string &s, long lo, long hi, long *out)
{
    char *end;
    if (s.empty())
        return 0;
    long v = strtol(s.c_str(), &end, 10);
    if (*end || v < lo || v > hi)
        return 0;
    *out = v;
    return 1;
}

static void parseArgs(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the option's value and moves i onto it, so that the loop's own i++ then passes
        // over it. At the end of the arguments die does not return.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                die("missing value after ", argv[i]);
            return argv[++i];
        };
        long v;
        if (a == "--help" || a == "-h") {
            fputs(USAGE, stdout);
            exit(0);
        } else if (a == "--listen") {
            std::string l = next();
            // Split at the last colon, since the host may hold colons itself: "::1:8080" gives
            // host "::1" and port 8080.
            size_t colon = l.rfind(':');
            if (colon == std::string::npos || !number(l.substr(colon + 1), 0, 65535, &v))
                die("--listen wants HOST:PORT, got ", l.c_str());
            opt.host = l.substr(0, colon);
            opt.port = (int)v;
        } else if (a == "--db") {
            opt.db = next();
        } else if (a == "--data") {
            opt.data = next();
        } else if (a == "--web-root") {
            opt.webRoot = next();
        } else if (a == "--rate") {
            if (!number(next(), 0, 1000000, &v))
                die("--rate wants a number of uploads a minute, 0 for no limit", NULL);
            opt.rate = (int)v;
        } else {
            die("unknown option ", argv[i]);
        }
    }
}

// ---- the rate of uploads ---------------------------------------------------------

static std::mutex rateLock;
// Times of the counted uploads by address, oldest first. Every access needs rateLock, as handlers
// run on several threads.
static std::map<std::string, std::deque<time_t>> recent;

// Whether an upload from addr is within the rate; otherwise the seconds to wait.
static int rateAllows(const std::string &addr, int *wait)
{
    if (opt.rate == 0)
        return 1;
    std::lock_guard<std::mutex> l(rateLock);
    time_t now = time(NULL);
    // Each call sweeps all the addresses, not just its own, so the map keeps only those with an
    // upload inside the window and does not grow with every address ever seen.
    for (auto it = recent.begin(); it != recent.end();) {
        while (!it->second.empty() && it->second.front() <= now - RATE_WINDOW)
            it->second.pop_front();
        // erase already returns the following entry, so the loop header must not advance the
        // iterator too.
        it = it->second.empty() ? recent.erase(it) : std::next(it);
    }
    std::deque<time_t> &times = recent[addr];
    // The oldest time is the first to leave the window: if it lies 45 seconds back, the wait is 45
    // seconds less than 60, that is 15. A refused upload is not recorded, so trying again does not
    // lengthen the wait.
    if ((int)times.size() >= opt.rate) {
        *wait = (int)(times.front() + RATE_WINDOW - now);
        return 0;
    }
    times.push_back(now);
    return 1;
}

// ---- answers -------------------------------------------------------------------

static void answerText(httplib::Response &res, int status, const std::string &line)
{
    res.status = status;
    res.set_content(line + "\n", "text/plain; charset=utf-8");
}

static void answerJson(httplib::Response &res, int status, const std::string &json)
{
    res.status = status;
    res.set_content(json + "\n", "application/json");
}

// Uses gmtime_r because handlers run side by side and gmtime's result is shared. The text takes 19
// characters, such as "2001-02-03 04:05:06".
static std::string nowUtc(void)
{
    time_t t = time(NULL);
    struct tm tm;
    char buf[32];
    gmtime_r(&t, &tm);
    strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// An empty name passes and the page shows it as anonymous. Only ASCII passes the loop, so bytes
// and characters are the same count. The unsigned char keeps bytes from 0x80 up from turning
// negative.
static int validName(const std::string &name)
{
    if (name.size() > NAME_MAX_CHARS)
        return 0;
    for (unsigned char c : name)
        if (c < 0x20 || c > 0x7e)
            return 0;
    return 1;
}

// The body is read here, not by the server: it would read a body sent as a
// form (curl's default type) as one and refuse it above 8 KiB.
static void upload(const httplib::Request &req, httplib::Response &res,
                   const httplib::ContentReader &read)
{
    int wait = 0;
    // Checked before the body is read, so an upload counts against the rate even if it is refused
    // later on.
    if (!rateAllows(req.remote_addr, &wait)) {
        res.set_header("Retry-After", std::to_string(wait > 0 ? wait : 1));
        return answerText(res, 429,
                          "too many uploads: at most " + std::to_string(opt.rate) + " a minute");
    }
    std::string body;
    // A missing header reads as 0, so the announced length only allows an early refusal; the count
    // kept while reading is what enforces the limit.
    bool tooLarge = strtoull(req.get_header_value("Content-Length").c_str(), NULL, 10) > UPLOAD_MAX;
    bool whole = !tooLarge && read([&](const char *data, size_t len) {
        tooLarge = body.size() + len > UPLOAD_MAX;
        if (!tooLarge)
            body.append(data, len);
        // Returning false makes the server stop reading. That also leaves whole false, so tooLarge
        // has to be tested first below, or an oversized body would be reported as cut short.
        return !tooLarge;
    });
    if (tooLarge)
        return answerText(res, 413, "too large: a replay is at most 1 MiB here");
    if (!whole)
        return answerText(res, 400, "the upload was cut short");
    std::string name = req.has_param("name") ? req.get_param_value("name") : "";
    if (!validName(name))
        return answerText(res, 400, "name: at most 24 printable characters");
    // The digest of the bytes identifies a replay. A file already stored is answered without
    // playing it again, and the name sent with the repeat is ignored.
    std::string digest = sha256Hex(body);
    Entry e;
    int found = findEntry(digest, &e);
    if (found < 0)
        return answerText(res, 500, "the database failed");
    if (found)
        return answerJson(res, 200, entryJson(e)); // the same file: the same entry

    Verdict v;
    verifyUpload((const unsigned char *)body.data(), body.size(), &v);
    if (v.status == 503)
        res.set_header("Retry-After", "60");
    // Only 201 leads on to the store; any other status goes to the client with the verifier's
    // reason.
    if (v.status != 201)
        return answerText(res, v.status, v.reason);
    // The results come from the verdict, that is from playing the file; only the name is taken
    // from the request.
    e.cell = v.cell;
    e.score = v.score;
    e.steps = v.steps;
    e.scene = v.scene;
    e.name = name;
    e.date = nowUtc();
    Entry stored;
    // Another request may have stored the same file since findEntry looked. Then added is 0 and
    // the answer is 200 with the stored entry instead of 201.
    int added = addEntry(digest, e, body, &stored);
    if (added < 0)
        return answerText(res, 500, "the database failed: nothing was kept");
    answerJson(res, added ? 201 : 200, entryJson(stored));
}

static void scores(const httplib::Request &req, httplib::Response &res)
{
    long cell, limit = LIMIT_DEFAULT;
    if (!req.has_param("cell") || !number(req.get_param_value("cell"), 0, GAME_CELLS - 1, &cell))
        return answerText(res, 400, "cell wants a menu cell 0-13");
    // limit may be left out and keeps its default; cell above is required.
    if (req.has_param("limit") && !number(req.get_param_value("limit"), 1, LIMIT_MAX, &limit))
        return answerText(res, 400, "limit wants 1-100");
    std::vector<Entry> list;
    if (!topEntries((int)cell, (int)limit, &list))
        return answerText(res, 500, "the database failed");
    answerJson(res, 200, entriesJson(list));
}

static void replayFile(const httplib::Request &req, httplib::Response &res)
{
    long id;
    std::string bytes;
    // The route lets only digits through, so this turns away 0 and numbers beyond the range.
    if (!number(req.matches[1], 1, LONG_MAX, &id))
        return answerText(res, 404, "no such replay");
    int found = replayBytes(id, &bytes);
    if (found < 0)
        return answerText(res, 500, "the database failed");
    if (!found)
        return answerText(res, 404, "no such replay");
    res.set_header("Content-Disposition",
                   "attachment; filename=\"vortuxe-" + std::to_string(id) + ".vrp\"");
    res.set_content(bytes, "application/octet-stream");
}

static void page(const httplib::Request &, httplib::Response &res)
{
    // tops[c] must hold cell c, because boardPage takes its headings by the same index. One failed
    // query fails the whole page.
    std::vector<std::vector<Entry>> tops(GAME_CELLS);
    for (int c = 0; c < GAME_CELLS; c++)
        if (!topEntries(c, 10, &tops[c]))
            return answerText(res, 500, "the database failed");
    res.set_content(boardPage(tops, opt.webRoot.empty() ? "" : "/play"), "text/html; charset=utf-8");
}

// ---- start and stop ----------------------------------------------------------

// SIGINT and SIGTERM stop the server; the uploads under way are answered.
static void waitForStop(sigset_t set)
{
    int sig;
    // sigwait needs these signals blocked, which main does before it starts this thread. Stopping
    // the server makes listen_after_bind return in main, which then cleans up.
    sigwait(&set, &sig);
    server.stop();
}

int main(int argc, char **argv)
{
    // The same program also serves as the worker process. This is tested before parseArgs, which
    // does not know --worker, and the arguments must stand in exactly this order.
    if (argc == 5 && !strcmp(argv[1], "--worker") && !strcmp(argv[3], "--data")) {
        // The board blocks SIGINT and SIGTERM before it starts the verifiers, and a blocked mask
        // survives fork and exec, so the worker clears it.
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, NULL);
        return runVerifyWorker(atoi(argv[2]), argv[4]);
    }
    parseArgs(argc, argv);
    std::string dir = programDir();
    if (opt.db.empty())
        opt.db = "sqlite:" + dir + "vortuxe-board.sqlite";
    if (opt.data.empty())
        opt.data = dir + "data";
    // Otherwise writing to a connection or pipe whose other end has closed would kill the whole
    // board.
    signal(SIGPIPE, SIG_IGN);

    char why[300];
    if (!openStore(opt.db.c_str(), why, sizeof(why)))
        die(why, NULL);
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGINT);
    sigaddset(&stopSet, SIGTERM);
    // Threads inherit the mask, so this must come before they are started; a thread with the
    // signals open could take one and end the process.
    pthread_sigmask(SIG_BLOCK, &stopSet, NULL);
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (!startVerifiers(cores > 0 ? (int)cores : 1, opt.data.c_str()))
        die("cannot start the verifiers", NULL);

    server.new_task_queue = [] { return new httplib::ThreadPool(HTTP_THREADS); };
    // One byte above the handler's own limit, so that a body just past it still reaches upload and
    // gets its message.
    server.set_payload_max_length(UPLOAD_MAX + 1);
    server.Post("/api/replays", upload);
    server.Get("/api/scores", scores);
    server.Get(R"(/replays/(\d+)\.vrp)", replayFile);
    server.Get("/", page);
    if (!opt.webRoot.empty() && !server.set_mount_point("/play", opt.webRoot))
        die("--web-root is not a folder: ", opt.webRoot.c_str());

    // opt.port keeps the number asked for, for the error message, while port becomes the one
    // really bound, which differs when 0 was asked for.
    int port = opt.port;
    if (port == 0)
        port = server.bind_to_any_port(opt.host);
    else if (!server.bind_to_port(opt.host, port))
        port = -1;
    if (port < 0)
        die("cannot listen on ", (opt.host + ":" + std::to_string(opt.port)).c_str());
    // A PostgreSQL URL can contain a password, so only the word is printed for it.
    printf("vortuxe-board: listening on http://%s:%d/ (%ld verifiers, %s)\n", opt.host.c_str(), port,
           cores, opt.db.compare(0, 7, "sqlite:") == 0 ? opt.db.c_str() : "PostgreSQL");
    // Output to a pipe or file is buffered, and a program waiting for the port would not see the
    // line yet.
    fflush(stdout);
    std::thread stopper(waitForStop, stopSet);
    // Detached because it sits in sigwait until a signal comes; joining it would hang if the
    // server ended for another reason.
    stopper.detach();
    server.listen_after_bind();
    // Reached once the server has stopped listening. The store closes last.
    stopVerifiers();
    closeStore();
    return 0;
}
