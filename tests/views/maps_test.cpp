// Map cores: grid array loading, the views' runs, world system, and the three maps' drawing.
#include "foundation/programState.h"
#include "mapRecorder.h"
#include "tests/foundation/tempDir.h"
#include "views/gridArray.h"
#include "views/mapDrawing.h"
#include "views/mapWorld.h"

#include "pravix.h"

#include <gtest/gtest.h>

namespace {

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

std::vector<std::string> texte()
{
    std::vector<std::string> t;
    for (int n = 1; n <= 100; ++n)
        t.push_back("V" + std::to_string(n) + (n == 3 ? " # #" : ""));
    return t;
}

struct ViewRecorder {
    std::vector<std::string> events;
    std::string proto;
    bool answer = true;
    std::function<void()> onPaint;
    KartenUmgebung env()
    {
        KartenUmgebung u;
        u.fragen = [this](const std::string& q) {
            events.push_back("ask " + q);
            return answer;
        };
        u.controlsAusschalten = [this] { events.push_back("off"); };
        u.controlsEinschalten = [this] { events.push_back("on"); };
        u.timerStart = [this] { events.push_back("timer"); };
        u.timerStop = [this] { events.push_back("kill"); };
        u.paintNew = [this] {
            events.push_back(state.glBusy ? "paint busy" : "paint");
            if (onPaint)
                onPaint();
        };
        u.meldungFehler = [this](const std::string& t, bool f) { events.push_back((f ? "ERROR " : "error ") + t); };
        u.meldungErfolg = [this](const std::string& t) { events.push_back("success " + t); };
        u.schreibeProto = [this](const std::string& t) { proto += t + "\r\n"; };
        return u;
    }
};

class MapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        setdllinit();
        setlanguage(2);
    }
    void TearDown() override { resetProgramState(); }
    TempDir dir;
};

} // namespace

TEST_F(MapsTest, GridArrayOfNestedFileAndAsciiOnlyForSubGridMap)
{
    GitterArray a;
    std::string err;
    ASSERT_TRUE(ladeGitterArray(sample("nested.gsb"), false, a, err));
    ASSERT_EQ(a.aZeilen.size(), 5u);
    EXPECT_EQ(a.aZeilen[0], (GitterZeile{46, 50, 16, 10, 0, 0}));
    EXPECT_EQ(a.aZeilen[2], (GitterZeile{47, 49, 13, 11, 0.5, 0.5}));
    GitterArray b;
    EXPECT_FALSE(ladeGitterArray(sample("nested.gsa"), false, b, err));
    EXPECT_FALSE(err.empty());
    EXPECT_TRUE(b.leer());
    EXPECT_TRUE(ladeGitterArray(sample("nested.gsa"), true, b, err));
    EXPECT_EQ(b.aZeilen, a.aZeilen);
}

TEST_F(MapsTest, SubGridViewRunProtocolQuestionAndFailure)
{
    KartenLauf lauf(KartenArt::Gitter);
    ViewRecorder r;
    const std::string f = sample("nested.gsa");
    EXPECT_FALSE(lauf.isPainted());
    EXPECT_EQ(lauf.aktualisieren(f, texte(), r.env()), LaufAusgang::Erfolg);
    EXPECT_EQ(r.events, (std::vector<std::string>{"timer", "off", "paint busy", "success V3 " + f + " #", "on", "kill"}));
    EXPECT_EQ(r.proto, "V2\r\n\r\nV3 " + f + " #\r\n\r\n\r\n");
    EXPECT_TRUE(lauf.isPainted());
    EXPECT_FALSE(state.glBusy);

    // The same file again: the question (text 6); No changes nothing.
    ViewRecorder no;
    no.answer = false;
    EXPECT_EQ(lauf.aktualisieren(f, texte(), no.env()), LaufAusgang::Verneint);
    EXPECT_EQ(no.events, (std::vector<std::string>{"ask V6"}));

    // A file that cannot be read: forced library error and the unforced notice; the array stays.
    writeFile(dir / "bad.gsb", "nothing");
    ViewRecorder bad;
    EXPECT_EQ(lauf.aktualisieren(dir / "bad.gsb", texte(), bad.env()), LaufAusgang::Fehler);
    ASSERT_EQ(bad.events.size(), 6u);
    EXPECT_EQ(bad.events[2].rfind("ERROR " + dir / "bad.gsb" + ":\r\n", 0), 0u);
    EXPECT_EQ(bad.events[3], "error V4");
    EXPECT_EQ(bad.proto, "");
    EXPECT_EQ(lauf.gitter().gitterAnzahl(), 4u);
    EXPECT_EQ(lauf.dateiLetzt(), dir / "bad.gsb");
}

