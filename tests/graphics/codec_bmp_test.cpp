// BMP writer and reader: exact bytes, independent decoders, foreign files and damaged files.
#include "codecTestUtil.h"
#include "graphics/imageBmp.h"

#include <QImageWriter>
#include <gtest/gtest.h>
#include "tests/common/require.h"

#include <climits>

using namespace codectest;

namespace {

// Little-endian read. The top byte is widened to 32 bits before shifting by 24, so a byte above
// 0x7F cannot land in int's sign bit.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// Appends the low byte first (little-endian).
void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Only the lower 16 bits of v are written.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A bitmap file with a 40-byte info header (or the given larger one), the extra bytes after the header
// (masks, colour table) and the pixel bytes.
std::vector<std::uint8_t> craftBmp(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression,
                                   const std::vector<std::uint8_t>& extra, const std::vector<std::uint8_t>& bits,
                                   std::uint32_t coloursUsed = 0, std::uint32_t headerSize = 40)
{
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    // Pixel offset is the 14-byte file header plus the info header plus the extra bytes; for
    // example, a 40-byte header with 12 bytes of masks gives 66.
    const std::uint32_t offset = 14 + headerSize + static_cast<std::uint32_t>(extra.size());
    // The file size field counts the whole file, header included.
    put32(b, offset + static_cast<std::uint32_t>(bits.size()));
    put32(b, 0);
    put32(b, offset);
    put32(b, headerSize);
    put32(b, static_cast<std::uint32_t>(w));
    put32(b, static_cast<std::uint32_t>(h));
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(bpp));
    put32(b, compression);
    // The image size field is the length of the given pixel bytes, whatever the compression.
    put32(b, static_cast<std::uint32_t>(bits.size()));
    put32(b, 0);
    put32(b, 0);
    // Colours-used count; 0 leaves the table size to the bit depth.
    put32(b, coloursUsed);
    put32(b, 0);
    // The fields above fill exactly 40 bytes, so this zero-pads a larger header and cuts a smaller
    // one.
    b.resize(14 + headerSize, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

// Each colour becomes a 4-byte entry in blue, green, red, zero order.
std::vector<std::uint8_t> paletteBytes(const std::vector<std::uint32_t>& colours)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t c : colours) {
        out.push_back(pixelBlue(c));
        out.push_back(pixelGreen(c));
        out.push_back(pixelRed(c));
        out.push_back(0);
    }
    return out;
}

constexpr std::uint32_t kRed = pixelRgb(255, 0, 0);
constexpr std::uint32_t kGreen = pixelRgb(0, 255, 0);
constexpr std::uint32_t kBlue = pixelRgb(0, 0, 255);
constexpr std::uint32_t kWhite = pixelRgb(255, 255, 255);
constexpr std::uint32_t kBlack = pixelRgb(0, 0, 0);

// EXPECT rather than ASSERT, so a refusal is reported with its error text but the (then null)
// picture is still returned and the test carries on.
PixelBuffer decodeOk(const std::vector<std::uint8_t>& file)
{
    PixelBuffer p;
    std::string error;
    EXPECT_TRUE(decodeBmp(file.data(), file.size(), p, &error)) << error;
    return p;
}

} // namespace

// Each row is 6 bytes padded to 8, so the pixels take 16 bytes and the file is 54 + 16 = 70.
TEST(CodecBmpWriter, TwoByTwo24BitIsSeventyBytesWithTheLowestRowFirst)
{
    // Top row red, green; bottom row blue, white.
    PixelBuffer p(2, 2);
    p.setPixel(0, 0, kRed);
    p.setPixel(1, 0, kGreen);
    p.setPixel(0, 1, kBlue);
    p.setPixel(1, 1, kWhite);
    const std::vector<std::uint8_t> b = encodeBmp(p);
    ASSERT_EQ(b.size(), 70u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), 70u);
    EXPECT_EQ(u32(b, 6), 0u);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 2u);
    EXPECT_EQ(u32(b, 22), 2u);
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), 24);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), 16u);
    // Resolution and colour counts are written as zero.
    for (std::size_t at : {38u, 42u, 46u, 50u})
        EXPECT_EQ(u32(b, at), 0u);
    // Rows are stored bottom row first, each pixel as blue, green, red.
    const std::vector<std::uint8_t> rows = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, // blue, white, padding
                                            0, 0, 0xFF, 0, 0xFF, 0, 0, 0};       // red, green, padding
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.end()), rows);
}

