// The data charts on memory canvases: bars, pillars, grouped bars, lines, scatter points, splines,
// stacked areas, pies and legends, with the hostile inputs (empty data, zero totals) and the state
// each leaves in the drawing context.
#include "chartTestUtil.h"

#include "graphics/charts/chartPie.h"
#include "graphics/kitRandom.h"

#include <cmath>

using namespace charttest;
using pixeltest::at;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

ArrayValue colour(COLORREF c) { return ArrayValue(ArrayColor{GetRValue(c), GetGValue(c), GetBValue(c)}); }

// A completed default description (axes -100 to 100 around the origin, one unit one pixel).
Array defaultChart(Graphics& g, std::initializer_list<std::pair<std::size_t, ArrayValue>> set = {})
{
    auto a = std::make_shared<std::vector<ArrayValue>>();
    for (const auto& [e, v] : set)
        arraySetElement(a, e, v);
    completeChartDescription(g, a);
    return a;
}

// Canvas columns (y upward) of the image box of pixels of colour c.
struct Span {
    int left, right, bottom, top;
};
Span spanOf(const QImage& img, COLORREF c)
{
    const QRect r = pixeltest::box(img, c);
    if (r.isNull())
        return Span{0, -1, 0, -1};
    return Span{r.left(), r.right(), img.height() - 1 - r.bottom(), img.height() - 1 - r.top()};
}

} // namespace

TEST(BarCharts, BarsStandOnTheOriginWithTheirWidths)
{
    Canvas cv(400, 300);
    auto chart = defaultChart(cv.g, {{12, colour(kBlue)}});
    // Five rows: default width 200 / 5 * 0.6 = 24.
    auto data = arr({arr({-80.0, 50.0}), arr({-40.0, -30.0}), arr({0.0, 20.0, 0.0}), arr({40.0, 60.0, -3.0}),
                     arr({80.0, 40.0, "3"})});
    cv.g.setFillColor(ColorArg(Color(9, 9, 9)));
    cv.g.paintChartBar(200, 150, chart, data, colour(kRed));
    const QImage& img = cv.image();
    // The first bar: x 120 +- 12, from y 150 up to 200, red inside a blue outline.
    EXPECT_EQ(at(img, 120, 175), kRed);
    EXPECT_EQ(at(img, 108, 175), kBlue);
    EXPECT_EQ(at(img, 132, 175), kBlue);
    EXPECT_EQ(at(img, 107, 175), kWhite);
    EXPECT_EQ(at(img, 133, 175), kWhite);
    EXPECT_EQ(at(img, 120, 200), kBlue);
    EXPECT_EQ(at(img, 120, 201), kWhite);
    // The second goes down to 120.
    EXPECT_EQ(at(img, 160, 130), kRed);
    EXPECT_EQ(at(img, 160, 120), kBlue);
    // Width 0 draws a line; -3 and "3" take the default width.
    EXPECT_EQ(at(img, 205, 160), kWhite);
    EXPECT_EQ(at(img, 240 - 10, 180), kRed);
    EXPECT_EQ(at(img, 280 - 10, 170), kRed);
    EXPECT_EQ(cv.g._nFillColor, RGB(9, 9, 9));
    EXPECT_EQ(cv.g._nLineColor, kBlack);
    // A colour of no colour kind takes the current fill colour.
    Canvas c2(400, 300);
    c2.g.setFillColor(ColorArg(Color(0, 160, 0)));
    c2.g.paintChartBar(200, 150, defaultChart(c2.g), arr({arr({0.0, 50.0})}), "red");
    EXPECT_EQ(at(c2.image(), 200, 175), kGreen);
}

