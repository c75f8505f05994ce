// Shape painting on memory canvases: the mapping of the view box onto the drawing area, the clip,
// selection, extraction, the colour modes, the drawers of every type and the device-pixel objects.
#include "graphics/graphics.h"
#include "graphics/kitRandom.h"
#include "graphics/shapefile/shapeHandle.h"
#include "graphics/shapefile/shapeObjects.h"
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/shapefile/shapeFixtures.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

using namespace shapetest;
using pixeltest::at;
namespace fs = std::filesystem;

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);

// Writes the records as a shape file (with index) under a fresh name and answers its path.
std::string writeShape(const std::string& stem, const std::vector<Record>& records, double x0, double y0, double x1,
                       double y1)
{
    const fs::path dir = fs::path(MVK_BINARY_DIR) / "test-artifacts" / "shapefile" / "paint";
    fs::create_directories(dir);
    const Files f = build(records, x0, y0, x1, y1);
    writeFile((dir / (stem + ".shp")).string(), f.main);
    writeFile((dir / (stem + ".shx")).string(), f.index);
    return (dir / (stem + ".shp")).string();
}

Bytes square(double x0, double y0, double x1, double y1)
{
    return partsContent(5, {0}, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
}

ShapeFile& fileIn(Graphics& g, const std::string& name)
{
    ShapeFile* f = g.shapeHandle() ? g.shapeHandle()->find(name) : nullptr;
    EXPECT_NE(f, nullptr);
    return *f;
}

} // namespace

TEST(ShapePaint, ViewBoxFillsTheWholeCanvasAndTheContextIsRestored)
{
    TestMemoryDevice device(400, 300);
    Graphics g(&device);
    const std::string path =
        writeShape("mapping", {{1, pointContent(0, 0)}, {2, pointContent(100, 50)}, {3, pointContent(37, 12)}}, 0, 0, 100, 50);
    g.setMarkerSurface(1);
    g.setWorldOrigin(7, 9);
    g.setLineColor(3);
    const COLORREF line = g._nLineColor;
    const double fx = g._fFactorX;
    g.setShapeFileObject("map", path).setShapeColorArray("map", std::vector<std::uint32_t>{kRed, kRed, kRed});
    g.paintShapeFigures("map");

    const QImage& img = device.image();
    EXPECT_NE(at(img, 0, 0), kWhite);
    EXPECT_NE(at(img, 399, 299), kWhite);
    EXPECT_NE(at(img, whole(37 * 3.99), whole(12 * 299.0 / 50)), kWhite);
    EXPECT_EQ(pixeltest::boxNot(img, kWhite), QRect(0, 0, 400, 300));
    ShapeFile& f = fileIn(g, "MAP");
    EXPECT_EQ(f._fAreaX, 0);
    EXPECT_EQ(f._fAreaY, 0);
    EXPECT_EQ(f._fAreaWidth, 400);
    EXPECT_EQ(f._fAreaHeight, 300);
    // Per-record colours changed the line colour during the walk; the paint put everything back.
    EXPECT_EQ(g._nLineColor, line);
    EXPECT_EQ(g._fFactorX, fx);
    EXPECT_EQ(g._nOriginX, 7);
    EXPECT_EQ(g._nOffsetX, 7);
    EXPECT_EQ(g._nOffsetY, 9);
}

