// Windows bitmap files (BMP): the kit's own writer and reader.
//
// Writer: a device-independent bitmap with a 14-byte file header and a 40-byte info header, rows
// bottom-up, each row padded with zeros to a multiple of 4 bytes. A 32-bit picture is written with
// 24 bits per pixel and no colour table; an 8-bit picture with 8 bits per pixel and a table of 256
// entries (blue, green, red, 0).
//
// Reader: the bitmap files other programs write: core (12-byte) and info headers of 40 to 124 bytes,
// 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, run-length (RLE8, RLE4) and bit-field
// encodings, bottom-up and top-down rows. Every size, offset and count in the file is checked before it
// is used: a truncated or damaged file is refused with a reason, never read past its end.
//
// No function here throws.
#pragma once

#include "graphics/pictureFault.h"
#include "platform/gdi/pixelBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The source rectangle of a canvas area, made to fit the canvas: x, y first into [0, W-1] and
// [0, H-1], then w, h into [1, W-x] and [1, H-y], in this order. The canvas size alone decides (not its
// origin). A canvas of 0 pixels in a direction leaves that direction at 0 and 1 pixel.
void clampPictureArea(int& x, int& y, int& w, int& h, int canvasWidth, int canvasHeight);

// The bytes of a BMP file of the picture (rows of `picture` top-down; the file gets them bottom-up).
// Empty when the picture is empty or too large for the format's 32-bit sizes.
std::vector<std::uint8_t> encodeBmp(const PixelBuffer& picture);
std::vector<std::uint8_t> encodeBmp(const IndexedPixelBuffer& picture);

// Creates (or replaces) `file` and writes the picture into it. False when the picture is empty (the
// file is then not touched), when the file cannot be created, when the picture is too large for the
// format or memory runs out (the file is then left with length 0), or when not every byte could be
// written (a full disk: no new file is left, an old one stays as it was). fault, where given, tells
// which: NotWritten where the file could not be created or written, NotMade for the others.
bool writeBmpFile(const std::string& file, const PixelBuffer& picture, PictureFault* fault = nullptr);
bool writeBmpFile(const std::string& file, const IndexedPixelBuffer& picture, PictureFault* fault = nullptr);

// Largest picture the reader accepts, in pixels (width x height).
constexpr std::uint64_t kBmpMaxPixels = std::uint64_t{1} << 26; // as kDibMaxPixels

// Decodes the BMP file held in data[0, size) into `picture` (upright, rows top-down). On failure
// returns false, leaves `picture` empty and, when `error` is given, puts the reason there.
// maxPixels bounds the picture size the caller is prepared to hold.
bool decodeBmp(const std::uint8_t* data, std::size_t size, PixelBuffer& picture, std::string* error = nullptr,
               std::uint64_t maxPixels = kBmpMaxPixels);

// Reads and decodes a BMP file. Files larger than 1 GiB are refused.
bool readBmpFile(const std::string& file, PixelBuffer& picture, std::string* error = nullptr);
