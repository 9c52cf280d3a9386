// One frame's pixel work of the display, each pass alone and all together,
// beside a memcpy of the same number of bytes in the same run: the fade and
// drift of both trail layers, the blend (it clears the field's drawings)
// and the 8-to-16 bit presentation, which mixes the layers under the
// drawings (on SDL's dummy video driver).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "benchutil.h"
#include "platform/screen.h"
#include "platform/trail.h"
#include "platform/video.h"
#include "loop/vortuxe.h"

namespace {

// Opens the display once and fills both trail layers with a busy picture.
void bootOnce(void)
{
    if (!bootBenchDisplay())
        return;
    srand(1);
    for (int i = 0; i < lyrSize; i++) {
        l1buf[i] = (unsigned char)rand();
        l2buf[i] = (unsigned char)rand();
    }
}

// Bytes each pass turns out: both layers for the fade, one picture for the
// blend, the 16-bit display for the flip.
const size_t LAYER_BYTES = LAYER_WIDTH * LAYER_HEIGHT;
const size_t FLIP_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT * 2;

void BM_smokeScreen(benchmark::State &state)
{
    bootOnce();
    for (auto _ : state) {
        smokeScreen();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * LAYER_BYTES);
}

void BM_blendScreen(benchmark::State &state)
{
    bootOnce();
    for (auto _ : state) {
        blendScreen();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * LAYER_BYTES);
}

void BM_flipScreen(benchmark::State &state)
{
    bootOnce();
    for (auto _ : state) {
        flipScreen();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FLIP_BYTES);
}

void BM_frame(benchmark::State &state)
{
    bootOnce();
    for (auto _ : state) {
        smokeScreen();
        blendScreen();
        flipScreen();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (3 * LAYER_BYTES + FLIP_BYTES));
}

// The yardstick: memcpy of as many bytes.
void BM_memcpy(benchmark::State &state)
{
    size_t n = (size_t)state.range(0);
    std::vector<unsigned char> src(n, 7), dst(n);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_smokeScreen);
BENCHMARK(BM_blendScreen);
BENCHMARK(BM_flipScreen);
BENCHMARK(BM_frame);
// Layer (38 400), both layers (76 800), display (153 600), whole frame (268 800).
BENCHMARK(BM_memcpy)
    ->Arg(LAYER_BYTES)
    ->Arg(2 * LAYER_BYTES)
    ->Arg(FLIP_BYTES)
    ->Arg(3 * LAYER_BYTES + FLIP_BYTES);
