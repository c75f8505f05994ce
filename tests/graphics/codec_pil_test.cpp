// Python PIL as a further independent decoder of written BMP and GIF files, where it is installed.
// One test, since starting Python is slow.
#include "codecTestUtil.h"
#include "graphics/imageBmp.h"
#include "graphics/imageGif.h"

#include <gtest/gtest.h>

#include "tests/common/require.h"

using namespace codectest;

TEST(CodecIndependentDecoders, PilSeesTheWrittenPixels)
{
    MVK_REQUIRE(havePil(), "Python PIL (python3-pil)");
    QTemporaryDir dir;
    const auto& table = halftonePalette();
    // Colours of the halftone table, so that the GIF keeps them exactly; width 5 pads BMP rows.
    const PixelBuffer p = makePicture(5, 4, [&](int x, int y) { return table[static_cast<std::size_t>(20 + 7 * x + 31 * y)]; });
    const std::string bmp = dir.filePath("p.bmp").toStdString();
    const std::string gif = dir.filePath("p.gif").toStdString();
    ASSERT_TRUE(writeBmpFile(bmp, p));
    ASSERT_TRUE(saveImageGif(gif, flipped(p))); // handed upside down, shown upright
    for (const std::string& file : {bmp, gif}) {
        const auto decoded = decodeWithPil(file);
        ASSERT_TRUE(decoded.has_value()) << file;
        EXPECT_TRUE(samePixels(*decoded, p)) << file;
    }
}