TEST(CodecBmpWriter, EightBitPictureHasTheFullColourTable)
{
    IndexedPixelBuffer p(2, 2);
    p.palette = {kBlack, kRed, pixelRgb(1, 2, 3)};
    p.indices = {1, 2, 0, 1};
    const std::vector<std::uint8_t> b = encodeBmp(p);
    // A 256-entry table of 4 bytes puts pixels at 54 + 1024 = 1078; two rows of 2 indices padded
    // to 4 bytes make 1086.
    ASSERT_EQ(b.size(), 1086u);
    EXPECT_EQ(u32(b, 2), 1086u);
    EXPECT_EQ(u32(b, 10), 1078u);
    EXPECT_EQ(u16(b, 28), 8);
    EXPECT_EQ(u32(b, 34), 8u);
    EXPECT_EQ(u32(b, 54 + 4), 0x00FF0000u);          // entry 1: blue 0, green 0, red 255, 0
    EXPECT_EQ(u32(b, 54 + 8), 0x00010203u);          // entry 2: 3, 2, 1, 0
    EXPECT_EQ(u32(b, 54 + 4 * 255), 0u);             // entries the palette lacks are black
    // Bottom row (0, 1) comes first, then the top row (1, 2), each padded with two zeros.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 1078, b.end()), (std::vector<std::uint8_t>{0, 1, 0, 0, 1, 2, 0, 0}));
    PixelBuffer back = decodeOk(b);
    EXPECT_EQ(back.pixel(0, 0) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(back.pixel(1, 0) & 0xFFFFFF, 0x010203u);
}

TEST(CodecBmpWriter, IndependentDecodersSeeTheSamePixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool magick = haveImageMagick();
    // At 3 bytes per pixel, widths 1, 3 and 6 give rows of 3, 9 and 18 bytes, padded up to 4, 12
    // and 20.
    for (int w : {1, 3, 6}) { // rows padded by 1, 3 and 2 bytes
        const int h = 3;
        const PixelBuffer p = makePicture(w, h, [](int x, int y) {
            return pixelRgb(static_cast<std::uint8_t>(40 * x + 3), static_cast<std::uint8_t>(70 * y + 1),
                            static_cast<std::uint8_t>((x * 31 + y * 7) & 0xFF));
        });
        const std::string file = dir.filePath(QString("w%1.bmp").arg(w)).toStdString();
        ASSERT_TRUE(writeBmpFile(file, p));
        SCOPED_TRACE(w);
        const auto qt = decodeWithQt(file);
        ASSERT_TRUE(qt.has_value());
        EXPECT_TRUE(samePixels(*qt, p));
        // ImageMagick is consulted only when convert was found; Qt and the own reader are always
        // checked.
        if (magick) {
            const auto im = decodeWithImageMagick(file, w, h);
            ASSERT_TRUE(im.has_value());
            EXPECT_TRUE(samePixels(*im, p));
        }
        PixelBuffer own;
        ASSERT_TRUE(readBmpFile(file, own));
        EXPECT_TRUE(samePixels(own, p));
    }
}

TEST(CodecBmpWriter, ReplacesAnExistingFileAndReportsAFileItCannotCreate)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("twice.bmp").toStdString();
    // The 1x1 file is 54 + 4 = 58 bytes, so the size check shows the 8x8 file was replaced rather
    // than kept.
    ASSERT_TRUE(writeBmpFile(file, PixelBuffer(8, 8, kRed)));
    ASSERT_TRUE(writeBmpFile(file, PixelBuffer(1, 1, kBlue)));
    EXPECT_EQ(readBytes(file).size(), 58u);
    EXPECT_FALSE(writeBmpFile(dir.filePath("no/such/folder.bmp").toStdString(), PixelBuffer(1, 1)));
    // Refusing an empty picture must not touch the existing file, which the next line checks.
    EXPECT_FALSE(writeBmpFile(file, PixelBuffer()));
    EXPECT_EQ(readBytes(file).size(), 58u); // an empty picture leaves the file alone
}

