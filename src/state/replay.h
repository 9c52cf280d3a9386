// Replays: every game is recorded from its inputs and can be played back
// exactly, with state checksums that catch a desynchronised playback.
#ifndef REPLAY_H
#define REPLAY_H

#include <stddef.h>

#define REPLAY_VERSION 2
// The rules of play of this game, kept in every replay it records: raise it
// with any change that alters play other than the patterns (which the
// library digest covers), so that an old replay is refused as "made with
// another version of the game" instead of desynchronising.
#define PLAY_RULES 2
#define REPLAY_CHECK_STEPS 60      // a state checksum every this many steps
#define REPLAY_STEPS_MAX (1 << 24) // about three days of play
#define REPLAY_FILE_MAX (8 << 20)
#define REPLAY_SCENE_BESTS 10 // the scene records of a stage cell

// Bits of one recorded step: the pad and buttons, and the pause toggle.
#define REPLAY_INPUT_MASK 63
#define REPLAY_PAUSE 64

// How a recorded game began and ended.
#define REPLAY_FROM_MENU 0 // started by the title menu inside a logic step
#define REPLAY_FROM_CALL 1 // started between two passes (the headless driver)
// Added to the start word when the game paused: its pause had the menu,
// whose choices the recorded inputs of the paused steps make. Without it
// (every game before the menu) a pause ignores them.
#define REPLAY_START_MENUS 256
#define REPLAY_CUT 0      // stopped by a quit or the end of a driver run
#define REPLAY_TO_TITLE 1 // the game returned to the title at its last step

// What the module is doing.
#define REPLAY_IDLE 0
#define REPLAY_RECORDING 1
#define REPLAY_PLAYING 2

// The outcome of the last playback.
#define REPLAY_NONE 0
#define REPLAY_RUNNING 1
#define REPLAY_DONE 2    // reached its end in step
#define REPLAY_DESYNC 3  // left its recorded course (the line was printed)
#define REPLAY_REFUSED 4 // its game started another cell than its header names (the line was printed)

extern int replayMode;
extern int replayResult;
// While a replay plays it sets replayPad (input.h), the recorded pad and
// button bits of the step; while one records, it reads the controls once
// at the step's start and sets replayPad to what it keeps, so the step runs
// on exactly the recorded input.
// Compare the checksums during playback (the game always does).
extern int replayVerify;
// Compare the last picture too (off while a caption covers the pictures).
extern int replayCompareFrame;
// Where the next finished recording is written; NULL: the player's replays
// beside the preference file (the last ten games and the best of each cell,
// see keptReplayPath).
extern const char *replayOut;

// The last finished recording or the replay being played: what ctest, the
// driver and the player see of it.
typedef struct {
    int version;        // of the file's format
    unsigned int rules; // PLAY_RULES of the game that recorded it; 0 in a version 1 file
    int cell, start, end, score;
    int menus; // the pauses had the pause menu (REPLAY_START_MENUS)
    unsigned int stageSeed, randSeed, pauseCnt;
    int sceneBest[REPLAY_SCENE_BESTS];
    unsigned long long library;
    unsigned int steps, checksum, frame;
} ReplayInfo;

extern ReplayInfo replayInfo;
// The hash of the last picture of the game a playback showed.
extern unsigned int replayFrameSeen;
// The logic steps the last playback played, up to its end or its fault.
extern unsigned int replayStepsPlayed;

// The game's values a recorded game starts from, handed in by initGame.
typedef struct {
    unsigned int stageSeed;            // the cell's stage seed (an endless one comes later)
    int pauseCnt;                      // psCnt, the blink of "PAUSE"
    int sceneBest[REPLAY_SCENE_BESTS]; // the cell's scene records; 0 for an endless cell
    int best;                          // the cell's best total
    unsigned long long library;        // libraryDigest
} ReplayStart;

// Hooks of the main loop and the scenes. The game hands in its score and
// its state checksum; the replay records or compares them. Once a playback
// has ended (replayMode is no longer REPLAY_PLAYING) the game gives the
// player's scores back, and where a hook returns 1 it goes to the title.
//
// First thing initGame does: a recording begins from s; a playback seeds
// rand (s unused), and the game takes pauseCnt and sceneBest of replayInfo.
// Returns 0 when a playback's game starts another cell than its header
// names: the playback ends (REPLAY_REFUSED) and the game must go to the title.
int replayStartGame(int cell, const ReplayStart *s);
unsigned int replayEndlessSeed(void); // the start value of an endless stage
// First thing initTitle (toTitle 1) and the shut-down (0) do; best is the
// recorded cell's best total now.
void replayEndGame(int toTitle, int score, unsigned int checksum, int best);
int replayPassSteps(int n); // logic steps this pass runs (the caller moves its clock)
// Whether a playback has recorded steps left to play (its end not reached).
int replayStepsLeft(void);
// Returns 1 when the played step presses the pause key.
int replayBeforeStep(void);
// Whether the coming replayAfterStep keeps or compares the state: only then
// does the game work out its checksum (any number will do otherwise).
int replayStateDue(void);
int replayAfterStep(int score, unsigned int checksum);
int replayEndPass(int score);  // after the frame is presented
void replayPauseToggled(void); // the pause key switched the pause

// Reads and checks a replay file; 0 with a one-line reason on any fault.
int loadReplay(const char *path, char *why, size_t whyLen);
// The same on bytes in memory.
int parseReplay(const unsigned char *data, size_t len, char *why, size_t whyLen);
// Whether the loaded replay fits this game: made with these rules of play
// (a version 1 file has none to compare), the pattern library of
// this digest and, unless stageSeed is negative (endless), this stage seed
// for its cell. 0 with the reason otherwise.
int replayFits(unsigned long long library, int stageSeed, char *why, size_t whyLen);
// Plays the loaded replay from its first step; the game (startReplay) then
// starts it the way it was recorded.
void beginPlayback(void);
// Ends a playback or a recording at once, keeping nothing.
void stopReplay(void);

// The player's kept games beside the preference file: n 0 is "last.vrp",
// the newest, n 1 to 9 "last-N.vrp", older by one each; and the best game
// of a cell, "best-NN.vrp". NULL when there is no preference file.
#define REPLAY_KEPT 10
const char *keptReplayPath(int n, char *buf, size_t size);
const char *bestReplayPath(int cell, char *buf, size_t size);
// 1 when path names a regular file (through links).
int isRegularFile(const char *path);
// The menu cell a replay file was recorded on, from its header alone; -1
// when it is absent or not a replay.
int replayFileCell(const char *path);

// Writes the last finished recording to path; returns success.
int saveReplay(const char *path);

// The hash of the state checksums: 32-bit FNV-1a over an int's four bytes,
// low first, from REPLAY_HASH_START.
#define REPLAY_HASH_START 2166136261u
unsigned int replayHashInt(unsigned int h, int v);

#endif
