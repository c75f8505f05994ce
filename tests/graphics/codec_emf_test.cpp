// Enhanced metafiles: the writer's file layout, playback through the mapping, and damaged files.
#include "codecEmfSinks.h"
#include "codecTestUtil.h"
#include "platform/gdi/emfWriter.h"

#include <gtest/gtest.h>

#include <map>

using namespace codectest;

namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
void setU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A recording device of 1000 x 800 pixels of 0.25 mm (0.01 mm figures come out whole).
emf::WriterHeader screenHeader(RECT frame = RECT{})
{
    emf::WriterHeader h;
    h.device = SIZE{1000, 800};
    h.micrometers = SIZE{250000, 200000};
    h.millimeters = SIZE{250, 200};
    h.frame = frame;
    h.description = std::u16string(u"Morvaskel\0Test\0\0", 16);
    return h;
}

emf::EnhMetaFile parsed(const std::vector<std::uint8_t>& bytes)
{
    emf::EnhMetaFile m;
    std::string error;
    EXPECT_TRUE(m.setBytes(bytes, &error)) << error;
    return m;
}

// Plays onto a log sink at the picture's own size (one frame pixel = one sink unit).
LogSink playLogged(const emf::EnhMetaFile& m, RECT rect, emf::PlayResult* result = nullptr)
{
    LogSink sink;
    EXPECT_TRUE(emf::play(m, sink, rect, result));
    EXPECT_EQ(sink.depth, 0);
    EXPECT_TRUE(sink.objects.empty()) << "objects left undeleted";
    EXPECT_FALSE(sink.badSelect);
    return sink;
}

} // namespace

TEST(CodecEmf, WriterLaysOutHeaderRecordsAndEnd)
{
    emf::Writer w(screenHeader());
    w.Rectangle(10, 20, 110, 70);
    w.LineTo(200, 5);
    const std::vector<std::uint8_t> b = w.finish();
    ASSERT_GE(b.size(), 108u);
    EXPECT_EQ(u32(b, 0), 1u);                         // header record
    EXPECT_EQ(u32(b, 40), 0x464D4520u);               // " EMF"
    EXPECT_EQ(u32(b, 44), 0x10000u);
    EXPECT_EQ(u32(b, 48), b.size());                  // file size
    EXPECT_EQ(u32(b, 52), 4u);                        // header, two records, end
    EXPECT_EQ(u32(b, 60), 16u);                       // description characters
    EXPECT_EQ(u32(b, 64), 108u);
    EXPECT_EQ(u32(b, 4) % 4, 0u);
    // Bounds in device pixels, inclusive; the frame from the bounds, its far edges after the last pixel.
    EXPECT_EQ((std::vector<std::uint32_t>{u32(b, 8), u32(b, 12), u32(b, 16), u32(b, 20)}),
              (std::vector<std::uint32_t>{10, 5, 200, 69}));
    EXPECT_EQ(u32(b, 24), 250u);  // 10 px of 25 (0.01 mm)
    EXPECT_EQ(u32(b, 32), 5025u); // 201 px
    EXPECT_EQ(u32(b, b.size() - 20), 14u); // end record
    EXPECT_EQ(u32(b, b.size() - 16), 20u);

    const emf::EnhMetaFile m = parsed(b);
    EXPECT_EQ(m.header().description, std::u16string(u"Morvaskel\0Test\0\0", 16));
    EXPECT_EQ(m.header().device.cx, 1000);
    EXPECT_EQ(m.header().micrometers.cy, 200000);
    const std::vector<emf::Record> records = m.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, emf::EMR_RECTANGLE);
    EXPECT_EQ(records[1].type, emf::EMR_LINETO);
    EXPECT_EQ(records[2].type, emf::EMR_EOF);
    EXPECT_FALSE(m.truncated());

    QTemporaryDir dir;
    const std::string file = dir.filePath("picture.emf").toStdString();
    ASSERT_TRUE(w.save(file));
    emf::EnhMetaFile loaded;
    ASSERT_TRUE(loaded.load(file));
    EXPECT_EQ(loaded.bytes(), b);
    if (!QStandardPaths::findExecutable("file").isEmpty()) { // an outside opinion on the header
        QProcess fileCommand;
        fileCommand.start("file", {"-b", QString::fromStdString(file)});
        ASSERT_TRUE(fileCommand.waitForFinished(kEventWaitMs));
        EXPECT_TRUE(fileCommand.readAllStandardOutput().contains("Enhanced Metafile"));
    }
    EXPECT_FALSE(w.save(dir.filePath("no/such/folder.emf").toStdString()));
}