TEST_F(MapsTest, LongMapRunStoppedFailedAndLoadFailure)
{
    KartenLauf lauf(KartenArt::Poly);
    const std::string f = sample("nested.gsb");
    ViewRecorder r;
    // The paint runs outside the read's busy state and is stopped.
    r.onPaint = [&] {
        ASSERT_TRUE(lauf.paintBeginnen());
        lauf.rahmenAn(KartenUmgebung{});
        state.glStop = true;
        lauf.paintBeenden(KartenUmgebung{});
    };
    EXPECT_EQ(lauf.aktualisieren(f, texte(), r.env()), LaufAusgang::Fehler);
    EXPECT_EQ(r.events, (std::vector<std::string>{"timer", "off", "on", "kill", "paint", "error V4"}));
    EXPECT_EQ(r.proto, "");
    EXPECT_TRUE(lauf.abbruch());
    EXPECT_FALSE(state.glStop);
    EXPECT_EQ(lauf.dateiLetzt(), "XXX");

    // After the stop the same file runs without the question and records the run.
    ViewRecorder again;
    again.onPaint = [&] {
        ASSERT_TRUE(lauf.paintBeginnen());
        lauf.paintBeenden(KartenUmgebung{});
    };
    EXPECT_EQ(lauf.aktualisieren(f, texte(), again.env()), LaufAusgang::Erfolg);
    EXPECT_EQ(again.events.front(), "timer");
    EXPECT_EQ(again.proto, "V2\r\n\r\nV3 " + f + " #\r\n\r\n\r\n");

    // An ASCII file is refused by the long maps; a stop pressed during that read is dropped.
    KartenLauf shift(KartenArt::Shift);
    ViewRecorder asc;
    asc.onPaint = [&] { state.glStop = true; };
    state.glStop = true;
    EXPECT_EQ(shift.aktualisieren(sample("nested.gsa"), texte(), asc.env()), LaufAusgang::Fehler);
    EXPECT_FALSE(state.glStop);
    EXPECT_EQ(asc.events.size(), 5u); // timer, off, ERROR, on, kill: nothing further

    // A file that the paint cannot load is reported, not shown as success.
    KartenLauf poly(KartenArt::Poly);
    ViewRecorder load;
    load.onPaint = [&] { poly.setLadeFehler("cannot load"); };
    EXPECT_EQ(poly.aktualisieren(f, texte(), load.env()), LaufAusgang::Fehler);
    EXPECT_EQ(load.events.back(), "ERROR " + f + ":\r\ncannot load");
    EXPECT_EQ(load.proto, "");

    // While busy a long paint draws nothing.
    state.glBusy = true;
    EXPECT_FALSE(poly.paintBeginnen());
    state.glBusy = false;
}

