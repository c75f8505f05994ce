// A line chart and an interpolating spline chart of 100,000 points on a 2000 x 1000 memory canvas,
// against the same polyline (the points mapped to pixels) drawn by bare QPainter on a QImage.
// Prints the two ratios, median of interleaved pairs with their range (goals: line chart at most
// 1.5, spline chart at most 10).
#include "graphics/charts/chartDescription.h"
#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "benchMemoryDevice.h"
#include "pairedRatio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = 2000, kH = 1000, kPoints = 100000;
constexpr double kX0 = 50, kY0 = 50;

Array row(double x, double y)
{
    auto r = std::make_shared<std::vector<ArrayValue>>(2);
    (*r)[0].v = x;
    (*r)[1].v = y;
    return r;
}

const Array& data()
{
    static const Array d = [] {
        auto a = std::make_shared<std::vector<ArrayValue>>();
        a->reserve(kPoints);
        std::mt19937 rng(4711);
        std::normal_distribution<double> noise(0.0, 0.05);
        for (int i = 0; i < kPoints; ++i)
            a->emplace_back(row(i, std::sin(i / 3000.0) + noise(rng)));
        return a;
    }();
    return d;
}

Array chart(Graphics& g)
{
    auto a = std::make_shared<std::vector<ArrayValue>>();
    const std::pair<std::size_t, double> set[] = {{1, 0},    {2, 1900}, {3, 0},   {4, kPoints - 1},
                                                  {25, 0},   {26, 900}, {27, -1.5}, {28, 1.5}};
    for (const auto& [e, v] : set)
        arraySetElement(a, e, v);
    completeChartDescription(g, a);
    return a;
}

// The bare QPainter polyline of the same points, mapped to pixels as the chart maps them.
std::vector<QPoint> polylinePoints(Graphics& g)
{
    const ChartMapping m = readChartMapping(chart(g), kX0, kY0);
    std::vector<QPoint> pts;
    for (const ArrayValue& r : *data()) {
        const auto& v = *std::get<Array>(r.v);
        pts.emplace_back(whole(m.X(std::get<double>(v[0].v))), kH - 1 - whole(m.Y(std::get<double>(v[1].v))));
    }
    return pts;
}

void chartPairs(benchmark::State& state, bool spline)
{
    BenchMemoryDevice dev(kW, kH);
    Graphics g(&dev);
    const Array c = chart(g);
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(0xffffffffu);
    const std::vector<QPoint> pts = polylinePoints(g);
    const pairs::Side ours{[&] {
        if (spline)
            g.paintChartSpline(kX0, kY0, c, data(), 0);
        else
            g.paintChartLine(kX0, kY0, c, data());
    }};
    const pairs::Side bare{[&] {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 0));
        p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
        p.end();
    }};
    // Runs of a few tens of milliseconds: more pairs keep the median steady.
    if (spline)
        pairs::comparePairs(state, "spline chart / QPainter polyline", 10.0, "at most 10.00", ours, bare, {.pairs = 15});
    else
        pairs::comparePairs(state, "line chart / QPainter polyline", 1.5, "at most 1.50", ours, bare, {.pairs = 15});
}

void BM_ChartLinePairs(benchmark::State& state)
{
    chartPairs(state, false);
}
BENCHMARK(BM_ChartLinePairs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ChartSplinePairs(benchmark::State& state)
{
    chartPairs(state, true);
}
BENCHMARK(BM_ChartSplinePairs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return pairs::runPairedBenchmarks(argc, argv);
}
