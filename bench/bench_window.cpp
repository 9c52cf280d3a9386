// The present step in a window enlarged by a whole factor, against the
// unscaled one (SDL's dummy video driver): the whole flipScreen of a still
// picture and of one whose play field changes every frame, the enlargement
// of a whole picture alone, and as a yardstick a memcpy of the window.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "benchutil.h"
#include "platform/screen.h"
#include "platform/video.h"
#include "loop/vortuxe.h"
#include "platform/window.h"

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

// The play field changing in every frame, as in play, while the panels
// stand still. The loop that changes it is timed too, at every factor.
void BM_flipScreenScaledBusy(benchmark::State &state)
{
    useScale((int)state.range(0));
    unsigned char step = 0;
    for (auto _ : state) {
        step++;
        for (int i = 0; i < lyrSize; i++)
            buf[i] = (unsigned char)(buf[i] + step);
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

void BM_memcpyWindow(benchmark::State &state)
{
    int k = (int)state.range(0);
    size_t n = (size_t)SCREEN_WIDTH * k * SCREEN_HEIGHT * k * 2;
    std::vector<unsigned char> src(n, 7), dst(n);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)n);
}

} // namespace

BENCHMARK(BM_flipScreenScaled)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(BM_flipScreenScaledBusy)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(BM_scalePicture)->Arg(2)->Arg(3)->Arg(4);
BENCHMARK(BM_memcpyWindow)->Arg(1)->Arg(3)->Arg(4);
