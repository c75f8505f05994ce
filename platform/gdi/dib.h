// Device-independent bitmaps (DIBs): a BITMAPINFO block (header, bit-field masks, colour table) and
// its pixel rows, as bitmap files, metafile records and the blit functions carry them.
//
// The decoder reads what other programs write: core (12-byte) and info headers of 40 to 124 bytes,
// 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, run-length (RLE8, RLE4) and bit-field
// encodings, bottom-up and top-down rows. Every size, offset and count is checked before it is used:
// damaged data is refused with a reason, never read past its end. No function here throws.
#pragma once

#include "platform/gdi/pixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Largest picture the decoder accepts by default, in pixels (width x height).
constexpr std::uint64_t kDibMaxPixels = std::uint64_t{1} << 26;

// Decodes the DIB whose BITMAPINFO is info[0, infoSize) and whose pixel rows are bits[0, bitsSize)
// into `picture` (upright, rows top-down). On failure returns false, leaves `picture` empty and puts
// the reason into `error` when given.
bool decodeDib(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize,
               PixelBuffer& picture, std::string* error = nullptr, std::uint64_t maxPixels = kDibMaxPixels);

// The 40-byte info header of an uncompressed bottom-up DIB of w x h pixels, without colour table
// (24 bits per pixel) or with 256 entries (8 bits), and its pixel rows, each padded with zeros to a
// multiple of 4 bytes, the lowest row first. Both empty when the picture is empty or when the sizes
// would not fit 32 bits.
struct EncodedDib {
    std::vector<std::uint8_t> info; // header and colour table
    std::vector<std::uint8_t> bits; // pixel rows
};
EncodedDib encodeDib(const PixelBuffer& picture);
EncodedDib encodeDib(const IndexedPixelBuffer& picture);