TEST(CodecEmf, PlaysEveryRecordKindThroughTheMapping)
{
    // A 400 x 200 frame recorded y-up the way the metafile canvas sets it up, played into a box of
    // twice the size at (1000, 500).
    const RECT frame{0, 0, 400 * 25, 200 * 25};
    emf::Writer w(screenHeader(frame));
    w.SetMapMode(emf::MM_ANISOTROPIC);
    w.SetViewportExtEx(400, 200);
    w.SetWindowExtEx(400, -200);
    w.SetViewportOrgEx(0, 199);
    emf::Pen pen;
    pen.width = 3;
    pen.colour = RGB(1, 2, 3);
    HGDIOBJ hPen = w.CreatePenIndirect(pen);
    HGDIOBJ hOld = w.SelectObject(hPen);
    EXPECT_EQ(hOld, w.GetStockObject(emf::BLACK_PEN));
    emf::Brush brush;
    brush.colour = RGB(255, 0, 0);
    HGDIOBJ hBrush = w.CreateBrushIndirect(brush);
    w.SelectObject(hBrush);
    emf::Font font;
    font.height = -12;
    font.faceName = "Liberation Sans";
    w.SelectObject(w.CreateFontIndirect(font));
    w.SetTextColor(RGB(9, 8, 7));
    w.MoveToEx(0, 0);
    w.LineTo(10, 20);
    w.Rectangle(10, 10, 50, 30);
    w.Ellipse(0, 0, 4, 4);
    w.RoundRect(0, 0, 40, 40, 10, 6);
    w.Pie(0, 0, 10, 10, 10, 5, 5, 0);
    w.Polyline({{0, 0}, {100000, 5}});                     // too wide for 16 bits
    w.Polygon({{0, 0}, {1, 0}, {1, 1}});
    w.PolyPolygon({{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}, {5, 6}, {7, 7}}, {3, 4});
    w.SetPixelV(3, 4, RGB(0, 0, 255));
    w.ExtTextOut(5, 100, 0, nullptr, "Grüße", {10, 10, 10, 10, 10});
    w.IntersectClipRect(0, 0, 100, 100);
    w.ExtSelectClipRgn({RECT{0, 0, 10, 10}}, emf::RGN_COPY);
    w.FillRgn({RECT{0, 0, 10, 10}}, hBrush);
    w.PatBlt(0, 0, 10, 10, 0x00FF0062); // WHITENESS
    w.SelectObject(hOld);
    w.DeleteObject(hPen);
    const emf::EnhMetaFile m = parsed(w.finish());

    emf::PlayResult result;
    const LogSink sink = playLogged(m, RECT{1000, 500, 1800, 900}, &result);
    EXPECT_EQ(result.skipped, 0);
    // Logical (x, y) with y up lands at (1000 + 2x, 500 + 2 * (199 - y)).
    EXPECT_EQ(sink.calls("MoveToEx"), (std::vector<std::string>{"MoveToEx 1000 898"}));
    EXPECT_EQ(sink.calls("LineTo"), (std::vector<std::string>{"LineTo 1020 858"}));
    EXPECT_EQ(sink.calls("Rectangle"), (std::vector<std::string>{"Rectangle 1020 878 1100 838"}));
    EXPECT_EQ(sink.calls("Ellipse"), (std::vector<std::string>{"Ellipse 1000 898 1008 890"}));
    EXPECT_EQ(sink.calls("RoundRect"), (std::vector<std::string>{"RoundRect 1000 898 1080 818 20 12"}));
    EXPECT_EQ(sink.calls("Pie"), (std::vector<std::string>{"Pie 1000 898 1020 878 1020 888 1010 898"}));
    EXPECT_EQ(sink.calls("Polyline"), (std::vector<std::string>{"Polyline 1000 898 201000 888"}));
    EXPECT_EQ(sink.calls("Polygon"), (std::vector<std::string>{"Polygon 1000 898 1002 898 1002 896"}));
    EXPECT_EQ(sink.calls("PolyPolygon counts"), (std::vector<std::string>{"PolyPolygon counts 3 4"}));
    EXPECT_EQ(sink.calls("SetPixelV"), (std::vector<std::string>{"SetPixelV 1006 890 16711680"}));
    // Text: reference point mapped, advances scaled, UTF-8 kept.
    EXPECT_EQ(sink.calls("ExtTextOut"), (std::vector<std::string>{"ExtTextOut Grüße 1010 698 0 20 20 20 20 20"}));
    EXPECT_EQ(sink.calls("IntersectClipRect"), (std::vector<std::string>{"IntersectClipRect 1000 698 1200 898"}));
    // Regions are stored in device pixels (y down), so the play transform alone maps them.
    EXPECT_EQ(sink.calls("ExtSelectClipRgn"), (std::vector<std::string>{"ExtSelectClipRgn 5 1000 878 1020 898"}));
    EXPECT_EQ(sink.calls("FillRgn"), (std::vector<std::string>{"FillRgn 1000 878 1020 898"}));
    EXPECT_EQ(sink.calls("PatBlt"), (std::vector<std::string>{"PatBlt 1000 898 20 -20 16711778"}));
    EXPECT_EQ(sink.calls("SetTextColor").back(), "SetTextColor 460809");
    // Objects: stock defaults first, then the pen of width 3 scaled by 2, the brush, the font of
    // 12 pixels scaled by 2; the stock pen at the end.
    EXPECT_EQ(sink.calls("SelectObject"),
              (std::vector<std::string>{"SelectObject stock 7", "SelectObject stock 0", "SelectObject stock 13",
                                        "SelectObject pen 0 6 197121", "SelectObject brush 0 255 0",
                                        "SelectObject font -24 Liberation Sans", "SelectObject stock 7"}));
}

