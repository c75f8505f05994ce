// The smoothing spline and its curve: checked against an independent spline (scipy) at every pixel
// column, with the bounds, the point list rules and the degenerate inputs.
#include "chartTestUtil.h"
#include "graphics/objects/objectSpline.h"

#include <cmath>

using namespace charttest;

namespace {

struct Curve {
    std::vector<POINT> vertices;
    double residual = 0.0;
    int used = 0;
};

Curve computeCurve(Graphics& g, const std::vector<SplinePoint>& pts, double smooth)
{
    ObjectSpline o(&g, pts, smooth);
    Curve c;
    c.used = o.readPoints();
    if (c.used >= 2) {
        o.calculateSpline();
        c.vertices = o.vertices();
        c.residual = o.residualSum();
    }
    o.destroy();
    return c;
}

// Uneven knots with a wavy profile over a 400 x 300 canvas.
std::vector<SplinePoint> wavy(double dy)
{
    const double xs[] = {12, 31, 47, 90, 118, 140, 171, 220, 236, 260, 301, 333, 350, 388};
    std::vector<SplinePoint> pts;
    for (double x : xs)
        pts.push_back(SplinePoint{x, 150 + 90 * std::sin(x / 37.0) + 20 * std::cos(x / 11.0), dy});
    return pts;
}

void expectWithinOnePixel(const Curve& c, const std::vector<double>& oracle)
{
    ASSERT_EQ(oracle.size(), c.vertices.size()) << "the oracle gave no answer";
    double worst = 0.0;
    for (std::size_t i = 0; i < oracle.size(); ++i)
        worst = std::max(worst, std::abs(c.vertices[i].y - oracle[i]));
    EXPECT_LE(worst, 1.0) << "largest distance from the independent spline, in pixels";
}

std::vector<double> columnsOf(const Curve& c, const std::vector<SplinePoint>& pts)
{
    std::vector<double> cols;
    for (std::size_t i = 0; i < c.vertices.size(); ++i)
        cols.push_back(i == 0 ? pts.front().x : i + 1 == c.vertices.size() ? pts.back().x : c.vertices[i].x);
    return cols;
}

} // namespace

TEST(SplineAgainstScipy, InterpolatingCurveMatchesNaturalCubicAtEveryColumn)
{
    REQUIRE_SPLINE_ORACLE();
    Canvas cv;
    const auto pts = wavy(0.0);
    const Curve c = computeCurve(cv.g, pts, 0.0);
    ASSERT_EQ(c.vertices.size(), 388u - 12u + 1u);
    std::vector<double> x, y, dy;
    for (const auto& p : pts)
        x.push_back(p.x), y.push_back(p.y), dy.push_back(30);
    expectWithinOnePixel(c, oracleCurve(x, y, dy, columnsOf(c, pts), -1));
    // Through every point, to the pixel.
    for (const auto& p : pts)
        EXPECT_EQ(c.vertices[static_cast<std::size_t>(p.x - 12)].y, whole(p.y)) << "at x " << p.x;
}

