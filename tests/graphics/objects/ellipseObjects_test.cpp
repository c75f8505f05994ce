// Ellipses, ellipse parts (arc, segment, sector) and rounded rectangles drawn through the drawing
// context: boxes and reference points, bearings clockwise from the top, fill codes and pens.
#include "graphics/graphics.h"
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace pixeltest;

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Image rectangle (rows downward) of canvas pixels x0..x1, rows y0..y1 counted upward.
QRect upRect(int canvasHeight, int x0, int y0, int x1, int y1)
{
    return QRect(x0, canvasHeight - 1 - y1, x1 - x0 + 1, y1 - y0 + 1);
}

void solidRedBlackOutline(Graphics& g)
{
    g.setFillColor(12.0);
    g.setLineColor(16.0);
}
} // namespace

TEST(PaintEllipse, BoxByReferencePointAndFillSwitch)
{
    {
        TestMemoryDevice dev(100, 100);
        Graphics g(&dev);
        solidRedBlackOutline(g);
        g.paintEllipse(50, 50, 10, 10); // the centre given: box (40, 40) to (60, 60)
        EXPECT_EQ(boxNot(dev.image(), kWhite), upRect(100, 40, 41, 59, 60));
        EXPECT_EQ(count(dev.image(), kRed), 0); // no fill by default
        EXPECT_EQ(at(dev.image(), 50, 50), kWhite);
    }
    {
        TestMemoryDevice dev(100, 100);
        Graphics g(&dev);
        solidRedBlackOutline(g);
        g.paintEllipse(50, 50, 10, 10, 1, 0); // lower-left corner given: box (50, 50) to (70, 70)
        EXPECT_EQ(boxNot(dev.image(), kWhite), upRect(100, 50, 51, 69, 70));
        EXPECT_EQ(at(dev.image(), 60, 60), kRed);
    }
    {
        // The reference point moves in device pixels after the mapping: factor 2 doubles the axes.
        TestMemoryDevice dev(100, 100);
        Graphics g(&dev);
        solidRedBlackOutline(g);
        g.setWorldSystem(2, 2);
        g.paintEllipse(25, 25, 5, 5, 1, 4); // upper right at (50, 50): box (30, 30) to (50, 50)
        EXPECT_EQ(boxNot(dev.image(), kWhite), upRect(100, 30, 31, 49, 50));
    }
}

TEST(PaintEllipse, FillCodesAndPens)
{
    const COLORREF hatch = Graphics::changeNum2Rgb(14);
    struct Case {
        int code, pen;
    };
    const Case cases[] = {{32, 1}, {2, 1}, {130, 1}, {64, 1}, {160, 1}, {32, 4}, {160, 4}};
    for (const Case& c : cases) {
        TestMemoryDevice dev(80, 60);
        Graphics g(&dev);
        solidRedBlackOutline(g);
        g.setFillHatchColor(14.0);
        g.setFillHatch(c.code);
        g.setLineWidth(c.pen);
        g._aFillPattern.fill(0x000000ffu); // blue pattern
        g.paintEllipse(40, 30, 30, 20, 1);
        const std::string name = "ellipse_fill_" + std::to_string(c.code) + "_pen" + std::to_string(c.pen);
        artifact(dev.image(), name.c_str(), 5);
        const int inside = count(dev.image(), kRed) + count(dev.image(), hatch) + count(dev.image(), RGB(0, 0, 255));
        switch (c.code) {
        case 32:
            EXPECT_EQ(at(dev.image(), 40, 30), kRed) << name;
            break;
        case 2:
            EXPECT_GT(count(dev.image(), hatch), 100) << name;
            EXPECT_GT(count(dev.image(), kRed), 1000) << name;
            break;
        case 130:
            EXPECT_GT(count(dev.image(), hatch), 100) << name;
            EXPECT_EQ(count(dev.image(), kRed), 0) << name;
            break;
        case 64:
            EXPECT_EQ(at(dev.image(), 40, 30), RGB(0, 0, 255)) << name;
            break;
        case 160: // no fill for the curved figures
            EXPECT_EQ(inside, 0) << name;
            EXPECT_EQ(at(dev.image(), 40, 30), kWhite) << name;
            break;
        }
        // The outline's thickness follows the pen: the left edge's black run on the middle row.
        int x = 0, run = 0;
        while (x < 80 && at(dev.image(), x, 30) != kBlack)
            ++x;
        while (x < 80 && at(dev.image(), x++, 30) == kBlack)
            ++run;
        EXPECT_NEAR(run, c.pen, c.pen > 1 ? 1 : 0) << name;
    }
}

