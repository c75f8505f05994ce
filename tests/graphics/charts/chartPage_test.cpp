// A page with one chart of every kind, kept as a picture in the build's test artifacts for a person
// to look at; each cell must have been drawn into and nothing may spill out of its own cell.
#include "chartTestUtil.h"

#include <cmath>
#include <utility>
#include <vector>

#include <QTransform>

using namespace charttest;

namespace {

constexpr int kCellW = 400, kCellH = 300;
// The scatter chart's origin (its lower left corner) and plot size, world units of its cell.
constexpr double kScatterX0 = 90, kScatterY0 = 60, kScatterW = 260, kScatterH = 200;

bool bluish(QRgb p) { return qBlue(p) > qGreen(p) + 60 && qBlue(p) > qRed(p) + 60; }

// The words in the image rows from top to bottom: runs of columns that hold a pixel of the
// predicate, the letters of one word (at most 4 columns apart) taken together.
template <class Pred>
std::vector<std::pair<int, int>> words(const QImage& img, int top, int bottom, Pred pred)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < img.width(); ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y)
            ink = pred(img.pixel(x, y));
        if (ink && (runs.empty() || x - runs.back().second > 5))
            runs.push_back({x, x});
        else if (ink)
            runs.back().second = x;
    }
    return runs;
}

Array titled(const char* x, const char* y, std::initializer_list<std::pair<std::size_t, ArrayValue>> set = {})
{
    auto a = std::make_shared<std::vector<ArrayValue>>();
    arraySetElement(a, 15, x);
    arraySetElement(a, 39, y);
    // Fonts sized for a cell of 400 x 300 pixels (the sizes are relative to a 560 x 560 canvas).
    for (std::size_t e : {13, 37})
        arraySetElement(a, e, ArrayDimension{10, 16});
    for (std::size_t e : {19, 43})
        arraySetElement(a, e, ArrayDimension{12, 20});
    for (const auto& [e, v] : set)
        arraySetElement(a, e, v);
    return a;
}

ArrayValue rgb(int r, int g, int b) { return ArrayValue(ArrayColor{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)}); }

} // namespace

