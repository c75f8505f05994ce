// 100,000 small filled polygons on a 1000 x 1000 memory canvas: through the drawing context's
// polygon object (GRAPHICS:PAINTPOLYGON, point arrays as callers pass them) against the same
// polygons drawn with QPainter on a QImage, in interleaved pairs. Prints the median ratio of the two
// and its range (goal: at most 2).
#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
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

constexpr int kCount = 100000;

// Triangles and quadrilaterals of 4 to 16 pixels.
const std::vector<std::vector<QPoint>>& polygons()
{
    static const std::vector<std::vector<QPoint>> ps = [] {
        std::vector<std::vector<QPoint>> v;
        std::mt19937 rng(815);
        std::uniform_int_distribution<int> pos(0, 980), off(4, 16), corners(3, 4);
        for (int i = 0; i < kCount; ++i) {
            const int x = pos(rng), y = pos(rng), n = corners(rng);
            std::vector<QPoint> p{{x, y}, {x + off(rng), y}, {x + off(rng), y + off(rng)}};
            if (n == 4)
                p.push_back({x, y + off(rng)});
            v.push_back(std::move(p));
        }
        return v;
    }();
    return ps;
}

// The same polygons as point arrays of rows {x, y}.
const std::vector<Array>& pointArrays()
{
    static const std::vector<Array> as = [] {
        std::vector<Array> v;
        for (const auto& poly : polygons()) {
            Array a = std::make_shared<std::vector<ArrayValue>>();
            for (const QPoint& p : poly)
                a->push_back(ArrayValue(std::make_shared<std::vector<ArrayValue>>(
                    std::vector<ArrayValue>{ArrayValue(double(p.x())), ArrayValue(double(p.y()))})));
            v.push_back(std::move(a));
        }
        return v;
    }();
    return as;
}

void BM_PolygonPairs(benchmark::State& state)
{
    BenchMemoryDevice dev(1000, 1000);
    Graphics g(&dev);
    g.setFillColor(12.0);
    const auto& as = pointArrays();
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(0xffffffffu);
    const auto& ps = polygons();
    const COLORREF red = Graphics::changeNum2Rgb(12);
    const pairs::Side ours{[&] {
        for (const Array& a : as)
            g.paintPolygon(a, 1);
    }};
    const pairs::Side bare{[&] {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(QColor(GetRValue(red), GetGValue(red), GetBValue(red)));
        for (const auto& poly : ps) {
            QPolygon q;
            for (const QPoint& pt : poly)
                q << QPoint(pt.x(), 999 - pt.y());
            p.drawPolygon(q);
        }
        p.end();
    }};
    pairs::comparePairs(state, "PAINTPOLYGON / QPainter polygons", 2.0, "at most 2.00", ours, bare, {.pairs = 15});
}
BENCHMARK(BM_PolygonPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return pairs::runPairedBenchmarks(argc, argv);
}
