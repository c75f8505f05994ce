// Result texts put out: lines, print page plan, text files, output folder.
#include "foundation/programState.h"
#include "tests/foundation/tempDir.h"
#include "views/resultOutput.h"

#include <gtest/gtest.h>

TEST(ResultOutput, LinesAsTheFieldCountsThem)
{
    EXPECT_EQ(ergebnisZeilen("a\r\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ergebnisZeilen("a\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(ergebnisZeilen(""), (std::vector<std::string>{""}));
    EXPECT_EQ(ergebnisZeilen("a\nb\r\n\r\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(ResultOutput, PagePlanBothOrientations)
{
    // A4 at 600 dpi: 4960 x 7016 pixels portrait.
    for (bool quer : {false, true}) {
        const int W = quer ? 7016 : 4960, H = quer ? 4960 : 7016;
        ErgebnisDruck p = ergebnisDruckPlan(W, H, quer, 150);
        const int n = quer ? 46 : 66;
        EXPECT_EQ(p.D, (p.T0 - p.B0) / (n - 1));
        // Page 1 holds three lines fewer than a later page.
        ErgebnisDruck big = ergebnisDruckPlan(W, H, quer, 10000);
        const int first = big.aSeiten[0].nLetzteZeile - big.aSeiten[0].nErsteZeile + 1;
        const int later = big.aSeiten[1].nLetzteZeile - big.aSeiten[1].nErsteZeile + 1;
        EXPECT_EQ(first + 3, later);
        const int expectPages = 150 <= first ? 1 : 1 + (150 - first + later - 1) / later;
        EXPECT_EQ(static_cast<int>(p.aSeiten.size()), expectPages) << quer;
        EXPECT_EQ(p.aSeiten.back().nLetzteZeile, 150);
        // A text that fills its last page exactly ends there.
        EXPECT_EQ(ergebnisDruckPlan(W, H, quer, first + later).aSeiten.size(), 2u);
        EXPECT_EQ(ergebnisDruckPlan(W, H, quer, first + later + 1).aSeiten.size(), 3u);
        EXPECT_EQ(ergebnisDruckPlan(W, H, quer, 0).aSeiten.size(), 1u);
        EXPECT_EQ(p.nSeitenNummerY, p.B0 - 2 * p.D);
    }
    ErgebnisDruck portrait = ergebnisDruckPlan(4960, 7016, false, 150);
    EXPECT_EQ(portrait.T0, 7016 - 491);
    EXPECT_EQ(portrait.L, 496);
    EXPECT_EQ(portrait.R, 4960 - 496);
}

TEST(ResultOutput, TextFileBytesAndFailure)
{
    resetProgramState();
    TempDir dir;
    std::string err;
    ASSERT_TRUE(speichereErgebnisText(dir / "mvk_Analyse.txt", {"Line 1", "", "Länge"}, err));
    EXPECT_EQ(readFile(dir / "mvk_Analyse.txt"), "Line 1\r\n\r\nLänge\r\n");
    EXPECT_FALSE(speichereErgebnisText(dir / "missing/x.txt", {"a"}, err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(ausgabeOrdner(""), "");
    EXPECT_EQ(state.gcPfadAusgabe, "");
    EXPECT_EQ(ausgabeOrdner("/Out/Maps"), "/Out/Maps/");
    EXPECT_EQ(state.gcPfadAusgabe, "/Out/Maps/");
    EXPECT_EQ(ausgabeOrdner("/Out/"), "/Out/");
    resetProgramState();
}
