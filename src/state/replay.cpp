// Replays. The game is deterministic (fixed steps, a seeded stage generator,
// integer state), so a replay holds only what comes from outside: the start
// values of the stage generator and of rand, and the input of every logic
// step. Checksums of the state every 60 steps tell a faithful playback from
// one that has left its course.
//
// File format, numbers little-endian, 32-bit words unless said otherwise:
//
//   "VRPL"                 magic
//   version                2 (1: the same without the rules word)
//   cell                   menu cell 0-13
//   start                  0: the title menu started the game inside a logic
//                          step (that step is step 1); 1: started between two
//                          passes (the headless driver's --start); plus
//                          256 when the game paused with the pause menu
//   stage seed             start value of the stage generator rnd
//   rand seed              the game seeds rand with it when it starts
//   pause counter          psCnt at the start (the blink of "PAUSE")
//   scene bests, 10 words  the cell's scene records at the start (the panel
//                          shows the difference to them)
//   library, 2 words       64-bit digest of the pattern library: category,
//                          file name and bytes of each pattern in load order
//   steps                  logic steps of the game
//   end                    0: cut short (quit, end of a driver run); 1: the
//                          game went back to the title in its last step
//   score, checksum        at the end of the game
//   frame                  hash of the last picture shown in the game
//   input bytes            length of the input runs
//   pass bytes             length of the pass runs
//   checks                 number of checkpoints
//   rules                  PLAY_RULES of the game that recorded it
//   input runs             byte: pad bits 1 up, 2 down, 4 left, 8 right, 16
//                          fire, 32 slow, 64 the pause key toggled the pause
//                          before this step; then the run length in steps,
//                          7 bits a byte, low first, high bit = more follows
//   pass runs              byte: logic steps of one pass (1-5); then the
//                          number of such passes in a row, coded the same way
//   checkpoints            per 60 steps: score, state checksum
//   trailer                32-bit FNV-1a of every byte before it
//
// The passes are kept so that a playback draws the same pictures: the trail
// layers fade once per picture, not once per step. Play itself depends on
// the steps alone: a step reads its input once, from the controls when
// recording (and is then fed that very value) or from the file when
// playing, and nothing drawn or timed feeds back into it.
#include "state/replay.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "base/defs.h"
#include "platform/input.h"
#include "base/rand.h"
#include "base/savefile.h"
#include "platform/screen.h"

static const unsigned char MAGIC[4] = {'V', 'R', 'P', 'L'};

#define HEADER_WORDS 27 // version 2; version 1 has no rules word
#define HEADER_WORDS_V1 26
#define OLDEST_VERSION 1
#define TRAILER_BYTES 4
#define PASS_STEPS_MAX 5

int replayMode = REPLAY_IDLE;
int replayResult = REPLAY_NONE;
int replayVerify = 1;
int replayCompareFrame = 1;
const char *replayOut;
ReplayInfo replayInfo;
unsigned int replayFrameSeen;
unsigned int replayStepsPlayed;

// The streams of the recording being made or of the replay being played,
// and the logic steps of the game completed in them.
static struct {
    std::vector<unsigned char> inputs, passes;
    std::vector<int> checks; // score, checksum pairs
    unsigned int stepsDone;
} tape;

// Where the hooks of the loop and the scenes stand, for both.
static struct {
    int inStep;   // between replayBeforeStep and replayAfterStep
    int starting; // initGame is running, until the step or the pass ends
    int feeding;  // replayPad holds the recorded input of the step under way
} hook;

// Recording: the open runs; resetTape clears them with the streams.
typedef struct {
    int runBits; // the input of the open run, -1 before the first
    unsigned int runLen;
    int passRunSteps; // the steps of the open run of passes
    unsigned int passRunCount;
    int passLen;      // game steps in the pass under way
    int pendingPause; // the pause key toggled since the last step
    int bestAtStart;  // the cell's best total when the game began
} Recording;
static Recording rec;

