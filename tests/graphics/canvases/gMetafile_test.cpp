// Direct pictures and enhanced metafiles on a canvas, and hostile picture files given to the kit's
// loaders and players (a clear failure, never a crash).
#include "tests/graphics/codecTestUtil.h"
#include "tests/graphics/testDevices.h"

#include "graphics/canvases/gMemory.h"
#include "graphics/imageBmp.h"
#include "graphics/imageFunct.h"
#include "graphics/imageGif.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gdi/emfDcSink.h"
#include "platform/gdi/emfWriter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace codectest;

namespace {

// Returns a path under the build tree's artifacts/graphics folder, creating the folder on each
// call so tests can write there in any order.
std::string artifact(const std::string& name)
{
    const std::string dir = std::string(MVK_BINARY_DIR) + "/artifacts/graphics";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

// The header of a metafile made on a 1000 x 800 pixel, 250 x 200 mm reference device.
emf::WriterHeader referenceHeader(RECT frame)
{
    emf::WriterHeader h;
    h.device = SIZE{1000, 800};
    h.micrometers = SIZE{250000, 200000};
    h.millimeters = SIZE{250, 200};
    h.frame = frame;
    return h;
}

// A red brush selected with no pen; returns the brush and the brush it displaced.
std::pair<HGDIOBJ, HGDIOBJ> redWithoutPen(emf::Writer& w)
{
    // The null pen goes in first, so the filled shapes that follow get no outline and show only
    // the brush colour.
    w.SelectObject(w.GetStockObject(emf::NULL_PEN));
    emf::Brush red;
    red.colour = RGB(255, 0, 0);
    HGDIOBJ rb = w.CreateBrushIndirect(red);
    // The second member is the brush that was selected before; callers select it back before
    // deleting the red brush, because GDI will not delete an object still selected in a DC.
    return {rb, w.SelectObject(rb)};
}

// A metafile of a 100 x 80 pixel frame: red everywhere, its upper-right quarter blue (y down).
std::vector<std::uint8_t> redBlueMetafile()
{
    // The frame is in hundredths of a millimetre: 0.25 mm per reference pixel makes 2500 x 2000
    // units into 100 x 80 pixels.
    emf::Writer w(referenceHeader(RECT{0, 0, 2499, 1999}));
    auto [rb, old] = redWithoutPen(w);
    w.Rectangle(0, 0, 110, 90); // past the frame: a null pen leaves out the right and bottom edge
    emf::Brush blue;
    blue.colour = RGB(0, 0, 255);
    HGDIOBJ bb = w.CreateBrushIndirect(blue);
    w.SelectObject(bb);
    // x 50 to 110 and y -10 to 40, minus the right and bottom edges, cover x 50..99 and y 0..39
    // inside the frame: the right half of the upper half.
    w.Rectangle(50, -10, 110, 40);
    w.SelectObject(old);
    w.DeleteObject(rb);
    w.DeleteObject(bb);
    return w.finish();
}

// Writes one or more records of many kinds (save and restore, dashed pen, hatched brush, curves,
// clipping, text, a bitmap, regions) with no frame, as the seed that the damage test mutates and
// that must play with no skipped record.
std::vector<std::uint8_t> richMetafile()
{
    emf::WriterHeader h;
    h.device = SIZE{1000, 800};
    h.micrometers = SIZE{250000, 200000};
    h.millimeters = SIZE{250, 200};
    emf::Writer w(h);
    w.SaveDC();
    w.SetTextColor(RGB(1, 2, 3));
    w.SetBkMode(1);
    emf::Pen p; p.width = 3; p.colour = RGB(9, 9, 9); p.style = emf::PS_GEOMETRIC | emf::PS_DASH;
    HGDIOBJ pen = w.CreatePenIndirect(p);
    w.SelectObject(pen);
    emf::Brush b; b.style = emf::BS_HATCHED; b.hatch = 3; b.colour = RGB(200, 0, 0);
    HGDIOBJ br = w.CreateBrushIndirect(b);
    w.SelectObject(br);
    w.Polygon({{0, 0}, {50, 10}, {30, 60}});
    w.PolyBezier({{0, 0}, {10, 50}, {40, 50}, {60, 0}});
    w.Ellipse(5, 5, 40, 30);
    w.IntersectClipRect(2, 2, 70, 70);
    w.Arc(0, 0, 50, 50, 50, 25, 0, 25);
    w.Pie(0, 0, 50, 50, 50, 25, 0, 25);
    w.Chord(0, 0, 50, 50, 50, 25, 0, 25);
    emf::Font f; f.height = -12; f.faceName = "Arial";
    HGDIOBJ fo = w.CreateFontIndirect(f);
    w.SelectObject(fo);
    RECT r{0, 0, 30, 10};
    w.ExtTextOut(3, 4, emf::ETO_OPAQUE, &r, "Hallo", {});
    PixelBuffer pic(4, 3, 0xFF00FF00u);
    w.StretchDIBits(10, 10, 20, 20, 0, 0, 4, 3, pic, emf::SRCCOPY);
    w.FillRgn({RECT{1, 1, 5, 5}}, br);
    w.ExtSelectClipRgn({RECT{0, 0, 20, 20}}, emf::RGN_AND);
    w.PolyPolygon({{0, 0}, {9, 0}, {9, 9}, {1, 1}, {5, 1}, {5, 5}}, {3, 3});
    // Undoes the SaveDC above, so clipping and selected objects are reset before the three objects
    // are deleted.
    w.RestoreDC(-1);
    w.DeleteObject(pen);
    w.DeleteObject(br);
    w.DeleteObject(fo);
    return w.finish();
}
// Canvas y counts up from the bottom row, so on a 40 x 30 device at(d, 0, 0) reads image row 29;
// the mask drops the alpha byte.
std::uint32_t at(TestMemoryDevice& d, int x, int y) { return d.image().pixel(x, d.image().height() - 1 - y) & 0xFFFFFFu; }

TEST(MetafileTest, PlaysOverTheCanvasOrIntoABox)
{
    const std::string file = artifact("red_blue.emf");
    writeBytes(file, redBlueMetafile());
    {
        // Plain GDI playback with an identity mapping draws y-down: red at the lower-left image
        // pixel, blue at the upper-right one.
        HENHMETAFILE mf = GetEnhMetaFileA(file.c_str());
        ASSERT_NE(mf, nullptr);
        TestMemoryDevice d0(40, 30);
        RECT r{0, 0, 40, 30};
        SetMapMode(d0.bitmapDc(), MM_TEXT);
        SetWindowOrgEx(d0.bitmapDc(), 0, 0, nullptr);
        SetViewportOrgEx(d0.bitmapDc(), 0, 0, nullptr);
        EXPECT_TRUE(PlayEnhMetaFile(d0.bitmapDc(), mf, &r));
        EXPECT_EQ(d0.image().pixel(0, 29) & 0xFFFFFFu, 0xFF0000u);
        EXPECT_EQ(d0.image().pixel(39, 0) & 0xFFFFFFu, 0x0000FFu);
        DeleteEnhMetaFile(mf);
    }
    {
        TestMemoryDevice d(40, 30);
        Graphics g(&d);
        // The picture is stretched over the whole 40 x 30 canvas, so its blue quarter starts at
        // canvas x 20 and y 15 (y up).
        g.paintEnhMetaCanvas(file);
        EXPECT_EQ(at(d, 0, 0), 0xFF0000u);
        EXPECT_EQ(at(d, 39, 0), 0xFF0000u);
        EXPECT_EQ(at(d, 0, 29), 0xFF0000u);
        EXPECT_EQ(at(d, 39, 29), 0x0000FFu);
        // (21, 16) lies just inside the blue quarter and (18, 13) just outside it.
        EXPECT_EQ(at(d, 21, 16), 0x0000FFu);
        EXPECT_EQ(at(d, 18, 13), 0xFF0000u);
        // The DC is as it was: its mapping still draws y-up.
        g.setFillColor(Color(0, 255, 0)).setLineColor(Color(0, 255, 0)).paintRectangle(0, 0, 1, 1, 1);
        EXPECT_EQ(at(d, 0, 0), 0x00FF00u);
    }
    {
        TestMemoryDevice d(40, 30);
        Graphics g(&d);
        g.paintEnhMetaArea(10, 10, 20, 10, file); // a box: lower-left 10/10, 20 x 10
        EXPECT_EQ(at(d, 10, 10), 0xFF0000u);
        EXPECT_EQ(at(d, 29, 19), 0x0000FFu);
        // One pixel left of and below the box, and to its right, the canvas stays white.
        EXPECT_EQ(at(d, 9, 10), 0xFFFFFFu);
        EXPECT_EQ(at(d, 35, 15), 0xFFFFFFu);
        EXPECT_EQ(at(d, 10, 9), 0xFFFFFFu);
        g.paintEnhMetaArea(0, 0, 0, 5, file); // one zero size: the whole canvas
        EXPECT_EQ(at(d, 0, 0), 0xFF0000u);
    }
    {
        // Neither a missing file nor a file with GIF header bytes draws anything; the middle stays
        // white.
        TestMemoryDevice d(20, 20); // not a metafile: nothing drawn
        Graphics g(&d);
        g.paintEnhMetaCanvas(artifact("red_blue_missing.emf"));
        const std::string png = artifact("not_a_metafile.emf");
        writeBytes(png, {'G', 'I', 'F', '8', '7', 'a'});
        g.paintEnhMetaCanvas(png);
        EXPECT_EQ(at(d, 10, 10), 0xFFFFFFu);
    }
}

TEST(MetafileTest, DirectPicturesAtTheDevicesResolution)
{
    const std::string png = artifact("one_inch.png");
    QImage img(96, 48, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    // 3780 dots per metre is about 96 dpi, so the picture is one inch wide and half an inch high.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    ASSERT_TRUE(img.save(QString::fromStdString(png)));
    {
        TestMemoryDevice d(400, 300);
        Graphics g(&d);
        // With a zero size the picture keeps its physical size at the device's resolution: 96 x 48
        // pixels here, 300 x 150 at 300 dpi.
        g.paintBmpDirect(0, 0, 0, 0, png);
        EXPECT_EQ(at(d, 95, 47), 0x0000FFu);
        EXPECT_EQ(at(d, 96, 0), 0xFFFFFFu);
        EXPECT_EQ(at(d, 0, 48), 0xFFFFFFu);
    }
    {
        TestMemoryDevice d(400, 300, 300); // a 300-dpi device: one inch is 300 pixels
        Graphics g(&d);
        g.paintBmpDirect(0, 0, 0, 0, png);
        EXPECT_EQ(at(d, 299, 149), 0x0000FFu);
        EXPECT_EQ(at(d, 300, 0), 0xFFFFFFu);
        EXPECT_EQ(at(d, 0, 150), 0xFFFFFFu);
    }
    {
        TestMemoryDevice d(100, 100); // a box centred on the point
        Graphics g(&d);
        // A 20 x 10 box centred on 50/50 covers x 40..59 and y 45..54.
        g.paintBmpDirect(50, 50, 20, 10, png, 10);
        EXPECT_EQ(at(d, 40, 45), 0x0000FFu);
        EXPECT_EQ(at(d, 59, 54), 0x0000FFu);
        EXPECT_EQ(at(d, 39, 45), 0xFFFFFFu);
        EXPECT_EQ(at(d, 60, 54), 0xFFFFFFu);
    }
}

// Truncated and damaged picture files reach every loader and player of the kit without harm.
TEST(MetafileTest, HostileFilesAreRefusedCleanly)
{
    std::vector<std::vector<std::uint8_t>> inputs;
    PixelBuffer p(7, 5, 0xFF336699u);
    const std::vector<std::uint8_t> bmp = encodeBmp(p);
    const std::vector<std::uint8_t> gif = encodeImageGif(p);
    const std::vector<std::uint8_t> meta = redBlueMetafile();
    // A fixed seed makes the damaged bytes the same on every run.
    std::mt19937 rng(20261212);
    for (const auto* good : {&bmp, &gif, &meta}) {
        // The cuts 14 and 54 end a BMP after its file header and after its 40-byte info header;
        // min keeps each cut within the file.
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{14}, std::size_t{54}, good->size() / 2, good->size() - 1})
            inputs.emplace_back(good->begin(), good->begin() + static_cast<std::ptrdiff_t>(std::min(cut, good->size())));
        for (int k = 0; k < 40; ++k) {
            std::vector<std::uint8_t> bad = *good;
            for (int n = 0; n < 4; ++n)
                bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
            inputs.push_back(bad);
        }
    }
    // Huge sizes in an otherwise valid BMP header.
    std::vector<std::uint8_t> huge = bmp;
    // Bytes 18 to 21 hold the BMP width as a little-endian 32-bit number; together they make it
    // 0x7FFFFFFF.
    huge[18] = huge[19] = huge[20] = 0xFF;
    huge[21] = 0x7F;
    inputs.push_back(huge);

    const std::string file = artifact("hostile.bmp");
    const std::string emfFile = artifact("hostile.emf");
    int n = 0;
    for (const auto& bytes : inputs) {
        // The same bytes go into both names, so the bitmap loaders and the metafile player each
        // see every input.
        writeBytes(file, bytes);
        writeBytes(emfFile, bytes);
        LONG w = -1, h = -1;
        HBITMAP b = loadImageChain(file, w, h, nullptr); // only the kit's BMP reader makes a bitmap here
        if (b)
            DeleteObject(b);
        HDC screen = CreateCompatibleDC(nullptr);
        // When a DC is given and no bitmap results, the width must come back 0.
        b = loadImageChain(file, w, h, screen);
        if (b)
            DeleteObject(b);
        else
            EXPECT_EQ(w, 0);
        DeleteDC(screen);
        // Building a GMemory from the file runs its loader too.
        GMemory m(file, 20, 10, false);
        TestMemoryDevice d(30, 20);
        Graphics g(&d);
        g.paintBmpCanvas(file).paintBmpDirect(0, 0, 0, 0, file).paintEnhMetaCanvas(emfFile);
        ++n;
    }
    // Counts the inputs whose loop body ran to the end.
    EXPECT_EQ(n, static_cast<int>(inputs.size()));
}

// Damaged metafiles played on a DC: no crash, no object left behind, and none of them costly (the
// kept inputs once took seconds to minutes each: lines and polygons far outside the canvas, huge
// pens, huge source pictures drawn small).
TEST(MetafileTest, DamagedMetafilesOnADc)
{
    // Taken before anything is played; it must match at the end, so each damaged file has to
    // release every GDI object it made.
    const int live = gdiLiveObjectCount();
    const auto good = richMetafile();
    {
        TestMemoryDevice d(64, 64);
        DcEmfSink sink(d.bitmapDc());
        emf::EnhMetaFile m;
        ASSERT_TRUE(m.setBytes(good));
        emf::PlayResult result;
        EXPECT_TRUE(emf::play(m, sink, RECT{0, 0, 64, 64}, &result));
        // The undamaged metafile plays with no skipped record, so the skips seen later come from
        // damage.
        EXPECT_EQ(result.skipped, 0);
    }
    std::mt19937 rng(7);
    for (int it = 0; it < 400; ++it) {
        std::vector<std::uint8_t> bad = good;
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k) {
            // Each mutation writes a random byte, writes 0xFF or truncates, and a truncated file
            // keeps at least 8 bytes.
            const std::size_t at = rng() % bad.size();
            switch (rng() % 3) {
            case 0: bad[at] = static_cast<std::uint8_t>(rng()); break;
            case 1: bad[at] = 0xFF; break;
            default: bad.resize(std::max<std::size_t>(8, at)); break;
            }
        }
        emf::EnhMetaFile m;
        // Inputs the parser refuses are never played.
        if (!m.setBytes(bad))
            continue;
        TestMemoryDevice d(64, 64);
        DcEmfSink sink(d.bitmapDc());
        emf::play(m, sink, RECT{0, 0, 64, 64});
    }
    // The kept inputs that were once slow; at least 9 must be found, and each is played through
    // the canvas.
    const std::string corpus = std::string(MVK_SOURCE_DIR) + "/tests/graphics/fuzz/corpus/emf_dc";
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        TestMemoryDevice d(200, 200);
        Graphics g(&d);
        g.paintEnhMetaCanvas(entry.path().string());
        ++kept;
    }
    EXPECT_GE(kept, 9);
    EXPECT_EQ(gdiLiveObjectCount(), live);
}

} // namespace