TEST(BarCharts, PillarsStackTheirSegmentsAndGrowTheColourArray)
{
    Canvas cv(400, 300);
    auto chart = defaultChart(cv.g);
    auto colours = arr({colour(kRed)});
    auto data = arr({arr({0.0, arr({10.0, 20.0, -5.0})}), arr({50.0, arr({})})});
    cv.g.setFillColor(ColorArg(Color(0, 160, 0)));
    cv.g.paintChartPillar(200, 150, chart, data, colours);
    ASSERT_EQ(colours->size(), 3u);
    EXPECT_EQ(std::get<ArrayColor>((*colours)[1].v), (ArrayColor{0, 160, 0}));
    const QImage& img = cv.image();
    // Red from 150 to 160, green from 160 to 180 and back down to 175 (drawn over the green).
    EXPECT_EQ(at(img, 200, 155), kRed);
    EXPECT_EQ(at(img, 200, 170), kGreen);
    EXPECT_EQ(at(img, 200, 178), kGreen) << "the third segment, back down";
    EXPECT_EQ(at(img, 200, 180), kBlack) << "its outline";
    EXPECT_EQ(at(img, 200, 185), kWhite);
    // The row with no components draws nothing.
    EXPECT_EQ(at(img, 250, 155), kWhite);
}

TEST(BarCharts, GroupedBarsSitSideBySideAtTheirOverlap)
{
    Canvas cv(400, 300);
    auto chart = defaultChart(cv.g);
    auto data = arr({arr({-75.0, arr({10.0, 20.0, 30.0})}), arr({-25.0, arr({10.0, 20.0, 30.0})}),
                     arr({25.0, arr({10.0, 20.0, 30.0})}), arr({75.0, arr({10.0, 20.0, 30.0})})});
    auto colours = arr({colour(kRed), colour(kGreen), colour(kBlue)});
    cv.g.paintChartMultiBar(200, 150, chart, data, colours, 0.0);
    // Slot 50, width 50 / 4.333 = 11.54: bars centred at xc - w, xc, xc + w.
    const double w = 50 / (2 + 1.0 + 1.33333333);
    for (double xc : {125.0, 175.0, 225.0, 275.0}) {
        EXPECT_EQ(at(cv.image(), static_cast<int>(std::lround(xc - w)), 155), kRed) << xc;
        EXPECT_EQ(at(cv.image(), static_cast<int>(xc), 155), kGreen) << xc;
        EXPECT_EQ(at(cv.image(), static_cast<int>(std::lround(xc + w)), 155), kBlue) << xc;
    }
    EXPECT_EQ(spanOf(cv.image(), kGreen).top, 169);
    EXPECT_EQ(spanOf(cv.image(), kBlue).top, 179);
    // No overlap given: every bar of a group at the same x, width slot / 2.333; later bars cover earlier.
    Canvas c2(400, 300);
    c2.g.paintChartMultiBar(200, 150, defaultChart(c2.g), arr({arr({0.0, arr({30.0, 20.0, 10.0})})}), colours);
    const Span b2 = spanOf(c2.image(), kBlue), r2 = spanOf(c2.image(), kRed);
    EXPECT_NEAR(b2.right - b2.left + 2, 200 / 2.33333333, 1.5);
    EXPECT_EQ(b2.left, r2.left);
}

TEST(DataCharts, EmptyOrUnplaceableDataDrawsNothing)
{
    Canvas cv(200, 150);
    Graphics& g = cv.g;
    auto chart = defaultChart(g);
    auto empty = std::make_shared<std::vector<ArrayValue>>();
    auto flat = defaultChart(g, {{3, 5.0}, {4, 5.0}});
    const auto data = rows({{0, 0}, {10, 10}});
    for (const Array& c : {chart, flat}) {
        for (const Array& d : {empty, Array(), c == flat ? data : empty}) {
            g.paintChartBar(100, 75, c, d, 1);
            g.paintChartPillar(100, 75, c, d);
            g.paintChartMultiBar(100, 75, c, d);
            g.paintChartLine(100, 75, c, d, 1);
            g.paintChartScatter(100, 75, c, d);
            g.paintChartSpline(100, 75, c, d, 0, 1);
            g.paintChartIntegral(100, 75, c, d, nullptr, 1, 1);
        }
    }
    g.paintChartPie(100, 75, 50, empty);
    g.paintChartPie(100, 75, 50, arr({arr({0.0}), arr({0.0})}));
    g.paintChartPie(100, 75, 50, arr({arr({3.0}), arr({-3.0})}));
    EXPECT_TRUE(pixeltest::boxNot(cv.image(), kWhite).isNull());
}