TEST(CodecBmpWriter, AreaClampKeepsAtLeastOnePixelInsideTheCanvas)
{
    struct Case {
        int x, y, w, h;
        int ex, ey, ew, eh;
    };
    const Case cases[] = {
        {0, 0, 10, 8, 0, 0, 10, 8},      // the whole canvas
        {-5, -3, 4, 4, 0, 0, 4, 4},      // corner left of and below the canvas starts at 0
        {8, 6, 10, 10, 8, 6, 2, 2},      // cut at the right and upper edges
        {3, 3, 0, -2, 3, 3, 1, 1},       // sizes of 0 or less become 1 pixel
        {50, 50, 5, 5, 9, 7, 1, 1},      // past the canvas: last pixel
    };
    // The rows use a 10x8 canvas; each case gives the input area and then the expected clamped
    // area.
    for (const Case& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        clampPictureArea(x, y, w, h, 10, 8);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.ex, c.ey, c.ew, c.eh}))
            << c.x << "," << c.y << "," << c.w << "," << c.h;
    }
}

TEST(CodecBmpReader, ReadsFilesOfOtherWriters)
{
    QTemporaryDir dir;
    // Pixels the reader writes must match this picture after Qt's BMP writer encodes it.
    const PixelBuffer p = makePicture(7, 5, [](int x, int y) { return (x + y) % 3 == 0 ? kRed : (x % 2 ? kBlue : kWhite); });
    QImage image(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            image.setPixel(x, y, p.pixel(x, y));
    const QString png = dir.filePath("src.png");
    ASSERT_TRUE(image.save(png));
    const QString qtBmp = dir.filePath("qt.bmp");
    ASSERT_TRUE(QImageWriter(qtBmp, "bmp").write(image));
    PixelBuffer own;
    std::string error;
    ASSERT_TRUE(readBmpFile(qtBmp.toStdString(), own, &error)) << error;
    EXPECT_TRUE(samePixels(own, p));

    MVK_REQUIRE(haveImageMagick(), "ImageMagick's convert");
    // Info header variants, palette depths and run-length encodings as ImageMagick writes them.
    const std::vector<QStringList> variants = {
        {"-type", "TrueColor", "BMP3:%1"},                  // 24 bits
        {"-type", "TrueColorAlpha", "BMP:%1"},              // 32-bit bit fields, V5 header
        {"+dither", "-colors", "8", "-compress", "RLE", "BMP3:%1"}, // RLE8
        {"+dither", "-colors", "4", "BMP3:%1"},             // 4 bits
        {"BMP2:%1"},                                        // core header
    };
    int n = 0;
    // Copied per variant because the placeholder and input path are edited in place.
    for (QStringList args : variants) {
        const QString out = dir.filePath(QString("im%1.bmp").arg(n++));
        // The "%1" in the last argument becomes the output path, and the PNG source goes in front
        // as convert's input.
        args.last() = args.last().arg(out);
        args.prepend(png);
        QProcess convert;
        convert.start("convert", args);
        ASSERT_TRUE(convert.waitForFinished(kEventWaitMs));
        // A failing convert run skips that variant instead of failing the test.
        if (convert.exitCode() != 0)
            continue; // a variant this ImageMagick does not write
        SCOPED_TRACE(args.join(' ').toStdString());
        ASSERT_TRUE(readBmpFile(out.toStdString(), own, &error)) << error;
        EXPECT_TRUE(samePixels(own, p));
    }
}

TEST(CodecBmpReader, DecodesHandMadeEncodings)
{
    // 1 bit, top-down, two colours: row 0 = 1 0 1, row 1 = 0 1 0.
    {
        // Negative height means top-down, so the first row is row 0. The bits 101 are 0xA0 and 010
        // is 0x40, each row padded to 4 bytes.
        const auto file = craftBmp(3, -2, 1, 0, paletteBytes({kBlack, kWhite}), {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
        const PixelBuffer p = decodeOk(file);
        ASSERT_EQ(p.width, 3);
        EXPECT_EQ(p.pixel(0, 0), kWhite);
        EXPECT_EQ(p.pixel(1, 0), kBlack);
        EXPECT_EQ(p.pixel(1, 1), kWhite);
    }
    // 16 bits 5-6-5 bit fields, one row: pure red, pure green, pure blue.
    {
        std::vector<std::uint8_t> masks;
        put32(masks, 0xF800);
        put32(masks, 0x07E0);
        put32(masks, 0x001F);
        // Compression 3 takes the masks above. Each pixel is little-endian, so 0xF800 is bytes 00
        // F8 (red), 0x07E0 is E0 07 and 0x001F is 1F 00; 6 bytes padded to 8.
        const auto file = craftBmp(3, 1, 16, 3, masks, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0});
        const PixelBuffer p = decodeOk(file);
        EXPECT_EQ(p.pixel(0, 0), kRed);
        EXPECT_EQ(p.pixel(1, 0), kGreen);
        EXPECT_EQ(p.pixel(2, 0), kBlue);
    }
    // RLE8 with a run, an absolute run, line ends, a delta and the end of the bitmap; rows bottom-up.
    {
        // After the second end of line the position is x 0 of row 1 counted from the bottom. The
        // delta moves to x 1 two rows up, so row 2 from the bottom (picture row 1) is never
        // written.
        const std::vector<std::uint8_t> rle = {
            3, 1,             // bottom row: 1 1 1
            0, 0,             // end of line
            0, 3, 2, 1, 2, 0, // absolute run 2 1 2, padded
            0, 0,             // end of line
            0, 2, 1, 1,       // delta: one right, one row up (a row left out)
            1, 2,             // one pixel 2 at x = 1 of the top row
            0, 1};            // end of bitmap
        // Compression 1 is RLE8 with 8 bits per pixel; pixels no code reaches read as black.
        const auto file = craftBmp(4, 4, 8, 1, paletteBytes({kBlack, kRed, kBlue}), rle);
        const PixelBuffer p = decodeOk(file);
        EXPECT_EQ(p.pixel(0, 3), kRed);
        EXPECT_EQ(p.pixel(2, 3), kRed);
        EXPECT_EQ(p.pixel(3, 3), kBlack); // not written: colour 0
        EXPECT_EQ(p.pixel(0, 2), kBlue);
        EXPECT_EQ(p.pixel(1, 2), kRed);
        EXPECT_EQ(p.pixel(1, 1), kBlack);
        EXPECT_EQ(p.pixel(1, 0), kBlue);
        EXPECT_EQ(p.pixel(0, 0), kBlack);
    }
    // RLE4: a run alternates its two colours.
    {
        // Compression 2 is RLE4. The count 5 with byte 0x12 gives colours 1, 2, 1, 2, 1 (red,
        // blue, red, blue, red); 0, 1 ends the bitmap.
        const auto file = craftBmp(5, 1, 4, 2, paletteBytes({kBlack, kRed, kBlue}), {5, 0x12, 0, 1});
        const PixelBuffer p = decodeOk(file);
        EXPECT_EQ(p.pixel(0, 0), kRed);
        EXPECT_EQ(p.pixel(1, 0), kBlue);
        EXPECT_EQ(p.pixel(4, 0), kRed);
    }
    // Pixel indices beyond a short colour table read as black.
    {
        // A colours-used value of 1 limits the table to red, so index 200 is past it; the row of 2
        // bytes is padded to 4.
        const auto file = craftBmp(2, 1, 8, 0, paletteBytes({kRed}), {0, 200, 0, 0}, 1);
        const PixelBuffer p = decodeOk(file);
        EXPECT_EQ(p.pixel(0, 0), kRed);
        EXPECT_EQ(p.pixel(1, 0), kBlack);
    }
}

TEST(CodecBmpReader, RefusesDamagedFilesWithAReason)
{
    // A valid 2x2 24-bit file with 16 pixel bytes, the base that every patch below changes.
    const auto good = craftBmp(2, 2, 24, 0, {}, std::vector<std::uint8_t>(16, 0x7F));
    // Overwrites bytes of a copy of good starting at offset at; good itself stays unchanged.
    auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        auto b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    auto le = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    };
    // Patched offsets: 10 pixel offset, 14 header size, 18 width, 22 height, 26 planes, 28 bits
    // per pixel, 30 compression. "missing rows" keeps 9 of the 16 pixel bytes.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"signature", patched(0, {'B', 'A'})},
        {"header size", patched(14, le(41))},
        {"zero width", patched(18, le(0))},
        {"huge picture", patched(18, le(0x7FFFFFFF))},
        {"most negative height", patched(22, le(0x80000000u))},
        {"planes", patched(26, {2, 0})},
        {"bits per pixel", patched(28, {7, 0})},
        {"compression", patched(30, le(4))},
        {"RLE8 at 24 bits", patched(30, le(1))},
        {"pixel offset past the end", patched(10, le(0xFFFFFFF0u))},
        {"pixel offset inside the header", patched(10, le(20))},
        {"missing rows", std::vector<std::uint8_t>(good.begin(), good.end() - 7)},
        {"colour table missing", craftBmp(2, 1, 8, 0, {}, {0, 0, 0, 0})},
        {"top-down RLE", craftBmp(2, -1, 8, 1, paletteBytes({kRed}), {2, 0, 0, 1})},
        {"RLE without an end", craftBmp(2, 1, 8, 1, paletteBytes({kRed}), {2, 0, 0})},
        {"RLE absolute run past the end", craftBmp(2, 1, 8, 1, paletteBytes({kRed}), {0, 200, 1})},
    };
    for (const Case& c : cases) {
        // Starts non-null so the check below shows that a refusal clears the output.
        PixelBuffer p(1, 1);
        std::string error;
        EXPECT_FALSE(decodeBmp(c.file.data(), c.file.size(), p, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(p.isNull()) << c.name;
    }
    // Every cut of a valid file is either refused or decoded; the reader never reads past the cut.
    const auto rle = craftBmp(4, 3, 8, 1, paletteBytes({kBlack, kRed}), {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1});
    for (const auto* file : {&good, &rle}) {
        for (std::size_t cut = 0; cut < file->size(); ++cut) {
            // Every prefix from 0 bytes up to one byte short of the whole file.
            std::vector<std::uint8_t> part(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(cut));
            PixelBuffer p;
            // Called without an error string; decoding a prefix may succeed, but a refusal must
            // still leave the picture null.
            if (!decodeBmp(part.data(), part.size(), p)) {
                EXPECT_TRUE(p.isNull());
            }
        }
    }
    QTemporaryDir dir;
    PixelBuffer p;
    std::string error;
    // A missing file must be refused with a message.
    EXPECT_FALSE(readBmpFile(dir.filePath("missing.bmp").toStdString(), p, &error));
    EXPECT_FALSE(error.empty());
}
