// Paint methods of the drawing context on memory canvases and test windows: rectangles and fill
// codes, lines, clip rectangles, gradients, spot backgrounds, frames and markers.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"
#include "pixelTools.h"
#include "testDevices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pixeltest;

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Blue of the pixel at canvas column x, row y counted from the bottom.
int blueAt(const QImage& img, int x, int y) { return GetBValue(at(img, x, y)); }

// Colours within one step of each other in every channel.
bool near(COLORREF a, COLORREF b, int tol = 2)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tol && std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}
} // namespace

TEST(PaintRectangle, CornersCoverElevenByElevenInEveryForm)
{
    struct Case {
        const char* name;
        bool aligned;
        double a, b, c, d;
        int align;
    };
    const Case cases[] = {{"corner+size", false, 10, 10, 10, 10, 0},
                          {"two corners", true, 10, 10, 20, 20, 0},
                          {"two corners reversed", true, 20, 20, 10, 10, 0},
                          {"centre code 10", false, 15, 15, 10, 10, 10},
                          {"upper right code 4", false, 20, 20, 10, 10, 4}};
    for (const Case& k : cases) {
        TestMemoryDevice dev(40, 40);
        Graphics g(&dev);
        g.setFillColor(12.0); // red
        if (k.aligned)
            g.paintRectangleAligned(k.a, k.b, k.c, k.d, 1, k.align);
        else
            g.paintRectangle(k.a, k.b, k.c, k.d, 1, k.align);
        EXPECT_EQ(boxNot(dev.image(), kWhite), QRect(10, 39 - 20, 11, 11)) << k.name;
        EXPECT_EQ(count(dev.image(), kBlack), 40) << k.name;
        EXPECT_EQ(count(dev.image(), kRed), 81) << k.name;
        if (k.name == cases[0].name)
            artifact(dev.image(), "paint_rectangle_11x11", 8);
    }
}

TEST(PaintRectangle, PointsThinRectanglesAndBorderOnly)
{
    TestMemoryDevice dev(40, 40);
    Graphics g(&dev);
    g.setLineColor(9.0).paintRectangle(5, 5, 0, 0, 1);
    EXPECT_EQ(count(dev.image(), kBlue), 1);
    EXPECT_EQ(at(dev.image(), 5, 5), kBlue);
    // With XOR the single pixel takes the raster operation.
    g.setRasterMode(R2_XORPEN).paintRectangle(5, 5, 0, 0, 1);
    EXPECT_EQ(at(dev.image(), 5, 5), kBlack);
    g.paintRectangle(5, 5, 0, 0, 1).setRasterMode(13);
    EXPECT_EQ(at(dev.image(), 5, 5), kBlue);
    // One pixel wide but taller: a border, not a pixel.
    g.setLineColor(16.0).paintRectangle(20, 5, 0, 10, 1);
    EXPECT_EQ(box(dev.image(), kBlack), QRect(20, 39 - 15, 1, 11));
    // Border only: lFill 0 and fill code 160 leave the inside alone.
    for (int code : {32, 160}) {
        TestMemoryDevice d(40, 40);
        Graphics h(&d);
        h.setFillColor(12.0).setFillHatch(code).paintRectangle(10, 10, 10, 10, code == 32 ? 0 : 1);
        EXPECT_EQ(count(d.image(), kRed), 0) << code;
        EXPECT_EQ(count(d.image(), kBlack), 40) << code;
    }
    // Pen style 5 (none) with lFill 1 draws the fill alone.
    TestMemoryDevice p(40, 40);
    Graphics q(&p);
    q.setFillColor(12.0).setLinePattern(PS_NULL).paintRectangle(10, 10, 10, 10, 1);
    EXPECT_EQ(count(p.image(), kBlack), 0);
    EXPECT_EQ(boxNot(p.image(), kWhite).size(), QSize(10, 10));
}