// Playback: cursors into the streams; resetPlayback puts them at the start.
typedef struct {
    size_t inputAt, passAt;
    unsigned int inputLeft, passLeft; // steps left in the run under way
    int inputBits, passSteps;         // that run's input and steps per pass
    int awaitFrame;                   // the last step ran: its picture is compared when shown
} Playback;
static Playback play;

// ---- hashing -----------------------------------------------------------------

static unsigned int fnv32(unsigned int h, const void *data, size_t len)
{
    const unsigned char *p = (const unsigned char *)data;
    for (size_t i = 0; i < len; i++)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

unsigned int replayHashInt(unsigned int h, int v)
{
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                          (unsigned char)(v >> 24)};
    return fnv32(h, b, 4);
}

// ---- byte streams -------------------------------------------------------------

static void putCount(std::vector<unsigned char> &out, unsigned int v)
{
    while (v >= 128) {
        out.push_back((unsigned char)(v | 128));
        v >>= 7;
    }
    out.push_back((unsigned char)v);
}

// A run count; 0 on a malformed or oversized one.
static unsigned int getCount(const std::vector<unsigned char> &in, size_t *at)
{
    unsigned int v = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        if (*at >= in.size())
            return 0;
        unsigned char b = in[(*at)++];
        v |= (unsigned int)(b & 127) << shift;
        if (!(b & 128))
            return v;
    }
    return 0;
}

static void putWord(std::vector<unsigned char> &out, unsigned int v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((unsigned char)(v >> (8 * i)));
}

static unsigned int getWord(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((unsigned int)p[3] << 24);
}

static void flushRuns(void)
{
    if (rec.runBits >= 0 && rec.runLen > 0) {
        tape.inputs.push_back((unsigned char)rec.runBits);
        putCount(tape.inputs, rec.runLen);
    }
    rec.runBits = -1;
    rec.runLen = 0;
    if (rec.passRunCount > 0) {
        tape.passes.push_back((unsigned char)rec.passRunSteps);
        putCount(tape.passes, rec.passRunCount);
    }
    rec.passRunCount = 0;
}

static void pushInput(int bits)
{
    if (bits != rec.runBits) {
        if (rec.runBits >= 0) {
            tape.inputs.push_back((unsigned char)rec.runBits);
            putCount(tape.inputs, rec.runLen);
        }
        rec.runBits = bits;
        rec.runLen = 0;
    }
    rec.runLen++;
}

static void pushPass(int steps)
{
    if (steps != rec.passRunSteps && rec.passRunCount > 0) {
        tape.passes.push_back((unsigned char)rec.passRunSteps);
        putCount(tape.passes, rec.passRunCount);
        rec.passRunCount = 0;
    }
    rec.passRunSteps = steps;
    rec.passRunCount++;
}

static unsigned int expectedChecks(const ReplayInfo *r)
{
    // A game that ends in its last step is recorded up to that step's start.
    return r->end == REPLAY_TO_TITLE ? (r->steps - 1) / REPLAY_CHECK_STEPS
                                     : r->steps / REPLAY_CHECK_STEPS;
}

static std::vector<unsigned char> encode(void)
{
    const ReplayInfo *r = &replayInfo;
    std::vector<unsigned char> out(MAGIC, MAGIC + 4);
    unsigned int start = (unsigned int)r->start | (r->menus ? REPLAY_START_MENUS : 0);
    unsigned int words[HEADER_WORDS] = {REPLAY_VERSION, (unsigned int)r->cell, start,
                                        r->stageSeed,   r->randSeed,           r->pauseCnt};
    int w = 6;
    for (int i = 0; i < REPLAY_SCENE_BESTS; i++)
        words[w++] = (unsigned int)r->sceneBest[i];
    words[w++] = (unsigned int)r->library;
    words[w++] = (unsigned int)(r->library >> 32);
    words[w++] = r->steps;
    words[w++] = (unsigned int)r->end;
    words[w++] = (unsigned int)r->score;
    words[w++] = r->checksum;
    words[w++] = r->frame;
    words[w++] = (unsigned int)tape.inputs.size();
    words[w++] = (unsigned int)tape.passes.size();
    words[w++] = (unsigned int)(tape.checks.size() / 2);
    words[w++] = PLAY_RULES;
    for (int i = 0; i < HEADER_WORDS; i++)
        putWord(out, words[i]);
    out.insert(out.end(), tape.inputs.begin(), tape.inputs.end());
    out.insert(out.end(), tape.passes.begin(), tape.passes.end());
    for (int v : tape.checks)
        putWord(out, (unsigned int)v);
    putWord(out, fnv32(REPLAY_HASH_START, out.data(), out.size()));
    return out;
}