TEST(ShapePaint, AreaWithViewBoxClipsAndWithoutDoesNot)
{
    // A filled square reaching far beyond the file box (0, 0)-(100, 50), drawn into area (10, 20, 101, 51).
    const std::string path = writeShape("clip", {{1, square(-50, -50, 200, 200)}, {2, pointContent(37, 12)}}, 0, 0, 100, 50);
    for (bool viewBox : {true, false}) {
        TestMemoryDevice device(200, 120);
        Graphics g(&device);
        g.setFillColor(Color(200, 100, 0)).setMarkerSurface(1).setLineColor(16);
        g.setShapeFileObject("c", path).setShapeColorNormal("c").setShapeSelectArea("c", 10, 20, 101, 51);
        if (viewBox)
            g.setShapeSelectBox("c", 0, 0, 100, 50);
        const std::uint32_t clipBefore = g._nClipWidth;
        g.paintShapeFigures("c");
        const QImage& img = device.image();
        if (viewBox) {
            // Factors 1: world (37, 12) lands on column 47, row 32; nothing outside the area.
            EXPECT_EQ(at(img, 47, 32), kBlack);
            // (The core's clip rectangle takes in its right and top edges: one more column and row.)
            EXPECT_EQ(pixeltest::boxNot(img, kWhite), QRect(10, 120 - 20 - 52, 102, 52));
            // The clip is open again after the paint.
            g.paintRectangle(150, 100, 10, 10, 1);
            EXPECT_NE(at(img, 155, 105), kWhite);
        } else {
            EXPECT_EQ(g._nClipWidth, clipBefore);
            EXPECT_GT(pixeltest::boxNot(img, kWhite).width(), 101);
        }
    }
}

TEST(ShapePaint, AreaClipLandsOnTheAreaOfAContextPlacedAtAnOrigin)
{
    // The context covers the device from (30, 10); the area (10, 20, 101, 51) lies at (40, 30) of the
    // device, and the clip keeps the square that reaches far beyond it on exactly those pixels.
    const std::string path = writeShape("clipPart", {{1, square(-50, -50, 200, 200)}}, 0, 0, 100, 50);
    TestMemoryDevice device(200, 120);
    Graphics g(&device, 30, 10, 150, 100);
    g.setFillColor(Color(200, 100, 0)).setLineColor(16);
    g.setShapeFileObject("c", path).setShapeColorNormal("c").setShapeSelectArea("c", 10, 20, 101, 51);
    g.setShapeSelectBox("c", 0, 0, 100, 50);
    g.paintShapeFigures("c");
    EXPECT_EQ(pixeltest::boxNot(device.image(), kWhite), QRect(40, 119 - 30 - 51, 102, 52));
}

TEST(ShapePaint, SelectionTestsRecordBoxesAgainstTheViewBox)
{
    ShapeFile f("S", nullptr, nullptr, memoryShapeBytes(build({}).main), nullptr);
    ASSERT_TRUE(f.readFileHeader()); // file box (0, 0)-(100, 100)
    f.setShapeSelectBox(0, 0, 50, 100);
    EXPECT_TRUE(f._lSelect);
    struct Case {
        double xmin, ymin, xmax, ymax;
        bool drawn;
    } cases[] = {
        {50, 10, 60, 20, true},      // touches the right edge
        {50.5, 10, 60, 20, false},   // beyond it
        {-10, 10, 0, 20, true},      // touches the left edge
        {-10, 10, -0.1, 20, false},
        {10, -10, 20, -0.1, false},  // below
        {10, 100.1, 20, 120, false}, // above
        {-50, -50, 200, 200, true},  // crossing the whole box
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.testSelection(c.xmin, c.ymin, c.xmax, c.ymax), c.drawn) << c.xmin << " " << c.ymin;
    f.setShapeSelectBox(-100, -100, 200, 200); // a larger box keeps the selection on
    EXPECT_TRUE(f._lSelect);
    f.setShapeUnselectBox();
    EXPECT_FALSE(f._lSelect);
    EXPECT_EQ(f._r8ViewXMax, 100);
    f.setShapeSelectBox(-1, -1, 101, 101); // containing the file box: no selection
    EXPECT_FALSE(f._lSelect);
    EXPECT_TRUE(f._lViewBox);
}

