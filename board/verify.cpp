// Verification in worker processes. Each worker is the board's own program
// started again with --worker: a single thread that starts the game once
// (patterns loaded, nothing played) and then, for every upload, forks a
// child from that untouched state. The child plays the file under limits of
// CPU time, memory and steps and writes its verdict into a pipe; whatever it
// does, the worker and the board live on, and no worker ever opens the
// database.
#include "verify.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/defs.h"
#include "base/savefile.h"
#include "loop/vortuxe.h"
#include "play/barragemanager.h"
#include "state/replay.h"
#include "state/stage.h"
#include "virtualclock.h"

#define WALL_SECONDS (VERIFY_CPU_SECONDS + 30) // a child that sleeps is stopped too

// ---- I/O helpers ---------------------------------------------------------------

static int writeAll(int fd, const void *p, size_t n)
{
    const char *c = (const char *)p;
    while (n > 0) {
        ssize_t w = write(fd, c, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return 0;
        c += w;
        n -= (size_t)w;
    }
    return 1;
}

static int readAll(int fd, void *p, size_t n)
{
    char *c = (char *)p;
    while (n > 0) {
        ssize_t r = read(fd, c, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        c += r;
        n -= (size_t)r;
    }
    return 1;
}

static void setVerdict(Verdict *v, int status, const char *reason)
{
    v->status = status;
    snprintf(v->reason, sizeof(v->reason), "%s", reason);
}

// ---- the child: one file played -------------------------------------------------

// The last line the game wrote on standard error (the desync or refusal line).
static void lastErrorLine(FILE *err, char *out, size_t size)
{
    char line[sizeof(((Verdict *)0)->reason)];
    out[0] = '\0';
    fflush(stderr);
    rewind(err);
    while (fgets(line, sizeof(line), err)) {
        line[strcspn(line, "\n")] = '\0';
        if (line[0])
            snprintf(out, size, "%s", line);
    }
}

// Plays the replay in data to its end, as the driver's --verify does but
// without drawing: the checksums compare the whole state, and play never
// reads a picture.
static void verifyFile(const unsigned char *data, size_t len, FILE *err, Verdict *v)
{
    char why[sizeof(v->reason)];
    memset(v, 0, sizeof(*v));
    if (!parseReplay(data, len, why, sizeof(why))) {
        if (strncmp(why, "replay format version", 21) == 0) {
            snprintf(v->reason, sizeof(v->reason), "made with another version of the game (%s)", why);
            v->status = 422;
        } else {
            setVerdict(v, 400, why);
        }
        return;
    }
    const ReplayInfo *r = &replayInfo;
    v->cell = r->cell;
    if (r->version < REPLAY_VERSION)
        return setVerdict(v, 422, "made with another version of the game (a file without its version)");
    if (r->start != REPLAY_FROM_MENU)
        return setVerdict(v, 422, "not started from the title");
    if (r->end != REPLAY_TO_TITLE)
        return setVerdict(v, 422, "cut short: the game did not end on the title");
    if (r->steps > VERIFY_STEPS_MAX) {
        snprintf(v->reason, sizeof(v->reason), "longer than the board plays (%u steps, at most %d)",
                 r->steps, VERIFY_STEPS_MAX);
        v->status = 422;
        return;
    }
    replayVerify = 1;
    replayCompareFrame = 0;
    if (!startReplay(why, sizeof(why)))
        return setVerdict(v, 422, why);
    int scene = 0;
    unsigned int passes = 0;
    while (replayResult == REPLAY_RUNNING && passes++ <= VERIFY_STEPS_MAX) {
        mainLoopPass();
        if (status != TITLE && stageState.scene > scene)
            scene = stageState.scene;
    }
    if (replayResult == REPLAY_DONE) {
        v->status = 201;
        v->score = r->score;
        v->steps = (int)replayStepsPlayed;
        v->scene = scene + 1;
        return;
    }
    lastErrorLine(err, why, sizeof(why));
    setVerdict(v, 422, why[0] ? why : "the replay did not reach its end");
}

static void limitChild(void)
{
    struct rlimit cpu = {VERIFY_CPU_SECONDS, VERIFY_CPU_SECONDS + 1};
    struct rlimit mem = {VERIFY_MEMORY_BYTES, VERIFY_MEMORY_BYTES};
    struct rlimit core = {0, 0};
    setrlimit(RLIMIT_CPU, &cpu);
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow memory is terabytes of address space
    setrlimit(RLIMIT_AS, &mem);
#else
    (void)mem;
#endif
    setrlimit(RLIMIT_CORE, &core);
}

// Forks the child for one file and waits for its verdict.
static void verifyInChild(const std::vector<unsigned char> &file, Verdict *v)
{
    int p[2];
    memset(v, 0, sizeof(*v));
    if (pipe(p) < 0)
        return setVerdict(v, 500, "cannot verify now");
    pid_t pid = fork();
    if (pid < 0) {
        close(p[0]);
        close(p[1]);
        return setVerdict(v, 500, "cannot verify now");
    }
    if (pid == 0) {
        close(p[0]);
        limitChild();
        FILE *err = tmpfile();
        if (err)
            dup2(fileno(err), 2);
        Verdict out;
        verifyFile(file.data(), file.size(), err, &out);
        writeAll(p[1], &out, sizeof(out));
        _exit(0);
    }
    close(p[1]);
    struct pollfd pf = {p[0], POLLIN, 0};
    int ready;
    do
        ready = poll(&pf, 1, WALL_SECONDS * 1000);
    while (ready < 0 && errno == EINTR);
    int got = ready > 0 && readAll(p[0], v, sizeof(*v));
    if (!got)
        kill(pid, SIGKILL);
    close(p[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
        ;
    if (got)
        return;
    if (WIFSIGNALED(st) && (WTERMSIG(st) == SIGXCPU || WTERMSIG(st) == SIGKILL)) {
        snprintf(v->reason, sizeof(v->reason), "stopped: more than %d s of verification",
                 VERIFY_CPU_SECONDS);
        v->status = 422;
    } else {
        setVerdict(v, 422, "stopped: the verification ran out of memory or failed");
    }
}

int runVerifyWorker(int fd, const char *dataDir)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "none", 1); // silent: no mixer thread to fork across
    if (setDataDir(dataDir) < 0) {
        fprintf(stderr, "vortuxe-board: data path too long: %s\n", dataDir);
        return 1;
    }
    setPrefFile("");
    loadUserPatterns = 0;
    loopDraws = 0;
    useVirtualClock(0);
    clearVirtualKeys();
    // The start-up's lines (the banner, the missing sound) are not the board's.
    int err = dup(2), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    startUp();
    dup2(err, 2);
    close(err);
    close(null);
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
        unsigned int len;
        if (!readAll(fd, &len, sizeof(len)) || len > REPLAY_FILE_MAX)
            break;
        std::vector<unsigned char> file(len);
        if (!readAll(fd, file.data(), len))
            break;
        Verdict v;
        verifyInChild(file, &v);
        if (!writeAll(fd, &v, sizeof(v)))
            break;
    }
    closeAll();
    return 0;
}

// ---- the board's side: workers and the queue -----------------------------------

typedef struct {
    const unsigned char *data;
    size_t len;
    Verdict *verdict;
    bool done;
} Job;

static std::string workerData;
static std::mutex queueLock;
static std::condition_variable queueWake, jobDone;
static std::deque<Job *> queue;
static bool stopping;
static std::vector<std::thread> dispatchers;
static std::vector<pid_t> workerPids;

// A worker: fork and at once exec the board with --worker, its end of the
// socket as descriptor 3 (safe in a process with threads).
static pid_t spawnWorker(int *fd)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) < 0)
        return -1;
    std::string data = workerData;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(sv[1], 3); // dup2 clears close-on-exec
        execl("/proc/self/exe", "vortuxe-board", "--worker", "3", "--data", data.c_str(), (char *)NULL);
        _exit(127);
    }
    close(sv[1]);
    if (pid < 0) {
        close(sv[0]);
        return -1;
    }
    *fd = sv[0];
    return pid;
}

