// Device-independent bitmaps: hardened decoder and plain encoder (see dib.h).
#include "platform/gdi/dib.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>

namespace {

// Little-endian reads assembled byte by byte, so the result does not depend on the host's byte
// order or alignment.
std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t getU32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The same four bytes read as signed; a negative height marks top-down rows.
std::int32_t getI32(const std::uint8_t* p) { return static_cast<std::int32_t>(getU32(p)); }

// Low byte first; the caller must have sized `out` to hold at + 2 bytes.
void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// Values of the info header's compression field.
enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

// Empties the picture and records the reason, returning false so callers can return its result
// directly.
bool fail(std::string* error, const char* why, PixelBuffer& picture)
{
    picture = PixelBuffer();
    if (error != nullptr)
        *error = why;
    return false;
}

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // The shift is the mask's count of trailing zeros and max its bits moved down: mask 0x7C00
    // gives shift 10 and max 31.
    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    std::uint8_t operator()(std::uint32_t px) const
    {
        // A zero mask makes the channel read 0 for every pixel.
        if (max == 0)
            return 0;
        const std::uint64_t v = (px & mask) >> shift;
        // Rounded scaling of 0..max onto 0..255: with max 31, 31 gives 255 and 16 gives (4080 +
        // 15) / 31 = 132; 64 bits keep v × 255 from overflowing for a full 32-bit mask.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

// Rows are padded to whole 32-bit words: w = 3 at 24 bits gives (72 + 31) / 32 × 4 = 12 bytes per
// row.
EncodedDib encodeHeader(int w, int h, int bitsPerPixel, int colours, std::size_t& stride)
{
    EncodedDib dib;
    if (w <= 0 || h <= 0)
        return dib;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(bitsPerPixel) + 31) / 32 * 4;
    const std::uint64_t imageSize = rowBytes * static_cast<std::uint64_t>(h);
    // Room for a file header and the info block too, so that a bitmap file of it fits 32 bits.
    if (imageSize + 14 + 40 + 4 * static_cast<std::uint64_t>(colours) > std::numeric_limits<std::uint32_t>::max())
        return dib;
    // stride is set only on success; on failure both vectors stay empty, which callers test
    // through info.empty().
    stride = static_cast<std::size_t>(rowBytes);
    // The 40-byte header is followed by `colours` zeroed 4-byte table entries for the caller to
    // fill.
    dib.info.assign(40 + 4 * static_cast<std::size_t>(colours), 0);
    putU32(dib.info, 0, 40);
    putU32(dib.info, 4, static_cast<std::uint32_t>(w));
    putU32(dib.info, 8, static_cast<std::uint32_t>(h)); // positive: rows bottom-up
    putU16(dib.info, 12, 1);
    putU16(dib.info, 14, static_cast<std::uint32_t>(bitsPerPixel));
    putU32(dib.info, 16, kBiRgb);
    // Fields not written here, such as resolution and colours used, stay zero.
    putU32(dib.info, 20, static_cast<std::uint32_t>(imageSize));
    dib.bits.assign(static_cast<std::size_t>(imageSize), 0);
    return dib;
}

} // namespace

