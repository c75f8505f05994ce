// GIF encoder: exact bytes and codes, sub-block edges, the halftone table, independent decoders.
#include "codecTestUtil.h"
#include "graphics/imageGif.h"

#include <gtest/gtest.h>

#include <random>

using namespace codectest;

namespace {

constexpr std::size_t kImageDataStart = 792; // after the LZW minimum code size byte

struct GifParts {
    bool ok = false;
    std::vector<std::vector<std::uint8_t>> blocks; // the data sub-blocks, without their count bytes
    std::vector<unsigned> codes;                   // all 9-bit codes, end padding bits dropped
    std::size_t end = 0;                           // offset of the block terminator
};

// Splits the image data of a file written by the encoder into sub-blocks and 9-bit codes.
GifParts parse(const std::vector<std::uint8_t>& b)
{
    GifParts parts;
    std::size_t at = kImageDataStart;
    std::vector<std::uint8_t> data;
    while (at < b.size() && b[at] != 0) {
        const std::size_t n = b[at];
        if (at + 1 + n > b.size())
            return parts;
        parts.blocks.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 1), b.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
        data.insert(data.end(), parts.blocks.back().begin(), parts.blocks.back().end());
        at += 1 + n;
    }
    parts.end = at;
    const std::size_t bits = data.size() * 8;
    for (std::size_t bit = 0; bit + 9 <= bits; bit += 9) {
        unsigned code = 0;
        for (unsigned i = 0; i < 9; ++i)
            if (data[(bit + i) / 8] & (1u << ((bit + i) % 8)))
                code |= 1u << i;
        parts.codes.push_back(code);
    }
    // The padding of the last byte is shorter than a code, so it gives no further code.
    parts.ok = true;
    return parts;
}

IndexedPixelBuffer rowOf(const std::vector<std::uint8_t>& indices)
{
    IndexedPixelBuffer p(static_cast<int>(indices.size()), 1);
    p.indices = indices;
    return p;
}

bool qtReadsGif()
{
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        if (f == "gif")
            return true;
    return false;
}

// Qt's reader and ImageMagick (where installed) must give `expected`; Python PIL has a test of its own.
void expectDecodersSee(const std::string& file, const PixelBuffer& expected)
{
    if (qtReadsGif()) {
        const auto qt = decodeWithQt(file);
        ASSERT_TRUE(qt.has_value());
        EXPECT_TRUE(samePixels(*qt, expected)) << "Qt";
    }
    if (haveImageMagick()) {
        const auto im = decodeWithImageMagick(file, expected.width, expected.height);
        ASSERT_TRUE(im.has_value());
        EXPECT_TRUE(samePixels(*im, expected)) << "ImageMagick";
    }
}

// The picture as the file shows it: rows reversed, colours from the palette.
PixelBuffer shown(const IndexedPixelBuffer& p)
{
    PixelBuffer out(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            out.setPixel(x, y, p.paletteColour(p.indices[static_cast<std::size_t>((p.height - 1 - y) * p.width + x)]) | 0xFF000000u);
    return out;
}

} // namespace

TEST(CodecGif, SmallPicturesGiveTheKnownBytes)
{
    struct Case {
        std::vector<std::uint8_t> row;
        std::vector<unsigned> codes;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        {{1, 2}, {256, 1, 2, 257}, {0x05, 0x00, 0x03, 0x08, 0x08, 0x08}},
        {{5, 5, 5, 5}, {256, 5, 258, 5, 257}, {0x06, 0x00, 0x0B, 0x08, 0x2C, 0x10, 0x10}},
        {{7}, {256, 7, 257}, {}}, // a row of width 1: the clear code and the pixel
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> b = encodeImageGif(rowOf(c.row));
        ASSERT_GT(b.size(), kImageDataStart);
        const GifParts parts = parse(b);
        ASSERT_TRUE(parts.ok);
        EXPECT_EQ(parts.codes, c.codes);
        if (!c.data.empty()) {
            const std::vector<std::uint8_t> data(b.begin() + kImageDataStart, b.end() - 2);
            EXPECT_EQ(data, c.data);
        }
        EXPECT_EQ(b[b.size() - 2], 0x00);
        EXPECT_EQ(b[b.size() - 1], 0x3B);
    }
}

