// Memory canvas, canvas areas written as BMP and GIF files, and window pictures; every written file
// is decoded by an independent decoder (Qt's readers, ImageMagick where installed).
#include "codecTestUtil.h"

#include "graphics/canvases/gEnhMetaFile.h"
#include "graphics/canvases/gMemory.h"
#include "graphics/windows/gTopAppWindow.h"
#include "graphics/imageBmp.h"
#include "graphics/imageFunct.h"
#include "graphics/imageGif.h"
#include "graphics/windowPictures.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/windowPicture.h"
#include "tests/common/guardTime.h"
#include "tests/common/wholeWindow.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace codectest;

namespace {

std::string artifact(const std::string& name)
{
    const std::string dir = std::string(MVK_BINARY_DIR) + "/artifacts/graphics";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

void pump()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Four quadrants in colours of the GIF writer's table (exact round trip): red lower left, green lower
// right, blue upper left, yellow upper right; a white dot at canvas point (1, 1).
template <class Base>
class Quadrants : public Base {
public:
    using Base::Base;
    int paints = 0;
    void paint() override
    {
        ++paints;
        Graphics& g = *this->_oGraphics;
        const double w = g._oDim.cx, h = g._oDim.cy;
        auto box = [&](double x, double y, double bw, double bh, Color c) {
            g.setFillColor(c).setLineColor(c);
            g.paintRectangle(x, y, bw, bh, 1);
        };
        box(0, 0, w / 2, h / 2, Color(255, 0, 0));
        box(w / 2, 0, w - w / 2, h / 2, Color(0, 255, 0));
        box(0, h / 2, w / 2, h - h / 2, Color(0, 0, 255));
        box(w / 2, h / 2, w - w / 2, h - h / 2, Color(255, 255, 0));
        box(1, 1, 1, 1, Color(255, 255, 255));
    }
};

// Pixel of an upright picture at canvas point (x, y), y up.
std::uint32_t at(const PixelBuffer& p, int x, int y) { return p.pixel(x, p.height - 1 - y) & 0xFFFFFFu; }

TEST(GMemoryTest, SourcesAndSizes)
{
    struct Case {
        ImageSource source;
        LONG w, h;
        LONG ew, eh;
        int type;
    };
    const Case cases[] = {
        {2, 0, 0, 500, 500, 2},
        {2, 300, 0, 300, 500, 2},
        {2, 40, 30, 40, 30, 2},
        {3, 40, 30, 0, 0, 0},
        {ImageSource(), 40, 30, 0, 0, 0},
        {ImageSource("no such file or resource"), 40, 30, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GMemory m(c.source, c.w, c.h, false);
        EXPECT_EQ(m.memWidth(), c.ew);
        EXPECT_EQ(m.memHeight(), c.eh);
        EXPECT_EQ(m._nDeviceTyp, c.type);
        EXPECT_EQ(m.getMemoryDc() != nullptr, c.type == 2);
        const BoundingBox a = m.canvasArea();
        EXPECT_EQ(a.Width(), c.ew);
        if (c.type == 0) {
            EXPECT_EQ(m.getMemoryHandle(), nullptr);
            EXPECT_EQ(m.getMemoryObject()->Handle(), nullptr);
            const std::string none = artifact("gmemory_none.bmp");
            std::filesystem::remove(none);
            m.getMemoryFile(none);
            EXPECT_FALSE(std::filesystem::exists(none));
        }
    }
}

TEST(GMemoryTest, BitmapResourcesOfTheProgram)
{
    GMemory art("bmpGauss", 0, 0, false); // one of the tools window's pictures, built into the program
    EXPECT_EQ(art.memWidth(), 120);
    EXPECT_EQ(art.memHeight(), 64);
    EXPECT_EQ(art._nDeviceTyp, 2);
    GMemory other(ImageSource::resource("bmpGauss", "other.dll"), 0, 0, false); // no other modules here
    EXPECT_EQ(other.getMemoryDc(), nullptr);
}

TEST(GMemoryTest, ImageFilesAreStretchedToTheRequestedSize)
{
    const std::string png = artifact("gmemory_source.png");
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    img.setPixel(0, 0, qRgb(255, 0, 0));
    ASSERT_TRUE(img.save(QString::fromStdString(png)));
    GMemory own(png, 0, 0, false);
    EXPECT_EQ(own.memWidth(), 8);
    EXPECT_EQ(own.memHeight(), 4);
    GMemory wide(png, 16, 0, false); // width only: stretched to 16 at its own height
    EXPECT_EQ(wide.memWidth(), 16);
    EXPECT_EQ(wide.memHeight(), 4);
    PixelBuffer pixels;
    ASSERT_TRUE(gdiBitmapPixels(wide.getMemoryHandle(), pixels));
    EXPECT_EQ(pixels.pixel(0, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(pixels.pixel(1, 0) & 0xFFFFFFu, 0xFF0000u); // the red pixel, doubled
    EXPECT_EQ(pixels.pixel(2, 0) & 0xFFFFFFu, 0x0A141Eu);
}

TEST(GMemoryTest, PaintProtocolSnapshotsAndFiles)
{
    Quadrants<GMemory> big(2, 1000, 1000, false);
    EXPECT_EQ(big.paints, 0);
    big.paintNew();
    EXPECT_EQ(big.paints, 1);
    Quadrants<GMemory> thin(2, 10, 200, false);
    thin.paintNew();
    EXPECT_EQ(thin.paints, 0);

    Quadrants<GMemory> m(2, 40, 30, false);
    m.paintNew();
    HBITMAP first = m.getMemoryHandle();
    ASSERT_NE(first, nullptr);
    PixelBuffer before;
    ASSERT_TRUE(gdiBitmapPixels(first, before));
    EXPECT_EQ(at(before, 0, 0), 0xFF0000u);
    EXPECT_EQ(at(before, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(at(before, 39, 29), 0xFFFF00u);
    m._oGraphics->setFillColor(16).setLineColor(16).paintRectangle(0, 0, 40, 30, 1);
    EXPECT_EQ(m.getMemoryHandle(), first);
    PixelBuffer after;
    ASSERT_TRUE(gdiBitmapPixels(first, after));
    EXPECT_TRUE(samePixels(before, after));
    auto object = m.getMemoryObject();
    ASSERT_NE(object->Handle(), nullptr);
    PixelBuffer black;
    ASSERT_TRUE(gdiBitmapPixels(object->Handle(), black));
    EXPECT_EQ(at(black, 5, 5), 0x000000u);

    // The canvas as a BMP file: independent decoders see the painted picture upright.
    m.paintNew();
    const std::string file = artifact("gmemory_canvas.bmp");
    m.getMemoryFile(file);
    const auto qt = decodeWithQt(file);
    ASSERT_TRUE(qt);
    EXPECT_TRUE(samePixels(*qt, before));
    if (haveImageMagick()) {
        const auto im = decodeWithImageMagick(file, 40, 30);
        ASSERT_TRUE(im);
        EXPECT_TRUE(samePixels(*im, before));
    }
    m.destroy();
    m.destroy();
    EXPECT_EQ(m.getMemoryDc(), nullptr);
}

TEST(GMemoryTest, ACallersBitmapIsCopiedNeverChanged)
{
    PixelBuffer source(6, 4, 0xFF112233u);
    HBITMAP callers = gdiBitmapFromPixels(source);
    {
        GMemory m(callers, 12, 8, false);
        EXPECT_EQ(m.memWidth(), 12);
        m._oGraphics->setFillColor(16).setLineColor(16).paintRectangle(0, 0, 12, 8, 1);
    }
    PixelBuffer still;
    ASSERT_TRUE(gdiBitmapPixels(callers, still));
    EXPECT_TRUE(samePixels(still, source));
    DeleteObject(callers);
}

TEST(PictureFilesTest, BmpAreasFollowTheAreaRule)
{
    Quadrants<GMemory> m(2, 40, 30, false);
    m.paintNew();
    PixelBuffer canvas;
    ASSERT_TRUE(gdiBitmapPixels(m.getMemoryHandle(), canvas));
    // A 2 x 2 area at the lower left: 70 bytes, lowest row first.
    const std::string small = artifact("area_2x2.bmp");
    m._oGraphics->setBmpAreaToFile(0, 0, 2, 2, small);
    const auto bytes = readBytes(small);
    ASSERT_EQ(bytes.size(), 70u);
    EXPECT_EQ(bytes[10], 54);
    EXPECT_EQ(bytes[28], 24);
    // First row in the file: canvas row 0 (red, red); second: canvas row 1 (red, white).
    EXPECT_EQ(bytes[54 + 2], 255); // red of (0, 0)
    EXPECT_EQ(bytes[62 + 3], 255); // blue of (1, 1): white
    EXPECT_EQ(bytes[62 + 4], 255);
    EXPECT_EQ(bytes[62 + 5], 255);

    struct Case {
        double x, y, w, h;
        int align;
        int ex, ey, ew, eh;
    };
    const Case cases[] = {
        {0, 0, 0, 5, 0, 0, 0, 40, 30},    // one zero size: the whole canvas
        {-5, -5, 10, 10, 0, 0, 0, 10, 10}, // the corner clamped first, the size after
        {35, 25, 10, 10, 0, 35, 25, 5, 5}, // cut at the upper right
        {10, 10, -3, 4, 0, 10, 10, 1, 4},  // a size below 1 becomes 1
        {20, 15, 10, 6, 10, 15, 12, 10, 6}, // reference point 10: the centre
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string f = artifact("area_case" + std::to_string(n++) + ".bmp");
        m._oGraphics->setBmpAreaToFile(c.x, c.y, c.w, c.h, f, c.align);
        const auto d = decodeWithQt(f);
        ASSERT_TRUE(d) << f;
        ASSERT_EQ(d->width, c.ew) << f;
        ASSERT_EQ(d->height, c.eh) << f;
        for (int y = 0; y < c.eh; ++y)
            for (int x = 0; x < c.ew; ++x)
                ASSERT_EQ(at(*d, x, y), at(canvas, c.ex + x, c.ey + y)) << f << " " << x << "," << y;
    }
    // The picture service's save (img) writes the same pixels.
    const std::string img = artifact("area_img.bmp");
    m._oGraphics->setImgCanvasToFile(img);
    const auto di = decodeWithQt(img);
    ASSERT_TRUE(di);
    EXPECT_TRUE(samePixels(*di, canvas));
    EXPECT_FALSE(SAVEIMAGEOLE("", m.getMemoryHandle(), nullptr));
}

// An area that cannot be read (a metafile canvas has no pixels to read back) writes no picture: an
// existing file stays whole, and a file that was not there is left with length 0.
TEST(PictureFilesTest, BmpAreaThatCannotBeReadLeavesAnOldFileWhole)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string folder = tmp.path().toStdString();
    GEnhMetaFile canvas(folder + "/scene.emf");
    const std::string old = folder + "/old.bmp";
    const std::string fresh = folder + "/new.bmp";
    { std::ofstream(old, std::ios::binary) << "old picture"; }
    canvas._oGraphics->setBmpCanvasToFile(old);
    canvas._oGraphics->setBmpAreaToFile(0, 0, 10, 10, fresh);
    const auto kept = readBytes(old);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old picture");
    ASSERT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(std::filesystem::file_size(fresh), 0u);
}

TEST(PictureFilesTest, GifAreasRoundTripInTheWritersColours)
{
    Quadrants<GMemory> m(2, 40, 30, false);
    m.paintNew();
    PixelBuffer canvas;
    ASSERT_TRUE(gdiBitmapPixels(m.getMemoryHandle(), canvas));
    const std::string gif = artifact("canvas.gif");
    m._oGraphics->setGifCanvasToFile(gif);
    const auto d = decodeWithQt(gif);
    ASSERT_TRUE(d);
    EXPECT_TRUE(samePixels(*d, canvas)); // every colour is in the writer's table
    if (haveImageMagick()) {
        const auto im = decodeWithImageMagick(gif, 40, 30);
        ASSERT_TRUE(im);
        EXPECT_TRUE(samePixels(*im, canvas));
    }
    // Another colour maps to its nearest table entry.
    m._oGraphics->setFillColor(Color(250, 5, 3)).setLineColor(Color(250, 5, 3)).paintRectangle(0, 0, 40, 30, 1);
    const std::string odd = artifact("canvas_nearest.gif");
    m._oGraphics->setGifAreaToFile(0, 0, 4, 4, odd);
    const auto o = decodeWithQt(odd);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->pixel(0, 0) & 0xFFFFFFu, halftonePalette()[halftoneIndex(pixelRgb(250, 5, 3))] & 0xFFFFFFu);
}

TEST(PictureFilesTest, ScreenWindowsAreReadFromTheirBackingBitmap)
{
    Quadrants<GTopAppWindow> w(nullptr);
    w.Size(SIZE{160, 120});
    w.Show();
    pump();
    ASSERT_EQ(w.paints, 1);
    QImage& surface = surfaceWidgetOf(w)->surface();
    const RECT client = w.CanvasArea();
    surface.fill(Qt::black); // the screen spoiled; the backing bitmap keeps the picture
    const std::string f = artifact("window_backing.bmp");
    w._oGraphics->setBmpCanvasToFile(f);
    const auto d = decodeWithQt(f);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, client.right);
    EXPECT_EQ(d->height, client.bottom);
    EXPECT_EQ(at(*d, 0, 0), 0xFF0000u);
    EXPECT_EQ(at(*d, client.right - 1, client.bottom - 1), 0xFFFF00u);
}

TEST(PictureFilesTest, WindowPicturesAsGifAndBmp)
{
    Quadrants<GTopAppWindow> w(nullptr);
    w.Caption("Morvaskel picture");
    w.Size(SIZE{200, 150});
    w.Show();
    pump();
    const RECT client = w.CanvasArea();
    const int cw = client.right, ch = client.bottom;
    const std::string gif = artifact("window_client.gif");
    const std::string bmp = artifact("window_client.bmp");
    SAVEWIN2GIF(w, gif);
    SAVEWIN2BMP(w, bmp);
    for (const std::string& f : {gif, bmp}) {
        const auto d = decodeWithQt(f);
        ASSERT_TRUE(d) << f;
        ASSERT_EQ(d->width, cw) << f;
        ASSERT_EQ(d->height, ch) << f;
        EXPECT_EQ(at(*d, 0, 0), 0xFF0000u) << f;
        EXPECT_EQ(at(*d, 1, 1), 0xFFFFFFu) << f;
        EXPECT_EQ(at(*d, cw - 1, 0), 0x00FF00u) << f;
        EXPECT_EQ(at(*d, 0, ch - 1), 0x0000FFu) << f;
        EXPECT_EQ(at(*d, cw - 1, ch - 1), 0xFFFF00u) << f;
        if (haveImageMagick()) {
            const auto im = decodeWithImageMagick(f, cw, ch);
            ASSERT_TRUE(im) << f;
            EXPECT_TRUE(samePixels(*im, *d)) << f;
        }
        if (havePil()) {
            const auto pil = decodeWithPil(f);
            ASSERT_TRUE(pil) << f;
            EXPECT_TRUE(samePixels(*pil, *d)) << f;
        }
    }
    // The whole window: the client area below a caption (drawn by us without a window manager).
    const std::string whole = artifact("window_whole.gif");
    SAVEWIN2GIF(w, whole, true);
    const auto d = decodeWithQt(whole);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, cw);
    EXPECT_GT(d->height, ch);
    EXPECT_EQ(at(*d, 0, 0), 0xFF0000u);
    EXPECT_EQ(at(*d, cw - 1, ch - 1), 0xFFFF00u);
    SAVEWIN2BMP(w, artifact("window_whole.bmp"), true);
}

// Under a window manager on a real X server the whole window is the framed window taken from the
// screen: larger than the client area, with the client's pixels inside it at the frame's offsets.
// Runs as graphics_window_manager_xvfb (xvfb-run with twm); skipped on other platforms.
TEST(PictureFilesTest, WholeWindowUnderAWindowManagerComesFromTheScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform (ctest -R graphics_window_manager_xvfb)";
    Quadrants<GTopAppWindow> w(nullptr);
    w.Caption("Morvaskel framed picture");
    w.Size(SIZE{200, 150});
    w.Show();
    QWidget* top = widgetOf(w)->window();
    // The window manager frames the window, the window is sized again with its frame counted, and
    // the screen shows what the window draws.
    EXPECT_TRUE(wholeWin::waitForFrame(top)) << "no window manager framed the window";
    EXPECT_TRUE(WaitForWindowOnScreen(w, wholeWin::kGuardMs)) << "the screen never showed the window";
    const QRect frame = top->frameGeometry();
    const QRect inner = top->geometry();
    const bool managed = frame != inner;
    const RECT client = w.CanvasArea();
    const int cw = client.right, ch = client.bottom;
    const std::string bmp = artifact("window_framed.bmp");
    const std::string gif = artifact("window_framed.gif");
    SAVEWIN2BMP(w, bmp, true);
    SAVEWIN2GIF(w, gif, true);
    for (const std::string& f : {bmp, gif}) {
        const auto d = decodeWithQt(f);
        ASSERT_TRUE(d) << f;
        EXPECT_EQ(d->width, frame.width()) << f;
        EXPECT_EQ(d->height, frame.height()) << f;
        if (managed) {
            EXPECT_GT(d->height, ch) << f;
        }
        // The client's corners, found at the frame's offsets (picture rows top down).
        const int ox = inner.x() - frame.x(), oy = inner.y() - frame.y();
        EXPECT_EQ(d->pixel(ox, oy + ch - 1) & 0xFFFFFFu, 0xFF0000u) << f;
        EXPECT_EQ(d->pixel(ox + cw - 1, oy + ch - 1) & 0xFFFFFFu, 0x00FF00u) << f;
        EXPECT_EQ(d->pixel(ox, oy) & 0xFFFFFFu, 0x0000FFu) << f;
        EXPECT_EQ(d->pixel(ox + cw - 1, oy) & 0xFFFFFFu, 0xFFFF00u) << f;
    }
    RecordProperty("framed", managed ? "yes" : "no window manager");
}

} // namespace
