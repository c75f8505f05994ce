// The three maps painted through the drawing context on a 1000 x 1000 memory canvas (the canvas
// the output dialog saves), probed pixel by pixel; the pictures are kept in the build folder
// (views_artifacts). Also the count texts, and a stop from a timer during a long map's run.
#include "foundation/programState.h"
#include "graphics/canvases/gMemory.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/gui/window.h"
#include "views/mapPaint.h"

#include "pravix.h"

#include <QDir>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

constexpr COLORREF kHintergrund = RGB(222, 240, 222);

// A memory canvas on which one view paints itself.
class KartenBild : public GMemory {
public:
    explicit KartenBild(KartenFenster& f) : GMemory(2, 1000, 1000, false), _f(f) {}
    void paint() override { ergebnis = kartenPaint(_f, *_oGraphics); }
    QImage bild() const { return gdiDcImage(getMemoryDc())->copy(); }
    // The pixel of a world point of the last paint.
    QColor an(double lon, double lat) const
    {
        const Graphics& g = *_oGraphics;
        const int x = static_cast<int>(whole(lon * g._fFactorX)) + g._nOriginX;
        const int y = static_cast<int>(whole(lat * g._fFactorY)) + g._nOriginY;
        return gdiDcImage(getMemoryDc())->pixelColor(x, 999 - y);
    }
    KartenPaintErgebnis ergebnis;

private:
    KartenFenster& _f;
};

void keep(const KartenBild& b, const char* name)
{
    QDir().mkpath("views_artifacts");
    b.bild().save(QString("views_artifacts/") + name);
}

KartenLauf geladen(KartenArt art, const std::string& file)
{
    KartenLauf l(art);
    GitterArray a;
    std::string err;
    EXPECT_TRUE(ladeGitterArray(file, art == KartenArt::Gitter, a, err)) << err;
    l.setGitter(a);
    l.setDatei(file);
    return l;
}

std::vector<std::string> texte() { return {"caption", "t2", "map of #", "stopped", "grids", "meshes", "again?"}; }

class MapGraphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        state.gaFarben[3] = kHintergrund;
        state.gaFarben[4] = RGB(255, 255, 255);
        setdllinit();
        setlanguage(2);
    }
    void TearDown() override { resetProgramState(); }
    std::string gitterText, maschenText;
    KartenFenster fenster(KartenLauf& l)
    {
        KartenFenster f(l);
        f.texte = texte();
        f.setGitterText = [this](const std::string& t) { gitterText = t; };
        f.setMaschenText = [this](const std::string& t) { maschenText = t; };
        return f;
    }
};

} // namespace

TEST_F(MapGraphics, SubGridMapHatchOutlineAndCount)
{
    KartenLauf l = geladen(KartenArt::Gitter, sample("nested.gsb"));
    KartenFenster f = fenster(l);
    KartenBild b(f);
    b.paintNew();
    keep(b, "graphics_subgrid_map.png");
    ASSERT_TRUE(b.ergebnis.lGezeichnet);
    EXPECT_EQ(gitterText, "4 grids");
    // Left of every sub-grid and in the band: the memory canvas's plain background.
    EXPECT_EQ(b.an(9.95, 48).rgb(), QColor(222, 240, 222).rgb());
    EXPECT_EQ(b.bild().pixelColor(500, 995).rgb(), QColor(222, 240, 222).rgb());
    // The east edge of sub-grid 4 (16 E) is outlined in colour 4, dark red.
    const QColor rand = b.an(16, 47);
    const QColor links = b.bild().pixelColor(static_cast<int>(whole(16 * b._oGraphics->_fFactorX)) +
                                                 b._oGraphics->_nOriginX - 1,
                                             999 - (static_cast<int>(whole(47 * b._oGraphics->_fFactorY)) +
                                                    b._oGraphics->_nOriginY));
    EXPECT_TRUE(rand == QColor(160, 0, 0) || links == QColor(160, 0, 0));
    // Inside sub-grid 1 only (10.5 E, 46.5 N): hatch lines in its shade (255, 195, 195) over the
    // opaque white fill; within sub-grid 4 the shade of sub-grid 4, (255, 165, 165).
    auto zaehle = [&](double lon, double lat, QColor schraffur) {
        int n = 0, andere = 0;
        const Graphics& g = *b._oGraphics;
        const int x0 = static_cast<int>(whole(lon * g._fFactorX)) + g._nOriginX;
        const int y0 = 999 - (static_cast<int>(whole(lat * g._fFactorY)) + g._nOriginY);
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 16; ++dx) {
                const QColor p = b.bild().pixelColor(x0 + dx, y0 + dy);
                if (p == schraffur)
                    ++n;
                else if (p != QColor(Qt::white))
                    ++andere;
            }
        EXPECT_EQ(andere, 0) << lon << " " << lat;
        return n;
    };
    EXPECT_GE(zaehle(10.5, 46.5, QColor(255, 195, 195)), 16);
    EXPECT_GE(zaehle(15.0, 47.0, QColor(255, 165, 165)), 16);
}