// Records the escapement of the font selected at every text.
struct EscapementSink : emf::Sink {
    std::map<HGDIOBJ, LONG> fonts;
    HGDIOBJ current = nullptr;
    std::vector<LONG> atText;
    int made = 0, deleted = 0;
    HGDIOBJ CreateFontIndirect(const emf::Font& f) override
    {
        HGDIOBJ h = reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x1000 + ++made));
        fonts[h] = f.escapement;
        return h;
    }
    HGDIOBJ GetStockObject(int n) override { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x10 + n)); }
    HGDIOBJ SelectObject(HGDIOBJ h) override
    {
        if (fonts.count(h) || h == GetStockObject(emf::SYSTEM_FONT))
            current = h;
        return nullptr;
    }
    BOOL DeleteObject(HGDIOBJ h) override
    {
        deleted += fonts.erase(h) ? 1 : 0;
        return TRUE;
    }
    BOOL ExtTextOut(int, int, UINT, const RECT*, const std::string&, const std::vector<int>&) override
    {
        atText.push_back(fonts.count(current) ? fonts[current] : -1);
        return TRUE;
    }
};

TEST(CodecEmf, EscapementTurnsTheTextAsTheMetafilesMappingDoes)
{
    // A positive escapement turns the text counter-clockwise under a downward mapping and clockwise
    // under an upward one; the sink turns counter-clockwise for a positive escapement in its own
    // units, which run down the picture unless the play rectangle turns it upside down.
    struct Case {
        const char* name;
        int windowExtY;      // 0: MM_TEXT
        bool flippedRect;    // play rectangle with top and bottom exchanged
        int escapement;
        LONG handed;
    };
    const Case cases[] = {
        {"downward", 0, false, 900, 900},
        {"upward", -200, false, 900, -900},
        {"upward, played upside down", -200, true, 900, 900},
        {"downward, played upside down", 0, true, 450, -450},
        {"upward, large value", -200, false, 4500, -900},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        emf::Writer w(screenHeader(RECT{0, 0, 400 * 25, 200 * 25}));
        if (k.windowExtY != 0) {
            w.SetMapMode(emf::MM_ANISOTROPIC);
            w.SetViewportExtEx(400, 200);
            w.SetWindowExtEx(400, k.windowExtY);
        }
        emf::Font font;
        font.height = -12;
        font.escapement = k.escapement;
        font.orientation = k.escapement;
        w.SelectObject(w.CreateFontIndirect(font));
        w.ExtTextOut(5, 10, 0, nullptr, "A", {});
        const emf::EnhMetaFile m = parsed(w.finish());
        EscapementSink sink;
        ASSERT_TRUE(emf::play(m, sink, k.flippedRect ? RECT{0, 200, 400, 0} : RECT{0, 0, 400, 200}));
        EXPECT_EQ(sink.atText, std::vector<LONG>{k.handed});
    }

    // The mapping turned upward after the font was selected: the text still turns the way the
    // mapping at the text says, and every font made is deleted.
    emf::Writer w(screenHeader(RECT{0, 0, 400 * 25, 200 * 25}));
    emf::Font font;
    font.height = -12;
    font.escapement = 300;
    w.SelectObject(w.CreateFontIndirect(font));
    w.ExtTextOut(5, 10, 0, nullptr, "A", {});
    w.SetMapMode(emf::MM_ANISOTROPIC);
    w.SetViewportExtEx(400, 200);
    w.SetWindowExtEx(400, -200);
    w.ExtTextOut(5, 10, 0, nullptr, "B", {});
    w.ExtTextOut(5, 20, 0, nullptr, "C", {});
    const emf::EnhMetaFile m = parsed(w.finish());
    EscapementSink sink;
    ASSERT_TRUE(emf::play(m, sink, RECT{0, 0, 400, 200}));
    EXPECT_EQ(sink.atText, (std::vector<LONG>{300, -300, -300}));
    EXPECT_EQ(sink.deleted, sink.made);
}

