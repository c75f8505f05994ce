// Points, point groups, line groups, polygons, flood fills and pixel colours drawn through the
// drawing context on memory canvases and test windows.
#include "graphics/graphics.h"
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/pointArrays.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

using namespace pixeltest;

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A device that claims a type but draws into a scratch image, to see that nothing reaches it.
class TypedScratchDevice : public TestMemoryDevice {
public:
    TypedScratchDevice(int type, int w, int h) : TestMemoryDevice(w, h), type_(type) {}
    int deviceType() const override { return type_; }
    void draw(ObjectShape& o) override { o.drawWith(bitmapDc()); }
    HDC metafileDc() const override { return bitmapDc(); }

private:
    int type_;
};
} // namespace

TEST(PaintPoint, OnePixelAtTheMappedPoint)
{
    TestMemoryDevice dev(30, 30);
    Graphics g(&dev);
    g.setWorldSystem(2, 3);
    g.setWorldOrigin(4, 5);
    g.setLineColor(12.0);
    g.paintPoint(2.4, 1.5); // whole(4.8) + 4 = 9, whole(4.5) + 5 = 10
    EXPECT_EQ(count(dev.image(), kRed), 1);
    EXPECT_EQ(at(dev.image(), 9, 10), kRed);
}

TEST(PaintPointGroup, ColoursCarryOverAndOffsetsShift)
{
    TestMemoryDevice dev(20, 20);
    Graphics g(&dev);
    g.setLineColor(12.0); // red
    const COLORREF code5 = Graphics::changeNum2Rgb(5);
    g.paintPointGroup(rows({row({1, 1, 5}), row({2, 2}), row({3, 3, ArrayColor{0, 0, 255}}), row({4, 4})}), 10.0, 2);
    EXPECT_EQ(at(dev.image(), 11, 3), code5);
    EXPECT_EQ(at(dev.image(), 12, 4), code5); // no colour of its own: the one before
    EXPECT_EQ(at(dev.image(), 13, 5), kBlue);
    EXPECT_EQ(at(dev.image(), 14, 6), kBlue);
    EXPECT_EQ(count(dev.image(), kWhite), 400 - 4);

    // Without colour elements every pixel takes the line colour; an offset that is not a number is 0;
    // an empty array and rows that are no point rows draw nothing.
    TestMemoryDevice dev2(20, 20);
    Graphics g2(&dev2);
    g2.setLineColor(12.0);
    g2.paintPointGroup(rows({row({1, 1}), row({2, 5}), ArrayValue(3.0), row({7}), row({"x", 2})}), "text");
    g2.paintPointGroup(rows({}));
    g2.paintPointGroup(nullptr);
    EXPECT_EQ(count(dev2.image(), kRed), 2);
    EXPECT_EQ(at(dev2.image(), 2, 5), kRed);
}

TEST(PaintLineGroup, VerticesSegmentsAndOffset)
{
    TestMemoryDevice dev(50, 30);
    Graphics g(&dev);
    g.setLineColor(12.0);
    g.paintLineGroup(rows({row({0, 0}), row({10, 0}), row({20, 20, 30, 20}), row({30, 0})}));
    const QImage& img = dev.image();
    EXPECT_EQ(at(img, 5, 0), kRed);    // (0,0) to (10,0)
    EXPECT_EQ(at(img, 25, 20), kRed);  // the segment of its own
    EXPECT_EQ(at(img, 30, 10), kRed);  // from the segment's end (30,20) down to (30,0)
    EXPECT_EQ(at(img, 15, 10), kWhite); // nothing joins (10,0) to the segment
    EXPECT_EQ(count(img, kRed), 10 + 10 + 20);
    artifact(img, "line_group", 6);

    // A three-element row is a vertex; the offset moves both ends of segments.
    TestMemoryDevice dev2(50, 30);
    Graphics g2(&dev2);
    g2.setLineColor(12.0);
    g2.paintLineGroup(rows({row({0, 5, 99}), row({10, 5}), row({0, 10, 10, 10})}), 5.0, 1);
    EXPECT_EQ(boxNot(dev2.image(), kWhite), QRect(5, 29 - 11, 10, 6));
    EXPECT_EQ(count(dev2.image(), kRed), 20);
}

