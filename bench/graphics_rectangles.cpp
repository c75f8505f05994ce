// 10,000 small rectangles on a 1000 x 1000 memory canvas: through the drawing context's paint cycle
// (GRAPHICS:PAINTRECTANGLE with a fill colour per rectangle) against the same rectangles drawn
// directly with QPainter on a QImage. Prints the ratio of the two (goal: at most 3).
#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "benchMemoryDevice.h"
#include "ratioReporter.h"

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

void BM_PaintRectangle(benchmark::State& state)
{
    BenchMemoryDevice dev(1000, 1000);
    Graphics g(&dev);
    const auto& rs = rectangles();
    for (auto _ : state) {
        for (const Rect& r : rs)
            g.setFillColor(double(r.code)).paintRectangle(r.x, r.y, r.w, r.h, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rs.size()));
}
BENCHMARK(BM_PaintRectangle)->Unit(benchmark::kMillisecond);

void BM_QPainterDirect(benchmark::State& state)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(0xffffffffu);
    const auto& rs = rectangles();
    QColor colours[17];
    for (int c = 1; c <= 16; ++c) {
        const COLORREF rgb = Graphics::changeNum2Rgb(c);
        colours[c] = QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    }
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 0));
        for (const Rect& r : rs) {
            p.setBrush(colours[r.code]);
            p.drawRect(QRect(r.x, 999 - r.y - r.h, r.w, r.h)); // covers (w + 1) x (h + 1) pixels
        }
        p.end();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rs.size()));
}
BENCHMARK(BM_QPainterDirect)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv, [](const RatioReporter& r) {
        r.ratio("PAINTRECTANGLE / QPainter time ratio", "BM_PaintRectangle", "BM_QPainterDirect", "at most 3.00");
    });
}