TEST(CodecEmf, RedRectangleFillsTheCanvasWhateverItsSize)
{
    // A red rectangle filling a 100 x 50 frame, played over canvases of other sizes and aspects.
    emf::Writer w(screenHeader());
    emf::Brush brush;
    brush.colour = RGB(255, 0, 0);
    w.SelectObject(w.CreateBrushIndirect(brush));
    w.Rectangle(0, 0, 100, 50);
    const emf::EnhMetaFile m = parsed(w.finish());
    for (auto [cw, ch] : {std::pair{100, 50}, std::pair{300, 150}, std::pair{64, 200}}) {
        PaintSink sink(cw, ch);
        ASSERT_TRUE(emf::play(m, sink, RECT{0, 0, cw, ch}));
        EXPECT_TRUE(samePixels(sink.picture, PixelBuffer(cw, ch, pixelRgb(255, 0, 0)))) << cw << "x" << ch;
    }
}

TEST(CodecEmf, BitmapsKeepTheirPixelsAndSourceRectangle)
{
    const PixelBuffer picture = makePicture(5, 3, [](int x, int y) {
        return pixelRgb(static_cast<std::uint8_t>(50 * x), static_cast<std::uint8_t>(100 * y), 7);
    });
    emf::Writer w(screenHeader());
    w.StretchDIBits(0, 0, 20, 10, 1, 0, 4, 2, picture, emf::SRCCOPY); // the upper right 4 x 2 of it
    const emf::EnhMetaFile m = parsed(w.finish());
    const LogSink sink = playLogged(m, RECT{0, 0, 20, 10});
    EXPECT_EQ(sink.calls("StretchDIBits"), (std::vector<std::string>{"StretchDIBits 0 0 20 10 1 0 4 2 5 3 13369376"}));
    EXPECT_TRUE(samePixels(sink.lastPicture, picture));
    PaintSink paint(20, 10);
    ASSERT_TRUE(emf::play(m, paint, RECT{0, 0, 20, 10}));
    EXPECT_EQ(paint.picture.pixel(0, 0), picture.pixel(1, 0));
    EXPECT_EQ(paint.picture.pixel(19, 9), picture.pixel(4, 1));
}

