// View frame rules and output dialog rules.
#include "foundation/programState.h"
#include "views/outputLayout.h"
#include "views/viewFrame.h"

#include <gtest/gtest.h>

TEST(ViewFrame, OverlayPlacesAndMinimumWidth)
{
    std::vector<Ueberlagerung> g = ueberlagerungen(KartenArt::Gitter, 100, 80, 110);
    ASSERT_EQ(g.size(), 4u);
    std::vector<Ueberlagerung> p = ueberlagerungen(KartenArt::Poly, 100, 80, 110);
    ASSERT_EQ(p.size(), 5u);
    // The first overlay is placed from the right: with a view width of 500 it starts at 416, so
    // its right edge sits 4 pixels in from the edge.
    EXPECT_EQ(ueberlagerungX(p[0], 500), 416); // close button ends 4 pixels before the right edge
    EXPECT_EQ(ueberlagerungX(p[1], 500), 352); // help button ends 4 pixels before the close button
    // The third overlay is placed from the left and starts 4 pixels in from the left edge.
    EXPECT_EQ(ueberlagerungX(p[2], 500), 4);
    // The later overlays have running offsets: 4 + 100 + 4 = 108, then 108 + 80 + 4 = 192. Each
    // step adds the previous width and a 4-pixel gap.
    EXPECT_EQ(p[3].nOffset, 108);
    EXPECT_EQ(p[4].nOffset, 192);
    // The expected minimum is 16 + 4 plus each of the five widths with its 4-pixel gap: 20 + 450 =
    // 470.
    EXPECT_EQ(mindestBreite(p, 516, 500), 16 + 4 + (80 + 4) + (60 + 4) + (100 + 4) + (80 + 4) + (110 + 4));
    // Only the word after the number changes. An empty text stays empty, and a count of 1 takes
    // the singular given as the fourth argument.
    EXPECT_EQ(zaehlTextNeu("12 grids", "Gitter", true), "12 Gitter");
    EXPECT_EQ(zaehlTextNeu("9999999 meshes", "Maschen", false), "9999999 Maschen");
    EXPECT_EQ(zaehlTextNeu("", "Gitter", true), "");
    EXPECT_EQ(zaehlTextNeu("1 Masche", "meshes", false, "mesh"), "1 mesh");
    EXPECT_EQ(zaehlTextNeu("1 Zelle", "cells", false, "cell"), "1 cell");
}

TEST(OutputDialog, RowsPerModeAndLayout)
{
    // The reset gives state.gcVersion a known value, because the main-window caption below is
    // built from it.
    resetProgramState();
    std::vector<AusgabeKandidat> w(4);
    w[0] = {"Analysis", "mvk_Analyse", 1, true, true, "result", false, false};
    // This text holds only whitespace. Mode 3 drops it, while mode 0 still lists a row for it.
    w[1] = {"Empty", "mvk_Ascii", 1, true, true, " \r\n\t", false, false};
    w[2] = {"Grids", "mvk_Grids", 2, true, false, "", true, true};
    w[3] = {"Hidden", "mvk_Shifts", 2, false, false, "", true, true};
    // Mode 0 puts a main-window row first, followed by three of the four candidates.
    std::vector<AusgabeEintrag> m0 = ausgabeZeilen(0, w, "main");
    ASSERT_EQ(m0.size(), 4u);
    EXPECT_EQ(m0[0].cCaption, "Morvaskel " + state.gcVersion + " main");
    EXPECT_EQ(m0[0].cName, "mvk_MainWin");
    EXPECT_EQ(m0[3].nArt, 2);
    // The same fourth row gets type 2 in mode 0 and type 1 in mode 1.
    std::vector<AusgabeEintrag> m1 = ausgabeZeilen(1, w, "main");
    EXPECT_EQ(m1[3].nArt, 1);
    std::vector<AusgabeEintrag> m3 = ausgabeZeilen(3, w, "main");
    ASSERT_EQ(m3.size(), 2u);
    EXPECT_EQ(m3[0].cName, "mvk_Analyse");
    EXPECT_EQ(m3[1].cName, "mvk_Grids");
    // With no candidates, mode 2 yields no rows, but mode 0 still yields the main-window row.
    EXPECT_EQ(ausgabeZeilen(2, {}, "x").size(), 0u);
    EXPECT_EQ(ausgabeZeilen(0, {}, "x").size(), 1u);

    // The check boxes step 19 pixels per row. Mode 1 adds two radio rows at 63 and 82, which
    // raises the growth from 56 to 99.
    AusgabeLayout l0 = ausgabeLayout(0, 3);
    EXPECT_EQ(l0.nWachstum, 56);
    EXPECT_EQ(l0.aCheckTop, (std::vector<int>{1, 20, 39}));
    AusgabeLayout l1 = ausgabeLayout(1, 3);
    EXPECT_EQ(l1.nWachstum, 99);
    EXPECT_EQ(l1.nRadioGifTop, 63);
    EXPECT_EQ(l1.nRadioBmpTop, 82);
    EXPECT_EQ(ausgabeLayout(2, 0).nWachstum, 0);
    // The folder, name and extension are joined as given, with no separator added.
    EXPECT_EQ(ausgabeDatei("/out/maps/", "mvk_Grids", ".gif"), "/out/maps/mvk_Grids.gif");

    int x = 0, width = 0;
    // A negative x is raised to 0, and the width comes out as 420 for 430 whether x is -10 or 10.
    bildLage(-10, 430, x, width);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(width, 420);
    bildLage(10, 430, x, width);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(width, 420);
    EXPECT_EQ(kartenDruckBereich(true).breite, 56);
    EXPECT_EQ(kartenDruckBereich(false).links, 12.5);
}

TEST(OutputDialog, PrintedMapAndWindowPages)
{
    // For a 4960 x 7016 page that is not marked, the top is 491 below the page height and the left
    // is 496.
    FensterDruckSeite f = fensterDruckSeite(4960, 7016, false);
    EXPECT_EQ(f.T, 7016 - 491);
    EXPECT_EQ(f.L, 496);
    // The page footer is "Seite " followed by the page number.
    EXPECT_EQ(seitenFuss(12), "Seite 12");
}