// ---- reading ------------------------------------------------------------------

static int refuse(char *why, size_t whyLen, const char *reason)
{
    if (whyLen > 0)
        snprintf(why, whyLen, "%s", reason);
    return 0;
}

// Every run stream must decode to exactly the steps of the game.
static int checkRuns(const std::vector<unsigned char> &s, unsigned int steps, int pass)
{
    size_t at = 0;
    unsigned long long total = 0;
    while (at < s.size()) {
        int b = s[at++];
        unsigned int n = getCount(s, &at);
        if (n == 0)
            return 0;
        if (pass ? (b < 1 || b > PASS_STEPS_MAX) : (b & ~(REPLAY_INPUT_MASK | REPLAY_PAUSE)))
            return 0;
        total += (unsigned long long)n * (pass ? b : 1);
        if (total > steps)
            return 0;
    }
    return total == steps;
}

int parseReplay(const unsigned char *data, size_t len, char *why, size_t whyLen)
{
    ReplayInfo r;
    unsigned int words[HEADER_WORDS];

    if (len < 4 || memcmp(data, MAGIC, 4))
        return refuse(why, whyLen, "not a Vortuxe replay");
    if (len < 8)
        return refuse(why, whyLen, "truncated");
    unsigned int version = getWord(data + 4);
    if (version < OLDEST_VERSION || version > REPLAY_VERSION) {
        char msg[96];
        snprintf(msg, sizeof(msg), "replay format version %u, this game plays version %d",
                 getWord(data + 4), REPLAY_VERSION);
        return refuse(why, whyLen, msg);
    }
    int headerWords = version == 1 ? HEADER_WORDS_V1 : HEADER_WORDS;
    size_t headerBytes = 4 + 4 * (size_t)headerWords;
    if (len < headerBytes + TRAILER_BYTES)
        return refuse(why, whyLen, "truncated");
    if (len > REPLAY_FILE_MAX)
        return refuse(why, whyLen, "too large for a replay");
    for (int i = 0; i < headerWords; i++)
        words[i] = getWord(data + 4 + 4 * i);
    unsigned long long body = (unsigned long long)headerBytes + words[23] + words[24] + 8ull * words[25];
    if (body + TRAILER_BYTES > len)
        return refuse(why, whyLen, "truncated");
    if (body + TRAILER_BYTES < len)
        return refuse(why, whyLen, "damaged (bytes after the end)");
    if (fnv32(REPLAY_HASH_START, data, (size_t)body) != getWord(data + body))
        return refuse(why, whyLen, "damaged (checksum mismatch)");

    int w = 1;
    r.version = (int)version;
    r.rules = version == 1 ? 0 : words[26];
    r.cell = (int)words[w++];
    r.menus = (words[w] & REPLAY_START_MENUS) != 0;
    words[w] &= ~(unsigned int)REPLAY_START_MENUS;
    r.start = (int)words[w++];
    r.stageSeed = words[w++];
    r.randSeed = words[w++];
    r.pauseCnt = words[w++];
    for (int i = 0; i < REPLAY_SCENE_BESTS; i++)
        r.sceneBest[i] = (int)words[w++];
    r.library = words[w] | ((unsigned long long)words[w + 1] << 32);
    w += 2;
    r.steps = words[w++];
    r.end = (int)words[w++];
    r.score = (int)words[w++];
    r.checksum = words[w++];
    r.frame = words[w++];
    if (words[1] >= GAME_CELLS || words[2] > REPLAY_FROM_CALL || words[19] > REPLAY_TO_TITLE)
        return refuse(why, whyLen, "damaged (bad header)");
    if (r.steps < 1 || r.steps > REPLAY_STEPS_MAX)
        return refuse(why, whyLen, "damaged (bad step count)");
    if (words[25] != expectedChecks(&r))
        return refuse(why, whyLen, "damaged (checkpoints do not match the steps)");

    const unsigned char *p = data + headerBytes;
    std::vector<unsigned char> in(p, p + words[23]);
    p += words[23];
    std::vector<unsigned char> ps(p, p + words[24]);
    p += words[24];
    if (!checkRuns(in, r.steps, 0))
        return refuse(why, whyLen, "damaged (the inputs do not match the steps)");
    if (!checkRuns(ps, r.steps, 1))
        return refuse(why, whyLen, "damaged (the passes do not match the steps)");
    if (r.start == REPLAY_FROM_MENU && in.size() > 0 && !(in[0] & PAD_BUTTON1))
        return refuse(why, whyLen, "damaged (the first step does not start the game)");

    stopReplay();
    replayInfo = r;
    tape.inputs.swap(in);
    tape.passes.swap(ps);
    tape.checks.clear();
    for (unsigned int i = 0; i < 2 * words[25]; i++, p += 4)
        tape.checks.push_back((int)getWord(p));
    return 1;
}