TEST(CodecEmf, DamagedFilesRefuseOrPlayWhatIsSound)
{
    emf::Writer w(screenHeader());
    w.SaveDC();
    w.Rectangle(0, 0, 10, 10);
    w.LineTo(5, 5);
    w.Polygon({{0, 0}, {3, 0}, {3, 3}});
    const std::vector<std::uint8_t> good = w.finish();
    const std::size_t header = u32(good, 4);
    const std::size_t second = header + 8;         // the rectangle record after SaveDC
    const std::size_t third = second + 24;         // the line record

    // The header must be sound.
    for (auto [at, value] : {std::pair<std::size_t, std::uint32_t>{0, 2}, {4, 7}, {4, 0x7FFFFFF0}, {40, 0x12345678}}) {
        std::vector<std::uint8_t> b = good;
        setU32(b, at, value);
        emf::EnhMetaFile m;
        std::string error;
        EXPECT_FALSE(m.setBytes(b, &error)) << at;
        EXPECT_FALSE(error.empty());
        LogSink sink;
        EXPECT_FALSE(emf::play(m, sink, RECT{0, 0, 10, 10}));
        EXPECT_TRUE(sink.log.empty());
    }
    {
        emf::EnhMetaFile m;
        EXPECT_FALSE(m.setBytes({}));
        EXPECT_FALSE(m.load(QTemporaryDir().filePath("missing.emf").toStdString()));
    }
    // An unknown record is skipped; the next one plays.
    {
        std::vector<std::uint8_t> b = good;
        setU32(b, second, 0x4242);
        emf::PlayResult result;
        const LogSink sink = playLogged(parsed(b), RECT{0, 0, 1000, 800}, &result);
        EXPECT_EQ(result.skipped, 1);
        EXPECT_TRUE(sink.calls("Rectangle").empty());
        EXPECT_EQ(sink.calls("LineTo").size(), 1u);
    }
    // A record too short for its fields is skipped.
    {
        std::vector<std::uint8_t> b = good;
        setU32(b, third, emf::EMR_POLYGON16); // a line record of 16 bytes read as a polygon
        emf::PlayResult result;
        playLogged(parsed(b), RECT{0, 0, 1000, 800}, &result);
        EXPECT_EQ(result.skipped, 1);
    }
    // A count larger than its record is refused.
    {
        std::vector<std::uint8_t> b = good;
        setU32(b, third + 16 + 24, 1000000); // the polygon's point count
        emf::PlayResult result;
        const LogSink sink = playLogged(parsed(b), RECT{0, 0, 1000, 800}, &result);
        EXPECT_EQ(result.skipped, 1);
        EXPECT_TRUE(sink.calls("Polygon").empty());
    }
    // A record size that leaves the file ends the records there; the sound ones before it play.
    for (std::uint32_t size : {0u, 6u, 26u, 0x10000000u}) {
        std::vector<std::uint8_t> b = good;
        setU32(b, third + 4, size);
        const emf::EnhMetaFile m = parsed(b);
        EXPECT_TRUE(m.truncated()) << size;
        const LogSink sink = playLogged(m, RECT{0, 0, 1000, 800});
        EXPECT_EQ(sink.calls("Rectangle").size(), 1u);
        EXPECT_TRUE(sink.calls("LineTo").empty());
    }
    // Every cut of the file: refused, or played with the sink left balanced (checked by playLogged).
    for (std::size_t cut = 0; cut < good.size(); cut += 4) {
        emf::EnhMetaFile m;
        if (m.setBytes(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))))
            playLogged(m, RECT{0, 0, 100, 100});
    }
}