TEST(SplineAgainstScipy, SmoothingCurveMatchesSmoothingSplineOfTheSameResidual)
{
    REQUIRE_SPLINE_ORACLE();
    struct Case {
        const char* name;
        double bound;
        std::vector<double> tolerances; // cycled over the points
    };
    const Case cases[] = {{"tolerance 1, bound 10", 10.0, {1.0}},
                          {"mixed tolerances, bound 4", 4.0, {1.0, 3.0, 0.5, 8.0}},
                          {"default tolerance, bound 0.02", 0.02, {0.0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas cv;
        auto pts = wavy(0.0);
        for (std::size_t i = 0; i < pts.size(); ++i)
            pts[i].dy = k.tolerances[i % k.tolerances.size()];
        const Curve c = computeCurve(cv.g, pts, k.bound);
        EXPECT_NEAR(c.residual, k.bound, 0.01 * k.bound);
        std::vector<double> x, y, dy;
        for (const auto& p : pts)
            x.push_back(p.x), y.push_back(p.y), dy.push_back(p.dy > 0 ? p.dy : 30.0);
        expectWithinOnePixel(c, oracleCurve(x, y, dy, columnsOf(c, pts), c.residual));
    }
}

TEST(Spline, BoundsAndPointListRules)
{
    Canvas cv;
    const std::vector<SplinePoint> three = {{10, 10}, {50, 90}, {100, 20}};
    // -1 stands for the bound 10000.
    const Curve big = computeCurve(cv.g, three, 10000.0);
    const Curve minusOne = computeCurve(cv.g, three, -1.0);
    ASSERT_FALSE(big.vertices.empty());
    EXPECT_EQ(minusOne.vertices.size(), big.vertices.size());
    for (std::size_t i = 0; i < big.vertices.size(); ++i)
        EXPECT_EQ(minusOne.vertices[i].y, big.vertices[i].y);
    // Below -0.00001: the straight polyline through the points.
    const Curve poly = computeCurve(cv.g, three, -2.0);
    EXPECT_EQ(poly.vertices[0].y, 10);
    EXPECT_EQ(poly.vertices[40].y, 90);
    EXPECT_EQ(poly.vertices[20].y, 50);
    EXPECT_EQ(poly.vertices.back().y, 20);
    // A point that does not rise in x ends the list: the first two make a straight segment.
    const Curve cut = computeCurve(cv.g, {{0, 0}, {10, 5}, {5, 8}, {20, 0}}, 0.0);
    EXPECT_EQ(cut.used, 2);
    EXPECT_EQ(cut.vertices.size(), 11u);
    EXPECT_EQ(cut.vertices[4].y, 2);
    // One point draws nothing.
    EXPECT_TRUE(computeCurve(cv.g, {{10, 10}}, 0.0).vertices.empty());
    // A curve whose first point lies at or left of the canvas edge is drawn.
    const Curve edge = computeCurve(cv.g, {{-50, 0}, {0, 50}, {60, 0}, {120, 60}}, 0.0);
    EXPECT_EQ(edge.used, 4);
    ASSERT_FALSE(edge.vertices.empty());
    EXPECT_EQ(edge.vertices.front().x, -1);
    EXPECT_EQ(edge.vertices.back().x, 120);
}

TEST(Spline, DegenerateInputsGiveFiniteStraightCurves)
{
    // Collinear points (the smoothing start divides by a zero sum there), with and without a bound,
    // and points almost on a line with a bound far above their residual.
    struct Case {
        const char* name;
        std::vector<SplinePoint> pts;
        double bound;
    };
    const Case cases[] = {
        {"collinear, interpolating", {{10, 10}, {30, 30}, {80, 80}, {150, 150}}, 0.0},
        {"collinear, smoothing", {{10, 10}, {30, 30}, {80, 80}, {150, 150}}, 5.0},
        {"three collinear, smoothing", {{10, 20}, {60, 70}, {150, 160}}, 1.0},
        {"nearly collinear, smoothing", {{10, 10}, {30, 30.0001}, {80, 80}, {150, 150}}, 50.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas cv;
        const Curve c = computeCurve(cv.g, k.pts, k.bound);
        ASSERT_FALSE(c.vertices.empty());
        const double slope = (k.pts.back().y - k.pts.front().y) / (k.pts.back().x - k.pts.front().x);
        for (const POINT& v : c.vertices)
            EXPECT_NEAR(v.y, k.pts.front().y + slope * (v.x - k.pts.front().x), 1.0) << "column " << v.x;
        EXPECT_TRUE(std::isfinite(c.residual));
    }
}

TEST(Spline, TolerancePullsTheSmoothedCurveToItsPoint)
{
    Canvas cv;
    std::vector<SplinePoint> pts = {{20, 50}, {60, 150}, {100, 40}, {140, 160}, {180, 50}, {220, 140}};
    auto distanceAt = [&](double tol) {
        pts[2].dy = tol;
        const Curve c = computeCurve(cv.g, pts, 20.0);
        return std::abs(c.vertices[80].y - 40.0);
    };
    const double loose = distanceAt(0.0); // the default 30
    const double tight = distanceAt(1.0);
    EXPECT_GT(loose, 5.0);
    EXPECT_LT(tight, loose / 4);
    EXPECT_DOUBLE_EQ(distanceAt(-5.0), loose);
}

TEST(Spline, ColumnsAreWalkedOnlyOverTheCanvas)
{
    // Knots far beyond both canvas edges: only the canvas columns and one beyond each edge.
    Canvas cv(200, 100);
    const Curve c = computeCurve(cv.g, {{-1e9, 10}, {-5e8, 90}, {50, 40}, {5e8, 60}, {1e9, 20}}, 0.0);
    ASSERT_EQ(c.vertices.size(), 202u);
    EXPECT_EQ(c.vertices.front().x, -1);
    EXPECT_EQ(c.vertices.back().x, 200);
}

TEST(Spline, ForwardWalkGivesTheVerticesOfTheSearchFromTheFirstInterval)
{
    Canvas cv(1000, 300);
    std::vector<SplinePoint> pts;
    for (int i = 0; i < 700; ++i)
        pts.push_back(SplinePoint{1.3 + i * 1.37, 150 + 100 * std::sin(i / 20.0), 0});
    ObjectSpline o(&cv.g, pts, 0.0);
    ASSERT_EQ(o.readPoints(), 700);
    o.calculateSpline();
    const auto v = o.vertices();
    ASSERT_EQ(v.front().x, 1);
    for (std::size_t i = 1; i + 1 < v.size(); ++i)
        ASSERT_EQ(v[i].y, o.getCoordinate(static_cast<double>(v[i].x))) << "column " << v[i].x;
    o.destroy();
}

TEST(Spline, PointsInOneColumnDrawTheVerticalSegmentBetweenThem)
{
    // Device x 40.2 and 40.4 both fall in column 40: the line runs from the first point's y to the
    // last point's y down that column.
    Canvas cv(100, 100);
    cv.g.setLineColor(ColorArg(Color(255, 0, 0)));
    cv.g.paintSpline(std::vector<SplinePoint>{{40.2, 20}, {40.4, 70}});
    const COLORREF red = RGB(255, 0, 0);
    for (int y = 20; y < 70; ++y)
        EXPECT_EQ(pixeltest::at(cv.image(), 40, y), red) << "row " << y;
    const QRect ink = pixeltest::box(cv.image(), red);
    EXPECT_EQ(ink.left(), 40);
    EXPECT_EQ(ink.right(), 40) << "nothing beside the column";
}

// The computation's arrays are not cleared before use: a spline computed again in the arrays of an
// earlier one (other points, other counts, interpolating and smoothing) gives the curve of a fresh
// object, so nothing it reads is left from before.
TEST(Spline, ComputedAgainInUsedArraysGivesTheFreshCurve)
{
    Canvas cv(400, 300);
    std::vector<SplinePoint> wide;
    for (int i = 0; i < 60; ++i)
        wide.push_back(SplinePoint{2.0 + i * 6.5, 150 + 120 * std::sin(i / 3.0), 0});
    const std::vector<std::pair<std::vector<SplinePoint>, double>> runs = {
        {wavy(0), 0.0}, {wavy(5), 40.0}, {std::vector<SplinePoint>(wide.begin(), wide.begin() + 4), 0.0},
        {std::vector<SplinePoint>(wide.begin(), wide.begin() + 3), 0.0}};
    for (const auto& [pts, smooth] : runs) {
        SCOPED_TRACE(testing::Message() << pts.size() << " points, smoothing " << smooth);
        ObjectSpline used(&cv.g, wide, 0.0);
        ASSERT_EQ(used.readPoints(), 60);
        used.calculateSpline(); // every array filled with the wide curve's values
        used._aPoints = pts;
        used._fSmooth = smooth;
        ASSERT_EQ(used.readPoints(), static_cast<int>(pts.size()));
        used.calculateSpline();
        const Curve fresh = computeCurve(cv.g, pts, smooth);
        const std::vector<POINT> again = used.vertices();
        ASSERT_EQ(again.size(), fresh.vertices.size());
        for (std::size_t i = 0; i < again.size(); ++i)
            ASSERT_EQ(again[i].y, fresh.vertices[i].y) << "column " << again[i].x;
        EXPECT_EQ(used.residualSum(), fresh.residual);
        used.destroy();
    }
}

TEST(Spline, DrawsTheVerticesOnTheCanvasAndTheBackingBitmap)
{
    TestWindowDevice dev(200, 120);
    Graphics g(&dev);
    g.setLineColor(ColorArg(Color(255, 0, 0)));
    g.paintSpline(std::vector<SplinePoint>{{10, 20}, {60, 100}, {120, 30}, {190, 90}});
    QImage* back = backingImage(g);
    ASSERT_NE(back, nullptr);
    const COLORREF red = RGB(255, 0, 0);
    EXPECT_EQ(pixeltest::at(dev.surface(), 10, 20), red);
    EXPECT_EQ(pixeltest::at(*back, 10, 20), red);
    EXPECT_EQ(pixeltest::at(dev.surface(), 60, 100), red);
    EXPECT_EQ(pixeltest::at(*back, 120, 30), red);
    // From the array form: rows {x, y}.
    Canvas cv(200, 120);
    cv.g.paintSpline(rows({{10, 20}, {60, 100}, {120, 30}}));
    EXPECT_EQ(pixeltest::at(cv.image(), 60, 100), RGB(0, 0, 0));
    EXPECT_EQ(pixeltest::count(cv.image(), RGB(0, 0, 0)) > 110, true);
}