TEST(PaintLineGroup, WidePenWithCapsAndTheRasterMode)
{
    TestMemoryDevice dev(40, 20);
    Graphics g(&dev);
    g.setLineColor(12.0);
    g.setLineWidth(5);
    g.setLineCap(0x10000 | 0x200); // geometric, flat ends
    g.paintLineGroup(rows({row({10, 10}), row({30, 10})}));
    const QRect red = box(dev.image(), kRed);
    EXPECT_EQ(red.height(), 5);
    EXPECT_EQ(red.left(), 10);
    EXPECT_LE(red.right(), 30);

    // XOR twice restores the canvas.
    g.setLineWidth(1);
    g.setRasterMode(7);
    g.paintLineGroup(rows({row({0, 0}), row({39, 19})}));
    const QImage once = dev.image().copy();
    g.paintLineGroup(rows({row({0, 0}), row({39, 19})}));
    EXPECT_NE(once, dev.image());
    EXPECT_EQ(count(dev.image(), kRed), red.width() * red.height());
}

namespace {
// A 21 x 21 square polygon (outline and inside) drawn with the fill code.
QImage square(int fillCode, int penWidth, const ArrayValue& fill = 1)
{
    TestMemoryDevice dev(40, 40);
    Graphics g(&dev);
    g.setFillColor(12.0);      // red
    g.setFillHatchColor(14.0); // the table's 14
    g.setLineColor(16.0);
    g.setLineWidth(penWidth);
    g.setFillHatch(fillCode);
    std::array<std::uint32_t, 64> pattern{};
    for (std::size_t i = 0; i < 64; ++i)
        pattern[i] = (i / 8 + i % 8) % 2 ? 0x0000ff00u : 0x000000ffu; // green and blue checks (BGR)
    g._aFillPattern = pattern;
    g.paintPolygon(rows({row({10, 10}), row({30, 10}), row({30, 30}), row({10, 30})}), fill);
    return dev.image().copy();
}
} // namespace

TEST(PaintPolygon, FillCodesOnTheSquare)
{
    const COLORREF hatch = Graphics::changeNum2Rgb(14);
    struct Case {
        int code;
        const char* name;
        int red, hatchMin, blue;
    };
    // Inside the 1-pixel outline there are 19 x 19 = 361 pixels.
    const Case cases[] = {
        {32, "solid", 361, 0, 0},
        {160, "code 160 fills solid here", 361, 0, 0},
        {2, "hatch on the fill colour", 300, 20, 0},
        {130, "hatch on a transparent background", 0, 20, 0},
        {64, "pattern", 0, 0, 170},
    };
    for (const Case& c : cases) {
        const QImage img = square(c.code, 1);
        artifact(img, (std::string("polygon_fill_") + std::to_string(c.code)).c_str(), 6);
        EXPECT_EQ(count(img, kBlack), 80) << c.name;
        if (c.code == 2 || c.code == 130) {
            EXPECT_GE(count(img, hatch), c.hatchMin) << c.name;
            EXPECT_LE(count(img, hatch), 361 - c.hatchMin) << c.name;
            EXPECT_EQ(count(img, kRed) + count(img, hatch), c.code == 2 ? 361 : count(img, hatch)) << c.name;
            EXPECT_EQ(count(img, kWhite), c.code == 2 ? 1600 - 441 : 1600 - 80 - count(img, hatch)) << c.name;
        } else if (c.code == 64) {
            EXPECT_EQ(count(img, kBlue) + count(img, kGreen), 361) << c.name;
            EXPECT_GE(count(img, kBlue), c.blue) << c.name;
        } else {
            EXPECT_EQ(count(img, kRed), c.red) << c.name;
        }
    }
}