static int askWorker(int fd, const Job *job)
{
    unsigned int len = (unsigned int)job->len;
    return writeAll(fd, &len, sizeof(len)) && writeAll(fd, job->data, job->len) &&
           readAll(fd, job->verdict, sizeof(Verdict));
}

static void dispatch(size_t slot, int fd)
{
    for (;;) {
        Job *job;
        {
            std::unique_lock<std::mutex> l(queueLock);
            queueWake.wait(l, [] { return stopping || !queue.empty(); });
            if (stopping)
                break;
            job = queue.front();
            queue.pop_front();
        }
        // A worker gone (killed, crashed) is replaced and the upload tried
        // once more on the fresh one.
        int tries = 0;
        while (!askWorker(fd, job) && tries++ < 1) {
            close(fd);
            fd = -1; // a failed spawn leaves no socket to close at the end
            waitpid(workerPids[slot], NULL, 0);
            workerPids[slot] = spawnWorker(&fd);
            if (workerPids[slot] < 0)
                break;
        }
        if (tries > 1 || workerPids[slot] < 0)
            setVerdict(job->verdict, 500, "the verifier failed; try again");
        {
            std::lock_guard<std::mutex> l(queueLock);
            job->done = true;
        }
        jobDone.notify_all();
        if (workerPids[slot] < 0)
            break;
    }
    if (fd >= 0)
        close(fd);
}

int startVerifiers(int n, const char *dataDir)
{
    workerData = dataDir;
    workerPids.assign((size_t)n, -1);
    for (int i = 0; i < n; i++) {
        int fd;
        workerPids[i] = spawnWorker(&fd);
        if (workerPids[i] < 0) {
            perror("vortuxe-board: cannot start a verifier");
            return 0;
        }
        dispatchers.emplace_back(dispatch, (size_t)i, fd);
    }
    return 1;
}

void verifyUpload(const unsigned char *data, size_t len, Verdict *v)
{
    Job job = {data, len, v, false};
    std::unique_lock<std::mutex> l(queueLock);
    if (queue.size() >= VERIFY_QUEUE_MAX) {
        setVerdict(v, 503, "the board is busy; try again in a minute");
        return;
    }
    queue.push_back(&job);
    queueWake.notify_one();
    jobDone.wait(l, [&] { return job.done; });
}

void stopVerifiers(void)
{
    {
        std::lock_guard<std::mutex> l(queueLock);
        stopping = true;
    }
    queueWake.notify_all();
    for (std::thread &t : dispatchers)
        t.join();
    for (pid_t pid : workerPids)
        if (pid > 0)
            waitpid(pid, NULL, 0);
}