TEST(ChartPage, EveryChartKindOnOnePage)
{
    TestMemoryDevice device(3 * kCellW, 3 * kCellH);
    std::vector<std::unique_ptr<Graphics>> cells;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            cells.push_back(std::make_unique<Graphics>(&device, col * kCellW, (2 - row) * kCellH, kCellW, kCellH));

    const Array months = arr({arr({1.0, 12.0}), arr({2.0, 19.0}), arr({3.0, 31.0}), arr({4.0, 27.0}),
                              arr({5.0, 36.0}), arr({6.0, 22.0})});
    {   // Bars, scaled automatically.
        Graphics& g = *cells[0];
        auto chart = titled("Month", "Sales", {{1, 0.0}, {2, 300.0}, {25, 0.0}, {26, 200.0}, {52, 2.0},
                                                {57, 7.0}, {3, 0.0}, {4, 7.0}, {5, 1.0}});
        double x0 = 60, y0 = 60;
        g.setAutoScale(chart, months, 0, 5, 0, &x0, &y0);
        g.paintChartEmpty(x0, y0, chart);
        g.paintChartBar(x0, y0, chart, months, 11);
    }
    {   // Pillars.
        Graphics& g = *cells[1];
        auto data = arr({arr({1.0, arr({5.0, 8.0, 3.0})}), arr({2.0, arr({7.0, 4.0, 6.0})}),
                         arr({3.0, arr({2.0, 9.0, 5.0})}), arr({4.0, arr({6.0, 6.0, 6.0})})});
        auto chart = titled("Quarter", "Units", {{1, 0.0}, {2, 300.0}, {3, 0.0}, {4, 5.0}, {5, 1.0}, {25, 0.0},
                                                  {26, 200.0}, {27, 0.0}, {28, 20.0}, {29, 5.0}, {51, 1.0}});
        g.paintChartEmpty(60, 60, chart);
        g.paintChartPillar(60, 60, chart, data, arr({4.0, 9.0, 12.0}));
    }
    {   // Grouped bars.
        Graphics& g = *cells[2];
        auto data = arr({arr({1.0, arr({5.0, 8.0, 3.0})}), arr({2.0, arr({7.0, -4.0, 6.0})}),
                         arr({3.0, arr({2.0, 9.0, 5.0})})});
        auto chart = titled("Site", "Change", {{1, 0.0}, {2, 300.0}, {3, 0.0}, {4, 4.0}, {5, 1.0}, {25, -60.0},
                                                {26, 150.0}, {27, -4.0}, {28, 10.0}, {29, 2.0}, {52, 2.0}});
        g.paintChartEmpty(60, 100, chart);
        g.paintChartMultiBar(60, 100, chart, data, arr({4.0, 9.0, 12.0}), 0.0);
    }
    {   // Line with markers and a grid.
        Graphics& g = *cells[3];
        g.setMarkerSurface(6);
        auto chart = titled("Day", "Level", {{1, 0.0}, {2, 300.0}, {3, 0.0}, {4, 7.0}, {5, 1.0}, {25, 0.0},
                                              {26, 200.0}, {27, 0.0}, {28, 40.0}, {29, 10.0}, {52, 3.0},
                                              {57, 7.0}, {23, 1.0}, {47, 1.0}});
        g.paintChartEmpty(60, 60, chart);
        g.paintChartLine(60, 60, chart, months, 1, 4);
    }
    {   // Scatter points in their own colours; the axes cross at the lower left corner of the plot
        // (values -100 to 100 on both), so that the labels stand outside it, in blue.
        Graphics& g = *cells[4];
        g.setMarkerSurface(4);
        auto data = std::make_shared<std::vector<ArrayValue>>();
        for (int i = 0; i < 40; ++i) {
            const double x = -90 + i * 4.5, y = 0.008 * x * x - 40 + 15 * std::sin(i * 1.7);
            data->emplace_back(i % 10 == 0 ? arr({x, y, double(2 + i / 10)}) : arr({x, y}));
        }
        auto chart = titled("x", "y", {{1, 0.0}, {2, kScatterW}, {3, -100.0}, {4, 100.0}, {5, 50.0},
                                       {12, rgb(0, 0, 200)}, {25, 0.0}, {26, kScatterH}, {27, -100.0},
                                       {28, 100.0}, {29, 50.0}, {36, rgb(0, 0, 200)}, {51, 1.0},
                                       {53, rgb(245, 245, 255)}, {54, 1.0}});
        g.paintChartEmpty(kScatterX0, kScatterY0, chart);
        g.paintChartScatter(kScatterX0, kScatterY0, chart, data);
    }
    {   // Interpolating and smoothing splines through the same points, with markers.
        Graphics& g = *cells[5];
        g.setMarkerSurface(5);
        const Array pts = arr({arr({0.0, 10.0}), arr({1.0, 32.0}), arr({2.0, 18.0}), arr({3.0, 35.0}),
                               arr({4.0, 24.0}), arr({5.0, 30.0}), arr({6.0, 12.0})});
        auto chart = titled("Hour", "Load", {{1, 0.0}, {2, 300.0}, {3, 0.0}, {4, 6.0}, {5, 1.0}, {25, 0.0},
                                              {26, 200.0}, {27, 0.0}, {28, 40.0}, {29, 10.0}});
        g.paintChartEmpty(60, 60, chart);
        g.paintChartSpline(60, 60, chart, pts, 0, 1, 4);
        g.paintChartSpline(60, 60, chart, pts, 20, 0, 12);
    }
    {   // Stacked areas with their edges.
        Graphics& g = *cells[6];
        auto data = arr({arr({0.0, arr({3.0, 2.0, 1.0})}), arr({1.0, arr({4.0, 3.0, 2.0})}),
                         arr({2.0, arr({3.5, 5.0, 2.5})}), arr({3.0, arr({5.0, 4.0, 3.0})}),
                         arr({4.0, arr({6.0, 3.0, 4.0})})});
        auto chart = titled("Year", "Energy", {{1, 0.0}, {2, 300.0}, {3, 0.0}, {4, 4.0}, {5, 1.0}, {25, 0.0},
                                                {26, 200.0}, {27, 0.0}, {28, 15.0}, {29, 5.0}});
        g.paintChartEmpty(60, 60, chart);
        g.paintChartIntegral(60, 60, chart, data, arr({12.0, 9.0, 4.0}), 1, 0);
    }
    {   // Pie with percentages and a pulled-out sector.
        Graphics& g = *cells[7];
        auto sectors = arr({arr({35.0, "North %", 4.0}), arr({25.0, "East %", 9.0, true}),
                            arr({20.0, "South %", 12.0}), arr({20.0, "West %", 14.0})});
        g.paintChartPie(200, 150, 110, sectors, 1);
    }
    {   // Legend with frame and background.
        Graphics& g = *cells[8];
        auto legend = arr({5.0, ArrayDimension{14, 22}, 1.0, 16.0, 1.0, rgb(255, 250, 225), 1.0});
        auto entries = arr({arr({"Interpolating spline", 4.0}), arr({"Smoothing spline", 12.0, 2.0}),
                            arr({"Measured values", 9.0})});
        g.paintChartLegend(200, 150, legend, entries, 10);
    }
    pixeltest::artifact(device.image(), "charts-page", 1);
    // Every cell drawn into.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QImage cell = device.image().copy(col * kCellW, row * kCellH, kCellW, kCellH);
            EXPECT_FALSE(pixeltest::boxNot(cell, RGB(255, 255, 255)).isNull()) << "cell " << row << "," << col;
        }

    // The scatter chart as a reader sees it: its plot (image rows, y downward), the tick labels
    // (blue) all outside it, so that no label lies under a data point; the five X labels (-100 to
    // 100 in steps of 50) below the plot, each apart from the next; the five Y labels left of it,
    // one above the other.
    const QImage scatter = device.image().copy(kCellW, kCellH, kCellW, kCellH);
    const QRect plot(QPoint(int(kScatterX0), kCellH - 1 - int(kScatterY0 + kScatterH)),
                     QPoint(int(kScatterX0 + kScatterW), kCellH - 1 - int(kScatterY0)));
    int inside = 0, labels = 0;
    QRect below, left;
    for (int y = 0; y < scatter.height(); ++y)
        for (int x = 0; x < scatter.width(); ++x) {
            if (!bluish(scatter.pixel(x, y)))
                continue;
            ++labels;
            inside += plot.adjusted(1, 1, -1, -1).contains(x, y) ? 1 : 0;
            if (y > plot.bottom())
                below = below.united(QRect(x, y, 1, 1));
            else if (x < plot.left())
                left = left.united(QRect(x, y, 1, 1));
        }
    EXPECT_GT(labels, 200);
    EXPECT_EQ(inside, 0) << "tick labels inside the plot, under the data points";
    ASSERT_FALSE(below.isNull());
    ASSERT_FALSE(left.isNull());
    const auto xLabels = words(scatter, below.top(), below.bottom(), bluish);
    EXPECT_EQ(xLabels.size(), 5u) << "the X labels run together";
    for (size_t i = 1; i < xLabels.size(); ++i)
        EXPECT_GE(xLabels[i].first - xLabels[i - 1].second, 8) << "X labels " << i << " and " << i + 1;
    const QImage yBand = scatter.copy(left.left(), 0, left.width(), plot.bottom() + 1).transformed(QTransform().rotate(90));
    EXPECT_EQ(words(yBand, 0, yBand.height() - 1, bluish).size(), 5u) << "the Y labels run together";
}
