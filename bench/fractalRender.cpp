// Speed of the fractal renderer: the default picture (Mandelbrot set, 64 iterations) of 1000 x 1000
// pixels rendered interruptibly on a kit window (every pixel into the window and its backing bitmap,
// pending messages handed on while drawing), against a bare float32 escape loop over the same pixels
// written in plain C++. Also the same render without message handling on a memory canvas. Run by
// hand: bench_fractalRender; the ratios of the main thread's processor time, median of interleaved
// pairs with their range, are printed at the end (goal: at most 2 for the window).
#include "graphics/fractal/objectFractal.h"
#include "graphics/canvases/gMemory.h"
#include "graphics/windows/gTopAppWindow.h"
#include "platform/gui/application.h"

#include <QCoreApplication>

#include "pairedRatio.h"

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

class BenchWindow : public GTopAppWindow
{
  public:
    BenchWindow() : GTopAppWindow(nullptr) {}
};

// The main thread's processor time: the ratios stay meaningful on a busy machine.
constexpr pairs::Options kOptions{.pairs = 7, .warmups = 1, .clock = pairs::Clock::Thread};

void BM_WindowVsBareLoop(benchmark::State& state)
{
    BenchWindow w;
    w.Size(SIZE{kSize + 40, kSize + 60});
    w.Show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    std::vector<int> counts(static_cast<std::size_t>(kSize) * kSize);
    // What the render left queued is handed on between runs, untimed.
    const pairs::Side window{[&] { w._oGraphics->paintFractal(0, 0, kSize, kSize, 0, {}, true); },
                             [] { QCoreApplication::processEvents(); }};
    const pairs::Side bare{[&] {
        bareLoop(counts);
        benchmark::DoNotOptimize(counts.data());
    }};
    pairs::comparePairs(state, "fractal on a window / bare escape loop", 2.0, "at most 2.00", window, bare,
                        kOptions);
}

void BM_MemoryCanvasVsBareLoop(benchmark::State& state)
{
    GMemory canvas(ImageSource(2), kSize, kSize, false);
    std::vector<int> counts(static_cast<std::size_t>(kSize) * kSize);
    const pairs::Side memory{[&] { canvas._oGraphics->paintFractal(0, 0, kSize, kSize, 0, {}, false); }};
    const pairs::Side bare{[&] {
        bareLoop(counts);
        benchmark::DoNotOptimize(counts.data());
    }};
    pairs::comparePairs(state, "fractal on a memory canvas / bare escape loop", 0, "for scale", memory, bare,
                        kOptions);
}

} // namespace

BENCHMARK(BM_WindowVsBareLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryCanvasVsBareLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    App app(argc, argv);
    return pairs::runPairedBenchmarks(argc, argv);
}
