// The platform's picture service: formats, sizes in HIMETRIC and pixels, files that do not decode.
#include "codecTestUtil.h"
#include "testDevices.h"
#include "graphics/imageBmp.h"
#include "platform/gdi/pictureLoader.h"

#include <QImageWriter>
#include <gtest/gtest.h>

using namespace codectest;

namespace {

// Builds a picture of four solid quadrants: top left green, top right red, bottom left blue,
// bottom right white. The split lies at w / 2 and h / 2, so a 96 x 48 picture has quadrants of 48
// x 24.
PixelBuffer quadrants(int w, int h)
{
    return makePicture(w, h, [&](int x, int y) {
        const bool right = x >= w / 2, top = y < h / 2;
        return top ? (right ? pixelRgb(255, 0, 0) : pixelRgb(0, 255, 0)) : (right ? pixelRgb(0, 0, 255) : pixelRgb(255, 255, 255));
    });
}

// Largest difference of a colour channel between two pictures of one size.
int maxDifference(const PixelBuffer& a, const PixelBuffer& b)
{
    int worst = 0;
    // Compares only the three low bytes of each pixel (shifts 0, 8 and 16), so the top byte never
    // counts, and walks as many pixels as a holds.
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF)));
    return worst;
}

} // namespace

TEST(CodecPictureLoader, ReadsTheRasterFormats)
{
    QTemporaryDir dir;
    const PixelBuffer p = quadrants(96, 48);
    struct Case {
        const char* name;
        const char* format;
        int tolerance;
    };
    // Only JPEG is lossy, so it alone gets a tolerance; every other format must give back the
    // exact pixels.
    const Case cases[] = {{"pic.png", "png", 0}, {"pic.gif", "gif", 0}, {"pic.jpg", "jpeg", 40}, {"pic.bmp", "bmp", 0}, {"pic.ico", "ico", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.name);
        QImageWriter writer(file, c.format);
        if (!writer.canWrite())
            continue; // no writer for the format in this Qt
        ASSERT_TRUE(writer.write(imageOf(p)));
        LoadedPicture picture;
        std::string error;
        ASSERT_TRUE(loadPictureFile(file.toStdString(), picture, &error)) << error;
        ASSERT_EQ(picture.pixels.width, 96);
        ASSERT_EQ(picture.pixels.height, 48);
        if (c.tolerance == 0) {
            EXPECT_TRUE(samePixels(picture.pixels, p));
        } else { // lossy: the middle of each quadrant
            // The middle of each 48 x 24 quadrant, for example (24, 12) for the top left one, lies
            // far from the colour edges where JPEG blurs.
            for (auto [x, y] : {std::pair{24, 12}, std::pair{72, 12}, std::pair{24, 36}, std::pair{72, 36}}) {
                // Wraps each probed pixel in a 1 x 1 buffer so that maxDifference compares just
                // that pixel.
                PixelBuffer a(1, 1, picture.pixels.pixel(x, y)), b(1, 1, p.pixel(x, y));
                EXPECT_LE(maxDifference(a, b), c.tolerance) << x << "," << y;
            }
        }
        EXPECT_EQ(picture.himetricWidth, 2540); // 96 pixels: one inch
        // 48 pixels at 96 per inch is half an inch: 1270 units.
        EXPECT_EQ(picture.himetricHeight, 1270);
    }
    // Our own files, by content whatever the name says.
    const std::string bmp = dir.filePath("bmp-named.gif").toStdString();
    ASSERT_TRUE(writeBmpFile(bmp, p));
    LoadedPicture picture;
    ASSERT_TRUE(loadPictureFile(bmp, picture));
    EXPECT_TRUE(samePixels(picture.pixels, p));
}

TEST(CodecPictureLoader, RefusesWhatIsNoPicture)
{
    QTemporaryDir dir;
    const std::string empty = dir.filePath("empty.png").toStdString();
    writeBytes(empty, {});
    const std::string garbage = dir.filePath("garbage.jpg").toStdString();
    writeBytes(garbage, std::vector<std::uint8_t>(300, 0x5A));
    const std::string svg = dir.filePath("vector.svg").toStdString();
    const std::string svgText = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10'/></svg>";
    writeBytes(svg, std::vector<std::uint8_t>(svgText.begin(), svgText.end()));
    // A PNG cut in the middle.
    const std::string cut = dir.filePath("cut.png").toStdString();
    ASSERT_TRUE(imageOf(quadrants(64, 64)).save(QString::fromStdString(cut)));
    std::vector<std::uint8_t> bytes = readBytes(cut);
    // Halving the bytes leaves the start of the file in place but cuts off part of the image data.
    bytes.resize(bytes.size() / 2);
    writeBytes(cut, bytes);

    // The last two entries are a path that does not exist and the directory itself.
    for (const std::string& file : {empty, garbage, svg, cut, dir.filePath("missing.png").toStdString(), dir.path().toStdString()}) {
        LoadedPicture picture;
        // A nonzero value set beforehand shows that a failed load resets the size to 0.
        picture.himetricWidth = 7;
        std::string error;
        EXPECT_FALSE(loadPictureFile(file, picture, &error)) << file;
        EXPECT_FALSE(error.empty()) << file;
        EXPECT_TRUE(picture.pixels.isNull());
        EXPECT_EQ(picture.himetricWidth, 0);
    }
    EXPECT_FALSE(pictureFileExists(dir.path().toStdString()));
    // The file exists even though it does not decode; a directory does not count as one.
    EXPECT_TRUE(pictureFileExists(garbage));
}

TEST(CodecPictureLoader, HimetricSizesAtDeviceResolutions)
{
    // 2540 HIMETRIC units are one inch, so the result equals the device's pixels per inch.
    EXPECT_EQ(pixelsFromHimetric(2540, 96), 96);
    EXPECT_EQ(pixelsFromHimetric(2540, 600), 600);
    EXPECT_EQ(pixelsFromHimetric(2540, 300), 300);
    // At 96 per inch, each pixel count must come back unchanged through HIMETRIC.
    for (LONG px : {1, 2, 3, 95, 97, 1000, 4096})
        EXPECT_EQ(pixelsFromHimetric(himetricFromPixels(px), 96), px);
    EXPECT_EQ(pixelsFromHimetric(himetricFromPixels(100), 300), 313); // 2646 units: 312.5 pixels and a little
    // Halves round away from zero: 5 / 2 = 2.5 gives 3 and -2.5 gives -3.
    EXPECT_EQ(pictureMulDiv(5, 1, 2), 3);
    EXPECT_EQ(pictureMulDiv(-5, 1, 2), -3);
    // A zero divisor gives -1, and so does a result too large for 32 bits: 0x7FFFFFFF * 4.
    EXPECT_EQ(pictureMulDiv(7, 3, 0), -1);
    EXPECT_EQ(pictureMulDiv(0x7FFFFFFF, 4, 1), -1);
}