TEST(LineCharts, OnePolylineThroughThePointsWithMarkersOnTop)
{
    Canvas cv(200, 150);
    Graphics& g = cv.g;
    g.setMarkerSurface(8);
    auto chart = defaultChart(g, {{53, colour(kGreen)}, {54, 1.0}});
    g.setFillColor(ColorArg(Color(9, 9, 9)));
    g.paintChartLine(50, 50, chart, rows({{0, 0}, {40, 20}, {80, 0}}), 1, colour(kRed));
    const QImage& img = cv.image();
    EXPECT_EQ(at(img, 70, 60), kRed) << "on the line half way to the second point";
    EXPECT_EQ(at(img, 110, 60), kRed);
    EXPECT_EQ(at(img, 90, 70), kGreen) << "inside the filled square marker";
    EXPECT_EQ(g._nFillColor, RGB(9, 9, 9));
    EXPECT_EQ(g._nLineColor, kBlack);
    // Markers only for the number 1.
    for (const ArrayValue& m : {ArrayValue(true), ArrayValue(2.0), ArrayValue()}) {
        Canvas c2(200, 150);
        c2.g.setMarkerSurface(8);
        c2.g.paintChartLine(50, 50, defaultChart(c2.g), rows({{0, 0}, {40, 20}}), m, colour(kRed));
        EXPECT_EQ(pixeltest::count(c2.image(), kWhite) + pixeltest::count(c2.image(), kRed), 200 * 150);
    }
    // A single row: a zero-length line and one marker (white inside without a plot background).
    Canvas c3(200, 150);
    c3.g.setMarkerSurface(8);
    c3.g.paintChartLine(50, 50, defaultChart(c3.g), rows({{40, 20}}), 1, colour(kRed));
    const Span s = spanOf(c3.image(), kRed);
    EXPECT_NEAR((s.left + s.right) / 2.0, 90, 1);
    EXPECT_EQ(at(c3.image(), 90, 70), kWhite);
}

TEST(ScatterCharts, PointsKeepTheirOwnColoursAndTheCallersRows)
{
    Canvas cv(200, 150);
    Graphics& g = cv.g;
    g.setMarkerSurface(1);
    g.setLineColor(ColorArg(Color(0, 0, 255)));
    auto data = arr({arr({10.0, 20.0, colour(kRed)}), arr({30.0, 40.0}), arr({50.0, 60.0, 4.0, "extra"}),
                     arr({70.0, 80.0})});
    g.paintChartScatter(50, 50, defaultChart(g), data);
    const QImage& img = cv.image();
    EXPECT_EQ(at(img, 60, 70), kRed);
    EXPECT_EQ(at(img, 80, 90), kRed) << "a row without a colour keeps the one before";
    EXPECT_EQ(at(img, 100, 110), Graphics::changeNum2Rgb(4)) << "a longer row is a coloured row";
    EXPECT_EQ(at(img, 120, 130), Graphics::changeNum2Rgb(4));
    EXPECT_EQ(num(sub(data, 1), 1), 10.0);
    EXPECT_EQ(num(sub(data, 2), 2), 40.0);
    // Other marker styles draw symbols around the point, in the line colour for a first row without one.
    Canvas c2(200, 150);
    c2.g.setMarkerSurface(2);
    c2.g.setLineColor(ColorArg(Color(0, 0, 255)));
    c2.g.paintChartScatter(50, 50, defaultChart(c2.g), rows({{10, 20}}));
    EXPECT_EQ(at(c2.image(), 62, 70), kBlue);
    EXPECT_EQ(at(c2.image(), 60, 72), kBlue);
}