int replayFileCell(const char *path)
{
    unsigned char head[12];
    // The cell is the third word in every version.
    FILE *f = openRegularFile(path);
    if (!f)
        return -1;
    size_t n = fread(head, 1, sizeof(head), f);
    fclose(f);
    if (n < sizeof(head) || memcmp(head, MAGIC, sizeof(MAGIC)))
        return -1;
    return (int)getWord(head + 8);
}

int loadReplay(const char *path, char *why, size_t whyLen)
{
    errno = 0;
    FILE *f = openRegularFile(path);
    if (!f) {
        char msg[160];
        snprintf(msg, sizeof(msg), "cannot read: %s", errno ? strerror(errno) : "not a regular file");
        return refuse(why, whyLen, msg);
    }
    std::vector<unsigned char> data;
    unsigned char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        data.insert(data.end(), chunk, chunk + n);
        if (data.size() > REPLAY_FILE_MAX)
            break;
    }
    int bad = ferror(f);
    fclose(f);
    if (bad)
        return refuse(why, whyLen, "read error");
    return parseReplay(data.data(), data.size(), why, whyLen);
}

// ---- recording ------------------------------------------------------------------

// Empty streams, no step counted, no run open: a recording starts afresh,
// or none is kept.
static void resetTape(void)
{
    tape.inputs.clear();
    tape.passes.clear();
    tape.checks.clear();
    tape.stepsDone = 0;
    memset(&rec, 0, sizeof(rec));
    rec.runBits = -1;
}

static void beginRecording(int cell, const ReplayStart *s)
{
    ReplayInfo *r = &replayInfo;
    resetTape();
    memset(r, 0, sizeof(*r));
    r->version = REPLAY_VERSION;
    r->rules = PLAY_RULES;
    r->cell = cell;
    r->start = hook.inStep ? REPLAY_FROM_MENU : REPLAY_FROM_CALL;
    r->randSeed = (unsigned int)gameRand();
    gameSrand(r->randSeed);
    r->stageSeed = s->stageSeed;
    r->pauseCnt = (unsigned int)s->pauseCnt;
    memcpy(r->sceneBest, s->sceneBest, sizeof(r->sceneBest));
    r->library = s->library;
    rec.bestAtStart = s->best;
    replayMode = REPLAY_RECORDING;
    if (hook.inStep) {
        // The title menu's step that started the game is its first step.
        pushInput(getPadState() | getButtonState());
        rec.passLen = 1;
    }
}