TEST_F(MapsTest, WorldSystemAndCursor)
{
    GitterArray a;
    a.aZeilen.push_back({47, 55, 15, 5, 0, 0});
    KartenWelt w = berechneWelt(a, 515, 432, 20);
    EXPECT_NEAR(w.fWest, 4.85, 1e-12);
    EXPECT_NEAR(w.fOst, 15.15, 1e-12);
    EXPECT_NEAR(w.fSued, 46.88, 1e-12);
    EXPECT_NEAR(w.fNord, 55.12, 1e-12);
    EXPECT_NEAR(w.fPixProGradX, 50, 1e-9);
    EXPECT_NEAR(w.fPixProGradY, 50, 1e-9);
    EXPECT_NEAR(w.fOriginX, -242.5, 1e-9);
    EXPECT_NEAR(w.fOriginY, -2324, 1e-9);
    EXPECT_EQ(cursorText(w, 0, 20), "4.85 / 46.88");
    EXPECT_EQ(cursorText(w, 515, 432), "15.15 / 55.12");
    KartenWelt world = berechneWelt(GitterArray{}, 360, 200, 20);
    EXPECT_EQ(world.fWest, -180);
    EXPECT_EQ(world.fNord, 90);
    EXPECT_EQ(cursorText(world, -100, -50), "-180.00 / -90.00");
    EXPECT_EQ(cursorText(KartenWelt{}, 1, 1), "");
    EXPECT_EQ(zaehlText(12, "grids"), "12 grids");
    EXPECT_EQ(zaehlText(0, "meshes"), "0 meshes");
    // One of a kind takes the singular where the window has one ("-" stands for none).
    EXPECT_EQ(zaehlText(1, "grids", "grid"), "1 grid");
    EXPECT_EQ(zaehlText(0.6, "cells", "cell"), "1 cell");
    EXPECT_EQ(zaehlText(2, "grids", "grid"), "2 grids");
    EXPECT_EQ(zaehlText(1, "grids"), "1 grids");
    EXPECT_EQ(zaehlText(1, "grids", "-"), "1 grids");
}

TEST_F(MapsTest, SubGridMapShadesAndCodes)
{
    // 15 sub-grids: shades 60 ... 180 for 1 to 13, then 60 and 70; codes 131, 130, ... from 131.
    for (size_t k = 1; k <= 15; ++k) {
        const int w = k <= 13 ? 50 + 10 * static_cast<int>(k) : (k == 14 ? 60 : 70);
        GitterSchraffur s = gitterSchraffur(k);
        EXPECT_EQ(s.farbe, RGB(255, static_cast<BYTE>(255 - w), static_cast<BYTE>(255 - w))) << k;
        EXPECT_EQ(s.code, k % 2 ? 131 : 130) << k;
    }
    GitterArray a;
    std::string err;
    ASSERT_TRUE(ladeGitterArray(sample("nested.gsb"), false, a, err));
    MapRecorder rec;
    KartenZahlen n = maleGitterKarte(a, berechneWelt(a, 1000, 1000, 20), rec);
    EXPECT_EQ(n.fGitter, 4);
    ASSERT_EQ(rec.rects.size(), 4u);
    EXPECT_EQ(rec.rects[1].x1, 11);
    EXPECT_EQ(rec.rects[1].y2, 49);
    EXPECT_EQ(rec.rects[1].lineColor, kFarbeUmriss);
    EXPECT_EQ(rec.rects[1].hatch, 130);
    MapRecorder empty;
    EXPECT_EQ(maleGitterKarte(GitterArray{}, berechneWelt(GitterArray{}, 100, 100, 20), empty).fGitter, 0);
    EXPECT_TRUE(empty.rects.empty());
}