TEST(PaintRectangle, HatchFillCodesOverAColouredBackground)
{
    QImage sheet(4 * 40, 40, QImage::Format_RGB32);
    int col = 0;
    for (int code : {131, 3, 64, 132}) {
        TestMemoryDevice dev(40, 40);
        Graphics g(&dev);
        g.setBackgroundColor(2.0).paintEraseCanvas(); // green beneath
        g.setFillColor(14.0).setFillHatchColor(16.0).setFillHatch(code);
        g.setFillPattern({{12.0, 9.0}, {9.0, 12.0}});
        g.paintRectangle(5, 5, 30, 30, 1);
        const QImage& img = dev.image();
        const int green = count(img, RGB(0, 160, 0)), yellow = count(img, RGB(255, 255, 0));
        if (code >= 128) {
            EXPECT_GT(green, 40 * 40 - 31 * 31) << code; // the background shows between the lines
            EXPECT_EQ(yellow, 0) << code;
        } else if (code == 3) {
            EXPECT_GT(yellow, 200) << code; // the gaps show the fill colour
            EXPECT_EQ(green, 40 * 40 - 31 * 31) << code;
        } else {
            // The pattern's own colours: two red and two blue pixels in every 8 x 8 tile.
            EXPECT_GT(count(img, kRed), 25) << code;
            EXPECT_GT(count(img, kBlue), 25) << code;
            EXPECT_GT(count(img, kWhite), 500) << code;
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                sheet.setPixel(col * 40 + x, y, img.pixel(x, y));
        ++col;
    }
    artifact(sheet, "hatches_131_3_64_132", 4);
    // setFillPattern writes row 1 into entries 57 and up.
    TestMemoryDevice dev(8, 8);
    Graphics g(&dev);
    g.setFillPattern({{1.0, 2.0}});
    EXPECT_EQ(g._aFillPattern[56], Graphics::changeNum2Bgr(1));
    EXPECT_EQ(g._aFillPattern[57], Graphics::changeNum2Bgr(2));
    EXPECT_EQ(g._aFillPattern[58], 0xFFFFFFu);
    EXPECT_EQ(g._aFillPattern[0], 0xFFFFFFu);
    // More than 8 rows or columns are cut off, not written past the pattern.
    g.setFillPattern(std::vector<std::vector<ColorArg>>(12, std::vector<ColorArg>(12, ColorArg{16.0})));
    EXPECT_EQ(g._aFillPattern[0], 0u);
}

TEST(PaintLine, EndsCapsPatternsAndXor)
{
    TestMemoryDevice dev(40, 30);
    Graphics g(&dev);
    g.paintLine(10, 10, 20, 10);
    EXPECT_EQ(box(dev.image(), kBlack), QRect(10, 29 - 10, 10, 1));

    TestMemoryDevice sq(40, 30);
    Graphics s(&sq);
    s.setLineCap(2).setLineWidth(5).paintLine(10, 10, 20, 10);
    const QRect r = box(sq.image(), kBlack);
    EXPECT_LE(r.left(), 8);
    EXPECT_GE(r.right(), 21);
    EXPECT_EQ(r.height(), 5);

    TestMemoryDevice dot(60, 10);
    Graphics d(&dot);
    d.setBackgroundColor(12.0).paintEraseCanvas().setLinePattern(PS_DOT).paintLine(0, 5, 60, 5);
    EXPECT_EQ(count(dot.image(), kRed) + count(dot.image(), kBlack), 600);
    EXPECT_GT(count(dot.image(), kBlack), 10);
    EXPECT_LT(count(dot.image(), kBlack), 50); // gaps show the red beneath

    TestMemoryDevice x(80, 60);
    Graphics xr(&x);
    xr.setBackgroundColor(11.0).paintEraseCanvas().setFillColor(4.0).paintRectangle(10, 10, 30, 30, 1);
    const QImage before = x.image().copy();
    xr.setRasterMode(R2_XORPEN).setLineColor(9.0);
    xr.paintLine(3, 2, 77, 51);
    artifact(x.image(), "paint_xor_line_once", 6);
    EXPECT_NE(x.image(), before);
    xr.paintLine(3, 2, 77, 51);
    EXPECT_EQ(x.image(), before);
    artifact(x.image(), "paint_xor_line_twice", 6);
    // Line caps: codes other than 1 and 2 store flat caps.
    EXPECT_EQ(g.setLineCap(0)._nLineCap, 0x11200);
    EXPECT_EQ(g.setLineCap(3)._nLineCap, 0x11200);
    EXPECT_EQ(g.setLineCap(1)._nLineCap, 0x10000);
}

TEST(ClipRegion, RectanglesInPixelsAndWorldUnits)
{
    struct Case {
        const char* name;
        double fx, ox;
        double x, y, w, h;
        int world, align;
        QRect expect; // image rows (top down)
    };
    const Case cases[] = {
        {"single pixel", 1, 0, 0, 0, 0, 0, 0, 0, QRect(0, 299, 1, 1)},
        {"pixels", 1, 0, 10, 20, 100, 50, 0, 0, QRect(10, 229, 101, 51)},
        {"world", 2, 5, 10, 10, 10, 10, 1, 0, QRect(25, 299 - 45, 21, 21)},
        {"pixels ignore world", 2, 5, 10, 10, 10, 10, 0, 0, QRect(10, 299 - 20, 11, 11)},
        {"centre code", 1, 0, 20, 20, 10, 10, 0, 10, QRect(15, 299 - 25, 11, 11)},
    };
    for (const Case& k : cases) {
        TestWindowDevice win(400, 300);
        Graphics g(&win);
        g.setWorldSystem(k.fx, k.fx).setWorldOrigin(k.ox, k.ox);
        g.setClipRegion(k.x, k.y, k.w, k.h, k.world, k.align);
        g.setBackgroundColor(12.0).paintEraseCanvas();
        EXPECT_EQ(box(win.surface(), kRed), k.expect) << k.name;
        EXPECT_EQ(box(*backingImage(g), kRed), k.expect) << k.name; // the backing DC is clipped alike
        if (k.name == cases[1].name) {
            EXPECT_EQ(g._nClipX, 10u);
            EXPECT_EQ(g._nClipY, 20u);
            EXPECT_EQ(g._nClipWidth, 100u);
            EXPECT_EQ(g._nClipHeight, 50u);
            artifact(win.surface(), "clip_10_20_100_50", 2);
        }
    }
    TestWindowDevice win(50, 40);
    Graphics g(&win);
    g.setClipRegion(5, 5, 5, 5).setClipRegion();
    g.setBackgroundColor(12.0).paintEraseCanvas();
    EXPECT_EQ(count(win.surface(), kRed), 50 * 40);
    EXPECT_EQ(g._nClipWidth, 50u);
}

TEST(GradientCanvas, BandsStrengthsAndDirections)
{
    auto column = [](double s, int dir, COLORREF bg, COLORREF gr, int w = 1, int h = 100) {
        auto dev = std::make_unique<TestMemoryDevice>(w, h);
        Graphics g(dev.get());
        g.setBackgroundColor(Color(GetRValue(bg), GetGValue(bg), GetBValue(bg)))
            .setGradientColor(Color(GetRValue(gr), GetGValue(gr), GetBValue(gr)))
            .paintGradientCanvas(s, dir);
        return dev;
    };
    auto s10 = column(10, 1, RGB(0, 0, 0), RGB(0, 0, 200));
    EXPECT_EQ(blueAt(s10->image(), 0, 0), 2);
    EXPECT_EQ(blueAt(s10->image(), 0, 99), 200);
    auto s20 = column(20, 1, RGB(0, 0, 0), RGB(0, 0, 200));
    EXPECT_EQ(blueAt(s20->image(), 0, 9), 200);
    for (int y = 9; y < 100; ++y)
        EXPECT_EQ(blueAt(s20->image(), 0, y), 200) << y;
    EXPECT_LT(blueAt(s20->image(), 0, 8), 200);
    auto s0 = column(0.05, 2, RGB(10, 20, 30), RGB(0, 0, 200));
    EXPECT_EQ(count(s0->image(), RGB(10, 20, 30)), 100);
    auto same = column(15, 0, RGB(10, 20, 30), RGB(10, 20, 30));
    EXPECT_EQ(count(same->image(), RGB(10, 20, 30)), 100);
    auto down = column(10, 0, RGB(0, 0, 0), RGB(0, 0, 200));
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(blueAt(down->image(), 0, y), blueAt(s10->image(), 0, 99 - y)) << y;
    auto fall = column(10, 3, RGB(200, 0, 0), RGB(0, 0, 0), 100, 1);
    int last = 256;
    for (int x = 0; x < 100; ++x) {
        const int red = GetRValue(at(fall->image(), x, 0));
        EXPECT_LE(red, last) << x;
        last = red;
    }
    EXPECT_EQ(last, 0);
    auto right = column(10, 2, RGB(200, 0, 0), RGB(0, 0, 0), 100, 1);
    EXPECT_EQ(GetRValue(at(right->image(), 99, 0)), GetRValue(at(fall->image(), 0, 0)));
}

TEST(SpotCanvas, ModesStrengthsAndFallbacks)
{
    const COLORREF bg = RGB(153, 204, 153), gr = RGB(222, 240, 222);
    QImage sheet(4 * 82, 2 * 62, QImage::Format_RGB32);
    sheet.fill(0xff000000u);
    for (int mode = 0; mode < 8; ++mode) {
        TestMemoryDevice dev(80, 60);
        Graphics g(&dev);
        g.setBackgroundColor(Color(153, 204, 153)).setGradientColor(Color(222, 240, 222)).paintSpotCanvas(15, mode);
        const QImage& img = dev.image();
        if (mode >= 4) {
            // The background colour sits in the spot's corner; the far corner is the gradient colour.
            const int cx = (mode == 4 || mode == 5) ? 79 : 0;
            const int cy = (mode == 5 || mode == 6) ? 0 : 59;
            EXPECT_TRUE(near(at(img, cx, cy), bg)) << mode;
            EXPECT_EQ(at(img, 79 - cx, 59 - cy), gr) << mode;
        }
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                sheet.setPixel((mode % 4) * 82 + 1 + x, (mode / 4) * 62 + 1 + y, img.pixel(x, y));
    }
    artifact(sheet, "spot_modes_0_to_7", 3);

    // Shell style: green corner darkening to black towards the lower right.
    TestMemoryDevice shell(160, 120);
    Graphics s(&shell);
    s.setBackgroundColor(Color(153, 204, 153)).setGradientColor(16.0).paintSpotCanvas(10, 7);
    EXPECT_TRUE(near(at(shell.image(), 0, 119), bg));
    EXPECT_LT(GetGValue(at(shell.image(), 159, 0)), 10);
    artifact(shell.image(), "spot_shell_black", 2);

    // Weak strengths erase, whatever the mode; equal colours give a uniform canvas.
    for (double st : {0.05, -3.0}) {
        TestMemoryDevice d(40, 30);
        Graphics h(&d);
        h.setBackgroundColor(4.0).setGradientColor(9.0).paintSpotCanvas(st, 7);
        EXPECT_EQ(count(d.image(), RGB(160, 0, 0)), 1200) << st;
    }
    TestMemoryDevice u(40, 30);
    Graphics uu(&u);
    uu.setBackgroundColor(4.0).setGradientColor(4.0).paintSpotCanvas(12, 7);
    EXPECT_EQ(count(u.image(), RGB(160, 0, 0)), 1200);
    // Above 20 draws as 20; no arguments draws strength 6 in mode 7.
    TestMemoryDevice a(60, 40), b(60, 40), c(60, 40), e(60, 40);
    Graphics ga(&a), gb(&b), gc(&c), ge(&e);
    for (Graphics* x : {&ga, &gb, &gc, &ge})
        x->setBackgroundColor(2.0).setGradientColor(15.0);
    ga.paintSpotCanvas(25, 7);
    gb.paintSpotCanvas(20, 7);
    gc.paintSpotCanvas();
    ge.paintSpotCanvas(6, 7);
    EXPECT_EQ(a.image(), b.image());
    EXPECT_EQ(c.image(), e.image());
    // In black-and-white mode the spot is painted from white at strength 5.
    TestMemoryDevice bw(60, 40);
    Graphics gbw(&bw);
    gbw.setBlackAndWhite().setGradientColor(16.0).paintSpotCanvas(15, 7);
    EXPECT_TRUE(near(at(bw.image(), 0, 39), kWhite));
    EXPECT_EQ(gbw._nBackgrColor, kWhite);
}

TEST(SpotCanvas, SpotAreaClipsAndRestores)
{
    TestMemoryDevice dev(100, 80);
    Graphics g(&dev);
    g.setClipRegion(0, 0, 100, 80, 0);
    g.setBackgroundColor(12.0).setGradientColor(9.0).paintSpotArea(10, 10, 30, 20, 10.0, 0, 7);
    EXPECT_EQ(boxNot(dev.image(), kWhite), QRect(10, 79 - 30, 31, 21));
    EXPECT_EQ(g._nClipWidth, 100u);
    g.setBackgroundColor(16.0).paintEraseCanvas();
    EXPECT_EQ(count(dev.image(), kBlack), 8000);
}

TEST(FrameCanvas, FrameAlongTheCanvasEdge)
{
    for (int width : {1, 3}) {
        TestMemoryDevice dev(50, 40);
        Graphics g(&dev);
        g.setBackgroundColor(12.0).paintEraseCanvas().setLineWidth(width).setLineColor(9.0).paintFrameCanvas();
        EXPECT_EQ(at(dev.image(), 0, 0), kBlue) << width;
        EXPECT_EQ(at(dev.image(), 49, 39), kBlue) << width;
        EXPECT_EQ(at(dev.image(), 25, 20), kRed) << width; // the inside is never filled
    }
}

TEST(Markers, FourteenStylesSizesAndTips)
{
    QImage sheet(14 * 24, 24, QImage::Format_RGB32);
    for (int s = 1; s <= 14; ++s) {
        TestMemoryDevice dev(24, 24);
        Graphics g(&dev);
        g.setMarkerSurface(s).setMarkerSize(12).setFillColor(12.0).setLineColor(9.0).paintMarker(12, 12);
        const QImage& img = dev.image();
        const QRect ink = boxNot(img, kWhite);
        EXPECT_FALSE(ink.isNull()) << s;
        if (s == 1) {
            EXPECT_EQ(count(img, kBlue), 1);
            EXPECT_EQ(at(img, 12, 12), kBlue);
        }
        if (s == 5 || s == 7) {
            EXPECT_EQ(at(img, 12, 12), kWhite) << s; // hollow
        }
        if (s == 6 || s == 8) {
            EXPECT_EQ(at(img, 12, 12), kRed) << s; // filled
        }
        if (s == 11) { // arrow pointing right: everything left of the tip
            EXPECT_EQ(ink.right(), 12);
        }
        if (s == 13) { // pointing up: everything below the tip (image rows grow downward)
            EXPECT_EQ(ink.top(), 23 - 12);
        }
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                sheet.setPixel((s - 1) * 24 + x, y, img.pixel(x, y));
    }
    artifact(sheet, "markers_1_to_14", 4);
    // A tiny size still draws; more pixels per inch give a bigger symbol; unequal ones an ellipse.
    TestMemoryDevice tiny(10, 10);
    Graphics t(&tiny);
    t.setMarkerSurface(2).setMarkerSize(0.01).paintMarker(5, 5);
    EXPECT_EQ(count(tiny.image(), kBlack), 3); // two one-pixel arms each way, the centre shared
    TestMemoryDevice lo(60, 60, 96), hi(60, 60, 192);
    Graphics gl(&lo), gh(&hi);
    gl.setMarkerSurface(7).setMarkerSize(12).paintMarker(30, 30);
    gh.setMarkerSurface(7).setMarkerSize(12).paintMarker(30, 30);
    EXPECT_GT(boxNot(hi.image(), kWhite).width(), boxNot(lo.image(), kWhite).width());
    // The marker pen is solid whatever the line pattern.
    TestMemoryDevice sol(30, 30);
    Graphics gs(&sol);
    gs.setLinePattern(PS_DOT).setMarkerSurface(9).setMarkerSize(20).paintMarker(15, 15);
    EXPECT_EQ(count(sol.image(), kBlack), boxNot(sol.image(), kWhite).width());
}

namespace {
// A printer job (type 1): its page DC has rows counted from the top of the printable page.
class TestPrinterDevice : public GraphicsDevice {
public:
    TestPrinterDevice(int w, int h) : page_(w, h, QImage::Format_RGB32)
    {
        page_.fill(0xffffffffu);
        dc_ = gdiCreateDcForImage(&page_, 300, 300);
        setUpwardMapping(dc_, w, h);
    }
    ~TestPrinterDevice() override { DeleteDC(dc_); }
    int deviceType() const override { return 1; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, page_.width(), page_.height()); }
    void draw(ObjectShape& o) override { o.drawWith(dc_); }
    QImage& page() { return page_; }

private:
    QImage page_;
    HDC dc_;
};
} // namespace