TEST(SplineCharts, ReversedAxisOrReversedDataDrawTheSameCurve)
{
    auto draw = [](std::initializer_list<std::pair<std::size_t, ArrayValue>> set,
                   std::vector<std::pair<double, double>> pts, double x0) {
        auto cv = std::make_unique<Canvas>(200, 150);
        cv->g.paintChartSpline(x0, 30, defaultChart(cv->g, set), rows(pts), 0);
        return cv;
    };
    const auto normal = draw({}, {{0, 0}, {40, 60}, {80, 20}}, 50);
    const auto reversedData = draw({}, {{80, 20}, {40, 60}, {0, 0}}, 50);
    // X offsets 100 and -100: values grow leftwards, so the curve is the mirror image placed from 130.
    const auto reversedAxis = draw({{1, 100.0}, {2, -100.0}}, {{0, 0}, {40, 60}, {80, 20}}, 130);
    EXPECT_EQ(normal->image(), reversedData->image());
    // The mirror image: every curve pixel of one has a curve pixel of the other next to its mirror
    // point (the line's rasterisation is not symmetric on steep stretches).
    auto nearMirror = [](const QImage& a, const QImage& b) {
        int misses = 0;
        for (int x = 40; x <= 140; ++x)
            for (int y = 10; y <= 120; ++y) {
                if (at(a, x, y) != kBlack)
                    continue;
                bool found = false;
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    for (int dy = -1; dy <= 1 && !found; ++dy)
                        found = at(b, 180 - x + dx, y + dy) == kBlack;
                misses += !found;
            }
        return misses;
    };
    EXPECT_EQ(nearMirror(normal->image(), reversedAxis->image()), 0);
    EXPECT_EQ(nearMirror(reversedAxis->image(), normal->image()), 0);
    EXPECT_GT(pixeltest::count(reversedAxis->image(), kBlack), 80);
    EXPECT_EQ(at(normal->image(), 90, 90), kBlack);
    // Rows not in order end the curve; markers go on every row.
    Canvas cv(200, 150);
    cv.g.setMarkerSurface(8);
    cv.g.paintChartSpline(50, 30, defaultChart(cv.g), rows({{0, 0}, {20, 10}, {10, 16}, {40, 0}}), 0, 1,
                          colour(kRed));
    EXPECT_EQ(at(cv.image(), 60, 40 - 5), kRed) << "straight segment between the first two rows";
    EXPECT_EQ(pixeltest::count(cv.image(), kWhite) < 200 * 150 - 4 * 20, true);
    EXPECT_EQ(at(cv.image(), 90, 30), kWhite) << "inside the last marker: white, and no curve leads there";
}

TEST(IntegralCharts, LayersStackFromTheTopDown)
{
    Canvas cv(200, 150);
    Graphics& g = cv.g;
    g.setLineWidth(3);
    g.setLinePattern(2);
    auto chart = defaultChart(g);
    auto data = arr({arr({0.0, arr({10.0, 20.0})}), arr({100.0, arr({30.0, 10.0})}), arr({50.0, arr({70.0})})});
    auto colours = arr({4.0, 9.0});
    g.paintChartIntegral(50, 20, chart, data, colours, 1, 0);
    // The short row is padded in the caller's array, the row order is kept.
    EXPECT_EQ(numbers(sub(sub(data, 3), 2)), (std::vector<double>{70.0, 0.0}));
    EXPECT_EQ(num(sub(data, 3), 1), 50.0);
    const QImage& img = cv.image();
    // Layer 1 (colour 9) below layer 2 (colour 4), sorted by x: at x 50 the first layer reaches 70.
    EXPECT_EQ(at(img, 60, 25), Graphics::changeNum2Rgb(9));
    EXPECT_EQ(at(img, 60, 45), Graphics::changeNum2Rgb(4));
    EXPECT_EQ(at(img, 100, 60), Graphics::changeNum2Rgb(9));
    EXPECT_EQ(at(img, 145, 58), Graphics::changeNum2Rgb(4));
    EXPECT_EQ(at(img, 145, 70), kWhite);
    EXPECT_EQ(g._nLineWidth, 3);
    EXPECT_EQ(g._nLinePattern, 2);
    // Missing colours come from the random source, written into the caller's array.
    std::vector<double> seq = {0.5, 0.0};
    std::size_t i = 0;
    KitRandom::setSource([&] { return seq[i++ % seq.size()]; });
    auto three = arr({4.0});
    Canvas c2(200, 150);
    c2.g.paintChartIntegral(50, 20, defaultChart(c2.g), arr({arr({0.0, arr({1.0, 2.0, 3.0})})}), three);
    KitRandom::setSource({});
    ASSERT_EQ(three->size(), 3u);
    EXPECT_EQ(num(three, 1), 4.0);
    EXPECT_EQ(num(three, 2), std::floor(0.5 * gaFarbTabelle().size()));
    EXPECT_EQ(num(three, 3), 1.0) << "never colour 0";
}