TEST(MetafileTest, RoundedRectanglesKeepTheirRoundCorners)
{
    // 2000 hundredths of a millimetre are 80 pixels, so the frame is 80 x 80 and the rectangle
    // fills it with 40-pixel corner ellipses.
    emf::Writer w(referenceHeader(RECT{0, 0, 1999, 1999}));
    auto [rb, old] = redWithoutPen(w);
    w.RoundRect(0, 0, 80, 80, 40, 40);
    w.SelectObject(old);
    w.DeleteObject(rb);
    const std::string file = artifact("roundrect.emf");
    writeBytes(file, w.finish());

    TestMemoryDevice d(80, 80);
    Graphics g(&d);
    g.paintEnhMetaCanvas(file);
    EXPECT_EQ(at(d, 40, 40), 0xFF0000u);
    EXPECT_EQ(at(d, 40, 1), 0xFF0000u);
    EXPECT_EQ(at(d, 1, 40), 0xFF0000u);
    // The pixels next to each corner lie outside the rounding and stay white, while the edge
    // midpoints are red.
    for (auto [x, y] : {std::pair{1, 1}, {78, 1}, {1, 78}, {78, 78}})
        EXPECT_EQ(at(d, x, y), 0xFFFFFFu) << x << "/" << y;
}

TEST(MetafileTest, ABoxOnAWindowWithAToolbarSitsWhereItsWorldPointsAre)
{
    const std::string file = artifact("red_blue_toolbar.emf");
    writeBytes(file, redBlueMetafile());
    TestWindowDevice win(40, 50, 20); // 20 toolbar rows above a 40 x 30 drawing area
    Graphics g(&win);
    ASSERT_EQ(g._nTopSpace, 20);
    // The drawing area spans surface rows 20 to 49 and surface row = 49 - canvas y, so canvas y 10
    // to 19 land on rows 39 to 30.
    g.paintEnhMetaArea(10, 10, 20, 10, file); // lower-left 10/10, 20 x 10: surface rows 30 to 39
    const QImage& s = win.surface();
    EXPECT_EQ(s.pixel(10, 39) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(s.pixel(29, 30) & 0xFFFFFFu, 0x0000FFu);
    // One row below and one row above the box the surface keeps its grey background.
    EXPECT_EQ(s.pixel(10, 40) & 0xFFFFFFu, 0x808080u);
    EXPECT_EQ(s.pixel(10, 29) & 0xFFFFFFu, 0x808080u);
}