bool decodeDib(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize,
               PixelBuffer& picture, std::string* error, std::uint64_t maxPixels)
{
    picture = PixelBuffer();
    // Twelve bytes hold the header size and the core header's fields; larger headers are checked
    // against infoSize below.
    if (info == nullptr || infoSize < 12)
        return fail(error, "bitmap header truncated", picture);
    const std::uint32_t headerSize = getU32(info);

    // ---- info header ----
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bpp = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t coloursUsed = 0;
    std::size_t paletteEntrySize = 4;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    bool masksInHeader = false;

    // The core header stores width and height as unsigned 16-bit values, so its rows are never
    // top-down, and its colour entries are 3 bytes.
    if (headerSize == 12) {
        width = getU16(info + 4);
        height = getU16(info + 6);
        planes = getU16(info + 8);
        bpp = getU16(info + 10);
        paletteEntrySize = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
               headerSize == 124) {
        // No field past the first 12 bytes is read until the whole stated header is known to be
        // present.
        if (infoSize < headerSize)
            return fail(error, "bitmap header truncated", picture);
        width = getI32(info + 4);
        height = getI32(info + 8);
        planes = getU16(info + 12);
        bpp = getU16(info + 14);
        compression = getU32(info + 16);
        coloursUsed = getU32(info + 32);
        // Headers of 52 bytes or more carry red, green and blue masks at 40..51; the 64-byte
        // header is excluded and read like a 40-byte one.
        if (headerSize >= 52 && headerSize != 64) {
            masks[0] = getU32(info + 40);
            masks[1] = getU32(info + 44);
            masks[2] = getU32(info + 48);
            masksInHeader = true;
        }
        if (headerSize >= 56 && headerSize != 64)
            masks[3] = getU32(info + 52);
        // With the 64-byte header only no compression, RLE8 and RLE4 are accepted.
        if (headerSize == 64 && compression != kBiRgb && compression != kBiRle8 && compression != kBiRle4)
            return fail(error, "unsupported OS/2 bitmap compression", picture);
    } else {
        return fail(error, "unsupported bitmap header size", picture);
    }

    if (planes != 1)
        return fail(error, "bitmap plane count is not 1", picture);
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail(error, "unsupported bits per pixel", picture);
    bool topDown = false;
    // height is 64-bit, so negating the most negative 32-bit value cannot overflow.
    if (height < 0) {
        topDown = true;
        height = -height;
    }
    if (width <= 0 || height <= 0)
        return fail(error, "bitmap has no pixels", picture);
    // Checked before any allocation: with the default limit of 2^26, 8192 × 8192 passes and 8193 ×
    // 8192 is refused.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels)
        return fail(error, "bitmap too large", picture);

    switch (compression) {
    case kBiRgb:
        break;
    case kBiRle8:
        // Run-length data is accepted only bottom-up and only with the matching bit count.
        if (bpp != 8 || topDown)
            return fail(error, "invalid RLE8 bitmap", picture);
        break;
    case kBiRle4:
        if (bpp != 4 || topDown)
            return fail(error, "invalid RLE4 bitmap", picture);
        break;
    case kBiBitfields:
    case kBiAlphaBitfields:
        if (bpp != 16 && bpp != 32)
            return fail(error, "bit fields need 16 or 32 bits per pixel", picture);
        break;
    default:
        return fail(error, "unsupported bitmap compression", picture);
    }

    // ---- bit-field masks and colour table ----
    std::size_t tableStart = headerSize;
    // Masks not carried in the header follow it, three or four of them, and the colour table
    // starts after them.
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        if (!masksInHeader) {
            const std::size_t count = compression == kBiAlphaBitfields ? 4 : 3;
            if (infoSize < tableStart + 4 * count)
                return fail(error, "bit-field masks truncated", picture);
            for (std::size_t i = 0; i < count; ++i)
                masks[i] = getU32(info + tableStart + 4 * i);
            tableStart += 4 * count;
        }
    } else if (bpp == 16) {
        // Without bit fields, 16-bit pixels are read as 5-5-5 and 32-bit pixels as 8-8-8; for 24
        // bits and palette formats the masks go unused.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }

    // Null pixel data counts as zero bytes, so any uncompressed image fails the size check below.
    if (bits == nullptr)
        bitsSize = 0;
    // Uncompressed rows must all be there before anything is allocated for them. The last row's
    // padding may be missing; its pixels may not.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bpp + 7) / 8;
    // For 5 pixels at 4 bits, rowBytes is 3 and stride 4, so two rows need 4 + 3 = 7 bytes;
    // run-length data is instead checked while it is read.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
    if (compression != kBiRle8 && compression != kBiRle4 &&
        stride * static_cast<std::uint64_t>(height - 1) + rowBytes > bitsSize)
        return fail(error, "pixel data truncated", picture);

    std::vector<std::uint32_t> palette;
    try {
        if (bpp <= 8) {
            // The table holds at most 2^bpp entries, fewer when coloursUsed says so, and never
            // more than the bytes after tableStart can hold.
            const std::uint32_t full = 1u << bpp;
            std::uint32_t count = coloursUsed == 0 ? full : std::min(coloursUsed, full);
            // The table may not run past the info block.
            const std::size_t room = infoSize > tableStart ? (infoSize - tableStart) / paletteEntrySize : 0;
            count = static_cast<std::uint32_t>(std::min<std::size_t>(count, room));
            if (count == 0)
                return fail(error, "colour table missing", picture);
            // The palette always has 2^bpp entries, those not stored being black, so every index
            // the pixel data can hold is in range.
            palette.resize(full, pixelRgb(0, 0, 0));
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t* e = info + tableStart + paletteEntrySize * i;
                palette[i] = pixelRgb(e[2], e[1], e[0]);
            }
        }
        // Filling with palette[0] gives pixels that run-length data skips (deltas, early end)
        // colour index 0; formats without a palette start black.
        picture = PixelBuffer(static_cast<int>(width), static_cast<int>(height), palette.empty() ? pixelRgb(0, 0, 0) : palette[0]);
    } catch (const std::bad_alloc&) {
        return fail(error, "out of memory for the bitmap", picture);
    }

    const int w = static_cast<int>(width);
    // Both fit an int: they came from 16- or 32-bit fields and are positive.
    const int h = static_cast<int>(height);
    // Row r in the order of the data is this row of the picture.
    auto pictureRow = [&](std::int64_t r) { return topDown ? static_cast<int>(r) : h - 1 - static_cast<int>(r); };

    if (compression == kBiRle8 || compression == kBiRle4) {
        // ---- run-length encoded rows, bottom-up ----
        const bool four = compression == kBiRle4;
        // at is the byte offset into bits, x the column and r the row in data order, counting from
        // the bottom.
        std::size_t at = 0;
        std::int64_t x = 0;
        std::int64_t r = 0;
        // Pixels beyond the picture are dropped while x still advances, so a long run never wraps
        // into the next row.
        auto put = [&](std::uint32_t index) {
            if (x < w && r < h)
                picture.setPixel(static_cast<int>(x), pictureRow(r), palette[index & (four ? 0x0F : 0xFF)]);
            ++x;
        };
        bool ended = false;
        // Decoding stops at the end-of-bitmap escape or once h rows are done; a missing end marker
        // after the last row is accepted.
        while (!ended && r < h) {
            if (at + 2 > bitsSize)
                return fail(error, "run-length data truncated", picture);
            const std::uint32_t count = bits[at];
            const std::uint32_t value = bits[at + 1];
            at += 2;
            // An encoded run repeats its value; in RLE4 the two nibbles alternate, high first:
            // count 5, value 0x12 gives 1 2 1 2 1.
            if (count > 0) {
                for (std::uint32_t i = 0; i < count && x < w; ++i)
                    put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
                continue;
            }
            switch (value) {
            case 0: // end of line
                x = 0;
                ++r;
                break;
            case 1: // end of bitmap
                ended = true;
                break;
            case 2: // delta
                if (at + 2 > bitsSize)
                    return fail(error, "run-length data truncated", picture);
                // A delta moves right and up by unsigned byte amounts; positions it leaves outside
                // the picture are dropped by put.
                x += bits[at];
                r += bits[at + 1];
                at += 2;
                break;
            default: { // absolute run of `value` pixels, padded to a 16-bit boundary
                // An absolute run of 5 RLE4 pixels takes 3 bytes and with padding 4; 3 RLE8 pixels
                // take 3 bytes plus 1 of padding.
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                if (at + bytes > bitsSize)
                    return fail(error, "run-length data truncated", picture);
                for (std::uint32_t i = 0; i < value; ++i) {
                    const std::uint8_t b = bits[at + (four ? i / 2 : i)];
                    put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
                }
                at += bytes + (bytes & 1);
                break;
            }
            }
        }
        // Pixels no run reached keep the fill colour palette[0].
        return true;
    }

    // ---- uncompressed rows (their size was checked above) ----
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    // Each row's bytes lie inside bitsSize by the size check made before allocation.
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = bits + stride * static_cast<std::uint64_t>(r);
        std::uint32_t* dst = picture.row(pictureRow(r));
        for (int x = 0; x < w; ++x) {
            switch (bpp) {
            case 1:
                // The highest bit is the leftmost pixel: x = 10 reads byte 1, shifted right by 5.
                dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                // The high nibble holds the even (left) pixel.
                dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
                break;
            case 8:
                dst[x] = palette[src[x]];
                break;
            case 16: {
                const std::uint32_t px = getU16(src + 2 * x);
                dst[x] = pixelRgb(red(px), green(px), blue(px));
                break;
            }
            case 24:
                // 24-bit pixels are stored blue, green, red.
                dst[x] = pixelRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                break;
            // Only 32 bits remain here, as the bit count was checked above.
            default: {
                const std::uint32_t px = getU32(src + 4 * x);
                dst[x] = pixelRgb(red(px), green(px), blue(px));
                break;
            }
            }
        }
    }
    return true;
}