TEST_F(MapGraphics, ValidityMapFillBackgroundOutlinesAndCounts)
{
    KartenLauf l = geladen(KartenArt::Poly, sample("nested.gsb"));
    KartenFenster f = fenster(l);
    KartenBild b(f);
    b.paintNew();
    keep(b, "graphics_validity_map.png");
    EXPECT_EQ(gitterText, "4 grids");
    EXPECT_EQ(maschenText, "19 meshes");
    // A valid mesh of sub-grid 1: its fill colour (0, 235, 255).
    EXPECT_EQ(b.an(10.3, 49.3).rgb(), QColor(0, 235, 255).rgb());
    // The mesh of sub-grid 4 without data (15..16 E, 47..48 N) keeps the background.
    EXPECT_EQ(b.an(15.5, 47.5).rgb(), QColor(222, 240, 222).rgb());
    // A valid mesh of sub-grid 4.
    EXPECT_EQ(b.an(14.5, 47.5).rgb(), QColor(0, 175, 255).rgb());
    // The outline of the invalid mesh's sub-grid runs along 16 E in dark red.
    EXPECT_EQ(b.an(15.99, 47.5).rgb() == QColor(160, 0, 0).rgb() || b.an(16, 47.5).rgb() == QColor(160, 0, 0).rgb(),
              true);
    // The run left glBusy clear and no stop recorded.
    EXPECT_FALSE(state.glBusy);
    EXPECT_FALSE(l.abbruch());
}

TEST_F(MapGraphics, ShiftMapLegendColoursAtComputedPlaces)
{
    KartenLauf l = geladen(KartenArt::Shift, sample("nested.gsb"));
    KartenFenster f = fenster(l);
    KartenBild b(f);
    b.paintNew();
    keep(b, "graphics_shift_map.png");
    EXPECT_EQ(gitterText, "4 grids");
    EXPECT_EQ(maschenText.substr(maschenText.find(' ')), " meshes");
    // Legend: band 24 + 50 pixels; in legend units (1000 / 300 per unit upward) the overlay part is
    // 7 units and the legend part 15, so the bar spans 7 to 13 units (23.3 to 43.3 pixels). Step k
    // covers the units k - 1 .. k, 4.5 units right of the left edge, at 1000 / 300 x 0.97 pixels.
    const double fx = 1000.0 / 300 * 0.97;
    const int ox = static_cast<int>(whole(4.5 * fx));
    const QImage bild = b.bild();
    for (int k : {1, 50, 100, 150, 200, 250, 299, 300}) {
        const int x = static_cast<int>(whole((k - 0.5) * fx)) + ox;
        const COLORREF c = legendenFarbe(k);
        EXPECT_EQ(bild.pixelColor(x, 999 - 33).rgb(), QColor(GetRValue(c), GetGValue(c), GetBValue(c)).rgb()) << k;
    }
    EXPECT_EQ(legendenFarbe(1), RGB(0, 0, 255));
    EXPECT_EQ(legendenFarbe(300), RGB(255, 0, 0));
    // Above the band the map: a valid cell of sub-grid 1 in a ramp colour (never the background).
    EXPECT_NE(b.an(10.3, 49.3).rgb(), QColor(222, 240, 222).rgb());
}

