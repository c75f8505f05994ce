// The shift map's facts that a wrong factor, a reversed arrow, a lost nesting rule or a lost
// printer line width would change: a grid of one known shift, the nested sample grid, and the map
// painted on a printer canvas.
#include "foundation/programState.h"
#include "mapRecorder.h"
#include "tests/foundation/tempDir.h"
#include "tests/pravix/pravix_test_util.h"
#include "tests/graphics/testDevices.h"
#include "views/gridArray.h"
#include "views/mapDrawing.h"
#include "views/mapPaint.h"
#include "views/mapWorld.h"

#include "pravix.h"

#include <QDir>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

// A binary grid file of one sub-grid, 10 to 12 E and 50 to 52 N at one degree (3 x 3 nodes), whose
// every node moves a point `seconds` arc seconds east and not north (longitudes count positive
// west in the file, so the longitude shift is -seconds).
void writeEastwardGrid(const std::string& path, float seconds)
{
    pravixtest::Craft file;
    pravixtest::CraftGrid& g = file.grids.front();
    g.name = "EAST";
    g.sLat = 50 * 3600.0;
    g.nLat = 52 * 3600.0;
    g.eLong = -12 * 3600.0;
    g.wLong = -10 * 3600.0;
    g.nodes.assign(9, pravix::Node{{0.0f, -seconds, 0.01f, 0.01f}});
    pravixtest::writeBytes(path, file.bytes());
}

KartenLauf geladen(const std::string& file)
{
    KartenLauf l(KartenArt::Shift);
    GitterArray a;
    std::string err;
    EXPECT_TRUE(ladeGitterArray(file, false, a, err)) << err;
    l.setGitter(a);
    l.setDatei(file);
    return l;
}

class ShiftMapFacts : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        setdllinit();
        setlanguage(2);
    }
    void TearDown() override { resetProgramState(); }
    // The map of the run on a 600 x 600 canvas with a 20-pixel close button.
    KartenZahlen male(KartenLauf& lauf, MapRecorder& rec, KartenWelt& w)
    {
        int over = 0, legend = 0;
        shiftLeiste(true, 600, 20, over, legend);
        w = berechneWelt(lauf.gitter(), 600, 600, over + legend);
        return maleShiftKarte(lauf, w, 600, 600, over, legend, rec);
    }
    TempDir dir;
};

} // namespace

TEST_F(ShiftMapFacts, AKnownShiftColoursEveryCellAndPointsEachArrowOneCellEast)
{
    const std::string file = dir / "east.gsb";
    writeEastwardGrid(file, 2.0f);
    double low = 0, high = 0;
    ASSERT_NE(getntvminmaxshift(file.c_str(), 0, 0, &low, &high), 0);
    ASSERT_DOUBLE_EQ(high, 2.0); // the arrows' scale: 2 arc seconds are one arrow cell
    KartenLauf lauf = geladen(file);
    MapRecorder rec;
    KartenWelt w;
    const KartenZahlen n = male(lauf, rec, w);

    // 3 x 3 nodes give 3 x 3 cells; the count leaves out the left column and the top row.
    EXPECT_EQ(n.fMaschen, 4);
    ASSERT_EQ(rec.rects.size(), 300u + 9u + 1u); // legend, cells, outline
    for (std::size_t i = 300; i < 309; ++i) // a shift of `high` seconds is the top of the ramp
        EXPECT_EQ(rec.rects[i].fillColor, RGB(255, 0, 0)) << i;

    // Every arrow: from its marker one arrow cell east, not north or south.
    const double aw = (w.fOst - w.fWest) / 12.0;
    ASSERT_EQ(rec.lines.size(), 11u + rec.markers.size()); // the legend's ticks, then the arrows
    ASSERT_GT(rec.markers.size(), 0u);
    for (std::size_t i = 0; i < rec.markers.size(); ++i) {
        const Rect& arrow = rec.lines[11 + i];
        EXPECT_DOUBLE_EQ(arrow.x1, rec.markers[i].x);
        EXPECT_NEAR(arrow.x2 - arrow.x1, aw, aw * 1e-6) << i;
        EXPECT_NEAR(arrow.y2, arrow.y1, 1e-9) << i;
    }
}

TEST_F(ShiftMapFacts, ANestedSubGridIsLeftBlankAndOnlyOutlined)
{
    KartenLauf lauf = geladen(sample("nested.gsb"));
    const GitterArray& a = lauf.gitter();
    MapRecorder rec;
    KartenWelt w;
    const KartenZahlen n = male(lauf, rec, w);
    // Only the two top-level sub-grids get cells: PARENT1, 4 x 4 increments, 5 x 5 cells (16
    // counted), and PARENT2, 2 x 2 increments, 3 x 3 cells (4 counted) less the one whose sample
    // meets its no-data node. CHILD1 (25 cells) and GRAND1 (9) inside PARENT1 stay blank: their
    // samples come before the failing one.
    const std::size_t outlines = a.aZeilen.size() - 1;
    ASSERT_EQ(outlines, 4u);
    ASSERT_GT(rec.rects.size(), 300u + outlines);
    EXPECT_EQ(rec.rects.size() - 300 - outlines, 25u + 9u - 1u);
    EXPECT_EQ(n.fMaschen, 16 + 4);
}

TEST_F(ShiftMapFacts, OnAPrinterEveryLineIsThreePixelsWide)
{
    // A page-like device: the map draws as on a printer (device type 1) into an image.
    class PrinterPage : public TestWindowDevice {
    public:
        PrinterPage() : TestWindowDevice(1000, 1000) {}
        int deviceType() const override { return 1; }
    };
    PrinterPage page;
    Graphics g(&page);
    KartenLauf lauf = geladen(sample("nested.gsb"));
    KartenFenster f(lauf);
    f.texte = {"caption", "t2", "map of #", "stopped", "grids", "meshes", "again?"};
    f.setGitterText = [](const std::string&) {};
    f.setMaschenText = [](const std::string&) {};
    kartenPaint(f, g);
    EXPECT_EQ(g._nLineWidth, 3);
    QDir().mkpath("views_artifacts");
    page.surface().save("views_artifacts/shift_map_printer.png");
    // Across the outlines (colour number 4, dark red) a row crosses runs of exactly 3 pixels.
    const QImage& img = page.surface();
    int runs = 0;
    for (int y = 100; y < 900; y += 50) {
        int run = 0;
        for (int x = 0; x <= img.width(); ++x) {
            const bool red = x < img.width() && img.pixelColor(x, y) == QColor(160, 0, 0);
            if (red) {
                ++run;
            } else if (run > 0) {
                EXPECT_EQ(run, 3) << x << " " << y;
                ++runs;
                run = 0;
            }
        }
    }
    EXPECT_GT(runs, 4);
}
