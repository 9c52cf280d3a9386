// The present step in a window enlarged by a whole factor, against the
// unscaled one (SDL's dummy video driver): the whole flipScreen, and the
// enlargement alone.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include "benchutil.h"
#include "screen.h"
#include "video.h"
#include "vortuxe.h"
#include "window.h"

namespace {

// Opens the display once and fills the play field with a busy picture.
void bootOnce(void)
{
    if (!bootBenchDisplay())
        return;
    srand(1);
    for (int i = 0; i < lyrSize; i++)
        buf[i] = (unsigned char)rand();
}

// Opens the window at factor k (1: today's window, which is real_video).
void useScale(int k)
{
    bootOnce();
    videoScale = k;
    fullScreen = 0;
    real_video = openWindow();
}

void BM_flipScreenScaled(benchmark::State &state)
{
    useScale((int)state.range(0));
    for (auto _ : state) {
        flipScreen();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)window->w * window->h * 2);
}

void BM_scalePicture(benchmark::State &state)
{
    useScale((int)state.range(0));
    for (auto _ : state) {
        scalePicture(real_video, window, windowScale, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)window->w * window->h * 2);
}

} // namespace

BENCHMARK(BM_flipScreenScaled)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(BM_scalePicture)->Arg(2)->Arg(3)->Arg(4);