TEST(ClipRegion, PrinterRowsCountFromThePageTop)
{
    TestPrinterDevice printer(200, 100);
    Graphics g(&printer, 20, 10, 100, 50);
    EXPECT_EQ(g._nPixProInchX, 300u);
    g.setClipRegion(25, 15, 10, 10);
    g.setBackgroundColor(12.0).paintEraseCanvas();
    EXPECT_EQ(box(printer.page(), kRed), QRect(25, 99 - 25, 11, 11));
}

// A pixel clip names pixels of the device canvas, counted from its lower-left corner: it lands on
// them whatever part of the device the context covers and whatever height the DC is mapped by. A
// world clip goes through the context's mapping, its canvas origin included.
TEST(ClipRegion, PixelClipsLandOnTheNamedDevicePixelsOnEveryContext)
{
    struct Clip {
        double x, y, w, h;
        int world;
    };
    struct Case {
        const char* name;
        int kind;                   // 0 memory canvas, 1 window (with a 20-row toolbar), 2 printer job
        int ox, oy, cw, ch;         // the context: whole device when cw is 0, else a part at (ox, oy)
        Clip clip;
        QRect expect;               // image rows, top down
    };
    // Devices of 200 x 120 pixels (the window's client area holds its toolbar on top).
    const Case cases[] = {
        {"memory, whole canvas", 0, 0, 0, 0, 0, {10, 20, 30, 15, 0}, QRect(10, 119 - 35, 31, 16)},
        {"memory, part at an origin", 0, 40, 30, 100, 60, {50, 40, 30, 15, 0}, QRect(50, 119 - 55, 31, 16)},
        {"memory, part, world units", 0, 40, 30, 100, 60, {10, 10, 30, 15, 1}, QRect(50, 119 - 55, 31, 16)},
        {"window, whole canvas", 1, 0, 0, 0, 0, {10, 20, 30, 15, 0}, QRect(10, 119 - 35, 31, 16)},
        {"window, part at an origin", 1, 40, 30, 100, 60, {50, 40, 30, 15, 0}, QRect(50, 119 - 55, 31, 16)},
        {"printer, whole page", 2, 0, 0, 0, 0, {10, 20, 30, 15, 0}, QRect(10, 119 - 35, 31, 16)},
        {"printer, area at an origin", 2, 20, 10, 100, 50, {25, 15, 10, 10, 0}, QRect(25, 119 - 25, 11, 11)},
        {"printer, area, world units", 2, 20, 10, 100, 50, {5, 5, 10, 10, 1}, QRect(25, 119 - 25, 11, 11)},
    };
    for (const Case& k : cases) {
        TestMemoryDevice memory(200, 120);
        TestWindowDevice window(200, 120, 20);
        TestPrinterDevice printer(200, 120);
        GraphicsDevice* device = k.kind == 0 ? static_cast<GraphicsDevice*>(&memory)
                                 : k.kind == 1 ? static_cast<GraphicsDevice*>(&window)
                                               : static_cast<GraphicsDevice*>(&printer);
        QImage& image = k.kind == 0 ? memory.image() : k.kind == 1 ? window.surface() : printer.page();
        image.fill(0xffffffffu);
        std::unique_ptr<Graphics> g = k.cw == 0 ? std::make_unique<Graphics>(device)
                                                : std::make_unique<Graphics>(device, k.ox, k.oy, k.cw, k.ch);
        g->setClipRegion(k.clip.x, k.clip.y, k.clip.w, k.clip.h, k.clip.world);
        // A rectangle far larger than the device: the clip alone decides what is drawn.
        g->setFillColor(12.0).setLineColor(12.0).paintRectangle(-1000, -1000, 3000, 3000, 1);
        EXPECT_EQ(boxNot(image, kWhite), k.expect) << k.name;
        if (k.kind == 1 && k.cw == 0) {
            // The backing bitmap holds the toolbar's rows above the canvas, as the window does.
            const QImage* backing = backingImage(*g);
            ASSERT_NE(backing, nullptr);
            EXPECT_EQ(box(*backing, kRed), k.expect) << k.name;
        }
    }
}