EncodedDib encodeDib(const PixelBuffer& picture)
{
    try {
        // A pixel vector whose size differs from width × height is refused rather than read past
        // its end.
        if (picture.isNull() || picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
            return {};
        std::size_t stride = 0;
        EncodedDib dib = encodeHeader(picture.width, picture.height, 24, 0, stride);
        if (dib.info.empty())
            return {};
        // The lowest row of the picture comes first; the padding stays zero.
        std::size_t at = 0;
        // The lowest picture row is written first; at advances one padded stride per row.
        for (int y = picture.height - 1; y >= 0; --y, at += stride) {
            const std::uint32_t* src = picture.row(y);
            std::uint8_t* dst = dib.bits.data() + at;
            for (int x = 0; x < picture.width; ++x) {
                // Written blue, green, red, as a 24-bit DIB stores them.
                dst[3 * x] = pixelBlue(src[x]);
                dst[3 * x + 1] = pixelGreen(src[x]);
                dst[3 * x + 2] = pixelRed(src[x]);
            }
        }
        return dib;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

EncodedDib encodeDib(const IndexedPixelBuffer& picture)
{
    try {
        if (picture.isNull() || picture.indices.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
            return {};
        std::size_t stride = 0;
        EncodedDib dib = encodeHeader(picture.width, picture.height, 8, 256, stride);
        if (dib.info.empty())
            return {};
        // Table entry i lies at 40 + 4i in blue, green, red order; its fourth byte stays zero.
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = picture.paletteColour(i);
            dib.info[40 + 4 * static_cast<std::size_t>(i)] = pixelBlue(c);
            dib.info[40 + 4 * static_cast<std::size_t>(i) + 1] = pixelGreen(c);
            dib.info[40 + 4 * static_cast<std::size_t>(i) + 2] = pixelRed(c);
        }
        std::size_t at = 0;
        // Index rows are copied unchanged, bottom row first, into rows of `stride` bytes whose
        // padding stays zero.
        for (int y = picture.height - 1; y >= 0; --y, at += stride) {
            const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
            std::copy_n(picture.indices.begin() + static_cast<std::ptrdiff_t>(rowStart), picture.width,
                        dib.bits.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return dib;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
