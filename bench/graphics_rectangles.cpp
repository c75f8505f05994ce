// 10,000 small rectangles on a 1000 x 1000 memory canvas: through the drawing context's paint cycle
// (GRAPHICS:PAINTRECTANGLE with a fill colour per rectangle) against the same rectangles drawn
// directly with QPainter on a QImage, in interleaved pairs. Prints the median ratio of the two and
// its range (goal: at most 3).
#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "benchMemoryDevice.h"
#include "pairedRatio.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

struct Rect {
    int x, y, w, h;
    int code;
};

const std::vector<Rect>& rectangles()
{
    static const std::vector<Rect> rs = [] {
        std::vector<Rect> v;
        std::mt19937 rng(4711);
        std::uniform_int_distribution<int> pos(0, 985), size(2, 14), code(1, 16);
        for (int i = 0; i < 10000; ++i)
            v.push_back(Rect{pos(rng), pos(rng), size(rng), size(rng), code(rng)});
        return v;
    }();
    return rs;
}

void BM_RectanglePairs(benchmark::State& state)
{
    BenchMemoryDevice dev(1000, 1000);
    Graphics g(&dev);
    const auto& rs = rectangles();
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(0xffffffffu);
    QColor colours[17];
    for (int c = 1; c <= 16; ++c) {
        const COLORREF rgb = Graphics::changeNum2Rgb(c);
        colours[c] = QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    }
    const pairs::Side ours{[&] {
        for (const Rect& r : rs)
            g.setFillColor(double(r.code)).paintRectangle(r.x, r.y, r.w, r.h, 1);
    }};
    const pairs::Side bare{[&] {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 0));
        for (const Rect& r : rs) {
            p.setBrush(colours[r.code]);
            p.drawRect(QRect(r.x, 999 - r.y - r.h, r.w, r.h)); // covers (w + 1) x (h + 1) pixels
        }
        p.end();
    }};
    pairs::comparePairs(state, "PAINTRECTANGLE / QPainter rectangles", 3.0, "at most 3.00", ours, bare,
                        {.pairs = 15});
}
BENCHMARK(BM_RectanglePairs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return pairs::runPairedBenchmarks(argc, argv);
}