TEST(CodecGif, HeaderAndDescriptorsAreFixed)
{
    IndexedPixelBuffer p(300, 2, 3);
    p.palette = {pixelRgb(0, 0, 0), pixelRgb(1, 2, 3), pixelRgb(9, 8, 7), pixelRgb(250, 251, 252)};
    const std::vector<std::uint8_t> b = encodeImageGif(p);
    ASSERT_GT(b.size(), kImageDataStart);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF87a");
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 6, b.begin() + 13)),
              (std::vector<std::uint8_t>{0x2C, 0x01, 0x02, 0x00, 0xF7, 0x00, 0x00}));
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 13, b.begin() + 25)),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 2, 3, 9, 8, 7, 250, 251, 252}));
    EXPECT_EQ(b[13 + 3 * 255], 0); // entries the palette lacks are black
    EXPECT_EQ((std::vector<std::uint8_t>(b.begin() + 781, b.begin() + 792)),
              (std::vector<std::uint8_t>{0x2C, 0, 0, 0, 0, 0x2C, 0x01, 0x02, 0x00, 0x07, 0x08}));
}

TEST(CodecGif, DictionaryIsClearedAfterItsLastCodeInsideARow)
{
    std::vector<std::uint8_t> row;
    for (int i = 0; i < 300; ++i)
        row.push_back(static_cast<std::uint8_t>(i % 256));
    IndexedPixelBuffer p = rowOf(row);
    for (int i = 0; i < 256; ++i)
        p.palette.push_back(pixelRgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)));
    const std::vector<std::uint8_t> b = encodeImageGif(p);
    const GifParts parts = parse(b);
    ASSERT_TRUE(parts.ok);
    // Every pixel after the first adds an entry and writes the pixel before it; the 255th pixel adds
    // code 511, so the clear code follows the code 253 at once, and the fresh dictionary goes on
    // from pixel 254.
    ASSERT_GE(parts.codes.size(), 258u);
    EXPECT_EQ(parts.codes[0], 256u);
    for (unsigned i = 0; i < 254; ++i)
        EXPECT_EQ(parts.codes[1 + i], i);
    EXPECT_EQ(parts.codes[255], 256u);
    EXPECT_EQ(parts.codes[256], 254u);
    EXPECT_EQ(parts.codes.size(), 1u + 254u + 1u + 46u + 1u); // 46 codes for pixels 254..299
    EXPECT_EQ(parts.codes.back(), 257u);
    for (unsigned c : parts.codes)
        EXPECT_LE(c, 511u);

    QTemporaryDir dir;
    const std::string file = dir.filePath("row300.gif").toStdString();
    ASSERT_TRUE(saveImageGif(file, p));
    expectDecodersSee(file, shown(p));
}

TEST(CodecGif, RandomIndexedPictureDecodesExactly)
{
    std::mt19937 random(12345);
    IndexedPixelBuffer p(256, 256);
    for (auto& i : p.indices)
        i = static_cast<std::uint8_t>(random() % 6 == 0 ? random() % 256 : random() % 4); // runs and noise
    for (int i = 0; i < 256; ++i)
        p.palette.push_back(pixelRgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>((i * 37) & 0xFF), static_cast<std::uint8_t>((i * 101) & 0xFF)));
    QTemporaryDir dir;
    const std::string file = dir.filePath("random.gif").toStdString();
    ASSERT_TRUE(saveImageGif(file, p));
    const GifParts parts = parse(readBytes(file));
    ASSERT_TRUE(parts.ok);
    for (unsigned c : parts.codes)
        ASSERT_LE(c, 511u);
    expectDecodersSee(file, shown(p));
}

TEST(CodecGif, SubBlocksAreFullExceptTheLast)
{
    // A row of distinct increasing values gives width + 2 codes of 9 bits: 224 pixels make exactly
    // 255 data bytes, 225 pixels 256.
    for (int width : {224, 225, 2000}) {
        std::vector<std::uint8_t> row;
        for (int i = 0; i < width; ++i)
            row.push_back(static_cast<std::uint8_t>(width <= 256 ? i : (i * 7) % 256));
        const std::vector<std::uint8_t> b = encodeImageGif(rowOf(row));
        const GifParts parts = parse(b);
        ASSERT_TRUE(parts.ok);
        ASSERT_FALSE(parts.blocks.empty());
        for (std::size_t i = 0; i + 1 < parts.blocks.size(); ++i)
            EXPECT_EQ(parts.blocks[i].size(), 255u);
        EXPECT_GE(parts.blocks.back().size(), 1u);
        EXPECT_EQ(parts.end, b.size() - 2);
        if (width == 224) {
            EXPECT_EQ(parts.blocks.size(), 1u);
            EXPECT_EQ(parts.blocks[0].size(), 255u);
        }
        if (width == 225) {
            ASSERT_EQ(parts.blocks.size(), 2u);
            EXPECT_EQ(parts.blocks[1].size(), 1u);
        }
    }
}