TEST(PaintEllipseParts, BearingsClockwiseFromTheTop)
{
    // Probes at 15 pixels from the centre (60, 60) in the four quarters: upper right, lower right,
    // lower left, upper left.
    const QPoint probes[4] = {{70, 70}, {70, 50}, {50, 50}, {50, 70}};
    struct Case {
        const char* name;
        int kind; // 1 segment, 2 sector
        double from, to;
        bool quarters[4];
    };
    const Case cases[] = {
        {"sector_0_90", 2, 0, 90, {true, false, false, false}},
        {"sector_90_0", 2, 90, 0, {false, true, true, true}},
        {"sector_180_360", 2, 180, 360, {false, false, true, true}},
        {"segment_270_90", 1, 270, 90, {true, false, false, true}},
    };
    for (const Case& c : cases) {
        TestMemoryDevice dev(120, 120);
        Graphics g(&dev);
        solidRedBlackOutline(g);
        if (c.kind == 2)
            g.paintEllipseSector(60, 60, 40, 40, c.from, c.to, 1);
        else
            g.paintEllipseSegment(60, 60, 40, 40, c.from, c.to, 1);
        artifact(dev.image(), c.name, 3);
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(at(dev.image(), probes[q].x(), probes[q].y()) == kRed, c.quarters[q]) << c.name << " quarter " << q;
    }
    // 45 to 135: the right-hand wedge around the horizontal ray.
    TestMemoryDevice dev(120, 120);
    Graphics g(&dev);
    solidRedBlackOutline(g);
    g.paintEllipseSector(60, 60, 40, 40, 45, 135, 1);
    EXPECT_EQ(at(dev.image(), 85, 60), kRed);
    EXPECT_EQ(at(dev.image(), 35, 60), kWhite);
    EXPECT_EQ(at(dev.image(), 62, 85), kWhite);
}

TEST(PaintEllipseParts, RaysOfAWideEllipseFollowThePixelDiagonal)
{
    TestMemoryDevice dev(140, 100);
    Graphics g(&dev);
    solidRedBlackOutline(g);
    g.paintEllipseSector(70, 50, 40, 20, 0, 45, 1);
    artifact(dev.image(), "sector_40x20_0_45", 4);
    // The 45-degree radius runs along the pixel diagonal up to where it meets the ellipse
    // (x = y = 17.9 from the centre), not to the parametric 45 degrees (28.3, 14.1).
    for (int d : {4, 8, 12, 16}) {
        bool dark = false;
        for (int e = -1; e <= 1; ++e)
            dark = dark || at(dev.image(), 70 + d + e, 50 + d) == kBlack;
        EXPECT_TRUE(dark) << d;
    }
    EXPECT_EQ(at(dev.image(), 70 + 25, 50 + 10), kWhite); // beyond the ray: outside the sector
    EXPECT_EQ(at(dev.image(), 70 + 6, 50 + 14), kRed);
}

TEST(PaintEllipseParts, TheCurveIsNeverFilled)
{
    TestMemoryDevice dev(100, 100);
    Graphics g(&dev);
    solidRedBlackOutline(g);
    g.setFillHatch(32);
    g.setLineWidth(2);
    g.paintEllipseCurve(50, 50, 30, 30, 0, 90);
    artifact(dev.image(), "curve_0_90_pen2", 4);
    EXPECT_EQ(count(dev.image(), kRed), 0);
    const QRect ink = boxNot(dev.image(), kWhite);
    // Only the upper-right quarter: x from the centre rightward, rows from the centre upward.
    EXPECT_GE(ink.left(), 49);
    EXPECT_LE(ink.bottom(), 99 - 49);
    EXPECT_GT(count(dev.image(), kBlack), 2 * 40);
}

TEST(PaintRectangleRounded, BoxCornersAndReferencePointInWorldUnits)
{
    TestMemoryDevice dev(200, 200);
    Graphics g(&dev);
    solidRedBlackOutline(g);
    g.paintRectangleRounded(100, 100, 40, 20, 10, 10, 1, 10); // corner (80, 90): box (80, 89, 121, 110)
    artifact(dev.image(), "rounded_rectangle", 4);
    EXPECT_EQ(boxNot(dev.image(), kWhite), upRect(200, 80, 90, 120, 110));
    EXPECT_EQ(at(dev.image(), 80, 90), kWhite); // the corners are rounded off
    EXPECT_EQ(at(dev.image(), 100, 90), kBlack);
    EXPECT_EQ(at(dev.image(), 100, 100), kRed);

    // The world factor applies to the moved corner: centre alignment happens before the mapping.
    TestMemoryDevice dev2(200, 200);
    Graphics g2(&dev2);
    solidRedBlackOutline(g2);
    g2.setWorldSystem(2, 2);
    g2.setFillHatch(160);
    g2.paintRectangleRounded(50, 50, 20, 10, 5, 5, 1, 10); // corner (40, 45) -> pixels (80, 90)
    EXPECT_EQ(boxNot(dev2.image(), kWhite), upRect(200, 80, 90, 120, 110));
    EXPECT_EQ(count(dev2.image(), kRed), 0); // 160: not filled
}

TEST(CurvedFigures, ScreenWindowDrawsIntoWindowAndBackingBitmap)
{
    TestWindowDevice win(80, 60);
    Graphics g(&win);
    solidRedBlackOutline(g);
    g.paintEllipseSector(40, 30, 20, 20, 0, 90, 1);
    g.paintRectangleRounded(5, 5, 20, 10, 6, 6, 1);
    g.paintPolygon(nullptr, 1);
    const QImage& back = *backingImage(g);
    EXPECT_EQ(at(back, 45, 35), kRed);
    EXPECT_EQ(at(win.surface(), 45, 35), kRed);
    EXPECT_EQ(count(back, kRed), count(win.surface(), kRed));
    EXPECT_EQ(count(back, kBlack), count(win.surface(), kBlack));
}
