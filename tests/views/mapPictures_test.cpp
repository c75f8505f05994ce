// The maps of the sample grids drawn on a 1000 x 1000 picture and probed pixel by pixel; the
// pictures are kept in the build folder (views_artifacts) for a look by eye.
#include "foundation/programState.h"
#include "imageTarget.h"
#include "views/mapDrawing.h"

#include "pravix.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

const QColor kBackground(222, 240, 222);

void keep(const ImageTarget& t, const char* name)
{
    QDir().mkpath("views_artifacts");
    t.image.save(QString("views_artifacts/") + name);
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

class MapPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        setdllinit();
        setlanguage(2);
    }
    void TearDown() override { resetProgramState(); }
};

} // namespace

TEST_F(MapPictures, SubGridMapHatchAndOutline)
{
    KartenLauf l = geladen(KartenArt::Gitter, sample("nested.gsb"));
    const KartenWelt w = berechneWelt(l.gitter(), 1000, 1000, 20);
    ImageTarget t(1000, 1000, kBackground);
    maleGitterKarte(l.gitter(), w, t);
    keep(t, "subgrid_map.png");
    // Outside every sub-grid: background. The outline of sub-grid 4 (east edge at 16) is dark red.
    EXPECT_EQ(t.image.pixelColor(t.pixel(10.5, 49.9) + QPoint(0, 0)).rgb() != kBackground.rgb(), true);
    const QPoint outside = t.pixel(15, 49);
    EXPECT_EQ(t.image.pixelColor(outside), kBackground);
    const QPoint edge = t.pixel(16, 47) - QPoint(1, 0);
    EXPECT_EQ(t.image.pixelColor(edge), QColor(160, 0, 0));
    // Inside sub-grid 1 only: hatch lines of its shade or the white fill.
    int shade = 0;
    const QPoint c = t.pixel(10.5, 46.5);
    for (int dx = 0; dx < 8; ++dx) {
        const QColor p = t.image.pixelColor(c + QPoint(dx, 0));
        if (p == QColor(255, 195, 195))
            ++shade;
        else
            EXPECT_EQ(p, QColor(Qt::white));
    }
    EXPECT_GE(shade, 1);
}

TEST_F(MapPictures, ValidityMapFillAndInvalidMesh)
{
    KartenLauf l = geladen(KartenArt::Poly, sample("nested.gsb"));
    const KartenWelt w = berechneWelt(l.gitter(), 1000, 1000, 20);
    ImageTarget t(1000, 1000, kBackground);
    KartenZahlen n = malePolyKarte(l, w, t);
    keep(t, "validity_map.png");
    EXPECT_EQ(n.fMaschen, 19);
    // A valid mesh of sub-grid 1 in its fill colour; the mesh of sub-grid 4 without data stays
    // background (its north-east mesh, 15..16 E, 47..48 N).
    EXPECT_EQ(t.image.pixelColor(t.pixel(10.3, 49.3)), QColor(0, 235, 255));
    EXPECT_EQ(t.image.pixelColor(t.pixel(15.5, 47.5)), kBackground);
    EXPECT_EQ(t.image.pixelColor(t.pixel(14.5, 47.5)), QColor(0, 175, 255));
    // The band along the bottom edge, where the view's status row and buttons stand, stays free.
    int imBand = 0;
    for (int y = 1000 - 20; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            imBand += t.image.pixelColor(x, y) != kBackground ? 1 : 0;
    EXPECT_EQ(imBand, 0) << "the map runs into the band of the status row and buttons";
}

TEST_F(MapPictures, ShiftMapLegendColours)
{
    KartenLauf l = geladen(KartenArt::Shift, sample("nested.gsb"));
    int over = 0, legend = 0;
    shiftLeiste(true, 1000, 20, over, legend);
    const KartenWelt w = berechneWelt(l.gitter(), 1000, 1000, over + legend);
    ImageTarget t(1000, 1000, kBackground);
    maleShiftKarte(l, w, 1000, 1000, over, legend, t);
    keep(t, "shift_map.png");
    // As the program's window shows it: the legend's values written between the map and the bar.
    const int mapBottom = t.pixel(w.fWest, w.fSued).y();
    const int barTop = 1000 - 1 - over - static_cast<int>(0.4 * legend);
    int ink = 0;
    for (int y = mapBottom + 1; y < barTop - 2; ++y)
        for (int x = 0; x < 1000; ++x)
            ink += t.image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(ink, 800) << "no legend values"; // eleven values of four characters, beside the ticks
    // Legend step k spans x from (4.5 + k - 1) to (4.5 + k) steps of 1000 / 300 * 0.97 pixels, its
    // bar from the overlay part (24 px) up 0.4 of the legend part.
    const double fx = 1000.0 / 300 * 0.97;
    const int y = 1000 - 1 - (24 + 8);
    for (int k : {1, 100, 200, 299, 300}) {
        const int x = static_cast<int>((4.5 + k - 0.5) * fx);
        EXPECT_EQ(t.image.pixelColor(x, y).rgb(), QColor(GetRValue(legendenFarbe(k)), GetGValue(legendenFarbe(k)),
                                                         GetBValue(legendenFarbe(k)))
                                                      .rgb())
            << k;
    }
}