TEST(CodecGif, HalftoneTableLayout)
{
    std::vector<std::uint8_t> info(40 + 1024, 0xEE);
    fillHalftonePal(info.data());
    EXPECT_EQ(info[39], 0xEE); // the header is not touched
    auto entry = [&](int i) {
        return std::vector<int>{info[static_cast<std::size_t>(40 + 4 * i + 2)], info[static_cast<std::size_t>(40 + 4 * i + 1)],
                                info[static_cast<std::size_t>(40 + 4 * i)], info[static_cast<std::size_t>(40 + 4 * i + 3)]};
    };
    EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(entry(1), (std::vector<int>{128, 0, 0, 0}));
    EXPECT_EQ(entry(8), (std::vector<int>{192, 220, 192, 0}));
    EXPECT_EQ(entry(19), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(entry(20), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(entry(20 + 36 * 1 + 6 * 2 + 3), (std::vector<int>{51, 102, 153, 0}));
    EXPECT_EQ(entry(235), (std::vector<int>{255, 255, 255, 0}));
    for (int i = 236; i < 256; ++i)
        EXPECT_EQ(entry(i), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(halftonePalette()[9] & 0xFFFFFF, 0xA6CAF0u);
    EXPECT_EQ(halftoneIndex(pixelRgb(0, 0, 0)), 0);
    EXPECT_EQ(halftoneIndex(pixelRgb(255, 0, 0)), 13);     // the palette's red comes before the cube's
    EXPECT_EQ(halftoneIndex(pixelRgb(60, 100, 160)), 20 + 36 + 12 + 3); // nearest: 51, 102, 153
    for (int n = 0; n <= 8; ++n)
        EXPECT_EQ(pow2(n), 1 << n);
}

TEST(CodecGif, TruecolourPictureMapsToTheHalftoneTableAndShowsTheBottomRowOnTop)
{
    // Colours of the table come back exactly; others as their nearest table colour.
    const auto& table = halftonePalette();
    const PixelBuffer inTable = makePicture(37, 23, [&](int x, int y) { return table[static_cast<std::size_t>((x * 23 + y * 5) % 236)]; });
    const PixelBuffer offTable = makePicture(16, 16, [](int x, int y) {
        return pixelRgb(static_cast<std::uint8_t>(x * 16 + 3), static_cast<std::uint8_t>(y * 16 + 9), static_cast<std::uint8_t>(x * y));
    });
    QTemporaryDir dir;
    int n = 0;
    for (const PixelBuffer* picture : {&inTable, &offTable}) {
        const std::string file = dir.filePath(QString("tc%1.gif").arg(n++)).toStdString();
        ASSERT_TRUE(saveImageGif(file, *picture));
        PixelBuffer expected(picture->width, picture->height);
        for (std::size_t i = 0; i < expected.pixels.size(); ++i)
            expected.pixels[i] = table[halftoneIndex(picture->pixels[i])];
        if (picture == &inTable) {
            EXPECT_TRUE(samePixels(expected, inTable));
        }
        expectDecodersSee(file, flipped(expected));
    }
}

namespace {
std::string gNestedFile;
bool gNestedResult = true;
void nestedSave() { gNestedResult = saveImageGif(gNestedFile, PixelBuffer(2, 2)); }
} // namespace

TEST(CodecGif, RefusesNestedSavesAndBadTargets)
{
    QTemporaryDir dir;
    gNestedFile = dir.filePath("nested.gif").toStdString();
    writeBytes(gNestedFile, {1, 2, 3});
    setImageGifProbe(&nestedSave);
    const std::string outer = dir.filePath("outer.gif").toStdString();
    EXPECT_TRUE(saveImageGif(outer, PixelBuffer(4, 4, pixelRgb(255, 0, 0))));
    setImageGifProbe(nullptr);
    EXPECT_FALSE(gNestedResult);
    EXPECT_EQ(readBytes(gNestedFile), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_GT(readBytes(outer).size(), 792u);
    // The busy state is gone after the save.
    EXPECT_TRUE(saveImageGif(gNestedFile, PixelBuffer(2, 2)));

    EXPECT_FALSE(saveImageGif(dir.filePath("no/such/folder.gif").toStdString(), PixelBuffer(2, 2)));
    writeBytes(outer, {9});
    EXPECT_FALSE(saveImageGif(outer, PixelBuffer()));
    EXPECT_FALSE(saveImageGif(outer, PixelBuffer(65536, 1)));
    EXPECT_EQ(readBytes(outer), (std::vector<std::uint8_t>{9})); // refused pictures leave the file alone
    outputBits(256); // no save runs: nothing happens
}