TEST(PieCharts, AnglesPercentagesAndLabelTexts)
{
    struct Case {
        std::vector<double> values;
        std::vector<std::pair<double, double>> angles;
        std::vector<double> percent;
    };
    const Case cases[] = {
        {{1, 1, 2}, {{0, 90}, {90, 180}, {180, 360}}, {25, 25, 50}},
        {{1, 1, 1}, {{0, 120}, {120, 240}, {240, 360}}, {33, 33, 34}},
        {{3, 7}, {{0, 108}, {108, 360}}, {30, 70}},
        // 720 / 7 = 102.86 degrees: to the nearest whole degree, not down.
        {{2, 5}, {{0, 103}, {103, 360}}, {29, 71}},
        {{1, 0, 1}, {{0, 180}, {180, 180}, {180, 360}}, {50, 0, 50}},
        {{5, -1, 2}, {{0, 300}, {300, 240}, {240, 360}}, {83, -17, 34}},
    };
    for (const Case& k : cases) {
        const PieLayout l = pieLayout(k.values);
        EXPECT_EQ(l.angles, k.angles);
        EXPECT_EQ(l.percent, k.percent);
    }
    EXPECT_TRUE(pieLayout({}).angles.empty());
    EXPECT_TRUE(pieLayout({2, -2}).angles.empty());
    EXPECT_EQ(pieLabelText("Sales: %", PieLabelMode::Percent, 25, 3), "Sales: 25%");
    EXPECT_EQ(pieLabelText("% and %", PieLabelMode::Percent, 7, 3), "7% and 7%");
    EXPECT_EQ(pieLabelText("Total #", PieLabelMode::Value, 70, 7), "Total 7");
    EXPECT_EQ(pieLabelText("A #", PieLabelMode::Percent, 50, 1), "A #");
    EXPECT_EQ(pieLabelText("#", PieLabelMode::Value, 50, 2.5), "2.5");
}

TEST(PieCharts, SectorsRowsAndLabelsOnTheCanvas)
{
    Canvas cv(300, 300);
    Graphics& g = cv.g;
    g.setFillColor(ColorArg(Color(0, 160, 0)));
    auto sectors = arr({arr({1.0, "", colour(kRed)}), arr({1.0, "", colour(kBlue)}), arr({2.0})});
    g.paintChartPie(150, 150, 100, sectors, 0);
    const QImage& img = cv.image();
    EXPECT_EQ(at(img, 200, 200), kRed) << "0 to 90: upper right";
    EXPECT_EQ(at(img, 200, 100), kBlue) << "90 to 180: lower right";
    EXPECT_EQ(at(img, 100, 150), kGreen) << "180 to 360: the left half, in the fill colour";
    // The short row is completed in place.
    ASSERT_EQ(sub(sectors, 3)->size(), 4u);
    EXPECT_EQ(std::get<std::string>((*sub(sectors, 3))[1].v), "");
    EXPECT_TRUE((*sub(sectors, 3))[2].isColor());
    EXPECT_EQ(std::get<bool>((*sub(sectors, 3))[3].v), false);
    EXPECT_EQ(g._nFillColor, kGreen);
    // A pulled-out sector moves r / 5 along its middle; a label on black is white.
    Canvas c2(300, 300);
    c2.g.paintChartPie(150, 150, 100, arr({arr({1.0, "", colour(kRed), true}), arr({3.0, "%", 16.0})}), 1);
    EXPECT_EQ(at(c2.image(), 150 + 14 + 60, 150 + 14 + 60), kRed);
    EXPECT_EQ(at(c2.image(), 150 + 3, 150 + 3), kWhite) << "the pulled sector left the centre";
    int white = 0;
    for (int x = 30; x < 150; ++x)
        for (int y = 130; y < 170; ++y)
            white += at(c2.image(), x, y) == kWhite;
    EXPECT_GT(white, 5) << "the white label 75% on the black sector";
    // Fill code 160: sectors outlined only, as the ellipse objects take it.
    Canvas c3(300, 300);
    c3.g.setFillHatch(160);
    c3.g.paintChartPie(150, 150, 100, arr({arr({1.0, "", colour(kRed)}), arr({1.0, "", colour(kBlue)})}), 0);
    EXPECT_EQ(at(c3.image(), 200, 150), kWhite);
    EXPECT_GT(pixeltest::count(c3.image(), kRed), 200) << "the outline of the right half";
}

