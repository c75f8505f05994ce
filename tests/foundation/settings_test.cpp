// The settings file: exact text of a saved "Config" and the lenient reading of its keys.
#include "foundation/language.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "tempDir.h"

#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        state.gcUserPfad = dir.path();
        std::filesystem::create_directory(dir / "UserData");
        state.gaSprachen = {SprachEintrag{"eng", 2, "", "English", 0, false},
                            SprachEintrag{"ger", 1, "", "Deutsch", 0, false}};
    }
    void TearDown() override { resetProgramState(); }
    TempDir dir;
};

} // namespace

TEST_F(SettingsTest, SavedConfigMatchesTheGoldenTextByteForByte)
{
    const std::string f = userIniFile();
    writeFile(f, "[Copyright]\nCopyright=x\nVersion=Morvaskel 7.01\n");
    Ansicht a;
    ASSERT_FALSE(konfigLaden(f, "ger", a)); // nothing stored yet
    state.gcFarben = "220250235255225225240225255153204153222240222";
    state.gcSprache = "eng";
    state.glBegruessung = false;
    state.gcPfadProto = "/data/proto/";
    Ansicht shell{50, -10, 796, 678};
    ASSERT_TRUE(konfigSichern(f, &shell));
    const std::string u = dir.path() + "UserData/";
    std::string expected = "[Copyright]\nCopyright=x\nVersion=Morvaskel 7.01\n\n[Config]\n"
                           "Farben=220250235255225225240225255153204153222240222\n"
                           "Gradient=015\nGradDir=007\n"
                           "Ansicht=00050-00100079600678\n"
                           "Sprache=eng\nTooltip=T\nBegruessung=F\nEndeNachfrage=T\n";
    for (const char* k : {"PfadAnalyse", "PfadGitter", "PfadPoly", "PfadShift", "PfadAsciiAsc", "PfadAsciiBin",
                          "PfadBinaryBin", "PfadBinaryAsc", "PfadExtractAkt", "PfadExtractNew", "PfadExportQuell",
                          "PfadExportZiel", "PfadImportQuell", "PfadImportZiel", "PfadAusgabe"})
        expected += std::string(k) + "=" + u + "\n";
    expected += "PfadProto=/data/proto/\n";
    EXPECT_EQ(readFile(f), expected);

    // An iconic shell keeps the stored placement; a second save changes nothing else.
    ASSERT_TRUE(konfigSichern(f, nullptr));
    EXPECT_EQ(readFile(f), expected);
    ASSERT_TRUE(konfigLaden(f, "ger", a));
    EXPECT_EQ(a.x, 50);
    EXPECT_EQ(a.y, -10);
    EXPECT_EQ(a.width, 796);
    EXPECT_EQ(a.height, 678);
}

TEST_F(SettingsTest, EmptyConfigGivesTheDefaults)
{
    const std::string f = userIniFile();
    writeFile(f, "[Config]\n");
    Ansicht a;
    EXPECT_FALSE(konfigLaden(f, "ger", a));
    EXPECT_EQ(state.gnGradient, 15);
    EXPECT_EQ(state.gnGradDir, 7);
    EXPECT_TRUE(state.glTooltip);
    EXPECT_TRUE(state.glBegruessung);
    EXPECT_TRUE(state.glEndeNachfrage);
    EXPECT_EQ(state.gcSprache, "ger");
    EXPECT_EQ(state.gaFarben, kFarbenStandard);
    EXPECT_EQ(state.gaFarbenStandard, kFarbenStandard);
    EXPECT_EQ(state.gcPfadAnalyse, dir.path() + "UserData/");
    EXPECT_EQ(state.gcPfadProto, dir.path() + "UserData/");
}

TEST_F(SettingsTest, LenientValues)
{
    const std::string f = userIniFile();
    std::filesystem::create_directory(dir / "grids");
    writeFile(f, "[Config]\nFarben=22025023525522522524022525515320415322224022\n"
                 "Gradient=abc\nGradDir= 3 \nTooltip=t\nBegruessung=T\nEndeNachfrage=\n"
                 "Sprache=ENG\nPfadAnalyse=" + dir.path() + "grids\nPfadGitter=/no/such/folder/\n");
    Ansicht a;
    konfigLaden(f, "ger", a);
    EXPECT_EQ(state.gcFarben.size(), 44u); // kept as read, written back unchanged
    EXPECT_EQ(state.gaFarben, kFarbenStandard);
    EXPECT_EQ(state.gnGradient, 0); // letters read as 0, not as the default
    EXPECT_EQ(state.gnGradDir, 3);
    EXPECT_FALSE(state.glTooltip);
    EXPECT_TRUE(state.glBegruessung);
    EXPECT_TRUE(state.glEndeNachfrage);
    EXPECT_EQ(state.gcSprache, "ger"); // codes compare exactly
    EXPECT_EQ(state.gcPfadAnalyse, dir.path() + "grids/");
    EXPECT_EQ(state.gcPfadGitter, dir.path() + "UserData/");
}

TEST_F(SettingsTest, ColoursAreReadByChannel)
{
    farbenLesen("001002003255000128999999999010020030040050060");
    EXPECT_EQ(state.gaFarben[0], RGB(1, 2, 3));
    EXPECT_EQ(state.gaFarben[1], RGB(255, 0, 128));
    EXPECT_EQ(state.gaFarben[2], RGB(255, 255, 255));
    EXPECT_EQ(state.gaFarben[4], RGB(40, 50, 60));
    EXPECT_EQ(farbenText(), "001002003255000128255255255010020030040050060");
}

TEST_F(SettingsTest, ToolWindowPlacements)
{
    writeFile(userIniFile(), "[Analyse]\nAnsicht=-0010" "00050" "00100" "00050\n");
    Ansicht d = ansichtDialogLesen("Analyse", 600, 400);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 50);
    EXPECT_EQ(d.width, 360);
    EXPECT_EQ(d.height, 200);
    Ansicht none = ansichtDialogLesen("Export", 600, 400);
    EXPECT_EQ(none.x, 50);
    EXPECT_EQ(none.width, 600);
    Ansicht g = ansichtGrafikLesen("Poly");
    EXPECT_EQ(g.width, 500);
    ASSERT_TRUE(ansichtSchreiben("Poly", Ansicht{-5, 7, 640, 480}));
    g = ansichtGrafikLesen("Poly");
    EXPECT_EQ(g.x, -5);
    EXPECT_EQ(g.y, 7);
    EXPECT_EQ(g.height, 480);
}
