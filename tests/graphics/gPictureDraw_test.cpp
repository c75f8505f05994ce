// Bitmap drawing: placement, stretching, tiles, turns and transparency of pictures on a canvas.
#include "codecTestUtil.h"

#include "graphics/canvases/gMemory.h"
#include "graphics/windows/gTopAppWindow.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/gui/window_qt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

using namespace codectest;

namespace {

std::string artifact(const std::string& name)
{
    const std::string dir = std::string(MVK_BINARY_DIR) + "/artifacts/graphics";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kGrey = 0x808080;

// A w x h picture in four quadrants (upright): red upper left, green upper right, blue lower left,
// yellow lower right.
PixelBuffer quadrants(int w, int h)
{
    return makePicture(w, h, [&](int x, int y) {
        const bool right = x >= w / 2, lower = y >= h / 2;
        return 0xFF000000u | (lower ? (right ? kYellow : kBlue) : (right ? kGreen : kRed));
    });
}

std::string quadrantPng(int w, int h)
{
    const std::string file = artifact("quadrants_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    if (!std::filesystem::exists(file)) {
        const PixelBuffer p = quadrants(w, h);
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, p.pixel(x, y));
        // Tests run in parallel processes: the picture appears whole, by a rename, or not at all.
        const std::string part = file + "." + std::to_string(QCoreApplication::applicationPid()) + ".png";
        img.save(QString::fromStdString(part));
        std::filesystem::rename(part, file);
    }
    return file;
}

// A grey memory canvas.
struct Canvas {
    Canvas(int w, int h) : m(2, w, h, false) { m._oGraphics->setFillColor(Color(128, 128, 128)).setLineColor(Color(128, 128, 128)).paintRectangle(0, 0, w, h, 1); }
    // Pixel at canvas point (x, y), y up.
    std::uint32_t at(int x, int y)
    {
        PixelBuffer p;
        gdiDcPixels(m.getMemoryDc(), p);
        return p.pixel(x, p.height - 1 - y) & 0xFFFFFFu;
    }
    Graphics& g() { return *m._oGraphics; }
    GMemory m;
};

TEST(PictureDrawTest, PlacementStretchAndTiles)
{
    const std::string png = quadrantPng(10, 6);
    {
        Canvas c(40, 30); // stretched over the canvas
        c.g().paintBmpCanvas(png);
        EXPECT_EQ(c.at(0, 29), kRed);
        EXPECT_EQ(c.at(39, 29), kGreen);
        EXPECT_EQ(c.at(0, 0), kBlue);
        EXPECT_EQ(c.at(39, 0), kYellow);
    }
    {
        Canvas c(25, 12); // tiles from the upper-left corner, the last ones cut
        c.g().paintBmpRepeat(png);
        EXPECT_EQ(c.at(0, 11), kRed);
        EXPECT_EQ(c.at(10, 11), kRed);
        EXPECT_EQ(c.at(20, 11), kRed);
        EXPECT_EQ(c.at(15, 11), kGreen);
        EXPECT_EQ(c.at(24, 11), kRed); // the third column cut to 5 pixels
        EXPECT_EQ(c.at(0, 5), kRed); // the second row of tiles starts 6 rows down
        EXPECT_EQ(c.at(0, 0), kBlue);
    }
    {
        Canvas c(40, 30); // own size at a point; one zero size is enough for the own size
        c.g().paintBmpStretched(5, 5, 0, 20, png);
        EXPECT_EQ(c.at(5, 5), kBlue);   // lower-left pixel at the point
        EXPECT_EQ(c.at(14, 10), kGreen); // upper-right pixel
        EXPECT_EQ(c.at(4, 5), kGrey);
        EXPECT_EQ(c.at(15, 5), kGrey);
        EXPECT_EQ(c.at(5, 11), kGrey);
        EXPECT_EQ(c.at(5, 4), kGrey);
    }
    {
        Canvas c(40, 30); // stretched to a box centred on the point
        c.g().paintBmpStretched(20, 15, 20, 12, png, 10);
        EXPECT_EQ(c.at(10, 9), kBlue);
        EXPECT_EQ(c.at(29, 20), kGreen);
        EXPECT_EQ(c.at(9, 9), kGrey);
        EXPECT_EQ(c.at(30, 20), kGrey);
    }
    {
        Canvas c(40, 30); // restore: own size at the world origin
        c.g().setWorldOrigin(3, 4);
        c.g().paintBmpRestore(png);
        EXPECT_EQ(c.at(3, 4), kBlue);
        EXPECT_EQ(c.at(12, 9), kGreen);
    }
}

TEST(PictureDrawTest, TurnsAndInversion)
{
    const std::string png = quadrantPng(10, 6);
    struct Case {
        int turn;
        int w, h;
        std::uint32_t upperLeft, upperRight, lowerLeft;
    };
    const Case cases[] = {
        {0, 10, 6, kRed, kGreen, kBlue},
        {1, 6, 10, kBlue, kRed, kYellow},
        {2, 10, 6, kYellow, kBlue, kGreen},
        {3, 6, 10, kGreen, kYellow, kRed},
        {4, 10, 6, kBlue, kYellow, kRed},
        {5, 10, 6, kGreen, kRed, kYellow},
        {7, 10, 6, kRed, kGreen, kBlue},
        {11, 6, 10, kBlue ^ 0xFFFFFF, kRed ^ 0xFFFFFF, kYellow ^ 0xFFFFFF},
        {17, 10, 6, kRed ^ 0xFFFFFF, kGreen ^ 0xFFFFFF, kBlue ^ 0xFFFFFF},
    };
    for (const Case& k : cases) {
        Canvas c(30, 30);
        c.g().paintBmpOriginal(0, 0, png, 0, false, 9999, k.turn);
        EXPECT_EQ(c.at(0, k.h - 1), k.upperLeft) << k.turn;
        EXPECT_EQ(c.at(k.w - 1, k.h - 1), k.upperRight) << k.turn;
        EXPECT_EQ(c.at(0, 0), k.lowerLeft) << k.turn;
        EXPECT_EQ(c.at(k.w, 0), kGrey) << k.turn;
        EXPECT_EQ(c.at(0, k.h), kGrey) << k.turn;
    }
}

TEST(PictureDrawTest, TransparentColour)
{
    const std::string png = quadrantPng(10, 6);
    const int live = gdiLiveObjectCount();
    const int dcs = gdiLiveDcCount();
    {
        Canvas c(30, 30); // 9999: the upper-left pixel's colour (red) shows the canvas
        c.g().paintBmpOriginal(0, 0, png, 0, true);
        EXPECT_EQ(c.at(0, 5), kGrey);
        EXPECT_EQ(c.at(9, 5), kGreen);
        EXPECT_EQ(c.at(0, 0), kBlue);
    }
    {
        Canvas c(30, 30); // turned 180 degrees: the former lower-right pixel (yellow) is the key
        c.g().paintBmpOriginal(0, 0, png, 0, true, 9999, 2);
        EXPECT_EQ(c.at(0, 5), kGrey);
        EXPECT_EQ(c.at(9, 0), kRed);
    }
    {
        Canvas c(30, 30); // a colour code is an RGB value: 15 is a very dark red, not white
        c.g().paintBmpOriginal(0, 0, png, 0, true, 15);
        EXPECT_EQ(c.at(0, 5), kRed);
        c.g().paintBmpOriginal(0, 0, png, 0, true, RGB(0, 0, 255));
        EXPECT_EQ(c.at(0, 0), kBlue); // blue drawn over blue: still blue, the canvas kept there
    }
    // Every drawing and the canvases released everything they made.
    EXPECT_EQ(gdiLiveObjectCount(), live);
    EXPECT_EQ(gdiLiveDcCount(), dcs);
}

TEST(PictureDrawTest, SourcesAndScreenWindows)
{
    // A caller's bitmap is drawn and left unchanged; a text that is neither file nor resource draws nothing.
    const PixelBuffer q = quadrants(4, 2);
    HBITMAP bmp = gdiBitmapFromPixels(q);
    {
        Canvas c(20, 20);
        c.g().paintBmpOriginal(2, 2, bmp, 0, false, 9999, 1);
        EXPECT_EQ(c.at(2, 2), kYellow);
        c.g().paintBmpCanvas(std::string("no such picture"));
        c.g().paintBmpCanvas(ImageSource());
        c.g().paintBmpCanvas(ImageSource::resource("X", "other.dll"));
        EXPECT_EQ(c.at(10, 10), kGrey);
    }
    PixelBuffer still;
    ASSERT_TRUE(gdiBitmapPixels(bmp, still));
    EXPECT_TRUE(samePixels(still, q));
    DeleteObject(bmp);

    // On a screen window a transparent picture keeps the earlier content in the window and its
    // backing bitmap alike.
    GTopAppWindow w(nullptr);
    w.Size(SIZE{100, 80});
    w.Show();
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
    w._oGraphics->setFillColor(Color(128, 128, 128)).setLineColor(Color(128, 128, 128)).paintRectangle(0, 0, 100, 80, 1);
    w._oGraphics->paintBmpOriginal(0, 0, quadrantPng(10, 6), 0, true);
    PixelBuffer backing;
    ASSERT_TRUE(gdiBitmapPixels(w._oGraphics->_pRefreshBmp, backing));
    QImage& surface = surfaceWidgetOf(w)->surface();
    const int h = surface.height();
    EXPECT_EQ(surface.pixel(0, h - 6) & 0xFFFFFFu, kGrey);
    EXPECT_EQ(surface.pixel(9, h - 6) & 0xFFFFFFu, kGreen);
    EXPECT_EQ(backing.pixel(0, backing.height - 6) & 0xFFFFFFu, kGrey);
    EXPECT_EQ(backing.pixel(9, backing.height - 6) & 0xFFFFFFu, kGreen);
}

} // namespace
