// Whole passes of the main loop (one logic step, one frame, the present) on
// the game's real start-up and data: an empty stage, the fixed cost of a
// frame, and a crowded boss scene built as the densest boss scene a stage
// builds (a small enemy pattern and boss patterns at rank 1.0 in all fifteen
// slots, the boss and its emitters) with the ship firing at it. scripts/bench-instructions.sh
// runs BM_Passes under callgrind to count instructions per pass.
#include <benchmark/benchmark.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "play/barragemanager.h"
#include "flow/crowdscene.h"
#include "play/foe.h"
#include "platform/screen.h"
#include "play/ship.h"
#include "platform/video.h"
#include "loop/vortuxe.h"

// The functions callgrind's toggles name: out of line and, with GCC, never
// cloned (an optimised build would call "copySmokeBytes.constprop.0" etc.,
// which the toggles miss).
#if defined(__GNUC__) && !defined(__clang__)
#define COUNTED __attribute__((noipa))
#else
#define COUNTED __attribute__((noinline))
#endif

namespace {

// Passes before measuring: the trails have settled and the boss's patterns,
// which fill and thin out the field together, are in their densest stretch
// (about 650 live records over the next 300 passes).
const int WARM_PASSES = 1300;

Uint32 fakeNow;
Uint32 fakeTicks(void)
{
    return fakeNow;
}
void fakeDelay(Uint32 ms)
{
    fakeNow += ms;
}

Uint8 heldKeys[SDLK_LAST];
Uint8 *fakeKeys(void)
{
    return heldKeys;
}

// The game's data through links in a temporary folder, so that the
// preference file the title writes stays out of the run directory.
void makeDataDir(void)
{
    static char dir[] = "/tmp/vortuxe-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        perror("mkdtemp");
        exit(1);
    }
    std::string data = std::string(dir) + "/data/";
    mkdir(data.c_str(), 0755);
    for (const char *d : {"images", "sounds", "musics", "zako", "middle", "boss"})
        symlink((std::string(VORTUXE_RUN_DATA) + d).c_str(), (data + d).c_str());
    setDataDir(data.c_str());
}

void bootGame(void)
{
    static int booted;
    if (booted)
        return;
    booted = 1;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", "/nonexistent", 1);
    sysTicks = fakeTicks;
    sysDelay = fakeDelay;
    sysKeys = fakeKeys;
    makeDataDir();
    startUp();
}

} // namespace

namespace {

void measuredPass(void)
{
    holdCrowdScene();
    mainLoopPass();
}

} // namespace

// The pass that callgrind counts, kept out of line so it can be found.
extern "C" COUNTED void countedPass(void)
{
    measuredPass();
}

namespace {

// An empty stage of cell 0: nothing appears, the ship idles.
void setUpEmpty(void)
{
    bootGame();
    memset(heldKeys, 0, sizeof(heldKeys));
    buildEmptyScene();
    for (int i = 0; i < WARM_PASSES; i++)
        measuredPass();
}

// A boss scene: small enemies keep coming while the boss and its emitters
// run all the boss patterns; the ship sits under the boss and fires.
void setUpCrowded(void)
{
    bootGame();
    memset(heldKeys, 0, sizeof(heldKeys));
    buildCrowdScene();
    heldKeys[SDLK_LCTRL] = 1;
    for (int i = 0; i < WARM_PASSES; i++)
        measuredPass();
}

// What the process has held at most, from the kernel.
long peakRssKb(void)
{
    FILE *f = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    if (!f)
        return -1;
    while (fgets(line, sizeof(line), f))
        if (!strncmp(line, "VmHWM:", 6))
            kb = atol(line + 6);
    fclose(f);
    return kb;
}

void BM_EmptyPass(benchmark::State &state)
{
    setUpEmpty();
    for (auto _ : state)
        measuredPass();
    state.counters["live"] = liveFoes();
}

void BM_CrowdedPass(benchmark::State &state)
{
    setUpCrowded();
    long live = 0;
    for (auto _ : state) {
        measuredPass();
        live += liveFoes();
    }
    state.counters["live"] = (double)live / (double)state.iterations();
    state.counters["peak_rss_kb"] = (double)peakRssKb();
}

} // namespace

// The yardstick for the per-frame passes: a plain copy of n bytes in 32-bit
// words, one load and one store per word.
extern "C" COUNTED void wordCopy(uint32_t *dst, const uint32_t *src, size_t n)
{
    volatile uint32_t *d = dst;
    for (size_t i = 0; i < n / 4; i++)
        d[i] = src[i];
}

// Bytes each pass turns out: both trail layers for the smoke, one picture
// for the blend, the 16-bit screen for the present.
extern "C" COUNTED void copySmokeBytes(uint32_t *d, const uint32_t *s)
{
    wordCopy(d, s, 2 * LAYER_WIDTH * LAYER_HEIGHT);
}

extern "C" COUNTED void copyBlendBytes(uint32_t *d, const uint32_t *s)
{
    wordCopy(d, s, LAYER_WIDTH * LAYER_HEIGHT);
}

extern "C" COUNTED void copyPresentBytes(uint32_t *d, const uint32_t *s)
{
    wordCopy(d, s, SCREEN_WIDTH * SCREEN_HEIGHT * 2);
}

namespace {

// What callgrind counts: a fixed number of passes of one scene (argument 0:
// 0 empty, 1 crowded) and, in the same run, the word copies of as many bytes
// as each frame pass writes. The scene's mean live count, the number of
// passes and the peak RSS go to stderr.
void BM_Passes(benchmark::State &state)
{
    static uint32_t src[SCREEN_WIDTH * SCREEN_HEIGHT / 2], dst[SCREEN_WIDTH * SCREEN_HEIGHT / 2];
    int crowded = (int)state.range(0), passes = (int)state.range(1);
    for (auto _ : state) {
        if (crowded)
            setUpCrowded();
        else
            setUpEmpty();
        long live = 0;
        for (int i = 0; i < passes; i++) {
            countedPass();
            live += liveFoes();
            copySmokeBytes(dst, src);
            copyBlendBytes(dst, src);
            copyPresentBytes(dst, src);
        }
        fprintf(stderr, "passes %d live %ld peak_rss_kb %ld\n", passes, live / passes, peakRssKb());
    }
}

} // namespace

BENCHMARK(BM_EmptyPass);
BENCHMARK(BM_CrowdedPass);
BENCHMARK(BM_Passes)->Args({0, 300})->Args({1, 300})->Iterations(1);