TEST_F(MapGraphics, NoDataHiddenViewAndBusyGuard)
{
    KartenLauf l(KartenArt::Poly);
    KartenFenster f = fenster(l);
    KartenBild b(f);
    b.paintNew();
    EXPECT_EQ(gitterText, "0 grids");
    EXPECT_EQ(maschenText, "0 meshes");
    EXPECT_DOUBLE_EQ(b.ergebnis.welt.fWest, -180.0);
    EXPECT_EQ(b.ergebnis.welt.nLeiste, 20);

    // A hidden view: only the background, the counts keep their texts.
    KartenLauf voll = geladen(KartenArt::Poly, sample("nested.gsb"));
    KartenFenster versteckt = fenster(voll);
    versteckt.lSichtbar = false;
    gitterText = "old";
    KartenBild v(versteckt);
    v.paintNew();
    EXPECT_FALSE(v.ergebnis.lGezeichnet);
    EXPECT_EQ(gitterText, "old");
    EXPECT_EQ(v.bild().pixelColor(500, 500).rgb(), QColor(222, 240, 222).rgb());

    // Another run active: nothing drawn, not even the background.
    state.glBusy = true;
    state.gaFarben[3] = RGB(1, 2, 3);
    KartenLauf zweite = geladen(KartenArt::Shift, sample("nested.gsb"));
    KartenFenster fz = fenster(zweite);
    KartenBild z(fz);
    const QColor vorher = z.bild().pixelColor(500, 500);
    z.paintNew();
    EXPECT_EQ(z.bild().pixelColor(500, 500), vorher);
    EXPECT_TRUE(state.glBusy);
}

// A stop pressed from a timer while the validity map draws in its run: the drawing ends, no
// outlines, the stop notice instead of the success box, glStop cleared, the same-file marker "XXX".
TEST_F(MapGraphics, StopFromTimerDuringRun)
{
    for (KartenArt art : {KartenArt::Poly, KartenArt::Shift}) {
        KartenLauf l(art);
        KartenFenster f = fenster(l);
        auto bild = std::make_unique<KartenBild>(f);
        std::vector<std::string> fehler, erfolg, proto;
        KartenUmgebung u;
        u.paintNew = [&] { bild->paintNew(); };
        u.meldungFehler = [&](const std::string& t, bool) { fehler.push_back(t); };
        u.meldungErfolg = [&](const std::string& t) { erfolg.push_back(t); };
        u.schreibeProto = [&](const std::string& t) { proto.push_back(t); };
        // The stop button: pressed as soon as the map's busy frame is on.
        QTimer stopp;
        QObject::connect(&stopp, &QTimer::timeout, [&] {
            if (state.glBusy)
                state.glStop = true;
        });
        stopp.start(0);
        l.aktualisieren(sample("nested.gsb"), texte(), u);
        stopp.stop();
        keep(*bild, art == KartenArt::Poly ? "graphics_validity_stopped.png" : "graphics_shift_stopped.png");
        EXPECT_TRUE(l.abbruch());
        EXPECT_FALSE(state.glStop);
        EXPECT_FALSE(state.glBusy);
        EXPECT_EQ(l.dateiLetzt(), "XXX");
        ASSERT_EQ(fehler.size(), 1u);
        EXPECT_EQ(fehler[0], "stopped");
        EXPECT_TRUE(erfolg.empty());
        EXPECT_TRUE(proto.empty());
        EXPECT_EQ(gitterText, "4 grids");
        EXPECT_EQ(maschenText, "0 meshes");
        // No outline was drawn: the east edge of sub-grid 4 keeps the background.
        EXPECT_EQ(bild->an(16, 47.5).rgb(), QColor(222, 240, 222).rgb());
    }
}

TEST_F(MapGraphics, CursorReadoutOnlyWhenChanged)
{
    GitterArray a;
    a.aZeilen.push_back({47, 55, 15, 5, 0, 0});
    const KartenWelt w = berechneWelt(a, 515, 432, 20);
    EXPECT_DOUBLE_EQ(w.fPixProGradX, 50.0);
    EXPECT_DOUBLE_EQ(w.fPixProGradY, 50.0);
    std::string letzter;
    EXPECT_EQ(cursorAnzeige(w, 0, 20, letzter), "4.85 / 46.88");
    EXPECT_EQ(cursorAnzeige(w, 0, 20, letzter), "");
    EXPECT_EQ(cursorAnzeige(w, -50000, -50000, letzter), "-180.00 / -90.00");
    EXPECT_EQ(cursorAnzeige(KartenWelt{}, 1, 1, letzter), "");
}