TEST_F(MapsTest, ValidityMapMeshesNestingOutlinesAndStop)
{
    KartenLauf lauf(KartenArt::Poly);
    GitterArray a;
    std::string err;
    ASSERT_TRUE(ladeGitterArray(sample("nested.gsb"), false, a, err));
    lauf.setGitter(a);
    lauf.setDatei(sample("nested.gsb"));
    const KartenWelt w = berechneWelt(a, 1000, 1000, 20);
    MapRecorder rec;
    KartenZahlen n = malePolyKarte(lauf, w, rec);
    EXPECT_EQ(n.fGitter, 4);
    // Sub-grid 1 has 4 x 4 valid meshes; sub-grids 2 and 3 lie inside it and are filled whole;
    // sub-grid 4 has 2 x 2 meshes, one of them without data (its south-east node has none).
    EXPECT_EQ(n.fMaschen, 19);
    ASSERT_EQ(rec.rects.size(), 16u + 2u + 3u + 4u);
    EXPECT_EQ(rec.rects[16].x1, 11);
    EXPECT_EQ(rec.rects[16].x2, 13);
    EXPECT_EQ(rec.rects[16].fillColor, RGB(0, 215, 255));
    EXPECT_EQ(rec.rects[17].x1, 11.5);
    EXPECT_EQ(rec.rects[18].fillColor, RGB(0, 175, 255));
    EXPECT_EQ(rec.pumps, 4 + 2);
    ASSERT_GE(rec.rects.size(), 4u);
    EXPECT_FALSE(rec.rects.back().fill);
    EXPECT_EQ(rec.rects.back().lineColor, kFarbeUmriss);
    // The first sub-grid's fill colour and its darker outline (a mesh is 1 degree = many pixels).
    EXPECT_EQ(rec.rects.front().fillColor, RGB(0, 235, 255));
    EXPECT_EQ(rec.rects.front().lineColor, RGB(0, 215, 255));
    EXPECT_EQ(polyFuellFarbe(8), polyFuellFarbe(1));
    EXPECT_EQ(rec.pumps > 0, true);

    // A stop from the message pump during the second column: the column is not drawn, no outlines.
    MapRecorder stopped;
    stopped.onPump = [](int p) {
        if (p == 2)
            state.glStop = true;
    };
    KartenZahlen s = malePolyKarte(lauf, w, stopped);
    EXPECT_LE(s.fMaschen, 4);
    for (const Rect& r : stopped.rects)
        EXPECT_TRUE(r.fill);
    EXPECT_EQ(stopped.pumps, 2);
    state.glStop = false;

    // Columns: 2.4 increments give 2, 2.5 give 3.
    GitterArray odd;
    odd.aZeilen.push_back({50, 51, 7.4, 5, 0, 0});
    odd.aZeilen.push_back({50, 51, 7.4, 5, 1, 1});
    lauf.setGitter(odd);
    lauf.setDatei(sample("simple.gsb"));
    MapRecorder c24;
    malePolyKarte(lauf, berechneWelt(odd, 500, 500, 20), c24);
    EXPECT_EQ(c24.pumps, 2);
    odd.aZeilen[1][2] = 7.5;
    lauf.setGitter(odd);
    MapRecorder c25;
    malePolyKarte(lauf, berechneWelt(odd, 500, 500, 20), c25);
    EXPECT_EQ(c25.pumps, 3);

    // A file the library cannot load is recorded; no mesh is drawn, the sub-grid's outline is.
    lauf.setDatei(dir / "missing.gsb");
    MapRecorder none;
    malePolyKarte(lauf, berechneWelt(odd, 500, 500, 20), none);
    EXPECT_FALSE(lauf.ladeFehler().empty());
    ASSERT_EQ(none.rects.size(), 1u);
    EXPECT_FALSE(none.rects[0].fill);
}

