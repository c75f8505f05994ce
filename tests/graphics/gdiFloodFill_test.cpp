// ExtFloodFill of the drawing layer: surface and border modes, the 4-connected rule, the clip,
// the brush with its background and raster operation, and a large area without deep recursion.
#include "platform/gdi/gdi_qt.h"

#include <gtest/gtest.h>

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

int countOf(const QImage& img, COLORREF c)
{
    const QRgb p = gdiPixelOf(c);
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += (line[x] | 0xff000000u) == p;
    }
    return n;
}

struct Canvas {
    Canvas(int w, int h) : img(w, h, QImage::Format_RGB32)
    {
        img.fill(0xffffffffu);
        dc = gdiCreateDcForImage(&img);
        brush = CreateSolidBrush(kRed);
        old = SelectObject(dc, brush);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(brush);
        DeleteDC(dc);
    }
    void set(int x, int y, COLORREF c) { img.setPixel(x, y, gdiPixelOf(c)); }
    QImage img;
    HDC dc;
    HBRUSH brush;
    HGDIOBJ old;
};
} // namespace

TEST(GdiFloodFill, SurfaceModeFillsTheFourConnectedAreaOnly)
{
    Canvas c(9, 9);
    // A diagonal of blue pixels: its two sides touch only at corners.
    for (int i = 0; i < 9; ++i)
        c.set(i, i, kBlue);
    EXPECT_TRUE(ExtFloodFill(c.dc, 8, 0, kWhite, FLOODFILLSURFACE));
    EXPECT_EQ(countOf(c.img, kRed), 36);
    EXPECT_EQ(countOf(c.img, kWhite), 36);
    // Starting on a pixel of another colour than the one named: nothing, and FALSE.
    EXPECT_FALSE(ExtFloodFill(c.dc, 0, 8, kBlue, FLOODFILLSURFACE));
    EXPECT_FALSE(ExtFloodFill(c.dc, 20, 0, kWhite, FLOODFILLSURFACE)); // outside the surface
    EXPECT_EQ(countOf(c.img, kWhite), 36);
}

TEST(GdiFloodFill, BorderModeFillsUpToTheBorderColour)
{
    Canvas c(10, 10);
    for (int i = 2; i <= 7; ++i) {
        c.set(i, 2, kBlue);
        c.set(i, 7, kBlue);
        c.set(2, i, kBlue);
        c.set(7, i, kBlue);
    }
    c.set(4, 4, RGB(0, 255, 0)); // not the border colour: filled over
    EXPECT_TRUE(ExtFloodFill(c.dc, 5, 5, kBlue, FLOODFILLBORDER));
    EXPECT_EQ(countOf(c.img, kRed), 16);
    EXPECT_EQ(countOf(c.img, kBlue), 20);
}

// The area is the one of the pixels as they were, whether the brush's own colour would pass the
// test or not: a surface fill in the area's colour ends and leaves the pixels as they are, a border
// fill in the border's colour fills up to the border.
TEST(GdiFloodFill, BrushInTheTestedColourOrNot)
{
    struct Case {
        const char* what;
        UINT type;
        COLORREF key, brush, counted;
        int count;
    };
    const Case cases[] = {
        {"surface, brush of the area's colour", FLOODFILLSURFACE, kWhite, kWhite, kWhite, 80},
        {"surface, brush of another colour", FLOODFILLSURFACE, kWhite, kRed, kRed, 16},
        {"border, brush of the border's colour", FLOODFILLBORDER, kBlue, kBlue, kBlue, 36},
        {"border, brush of another colour", FLOODFILLBORDER, kBlue, kRed, kRed, 16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c(10, 10);
        for (int i = 2; i <= 7; ++i) {
            c.set(i, 2, kBlue);
            c.set(i, 7, kBlue);
            c.set(2, i, kBlue);
            c.set(7, i, kBlue);
        }
        HBRUSH brush = CreateSolidBrush(k.brush);
        SelectObject(c.dc, brush);
        EXPECT_TRUE(ExtFloodFill(c.dc, 5, 5, k.key, k.type));
        EXPECT_EQ(countOf(c.img, k.counted), k.count);
        EXPECT_EQ(countOf(c.img, kBlue) + countOf(c.img, kWhite) + countOf(c.img, kRed), 100);
        SelectObject(c.dc, c.brush);
        DeleteObject(brush);
    }
}

TEST(GdiFloodFill, StaysInTheClipAndUsesBrushBackgroundAndRasterMode)
{
    Canvas c(20, 10);
    HRGN clip = CreateRectRgn(0, 0, 10, 10);
    SelectClipRgn(c.dc, clip);
    DeleteObject(clip);
    EXPECT_TRUE(ExtFloodFill(c.dc, 2, 2, kWhite, FLOODFILLSURFACE));
    EXPECT_EQ(countOf(c.img, kRed), 100);
    EXPECT_FALSE(ExtFloodFill(c.dc, 15, 2, kWhite, FLOODFILLSURFACE)); // start outside the clip
    SelectClipRgn(c.dc, nullptr);

    // Hatch over the background colour (opaque) and XOR.
    Canvas h(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
    SelectObject(h.dc, hatch);
    SetBkMode(h.dc, OPAQUE);
    SetBkColor(h.dc, kRed);
    EXPECT_TRUE(ExtFloodFill(h.dc, 0, 0, kWhite, FLOODFILLSURFACE));
    EXPECT_EQ(countOf(h.img, kRed) + countOf(h.img, kBlue), 256);
    EXPECT_GT(countOf(h.img, kBlue), 32);
    SelectObject(h.dc, h.brush);
    DeleteObject(hatch);

    Canvas x(4, 4);
    SetROP2(x.dc, R2_XORPEN);
    EXPECT_TRUE(ExtFloodFill(x.dc, 0, 0, kWhite, FLOODFILLSURFACE));
    EXPECT_EQ(countOf(x.img, RGB(0, 255, 255)), 16); // white XOR red
}

TEST(GdiFloodFill, LargeAreaWithAnUpwardMapping)
{
    // 4000 x 4000 pixels in one area that runs round a long wall: no recursion depth to run out of.
    Canvas c(4000, 4000);
    for (int y = 0; y < 3990; ++y)
        c.set(2000, y, kBlue);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 4000, -4000, nullptr);
    SetViewportOrgEx(c.dc, 0, 3999, nullptr);
    SetViewportExtEx(c.dc, 4000, 4000, nullptr);
    EXPECT_TRUE(ExtFloodFill(c.dc, 10, 3999 - 10, kWhite, FLOODFILLSURFACE)); // logical y upward
    EXPECT_EQ(countOf(c.img, kRed), 4000 * 4000 - 3990);
}
