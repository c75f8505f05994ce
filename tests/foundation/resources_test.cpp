// Picture resources and the script that draws them.
#include "foundation/resources.h"
#include "tempDir.h"

#include <gtest/gtest.h>
#include "tests/common/require.h"
#include "tests/common/shellWord.h"

TEST(Resources, PicturesLoadInTheirSizesAndDepths)
{
    IcoAppVo icon;
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(icon.width(), 32);
    EXPECT_EQ(icon.height(), 32);
    EXPECT_EQ(icon.bitsPerPixel(), 4);
    BmpGauss gauss;
    BmpHelmert helmert;
    BmpMercator mercator;
    for (const ResourcePicture* p : {static_cast<const ResourcePicture*>(&gauss), static_cast<const ResourcePicture*>(&helmert),
                                     static_cast<const ResourcePicture*>(&mercator)}) {
        ASSERT_TRUE(p->isValid()) << p->name();
        EXPECT_EQ(p->width(), 120) << p->name();
        EXPECT_EQ(p->height(), 64) << p->name();
        EXPECT_EQ(p->bitsPerPixel(), 24) << p->name();
    }
}

TEST(Resources, CommittedPicturesAreWhatTheScriptDraws)
{
    TempDir out;
    const std::string art = std::string(MVK_SOURCE_DIR) + "/resources/art/";
    MVK_REQUIRE(!std::string(MVK_PYTHON3).empty(), "python3");
    ASSERT_EQ(
        std::system((shellWord(MVK_PYTHON3) + " " + shellWord(art + "makeArt.py") + " " + shellWord(out.path())).c_str()),
        0);
    for (const char* name : {"ICOAPP_VO.bmp", "bmpGauss.bmp", "bmpHelmert.bmp", "bmpMercator.bmp"})
        EXPECT_EQ(readFile(out / name), readFile(art + name)) << name;
}