TEST(PieCharts, LabelsLieInsideTheirSectorsAlongTheMiddleRay)
{
    // Sectors 0-60, 60-180 and 180-360 degrees (clockwise from the top); each label is written in the
    // inverse of its sector's colour, so its ink can be told from the others'.
    const double cx = 250, cy = 250, r = 230;
    const COLORREF fills[] = {kRed, kBlue, kGreen};
    Canvas cv(500, 500);
    cv.g.paintChartPie(cx, cy, r,
                       arr({arr({1.0, "Label", colour(fills[0])}), arr({2.0, "Label", colour(fills[1])}),
                            arr({3.0, "Label", colour(fills[2])})}),
                       0);
    const QImage& img = cv.image();
    pixeltest::artifact(img, "pie-labels", 2);
    const double sectors[][2] = {{0, 60}, {60, 180}, {180, 360}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRgb ink = gdiPixelOf(RGB(255 - GetRValue(fills[i]), 255 - GetGValue(fills[i]), 255 - GetBValue(fills[i])));
        // Ink pixels in canvas coordinates (y upward) relative to the centre, with their spread.
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        int n = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (std::abs(qRed(p) - qRed(ink)) > 40 || std::abs(qGreen(p) - qGreen(ink)) > 40 ||
                    std::abs(qBlue(p) - qBlue(ink)) > 40)
                    continue;
                const double u = x - cx, v = (img.height() - 1 - y) - cy;
                double bearing = std::atan2(u, v) * 180 / M_PI; // clockwise from the top
                if (bearing < 0)
                    bearing += 360;
                if (bearing < sectors[i][0] - 1 || bearing > sectors[i][1] + 1 || std::hypot(u, v) > r + 1)
                    ++outside;
                ++n;
                sx += u;
                sy += v;
                sxx += u * u;
                syy += v * v;
                sxy += u * v;
            }
        ASSERT_GT(n, 40) << "the label shows";
        EXPECT_EQ(outside, 0) << "ink outside the sector";
        const double mx = sx / n, my = sy / n;
        const double middle = (sectors[i][0] + sectors[i][1]) / 2;
        double centreBearing = std::atan2(mx, my) * 180 / M_PI;
        if (centreBearing < 0)
            centreBearing += 360;
        EXPECT_NEAR(centreBearing, middle, 6) << "on the middle ray";
        // The long axis of the ink lies along the ray (as a line: either way).
        const double vxx = sxx / n - mx * mx, vyy = syy / n - my * my, vxy = sxy / n - mx * my;
        const double axis = 0.5 * std::atan2(2 * vxy, vxx - vyy) * 180 / M_PI; // from the x axis, counter-clockwise
        const double ray = 90 - middle;
        double off = std::fmod(std::abs(axis - ray), 180.0);
        off = std::min(off, 180 - off);
        EXPECT_LT(off, 6) << "text axis " << axis << ", ray " << ray;
    }
}