TEST(ShapePaint, SelectionAndExtractionChooseTheRecordsDrawn)
{
    // Six small squares in a file (0, 0)-(100, 100) on a canvas of 101 x 101 pixels (factors 1).
    std::vector<Record> recs;
    const double xs[] = {0, 20, 50, 50.5, 70, 10};
    for (int i = 0; i < 6; ++i)
        recs.push_back({i + 1, square(xs[i], 10.0 * i, xs[i] + 4, 10.0 * i + 4)});
    const std::string path = writeShape("select", recs, 0, 0, 100, 100);
    auto drawn = [&](auto setUp) {
        TestMemoryDevice device(101, 101);
        Graphics g(&device);
        g.setShapeFileObject("s", path).setShapeColorArray("s", std::vector<std::uint32_t>(6, kRed));
        setUp(g);
        g.paintShapeFigures("s");
        std::vector<int> out;
        for (int i = 0; i < 6; ++i)
            if (at(device.image(), whole(xs[i] + 2), 10 * i + 2) == kRed)
                out.push_back(i + 1);
        return out;
    };
    EXPECT_EQ(drawn([](Graphics&) {}), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    struct Case {
        std::vector<double> positions;
        bool invert;
        std::vector<int> expected;
    } cases[] = {
        {{2, 5}, false, {2, 5}},
        {{2, 5}, true, {1, 3, 4, 6}},
        {{}, false, {}},
        {{}, true, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn([&](Graphics& g) { g.setShapeExtractRec("s", c.positions, c.invert); }), c.expected);
    EXPECT_EQ(drawn([](Graphics& g) { g.setShapeExtractRec("s", {2}).setShapeUnextractRec("s"); }).size(), 6u);

    // In a later pass, rows that the selection skips are not drawn and get no colour.
    TestMemoryDevice device(101, 101);
    Graphics g(&device);
    g.setShapeFileObject("s", path).paintShapeFigures("s");
    g.setShapeColorArray("s", std::vector<std::uint32_t>(6, kRed)).setShapeSelectBox("s", 0, 0, 50, 100).paintShapeFigures("s");
    std::vector<int> coloured;
    for (std::size_t i = 0; i < 6; ++i)
        if (fileIn(g, "s").figTable()[i].color != ShapeFile::kNoColor)
            coloured.push_back(int(i) + 1);
    EXPECT_EQ(coloured, (std::vector<int>{1, 2, 3, 6}));
}

TEST(ShapePaint, ColourModes)
{
    const std::string path =
        writeShape("colours", {{1, square(0, 0, 30, 30)}, {2, square(35, 0, 65, 30)}, {3, square(70, 0, 100, 30)}}, 0, 0, 100, 30);
    TestMemoryDevice device(101, 31);
    Graphics g(&device);
    const QImage& img = device.image();
    g.setFillColor(Color(200, 100, 0));
    const COLORREF fill = g._nFillColor;
    // After opening: outlines only.
    g.setShapeFileObject("c", path).paintShapeFigures("c");
    EXPECT_EQ(at(img, 15, 15), kWhite);
    EXPECT_EQ(at(img, 0, 15), kBlack);
    // Normal: filled in the current fill colour.
    g.setShapeColorNormal("c").paintShapeFigures("c");
    EXPECT_EQ(at(img, 15, 15), fill);
    EXPECT_EQ(at(img, 85, 15), fill);
    // Colour array shorter than the table: the rest is black, and the rows keep their colours.
    g.setShapeColorArray("c", std::vector<std::uint32_t>{kRed, kGreen}).paintShapeFigures("c");
    EXPECT_EQ(at(img, 15, 15), kRed);
    EXPECT_EQ(at(img, 50, 15), kGreen);
    EXPECT_EQ(at(img, 85, 15), kBlack);
    g.setShapeColorArray("c", std::vector<std::uint32_t>{kGreen, kGreen, kGreen}).paintShapeFigures("c");
    EXPECT_EQ(at(img, 15, 15), kRed); // kept colours win until "normal" clears them
    g.setShapeColorNormal("c").setShapeColorArray("c", std::nullopt).paintShapeFigures("c");
    EXPECT_EQ(at(img, 15, 15), kGreen); // the previous array stays when none is given
    EXPECT_EQ(g._nFillColor, fill);
    // Random: each record gets a table colour, and keeps it in later paints.
    ShapeFile& f = fileIn(g, "c");
    g.setShapeColorNormal("c").setShapeColorRandom("c").paintShapeFigures("c");
    std::vector<std::uint32_t> first;
    for (const ShapeFigEntry& row : f.figTable()) {
        EXPECT_NE(row.color, ShapeFile::kNoColor);
        first.push_back(row.color);
    }
    g.paintShapeFigures("c");
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(f.figTable()[i].color, first[i]);
    EXPECT_EQ(at(img, 15, 15), first[0]);
}

TEST(ShapePaint, RandomColourCodesComeFromTheTable)
{
    std::vector<Record> recs;
    for (int i = 0; i < 400; ++i)
        recs.push_back({i + 1, pointContent(i % 20, i / 20)});
    TestMemoryDevice device(20, 20);
    Graphics g(&device);
    g.setShapeFileObject("r", writeShape("random", recs, 0, 0, 19, 19)).setShapeColorRandom("r");
    std::uint32_t count = 0;
    ShapeBox box;
    g.getShapeFileBox("r", count, box); // a query's first pass chooses the colours too
    ASSERT_EQ(count, 400u);
    std::set<std::uint32_t> table;
    for (double code = 1; code <= double(gaFarbTabelle().size()); ++code)
        table.insert(Graphics::changeNum2Rgb(code));
    std::set<std::uint32_t> seen;
    for (const ShapeFigEntry& row : fileIn(g, "r").figTable()) {
        EXPECT_TRUE(table.count(row.color)) << row.color;
        seen.insert(row.color);
    }
    EXPECT_GT(seen.size(), 100u);
    EXPECT_EQ(pixeltest::count(device.image(), kWhite), 400); // the query drew nothing
}

TEST(ShapePaint, RandomNumbersBecomeTableCodesOneToOneBelowTheLength)
{
    // code = integer part of (r x n - 1) + 1 with n the table length: code 1 twice as likely, the last
    // entry never chosen, and r = 0 exactly giving code 0 (answered with black).
    TestMemoryDevice device(10, 10);
    Graphics g(&device); // the first context fills the colour table
    const double n = double(gaFarbTabelle().size());
    ASSERT_GT(n, 16);
    ShapeFile f("R", nullptr, &g, memoryShapeBytes(build({}).main), nullptr);
    f.setShapeColorRandom();
    struct Case {
        double r;
        double code;
    } cases[] = {{0, 0}, {0.5 / n, 1}, {1.5 / n, 1}, {2.5 / n, 2}, {(n - 0.5) / n, n - 1}};
    for (const Case& c : cases) {
        KitRandom::setSource([&] { return c.r; });
        EXPECT_EQ(f.getShapeColor(1), Graphics::changeNum2Rgb(c.code)) << c.r;
    }
    KitRandom::setSource({});
}

TEST(ShapePaint, PointsMultipointsAndMarkers)
{
    const std::string path =
        writeShape("points", {{1, pointContent(10, 10, 11)}, {2, multiPointContent({{30, 10}, {32, 10}}, 18)}}, 0, 0, 40, 20);
    for (int surface : {1, 5}) {
        TestMemoryDevice device(41, 21);
        Graphics g(&device);
        g.setMarkerSurface(surface).setShapeFileObject("p", path).paintShapeFigures("p");
        EXPECT_EQ(pixeltest::count(device.image(), kBlack), surface == 1 ? 3 : 7) << surface;
        EXPECT_EQ(at(device.image(), 10, 10), kBlack);
        EXPECT_EQ(at(device.image(), 11, 10), surface == 1 ? kWhite : kBlack);
        EXPECT_EQ(at(device.image(), 31, 10), kWhite); // multipoints are single pixels either way
    }
    // The one-call paint: marker 5 gives crosses and the marker surface comes back.
    TestMemoryDevice device(41, 21);
    Graphics g(&device);
    g.setMarkerSurface(2).paintShapeCanvas(path, false, 5);
    EXPECT_EQ(g._nMarkerSurf, 2);
    EXPECT_EQ(pixeltest::count(device.image(), kBlack), 7);
}

TEST(ShapePaint, PolygonPartsAndMultipatchPieces)
{
    TestMemoryDevice device(21, 21);
    Graphics g(&device);
    g.setFillColor(Color(200, 100, 0));
    const COLORREF fill = g._nFillColor;
    // A square with a hole (two parts in one record) and a multipatch: a strip of 5 points, a strip
    // of 2 (nothing), then a fan of the same 5 points moved up.
    const std::vector<XY> five{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 20}};
    std::vector<XY> patch = five;
    patch.push_back({11, 0});
    patch.push_back({12, 0});
    for (XY p : five)
        patch.push_back({p.x + 11, p.y});
    const std::string path = writeShape(
        "parts",
        {{1, partsContent(5, {0, 5}, {{0, 0}, {0, 20}, {20, 20}, {20, 0}, {0, 0}, {5, 5}, {5, 15}, {15, 15}, {15, 5}, {5, 5}})},
         {2, partsContent(31, {0, 5, 7}, patch, {0, 0, 1})}},
        0, 0, 20, 20);
    g.setShapeFileObject("p", path).setShapeColorNormal("p").setShapeExtractRec("p", {1}).paintShapeFigures("p");
    EXPECT_EQ(at(device.image(), 2, 2), fill);
    EXPECT_EQ(at(device.image(), 10, 10), kWhite); // the inner part stays unfilled
    g.paintEraseCanvas().setShapeExtractRec("p", {2}).paintShapeFigures("p");
    EXPECT_EQ(at(device.image(), 8, 3), fill);  // inside the strip's second triangle
    EXPECT_EQ(at(device.image(), 8 + 11, 3), kWhite); // the fan has no triangle there
    EXPECT_EQ(at(device.image(), 11 + 2, 15), fill);
}

TEST(ShapePaint, DeepZoomAcrossTheDateLineDrawsWhatIsInsideTheCanvas)
{
    // A view box 2 d wide around (-180, 0), d = 2^-20 degrees, on a 401 x 301 canvas: 200 and 150
    // pixels per d, the view's corner products far beyond the pixel range. The records reach the other
    // side of the 180-degree line, 3.8e10 pixels away.
    const double d = std::ldexp(1.0, -20);
    const std::vector<XY> triangle{{-180, 0}, {180, 360}, {180, 0}, {-180, 0}};
    const std::string polygons = writeShape("deepPolygon", {{1, partsContent(5, {0}, triangle)}}, -180, 0, 180, 360);
    const std::string lines = writeShape("deepLine", {{1, partsContent(3, {0}, triangle)}}, -180, 0, 180, 360);
    const std::string points = writeShape(
        "deepPoint", {{1, pointContent(-180 + 0.5 * d, 0.5 * d)}, {2, pointContent(180, 0)}}, -180, 0, 180, 360);
    for (const std::string& path : {polygons, lines, points}) {
        TestMemoryDevice device(401, 301);
        Graphics g(&device);
        g.setFillColor(Color(200, 100, 0)).setLineColor(16);
        const COLORREF fill = g._nFillColor;
        g.setShapeFileObject("z", path).setShapeColorNormal("z").setShapeSelectBox("z", -180 - d, -d, -180 + d, d);
        g.paintShapeFigures("z");
        const QImage& img = device.image();
        SCOPED_TRACE(path);
        if (path == polygons)
            pixeltest::artifact(img, "shape_deep_zoom_date_line", 1);
        if (path == points) {
            // The near point: a cross at column 300, row 225; the far one leaves no ink.
            EXPECT_EQ(pixeltest::boxNot(img, kWhite), QRect(299, 300 - 226, 3, 3));
        } else {
            // The triangle's corner (-180, 0) at column 200, row 150; its edges run right along row
            // 150 and up the diagonal, as far as the canvas reaches.
            EXPECT_EQ(at(img, 200, 150), kBlack);
            EXPECT_EQ(at(img, 350, 150), kBlack);
            EXPECT_EQ(at(img, 300, 225), kBlack); // the diagonal: 150 rows per 200 columns
            EXPECT_EQ(at(img, 100, 100), kWhite);
            EXPECT_EQ(at(img, 300, 160), path == polygons ? fill : kWhite); // between the two edges
            EXPECT_EQ(at(img, 300, 260), kWhite);                           // above the diagonal
            EXPECT_EQ(at(img, 300, 140), kWhite);                           // below row 150
        }
    }
}

TEST(ShapePaint, ACornerFarUpOnlyIsCutWhereItLeavesTheCanvasWay)
{
    // One pixel per unit on a 401 x 301 canvas. The triangle's third corner lies 2^40 pixels up and
    // 2^29 to the right (still inside the range a pixel may take): its edges rise all but straight
    // up from (100, 100) and (300, 100), leaning 1 column per 2^11 rows. Were the corner held at the
    // pixel limit instead, they would lean half a column per row.
    const std::vector<XY> triangle{{100, 100}, {std::ldexp(1.0, 29), std::ldexp(1.0, 40)}, {300, 100}, {100, 100}};
    const std::string polygons = writeShape("farUpPolygon", {{1, partsContent(5, {0}, triangle)}}, 0, 0, 400, 300);
    const std::string lines = writeShape("farUpLine", {{1, partsContent(3, {0}, triangle)}}, 0, 0, 400, 300);
    for (const std::string& path : {polygons, lines}) {
        TestMemoryDevice device(401, 301);
        Graphics g(&device);
        g.setFillColor(Color(200, 100, 0)).setLineColor(16);
        const COLORREF fill = g._nFillColor;
        g.setShapeFileObject("u", path).setShapeColorNormal("u");
        g.paintShapeFigures("u");
        const QImage& img = device.image();
        SCOPED_TRACE(path);
        if (path == polygons)
            pixeltest::artifact(img, "shape_far_up_corner", 1);
        for (int row : {101, 200, 299}) {
            EXPECT_EQ(at(img, 100, row), kBlack) << row; // the left edge, straight up
            EXPECT_EQ(at(img, 300, row), kBlack) << row; // the right edge
            EXPECT_EQ(at(img, 98, row), kWhite) << row;
            EXPECT_EQ(at(img, 302, row), kWhite) << row;
            EXPECT_EQ(at(img, 200, row), path == polygons ? fill : kWhite) << row;
        }
        EXPECT_EQ(at(img, 350, 280), kWhite); // where a held corner's edges would run
        EXPECT_EQ(at(img, 150, 280), path == polygons ? fill : kWhite);
    }
}

// ---- Device-pixel objects ----

TEST(ShapeDeviceObjects, FillCodesOfThePolygonObjects)
{
    const POINT ring[] = {{2, 2}, {2, 30}, {30, 30}, {30, 2}};
    struct Case {
        LONG code;
        std::uint16_t fill;
        bool hatched;
        bool fillBetween; // fill colour between hatch lines (opaque) or canvas (transparent)
    } cases[] = {
        {32, 1, false, true}, {160, 1, false, true}, {5, 1, true, true}, {133, 1, true, false},
        {32, 0, false, false}, {32, 2, false, false},
    };
    for (const Case& c : cases) {
        TestMemoryDevice device(33, 33);
        Graphics g(&device);
        g.setFillColor(Color(200, 100, 0)).setFillHatchColor(Color(0, 0, 200));
        g._nFillPattern = c.code;
        const COLORREF fill = g._nFillColor, hatch = g._nFillHatchCol;
        ObjectPolygonDev polygon(&g, ring, 4, c.fill);
        g.run(polygon);
        const QImage& img = device.image();
        const int hatchPixels = pixeltest::count(img, hatch), fillPixels = pixeltest::count(img, fill);
        EXPECT_EQ(hatchPixels > 0, c.hatched) << c.code << "/" << c.fill;
        EXPECT_EQ(fillPixels > 0, c.fillBetween) << c.code << "/" << c.fill;
        EXPECT_EQ(at(img, 2, 16), kBlack) << c.code; // the outline in the line pen
    }
}

TEST(ShapeDeviceObjects, ScreenWindowsDrawTwiceAndCrossesClipAtTheEdge)
{
    TestWindowDevice window(40, 30);
    Graphics g(&window);
    const POINT line[] = {{1, 1}, {20, 1}, {20, 20}, {1, 1}, {30, 5}, {35, 5}};
    const DWORD counts[] = {4, 2};
    ObjectLineGroupDev lines(&g, line, counts, 2);
    g.run(lines);
    const int polygonCounts[] = {4};
    ObjectPolygonGroupDev polygons(&g, line, polygonCounts, 1, 1);
    g.run(polygons);
    g.paintCross(0, 0);
    const QImage* backing = gdiDcImage(g._pRefreshMemDc);
    ASSERT_NE(backing, nullptr);
    const QImage& screen = window.surface();
    for (const QImage* img : {&screen, backing})
        for (POINT p : {POINT{32, 5}, POINT{10, 1}, POINT{0, 0}, POINT{1, 0}, POINT{0, 1}})
            EXPECT_EQ(at(*img, p.x, p.y), kBlack) << p.x << "," << p.y;
}

TEST(ShapeDeviceObjects, CrossesAtMapCoordinatesLandOnTheirPixel)
{
    // UTM metres at 40 pixels per metre: the cross's point keeps the precision of its coordinates.
    struct Point {
        double x, y;
    };
    const Point cases[] = {{512305.675, 5412304.825}, {512301.1, 5412301.3}, {512308.0125, 5412306.9875}};
    for (const Point p : cases) {
        TestMemoryDevice device(400, 300);
        Graphics g(&device);
        g.setWorldSystem(40, 40).setWorldOrigin(-20492000, -216492000);
        g.paintCross(p.x, p.y);
        const LONG col = whole(p.x * 40) - 20492000, row = whole(p.y * 40) - 216492000;
        EXPECT_EQ(pixeltest::boxNot(device.image(), kWhite), QRect(col - 1, 299 - row - 1, 3, 3)) << p.x << "," << p.y;
        EXPECT_EQ(at(device.image(), col, row), kBlack);
    }
    // A point whose pixel lies beyond the pixel range, with an offset near it: nothing drawn, no sum
    // overflows (the sanitizer build runs this).
    {
        TestMemoryDevice device(40, 30);
        Graphics g(&device);
        g.setWorldSystem(1e12, -1e12).setWorldOrigin(2e9, -2e9);
        g.paintCross(1, 1).paintCross(-1, -1);
        EXPECT_EQ(pixeltest::count(device.image(), kBlack), 0);
    }
    // A point record of a file in those metres, painted at 40 pixels per metre.
    const std::string path = writeShape("utm", {{1, pointContent(cases[0].x, cases[0].y)}}, 512300, 5412300, 512310, 5412307.5);
    TestMemoryDevice device(401, 301);
    Graphics g(&device);
    g.setShapeFileObject("u", path).paintShapeFigures("u");
    const LONG col = whole(cases[0].x * 40) - whole(512300.0 * 40), row = whole(cases[0].y * 40) - whole(5412300.0 * 40);
    EXPECT_EQ(pixeltest::boxNot(device.image(), kWhite), QRect(col - 1, 300 - row - 1, 3, 3));
}

TEST(ShapePaint, ViewBoxWithoutWidthOrHeightPaintsNothing)
{
    const std::string path = writeShape("flat", {{1, square(0, 0, 10, 10)}, {2, pointContent(5, 5)}}, 0, 0, 10, 10);
    for (const auto& corners : {std::array<double, 4>{5, 0, 5, 10}, std::array<double, 4>{0, 3, 10, 3}}) {
        TestMemoryDevice device(20, 20);
        Graphics g(&device);
        const double fx = g._fFactorX;
        g.setShapeFileObject("f", path).setShapeColorNormal("f");
        g.setShapeSelectBox("f", corners[0], corners[1], corners[2], corners[3]).paintShapeFigures("f");
        EXPECT_EQ(pixeltest::count(device.image(), kWhite), 400);
        EXPECT_EQ(g._fFactorX, fx);
        // Back to a box with an area, the file paints.
        g.setShapeUnselectBox("f").paintShapeFigures("f");
        EXPECT_LT(pixeltest::count(device.image(), kWhite), 400);
    }
}