TEST(PaintPolygon, OutlineOnlyWidePenAlternateFillAndDegenerateArrays)
{
    // No fill switch (or another value than 1): the outline alone.
    for (const ArrayValue& fill : {ArrayValue(), ArrayValue(0), ArrayValue(2), ArrayValue(true)}) {
        const QImage img = square(32, 1, fill);
        EXPECT_EQ(count(img, kRed), 0);
        EXPECT_EQ(count(img, kBlack), 80);
    }
    // A wider outline pen grows the border.
    const QImage wide = square(32, 3);
    EXPECT_GT(count(wide, kBlack), 200);
    EXPECT_EQ(at(wide, 20, 20), kRed);
    artifact(wide, "polygon_pen3", 6);

    // A self-crossing star: the inner pentagon lies inside twice and stays empty (alternate).
    TestMemoryDevice dev(60, 60);
    Graphics g(&dev);
    g.setFillColor(12.0);
    g.setLineColor(16.0);
    g.paintPolygon(rows({row({30, 55}), row({45, 5}), row({5, 38}), row({55, 38}), row({15, 5})}), 1);
    EXPECT_EQ(at(dev.image(), 30, 28), kWhite);
    EXPECT_EQ(at(dev.image(), 30, 48), kRed);
    artifact(dev.image(), "polygon_star", 6);

    // An empty array, a single point and a closed array of one point draw nothing.
    TestMemoryDevice dev2(20, 20);
    Graphics g2(&dev2);
    g2.paintPolygon(rows({}), 1);
    g2.paintPolygon(nullptr, 1);
    g2.paintPolygon(rows({row({5, 5})}), 1);
    g2.paintPolygon(rows({row({5, 5}), row({5, 5})}), 1);
    EXPECT_EQ(count(dev2.image(), kWhite), 400);
}

TEST(PaintPolygon, OpenAndClosedArraysGiveTheSameFigure)
{
    TestMemoryDevice a(40, 40), b(40, 40);
    Graphics ga(&a), gb(&b);
    for (Graphics* g : {&ga, &gb})
        g->setFillColor(12.0);
    ga.paintPolygon(rows({row({5, 5}), row({35, 8}), row({20, 30})}), 1);
    gb.paintPolygon(rows({row({5, 5}), row({35, 8}), row({20, 30}), row({5, 5})}), 1);
    EXPECT_EQ(a.image(), b.image());
    EXPECT_GT(count(a.image(), kRed), 250);
}

TEST(PaintFloodFill, RingHolesAndDiagonalGaps)
{
    TestMemoryDevice dev(60, 40);
    Graphics g(&dev);
    g.setLineColor(16.0);
    g.paintRectangle(5, 5, 30, 20, 0); // black ring: inside 29 x 19
    g.paintRectangle(10, 10, 4, 4, 0); // a hole: a ring with its own inside of 3 x 3
    // A diagonal staircase wall (8-connected) from the ring's top to the canvas' top right.
    g.paintLine(40, 0, 60, 20);
    g.setFillColor(12.0);
    g.paintFloodFill(20, 15);
    const int inside = 29 * 19 - 5 * 5;
    EXPECT_EQ(count(dev.image(), kRed), inside);
    EXPECT_EQ(at(dev.image(), 12, 12), kWhite); // the hole's inside is another area

    // Right of the diagonal wall: the 4-connected area does not leak through its corners.
    g.setFillColor(14.0);
    g.paintFloodFill(58, 2);
    const COLORREF right = Graphics::changeNum2Rgb(14);
    EXPECT_EQ(at(dev.image(), 50, 2), right);
    EXPECT_EQ(at(dev.image(), 50, 30), kWhite);
    EXPECT_EQ(count(dev.image(), right), (19 * 20) / 2);
    artifact(dev.image(), "flood_fill_ring", 6);
}

