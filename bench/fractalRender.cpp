// Speed of the fractal renderer: the default picture (Mandelbrot set, 64 iterations) of 1000 x 1000
// pixels rendered interruptibly on a kit window (every pixel into the window and its backing bitmap,
// pending messages handed on while drawing), against a bare float32 escape loop over the same pixels
// written in plain C++. Also the same render without message handling on a memory canvas. Run by
// hand: bench_fractalRender; the ratios of the main thread's processor time are printed at the end
// (goal: at most 2 for the window).
#include "graphics/fractal/objectFractal.h"
#include "graphics/canvases/gMemory.h"
#include "graphics/windows/gTopAppWindow.h"
#include "platform/gui/application.h"

#include <QCoreApplication>

#include "measuredTimes.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1000;

// Processor time of the calling thread: the ratios stay meaningful on a busy machine.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The bare escape loop: the same window, iteration and bound as the default picture, counts only.
void bareLoop(std::vector<int>& counts)
{
    const float top = 1.1f, bottom = -1.1f, right = 0.5f, left = -1.5f, bound = 4.0f, k = 2.0f;
    const int limit = 64;
    for (int r = 0; r < kSize; ++r) {
        const float y = bottom + ((top - bottom) * static_cast<float>(r)) / static_cast<float>(kSize - 1);
        for (int c = 0; c < kSize; ++c) {
            const float x = left + ((right - left) * static_cast<float>(c)) / static_cast<float>(kSize - 1);
            float zx = x, zy = y, x2 = zx * zx, y2 = zy * zy, m = x2 + y2;
            int n = 1;
            while (n <= limit && m <= bound) {
                const float t = zx;
                zx = (x2 - y2) + x;
                zy = (k * t) * zy + y;
                x2 = zx * zx;
                y2 = zy * zy;
                m = x2 + y2;
                ++n;
            }
            counts[static_cast<std::size_t>(r) * kSize + static_cast<std::size_t>(c)] = n;
        }
    }
}

void BM_BareEscapeLoop(benchmark::State& state)
{
    std::vector<int> counts(static_cast<std::size_t>(kSize) * kSize);
    double total = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        bareLoop(counts);
        benchmark::DoNotOptimize(counts.data());
        total += threadSeconds() - t0;
    }
    gTimes["bare"] = total / static_cast<double>(state.iterations());
}

class BenchWindow : public GTopAppWindow
{
  public:
    BenchWindow() : GTopAppWindow(nullptr) {}
};

void BM_RenderInterruptibleOnWindow(benchmark::State& state)
{
    BenchWindow w;
    w.Size(SIZE{kSize + 40, kSize + 60});
    w.Show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    double total = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        w._oGraphics->paintFractal(0, 0, kSize, kSize, 0, {}, true);
        total += threadSeconds() - t0;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    gTimes["window"] = total / static_cast<double>(state.iterations());
}

void BM_RenderOnMemoryCanvas(benchmark::State& state)
{
    GMemory canvas(ImageSource(2), kSize, kSize, false);
    double total = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        canvas._oGraphics->paintFractal(0, 0, kSize, kSize, 0, {}, false);
        total += threadSeconds() - t0;
    }
    gTimes["memory"] = total / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_BareEscapeLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderInterruptibleOnWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RenderOnMemoryCanvas)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("window", "bare");
    printRatio("memory", "bare");
    return 0;
}