TEST(CodecEmf, ObjectsAndSavedStatesStayBalancedOnHostileInput)
{
    // Hand-made records: selections of unknown, deleted and stock objects, restores past the saves,
    // more saves than restores, and a world transform that is not finite.
    emf::Writer w(screenHeader());
    emf::Brush brush;
    brush.colour = RGB(1, 1, 1);
    HGDIOBJ b1 = w.CreateBrushIndirect(brush);
    w.SelectObject(b1);
    w.SaveDC();
    w.SaveDC();
    HGDIOBJ b2 = w.CreateBrushIndirect(brush);
    w.SelectObject(b2);
    w.RestoreDC(-1);
    w.DeleteObject(b2);
    w.SelectObject(b2); // deleted: not recorded by the writer, so patch one in below
    std::vector<std::uint8_t> b = w.finish();
    // Append hand-made records before the end record.
    std::vector<std::uint8_t> extra;
    auto record = [&](std::vector<std::uint32_t> fields) {
        const std::size_t start = extra.size();
        for (std::uint32_t f : fields)
            for (int i = 0; i < 4; ++i)
                extra.push_back(static_cast<std::uint8_t>(f >> (8 * i)));
        setU32(extra, start + 4, static_cast<std::uint32_t>(extra.size() - start));
    };
    record({emf::EMR_SELECTOBJECT, 0, 2});          // deleted object
    record({emf::EMR_SELECTOBJECT, 0, 40000});      // never made
    record({emf::EMR_SELECTOBJECT, 0, 0x80000063}); // unknown stock object
    record({emf::EMR_DELETEOBJECT, 0, 0});
    record({emf::EMR_RESTOREDC, 0, 0xFFFFFFF0});    // -16: more than saved
    record({emf::EMR_RESTOREDC, 0, 1});             // absolute levels are not used in metafiles
    record({emf::EMR_SETWORLDTRANSFORM, 0, 0x7F800000, 0, 0, 0x3F800000, 0, 0}); // infinite scale
    record({emf::EMR_CREATEBRUSHINDIRECT, 0, 70000, 0, 0, 0}); // index beyond the table
    record({emf::EMR_SAVEDC, 0});                    // left open
    record({emf::EMR_RECTANGLE, 0, 0, 0, 5, 5});
    b.insert(b.end() - 20, extra.begin(), extra.end());
    setU32(b, 48, static_cast<std::uint32_t>(b.size()));
    emf::PlayResult result;
    const LogSink sink = playLogged(parsed(b), RECT{0, 0, 1000, 800}, &result);
    EXPECT_EQ(result.skipped, 8);
    EXPECT_EQ(sink.calls("Rectangle").size(), 1u);
}

TEST(CodecEmf, PenWidthsScaleExceptCosmeticOnes)
{
    emf::Writer w(screenHeader());
    const std::vector<std::pair<emf::Pen, std::string>> pens = {
        {emf::Pen{emf::PS_SOLID, 0, 0, emf::BS_SOLID, 0, {}}, "pen 0 0 0"},                       // one pixel always
        {emf::Pen{emf::PS_SOLID, 3, 0, emf::BS_SOLID, 0, {}}, "pen 0 9 0"},
        {emf::Pen{emf::PS_COSMETIC | emf::PS_USERSTYLE, 1, 0, emf::BS_SOLID, 0, {2, 2}}, "pen 7 1 0"},
        {emf::Pen{emf::PS_GEOMETRIC | emf::PS_ENDCAP_FLAT, 4, 0, emf::BS_SOLID, 0, {}}, "pen 66048 12 0"},
    };
    for (const auto& [pen, text] : pens)
        w.SelectObject(w.CreatePenIndirect(pen));
    w.Rectangle(0, 0, 100, 100);
    const LogSink sink = playLogged(parsed(w.finish()), RECT{0, 0, 300, 300}); // three times the size
    std::vector<std::string> expected;
    for (const auto& p : pens)
        expected.push_back("SelectObject " + p.second);
    const std::vector<std::string> selected = sink.calls("SelectObject pen");
    EXPECT_EQ(selected, expected);
}

TEST(CodecEmf, MetricAndIsotropicMappingModes)
{
    // A frame of 400 x 400 device pixels (0.25 mm each) played at its own size.
    emf::Writer w(screenHeader(RECT{0, 0, 400 * 25, 400 * 25}));
    w.SetMapMode(emf::MM_HIMETRIC); // 0.01 mm, y up
    w.Rectangle(0, 0, 1000, -1000);
    w.SetMapMode(emf::MM_ISOTROPIC); // the smaller scale for both axes, signs kept
    w.SetWindowExtEx(100, 50);
    w.SetViewportExtEx(300, -300);
    w.Ellipse(0, 0, 100, 50);
    w.SetMapMode(emf::MM_TEXT);
    w.SetViewportOrgEx(7, 9);
    w.LineTo(1, 1);
    const LogSink sink = playLogged(parsed(w.finish()), RECT{0, 0, 400, 400});
    EXPECT_EQ(sink.calls("Rectangle"), (std::vector<std::string>{"Rectangle 0 0 40 40"}));
    EXPECT_EQ(sink.calls("Ellipse"), (std::vector<std::string>{"Ellipse 0 0 300 -150"}));
    EXPECT_EQ(sink.calls("LineTo"), (std::vector<std::string>{"LineTo 8 10"}));
}