TEST(PaintFloodFill, FillCodesAndDevices)
{
    // Hatch on the fill colour, hatch over what is there (transparent), solid for 160.
    for (int code : {2, 130, 160, 64}) {
        TestMemoryDevice dev(40, 40);
        Graphics g(&dev);
        g.setFillHatchColor(16.0);
        g.setFillColor(12.0);
        g.setFillHatch(code);
        g.paintFloodFill(1, 1);
        const int black = count(dev.image(), kBlack), red = count(dev.image(), kRed);
        if (code == 2)
            EXPECT_TRUE(black > 100 && red > 1000 && black + red == 1600) << code;
        else if (code == 130)
            EXPECT_TRUE(black > 100 && red == 0 && black + count(dev.image(), kWhite) == 1600) << code;
        else if (code == 160)
            EXPECT_EQ(red, 1600) << code;
        else
            EXPECT_EQ(count(dev.image(), kWhite), 1600) << code; // the pattern is all white after start
        artifact(dev.image(), (std::string("flood_fill_code_") + std::to_string(code)).c_str(), 6);
    }

    // A screen window fills its backing bitmap and shows it in the window.
    TestWindowDevice win(40, 30);
    Graphics gw(&win);
    gw.setLineColor(16.0);
    gw.paintRectangle(5, 5, 10, 10, 0);
    gw.setFillColor(12.0);
    gw.paintFloodFill(8, 8);
    EXPECT_EQ(at(*backingImage(gw), 8, 8), kRed);
    EXPECT_EQ(at(win.surface(), 8, 8), kRed);
    EXPECT_EQ(count(*backingImage(gw), kRed), 81);

    // A printer job and a metafile canvas get nothing.
    for (int type : {1, 3}) {
        TypedScratchDevice dev(type, 20, 20);
        Graphics g(&dev);
        g.setFillColor(12.0);
        g.paintFloodFill(5, 5);
        EXPECT_EQ(count(dev.image(), kRed), 0) << type;
    }
}

TEST(GetPointColor, BackingBitmapOnlyElseAllOnes)
{
    TestMemoryDevice mem(20, 20);
    Graphics gm(&mem);
    EXPECT_EQ(gm.getPointColor(5, 5), 0xFFFFFFFFu);

    TestWindowDevice win(20, 20);
    Graphics gw(&win);
    gw.setLineColor(12.0);
    gw.paintPoint(5, 6);
    // The window's surface is changed behind the context's back: the answer is the backing bitmap's.
    win.surface().fill(0xff00ff00u);
    EXPECT_EQ(gw.getPointColor(5, 6), kRed);
    EXPECT_EQ(gw.getPointColor(6, 6), kWhite);
    EXPECT_EQ(gw.getPointColor(500, 6), 0xFFFFFFFFu);
}

TEST(DrawObjectsState, EveryObjectPutsTheDcBackAndLeavesNoObjects)
{
    TestMemoryDevice dev(60, 60);
    Graphics g(&dev);
    g.setFillColor(12.0);
    g.setRasterMode(7);
    HDC dc = dev.bitmapDc();
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(1, 2, 3));
    SetROP2(dc, R2_COPYPEN);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, pen);
    HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, brush);
    const int objects = gdiLiveObjectCount();
    const Array square = rows({row({5, 5}), row({25, 5}), row({25, 25})});
    for (int code : {32, 2, 130, 64}) {
        g.setFillHatch(code);
        g.paintPoint(1, 1)
            .paintPointGroup(square)
            .paintLineGroup(square)
            .paintPolygon(square, 1)
            .paintFloodFill(40, 40)
            .paintEllipse(30, 30, 10, 5, 1)
            .paintEllipseSegment(30, 30, 10, 5, 10, 200, 1)
            .paintEllipseSector(30, 30, 10, 5, 10, 200, 1)
            .paintEllipseCurve(30, 30, 10, 5, 10, 200)
            .paintRectangleRounded(5, 30, 20, 10, 4, 4, 1);
        EXPECT_EQ(gdiLiveObjectCount(), objects) << code;
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << code;
        EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3)) << code;
        EXPECT_EQ(GetROP2(dc), R2_COPYPEN) << code;
        EXPECT_EQ(SelectObject(dc, pen), pen) << code;
        EXPECT_EQ(SelectObject(dc, brush), brush) << code;
    }
}