static void writeReplay(const char *path, const std::vector<unsigned char> &bytes)
{
    char shown[PRINTABLE_MAX];
    if (writeFileSafely(path, bytes.data(), bytes.size()))
        printf("Replay saved: %s (steps %u, score %d, frame %08x)\n",
               printableName(path, shown, sizeof(shown)), replayInfo.steps, replayInfo.score,
               replayInfo.frame);
    fflush(stdout);
}

// The player's replays lie beside the preference file: "last.vrp" the
// newest game, "last-1.vrp" to "last-9.vrp" the ones before it, and
// "best-NN.vrp" the best of each cell. NULL when there is no such folder.
static const char *replayPath(char *buf, size_t size, const char *name)
{
    return besidePref(name, buf, size);
}

const char *keptReplayPath(int n, char *buf, size_t size)
{
    char name[32];
    if (n == 0)
        snprintf(name, sizeof(name), "last.vrp");
    else
        snprintf(name, sizeof(name), "last-%d.vrp", n);
    return replayPath(buf, size, name);
}

const char *bestReplayPath(int cell, char *buf, size_t size)
{
    char name[32];
    snprintf(name, sizeof(name), "best-%02d.vrp", cell);
    return replayPath(buf, size, name);
}

int isRegularFile(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// How far the kept games move up for a new one: the names 0 .. top-1 pass
// their games to 1 .. top. The move ends at the first free name, which it
// fills; with ten files the oldest falls out. A name held by something
// other than a file is left alone: the move ends below it, and the game
// just below falls out as the oldest.
static int keptShift(char path[REPLAY_KEPT][1024])
{
    int top = 0;
    while (top < REPLAY_KEPT - 1 && isRegularFile(path[top]))
        top++;
    struct stat st;
    if (top > 0 && !isRegularFile(path[top]) && lstat(path[top], &st) == 0 && !S_ISLNK(st.st_mode))
        top--;
    return top;
}

// One line: what failed, and what the kept games are now.
static void reportNotKept(char path[REPLAY_KEPT][1024], int err, int partway)
{
    int kept = 0;
    for (int n = 0; n < REPLAY_KEPT; n++)
        kept += isRegularFile(path[n]);
    char shown[PRINTABLE_MAX], rest[96] = "";
    if (partway)
        snprintf(rest, sizeof(rest), "; the kept games moved partway, none is lost");
    else if (kept == 1)
        snprintf(rest, sizeof(rest), "; the kept game is left as it was");
    else if (kept > 1)
        snprintf(rest, sizeof(rest), "; the %d kept games are left as they were", kept);
    fprintf(stderr, "Couldn't save %s: %s%s\n", printableName(path[0], shown, sizeof(shown)),
            strerror(err), rest);
}

// The newest game becomes last.vrp and the kept ones move one number up.
// Everything that needs room is made first: the new game as a synced
// temporary, and each game's next name as a second name for it (a hard
// link, or a copy). A failure there changes no kept name. Then the names are
// replaced, the oldest first, each rename whole: a kill at any point leaves
// every name holding a game and loses none but the oldest, which the new
// one replaces.
static void keepGame(const std::vector<unsigned char> &bytes)
{
    char path[REPLAY_KEPT][1024], temp[REPLAY_KEPT][1024 + 32];
    for (int n = 0; n < REPLAY_KEPT; n++)
        if (!keptReplayPath(n, path[n], sizeof(path[n])))
            return;
    int top = keptShift(path);
    // temp[0] the new game, temp[n] a second name of path[n-1]'s game.
    int made = 0;
    int err = writeTemporary(path[0], bytes.data(), bytes.size(), temp[0], sizeof(temp[0]));
    while (!err && ++made <= top)
        err = linkTemporary(path[made - 1], temp[made], sizeof(temp[made]));
    if (err) {
        for (int n = 0; n < made; n++)
            unlink(temp[n]);
        reportNotKept(path, err, 0);
        return;
    }
    for (int n = top; n >= 0; n--) {
        err = renameTemporary(temp[n], path[n]);
        if (err) {
            // The names above n hold the games moved up, n and below the
            // ones they held.
            for (int k = 0; k < n; k++)
                unlink(temp[k]);
            reportNotKept(path, err, 1);
            return;
        }
    }
    syncFolder(path[0]);
    char shown[PRINTABLE_MAX];
    printf("Replay saved: %s (steps %u, score %d, frame %08x)\n",
           printableName(path[0], shown, sizeof(shown)), replayInfo.steps, replayInfo.score,
           replayInfo.frame);
    fflush(stdout);
}

static void storeRecording(int best)
{
    std::vector<unsigned char> bytes = encode();
    if (replayOut) {
        writeReplay(replayOut, bytes);
        return;
    }
    char path[1024];
    if (best && bestReplayPath(replayInfo.cell, path, sizeof(path)))
        writeReplay(path, bytes);
    keepGame(bytes);
}

static void endRecording(int toTitle, int score, unsigned int checksum, int best)
{
    ReplayInfo *r = &replayInfo;
    if (hook.inStep)
        r->steps = tape.stepsDone + 1;
    else
        r->steps = tape.stepsDone;
    r->end = toTitle && hook.inStep ? REPLAY_TO_TITLE : REPLAY_CUT;
    if (rec.passLen > 0)
        pushPass(rec.passLen);
    rec.passLen = 0;
    flushRuns();
    r->score = score;
    r->checksum = checksum;
    r->frame = frameHash();
    replayMode = REPLAY_IDLE;
    if (r->steps == 0)
        return;
    storeRecording(toTitle && best != rec.bestAtStart);
}

int saveReplay(const char *path)
{
    std::vector<unsigned char> bytes = encode();
    return writeFileSafely(path, bytes.data(), bytes.size());
}

// ---- playback ---------------------------------------------------------------------

// The cursors at the streams' start, no picture awaited.
static void resetPlayback(void)
{
    memset(&play, 0, sizeof(play));
}

static void finishPlayback(int result, int score)
{
    replayStepsPlayed = tape.stepsDone + (hook.inStep ? 1 : 0);
    if (result == REPLAY_DONE) {
        printf("Replay ended at step %u (score %d, frame %08x)\n", replayStepsPlayed, score,
               replayFrameSeen);
        fflush(stdout);
    }
    replayMode = REPLAY_IDLE;
    replayResult = result;
    replayPad = -1;
    resetPlayback();
}

// One line saying where and how the playback left its course.
static void desync(unsigned int step, int score, const char *how)
{
    fprintf(stderr, "replay desynchronised at step %u (%s)\n", step, how);
    finishPlayback(REPLAY_DESYNC, score);
}

// The state differs from the recorded one: what differs, the score or only
// the state behind the same score.
static void desyncState(unsigned int step, int score, int wantScore, unsigned int checksum,
                        unsigned int wantChecksum)
{
    char how[128];
    if (score == wantScore)
        snprintf(how, sizeof(how), "state checksum %08x, expected %08x; the score %d as recorded",
                 checksum, wantChecksum, score);
    else if (checksum == wantChecksum)
        snprintf(how, sizeof(how), "score %d, expected %d", score, wantScore);
    else
        snprintf(how, sizeof(how), "score %d, expected %d; state checksum %08x, expected %08x", score,
                 wantScore, checksum, wantChecksum);
    desync(step, score, how);
}

int replayFits(unsigned long long library, int stageSeed, char *why, size_t whyLen)
{
    const ReplayInfo *r = &replayInfo;
    if (tape.inputs.empty())
        return refuse(why, whyLen, "no replay loaded");
    if (r->version > 1 && r->rules != PLAY_RULES)
        return refuse(why, whyLen, "made with another version of the game");
    if (r->library != library)
        return refuse(why, whyLen, "made with another pattern library");
    if (stageSeed >= 0 && r->stageSeed != (unsigned int)stageSeed)
        return refuse(why, whyLen, "made with another stage table");
    return 1;
}

void beginPlayback(void)
{
    resetPlayback();
    tape.stepsDone = 0;
    replayMode = REPLAY_PLAYING;
    replayResult = REPLAY_RUNNING;
}

void stopReplay(void)
{
    if (replayMode == REPLAY_PLAYING)
        finishPlayback(REPLAY_NONE, 0);
    replayMode = REPLAY_IDLE;
    resetTape();
}

static int nextInput(void)
{
    if (play.inputLeft == 0) {
        if (play.inputAt >= tape.inputs.size())
            return 0;
        play.inputBits = tape.inputs[play.inputAt++];
        play.inputLeft = getCount(tape.inputs, &play.inputAt);
    }
    play.inputLeft--;
    return play.inputBits;
}

// The end of the recorded game: the same score, state and picture. 1 when
// the game, not yet on its way to the title, must go there.
static int checkEnd(int toTitle, int score, unsigned int checksum)
{
    const ReplayInfo *r = &replayInfo;
    if (replayVerify && (score != r->score || checksum != r->checksum)) {
        desyncState(r->steps, score, r->score, checksum, r->checksum);
        return !toTitle;
    }
    if (toTitle) {
        replayFrameSeen = frameHash();
        if (replayVerify && replayCompareFrame && replayFrameSeen != r->frame) {
            fprintf(stderr, "replay final frame differs (hash %08x, expected %08x)\n", replayFrameSeen,
                    r->frame);
            finishPlayback(REPLAY_DESYNC, score);
            return 0;
        }
        finishPlayback(REPLAY_DONE, score);
        return 0;
    }
    play.awaitFrame = 1; // the picture of this pass is compared when it is shown
    replayPad = -1;
    return 0;
}

// ---- hooks ------------------------------------------------------------------------

int replayStartGame(int cell, const ReplayStart *s)
{
    hook.starting = 1;
    if (replayMode == REPLAY_PLAYING && cell != replayInfo.cell) {
        // Steps that move the title's cursor before fire would pass a game
        // of one cell off as another's.
        fprintf(stderr, "replay refused: its game starts cell %d, its header names cell %d\n", cell,
                replayInfo.cell);
        finishPlayback(REPLAY_REFUSED, 0);
        return 0;
    }
    if (replayMode == REPLAY_PLAYING) {
        gameSrand(replayInfo.randSeed);
        return 1;
    }
    beginRecording(cell, s);
    return 1;
}

unsigned int replayEndlessSeed(void)
{
    if (hook.starting && replayMode == REPLAY_PLAYING)
        return replayInfo.stageSeed;
    unsigned int s = sysTicks();
    if (hook.starting && replayMode == REPLAY_RECORDING)
        replayInfo.stageSeed = s;
    return s;
}

void replayEndGame(int toTitle, int score, unsigned int checksum, int best)
{
    if (replayMode == REPLAY_RECORDING) {
        endRecording(toTitle, score, checksum, best);
    } else if (replayMode == REPLAY_PLAYING && (!toTitle || play.awaitFrame)) {
        finishPlayback(REPLAY_NONE, score); // a quit, or a cut game run on to its title
    } else if (replayMode == REPLAY_PLAYING) {
        unsigned int step = tape.stepsDone + (hook.inStep ? 1 : 0);
        char how[96];
        snprintf(how, sizeof(how), "the game ended; its recording goes on to step %u", replayInfo.steps);
        if (replayVerify && step != replayInfo.steps)
            desync(step, score, how);
        else if (replayVerify && replayInfo.end != REPLAY_TO_TITLE)
            desync(step, score, "the game ended; its recording was cut short here");
        else
            checkEnd(1, score, checksum);
    }
}

int replayPassSteps(int n)
{
    if (replayMode != REPLAY_PLAYING || play.awaitFrame)
        return n;
    if (play.passLeft == 0) {
        if (play.passAt >= tape.passes.size())
            return n;
        play.passSteps = tape.passes[play.passAt++];
        play.passLeft = getCount(tape.passes, &play.passAt);
    }
    play.passLeft--;
    return play.passSteps;
}

int replayStepsLeft(void)
{
    return replayMode == REPLAY_PLAYING && !play.awaitFrame && tape.stepsDone < replayInfo.steps;
}

int replayBeforeStep(void)
{
    hook.inStep = 1;
    hook.starting = 0;
    if (replayMode == REPLAY_RECORDING &&
        (tape.stepsDone >= REPLAY_STEPS_MAX - 1 ||
         tape.inputs.size() + tape.passes.size() + 4 * tape.checks.size() > REPLAY_FILE_MAX / 2)) {
        // Days of play: more than a replay may hold, so this game is not kept.
        replayMode = REPLAY_IDLE;
        resetTape();
    }
    if (replayMode == REPLAY_RECORDING) {
        // The input is read once and the step is then fed what was kept, as
        // a playback feeds it: whatever the devices do meanwhile, the step
        // recorded is the step played.
        int bits = getPadState() | getButtonState();
        pushInput(bits | (rec.pendingPause ? REPLAY_PAUSE : 0));
        rec.pendingPause = 0;
        rec.passLen++;
        replayPad = bits;
        hook.feeding = 1;
    } else if (replayMode == REPLAY_PLAYING && !play.awaitFrame) {
        int bits = nextInput();
        replayPad = bits & REPLAY_INPUT_MASK;
        return (bits & REPLAY_PAUSE) != 0;
    }
    return 0;
}

int replayStateDue(void)
{
    unsigned int next = tape.stepsDone + 1;
    if (replayMode == REPLAY_RECORDING)
        return next % REPLAY_CHECK_STEPS == 0;
    if (replayMode == REPLAY_PLAYING && !play.awaitFrame)
        return replayVerify && (next % REPLAY_CHECK_STEPS == 0 || next == replayInfo.steps);
    return 0;
}

int replayAfterStep(int score, unsigned int checksum)
{
    hook.inStep = 0;
    hook.starting = 0;
    if (hook.feeding) {
        replayPad = -1;
        hook.feeding = 0;
    }
    if (replayMode == REPLAY_RECORDING) {
        tape.stepsDone++;
        if (tape.stepsDone % REPLAY_CHECK_STEPS == 0) {
            tape.checks.push_back(score);
            tape.checks.push_back((int)checksum);
        }
    } else if (replayMode == REPLAY_PLAYING && !play.awaitFrame) {
        tape.stepsDone++;
        if (tape.stepsDone % REPLAY_CHECK_STEPS == 0) {
            size_t k = 2 * (tape.stepsDone / REPLAY_CHECK_STEPS - 1);
            if (replayVerify && k + 1 < tape.checks.size() &&
                (score != tape.checks[k] || checksum != (unsigned int)tape.checks[k + 1])) {
                desyncState(tape.stepsDone, score, tape.checks[k], checksum,
                            (unsigned int)tape.checks[k + 1]);
                return 1;
            }
        }
        if (tape.stepsDone == replayInfo.steps) {
            if (replayVerify && replayInfo.end == REPLAY_TO_TITLE) {
                desync(tape.stepsDone, score, "the recorded game ended in this step; this one goes on");
                return 1;
            }
            return checkEnd(0, score, checksum);
        }
    }
    return 0;
}

int replayEndPass(int score)
{
    hook.starting = 0;
    if (replayMode == REPLAY_RECORDING) {
        if (rec.passLen > 0)
            pushPass(rec.passLen);
        rec.passLen = 0;
    } else if (replayMode == REPLAY_PLAYING && play.awaitFrame) {
        replayFrameSeen = frameHash();
        int same = !replayVerify || !replayCompareFrame || replayFrameSeen == replayInfo.frame;
        if (!same)
            fprintf(stderr, "replay final frame differs (hash %08x, expected %08x)\n", replayFrameSeen,
                    replayInfo.frame);
        finishPlayback(same ? REPLAY_DONE : REPLAY_DESYNC, score);
        // A game cut short in its recording ends on the title here too.
        return status != TITLE;
    }
    return 0;
}

void replayPauseToggled(void)
{
    if (replayMode == REPLAY_RECORDING) {
        rec.pendingPause = 1;
        replayInfo.menus = 1;
    }
}