// Symbols 1 to 10 have one geometry for the single marker and the marker group: at 12 points and
// 96 pixels per inch the half size is 8 pixels and the diagonal half size 6, a line leaves out its
// end point (the diagonal cross spans 13 columns and 12 rows), and both objects draw the
// same pixels.
TEST(Markers, SingleMarkerAndMarkerGroupShareTheSymbolGeometry)
{
    struct Box {
        int symbol, width, height;
    } boxes[] = {{2, 16, 16}, {3, 13, 12}, {5, 16, 16}, {7, 13, 13}, {9, 16, 1}, {10, 1, 16}};
    for (const Box& b : boxes) {
        TestMemoryDevice dev(24, 24);
        Graphics g(&dev);
        g.setMarkerSurface(b.symbol).setMarkerSize(12).setLineColor(9.0).paintMarker(12, 12);
        const QRect ink = boxNot(dev.image(), kWhite);
        EXPECT_EQ(ink.width(), b.width) << b.symbol;
        EXPECT_EQ(ink.height(), b.height) << b.symbol;
    }
    for (int s = 1; s <= 10; ++s) {
        TestMemoryDevice one(24, 24), group(24, 24);
        Graphics g1(&one), g2(&group);
        g1.setMarkerSurface(s).setMarkerSize(12).setFillColor(12.0).setLineColor(9.0).paintMarker(12, 12);
        g2.setMarkerSurface(s).setMarkerSize(12).setFillColor(12.0).setLineColor(9.0);
        g2.paintMarkerGroup(std::vector<MarkerPoint>{MarkerPoint{12, 12}});
        EXPECT_EQ(one.image(), group.image()) << s;
    }
}