TEST_F(MapsTest, ShiftLegendColoursLabelsAndBand)
{
    EXPECT_EQ(legendenFarbe(1), RGB(0, 0, 255));
    EXPECT_EQ(legendenFarbe(100), RGB(0, 255, 255));
    EXPECT_EQ(legendenFarbe(200), RGB(0, 255, 0));
    EXPECT_EQ(legendenFarbe(299), RGB(252, 3, 0));
    EXPECT_EQ(legendenFarbe(300), RGB(255, 0, 0));
    const char* labels[] = {"-15.00", "-12.09", "-9.08", "-6.07", "-3.06", "-0.05",
                            "2.96",   "5.97",   "8.98",  "11.99", "15.00"};
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(legendenText(i == 0 ? 1 : 30 * i, -15, 15), labels[i]);
    // Thresholds take the colour of the band that starts there.
    EXPECT_EQ(shiftFarbe(1, 1, 2, 3, 4), RGB(0, 0, 255));
    EXPECT_EQ(shiftFarbe(0.5, 1, 2, 3, 4), RGB(0, 0, 255));
    EXPECT_EQ(shiftFarbe(2, 1, 2, 3, 4), RGB(0, 255, 255));
    EXPECT_EQ(shiftFarbe(3, 1, 2, 3, 4), RGB(0, 255, 0));
    EXPECT_EQ(shiftFarbe(4, 1, 2, 3, 4), RGB(255, 0, 0));
    EXPECT_EQ(shiftFarbe(5, 5, 5, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(shiftFarbe(4.9, 5, 5, 5, 5), RGB(0, 0, 255));
    int over = 0, legend = 0;
    shiftLeiste(true, 600, 20, over, legend);
    EXPECT_EQ(over, 24);
    EXPECT_EQ(legend, 30);
    shiftLeiste(false, 600, 20, over, legend);
    EXPECT_EQ(over + legend, 0);
}

TEST_F(MapsTest, ShiftMapCellsArrowsAndLegendPlacement)
{
    KartenLauf lauf(KartenArt::Shift);
    GitterArray a;
    a.aZeilen.push_back({50, 51.5, 7, 5, 0, 0});
    a.aZeilen.push_back({50, 51.5, 7, 5, 0.5, 0.5}); // 4 x 3 increments: 5 x 4 cells
    lauf.setGitter(a);
    lauf.setDatei(sample("simple.gsb"));
    int over = 0, legend = 0;
    shiftLeiste(true, 600, 20, over, legend);
    const KartenWelt w = berechneWelt(a, 600, 600, over + legend);
    MapRecorder rec;
    KartenZahlen n = maleShiftKarte(lauf, w, 600, 600, over, legend, rec);
    EXPECT_EQ(n.fMaschen, 12);
    // 300 legend bars from height 12 (legend units), 0.4 x 15 high, then 20 cells and 1 outline.
    ASSERT_EQ(rec.rects.size(), 300u + 20u + 1u);
    EXPECT_EQ(rec.rects[0].y1, 12);
    EXPECT_NEAR(rec.rects[0].y2, 18, 1e-12);
    EXPECT_EQ(rec.texts.size(), 11u);
    EXPECT_EQ(rec.texts.front().align, 0);
    EXPECT_EQ(rec.texts.back().align, 6);
    EXPECT_NEAR(rec.texts.back().y, 21, 1e-12);
    EXPECT_NEAR(rec.rects[300].x2 - rec.rects[300].x1, 0.4, 1e-12);
    EXPECT_NEAR(rec.rects[300].y2 - rec.rects[300].y1, 0.375, 1e-12);
    // Arrows: 11 ticks of the legend, then a line per arrow point that transforms.
    EXPECT_EQ(rec.lines.size(), 11u + rec.markers.size());
    // The map's world system is set after the legend.
    EXPECT_NEAR(rec.factorX, w.fPixProGradX, 1e-12);

    // Stop set before the run: legend in full, no cell, arrow or outline.
    state.glStop = true;
    MapRecorder stopped;
    KartenZahlen s = maleShiftKarte(lauf, w, 600, 600, over, legend, stopped);
    EXPECT_EQ(s.fMaschen, 0);
    EXPECT_EQ(stopped.rects.size(), 300u);
    EXPECT_TRUE(stopped.markers.empty());
    state.glStop = false;

    // No data: no legend, no library call.
    KartenLauf empty(KartenArt::Shift);
    MapRecorder none;
    EXPECT_EQ(maleShiftKarte(empty, berechneWelt(GitterArray{}, 600, 600, 0), 600, 600, 0, 0, none).fGitter, 0);
    EXPECT_TRUE(none.rects.empty());
}