TEST(Legend, BoxRowsAndDefaultsWrittenBack)
{
    Canvas cv(300, 200);
    Graphics& g = cv.g;
    g.setLinePattern(0);
    auto legend = std::make_shared<std::vector<ArrayValue>>();
    auto entries = arr({arr({"first", colour(kRed), 2.0}), arr({"second", colour(kBlue)})});
    g.paintChartLegend(20, 20, legend, entries, 0);
    ASSERT_EQ(legend->size(), 7u);
    EXPECT_EQ(num(legend, 1), 5);
    EXPECT_TRUE(arrayElement(legend, 2).isDimension());
    EXPECT_EQ(num(legend, 3), 1);
    EXPECT_TRUE(arrayElement(legend, 4).isColor());
    EXPECT_EQ(num(legend, 5), 0);
    EXPECT_TRUE(arrayElement(legend, 6).isColor());
    EXPECT_EQ(num(legend, 7), 0);
    EXPECT_EQ(g._nLinePattern, 0);
    // The second entry at the bottom, the first above it.
    const Span red = spanOf(cv.image(), kRed), blue = spanOf(cv.image(), kBlue);
    ASSERT_LE(blue.left, blue.right);
    ASSERT_LE(red.left, red.right);
    EXPECT_GT(red.bottom, blue.top);
    EXPECT_EQ(blue.left, 20);
    EXPECT_EQ(red.left, 20);
    // With a frame and background, centred on the point.
    Canvas c2(300, 200);
    auto framed = arr({20.0, 60.0, 2.0, colour(kGreen), 1.0, colour(RGB(250, 240, 200)), 1.0});
    c2.g.paintChartLegend(150, 100, framed, entries, 10);
    EXPECT_EQ(num(framed, 1), 5) << "20 is out of range";
    EXPECT_TRUE(arrayElement(framed, 2).isDimension()) << "60 is out of range";
    const Span frame = spanOf(c2.image(), kGreen);
    EXPECT_NEAR((frame.left + frame.right) / 2.0, 150, 2);
    EXPECT_NEAR((frame.bottom + frame.top) / 2.0, 100, 2);
    EXPECT_EQ(at(c2.image(), frame.left + 3, (frame.bottom + frame.top) / 2), RGB(250, 240, 200));
}

TEST(MarkerGroups, SymbolsSizesAndColourCarryOver)
{
    Canvas cv(200, 100);
    Graphics& g = cv.g;
    g.setMarkerSurface(7);
    g.setLineColor(ColorArg(Color(0, 0, 255)));
    g.paintMarkerGroup(arr({arr({20.0, 50.0}), arr({60.0, 50.0, 5.0}), arr({100.0, 50.0})}));
    // 5.67 points at 96 dpi: half size 3.78, the square's half side 2.67, made whole: 3.
    const QImage& img = cv.image();
    EXPECT_EQ(at(img, 17, 50), kBlue);
    EXPECT_EQ(at(img, 23, 50), kBlue);
    EXPECT_EQ(at(img, 24, 50), kWhite);
    EXPECT_EQ(at(img, 20, 50), kWhite) << "hollow";
    EXPECT_EQ(at(img, 57, 50), Graphics::changeNum2Rgb(5));
    EXPECT_EQ(at(img, 97, 50), Graphics::changeNum2Rgb(5)) << "carried over";
    // Filled square, a shifted group and the codes the group does not draw.
    Canvas c2(200, 100);
    c2.g.setMarkerSurface(8);
    c2.g.setFillColor(ColorArg(Color(0, 160, 0)));
    c2.g.paintMarkerGroup(arr({arr({20.0, 50.0, colour(kRed)})}), 10.0, 0.0);
    EXPECT_EQ(at(c2.image(), 30, 50), kGreen);
    EXPECT_EQ(at(c2.image(), 27, 50), kRed);
    for (int code : {0, 11, 14}) {
        Canvas c3(100, 100);
        c3.g.setMarkerSurface(code);
        c3.g.paintMarkerGroup(arr({arr({50.0, 50.0})}));
        EXPECT_TRUE(pixeltest::boxNot(c3.image(), kWhite).isNull()) << "code " << code;
    }
    // Nothing to draw, or rows that are not points: nothing happens.
    c2.g.paintMarkerGroup(std::make_shared<std::vector<ArrayValue>>());
    c2.g.paintMarkerGroup(arr({"x", arr({1.0})}));
}
