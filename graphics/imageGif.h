// Module _ImageGif: the kit's GIF encoder.
//
// Writes a picture as a GIF87a file with one image, a global colour table of 256 colours and LZW data
// with codes of a fixed width of 9 bits (clear code 256, end code 257, dictionary codes 258 to 511; the
// dictionary starts empty at every row and is cleared again after its 254th entry).
//
// Orientation: the pictures are taken as a bottom-up device-independent bitmap takes them: the first
// row written to the file (the GIF's top row) is the picture's BOTTOM row (its last row in a
// top-down PixelBuffer). Callers that want the file upright hand in the picture upside down.
//
// The encoder keeps its output state at module level and is not reentrant: a save asked for while
// another one runs is refused.
#pragma once

#include "graphics/pictureFault.h"
#include "platform/gdi/pixelBuffer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A picture that is not 8-bit: every pixel is mapped to the nearest colour of the halftone table
// (fillHalftonePal); the file's colour table is that table. True when the whole file was written.
// The file is replaced as a whole by the whole-file writer (platform/sys/files.h): until the new file
// is complete the old one stays as it was, a symbolic link stays a link and the file it names is
// replaced, and the mode bits are kept. False when another save runs (the file is not touched), when
// the picture is empty or larger than 65535 pixels in a direction (the file is not touched), when
// the file cannot be written (a full disk, a folder that is not there or not writable: an old file
// stays as it was), or when memory fails (the file is then left with length 0). fault, where given,
// tells which: NotWritten where the file could not be written, NotMade for the others.
bool saveImageGif(const std::string& cFile, const PixelBuffer& bitmap, PictureFault* fault = nullptr);

// An 8-bit picture keeps its palette indices, and the file's colour table is its palette (entries it
// does not have are black).
bool saveImageGif(const std::string& cFile, const IndexedPixelBuffer& bitmap, PictureFault* fault = nullptr);

// The bytes of the file saveImageGif would write (empty under the same failures except those of the
// file itself).
std::vector<std::uint8_t> encodeImageGif(const PixelBuffer& bitmap);
std::vector<std::uint8_t> encodeImageGif(const IndexedPixelBuffer& bitmap);

// Fills the colour table that follows the 40-byte header of a bitmap-info block (256 entries of blue,
// green, red, 0: 1064 bytes in all) with the halftone table: the entries of the stock default palette,
// then the 6 x 6 x 6 colour cube (red 51r, green 51g, blue 51b, r outermost) until entry 255; entries
// the two leave free are black.
void fillHalftonePal(std::uint8_t* pBitmapInfo);

// The halftone table as pixel values (0xFFRRGGBB) and the index of its nearest entry to a colour
// (smallest squared distance in red, green and blue; the lowest index among equals).
const std::array<std::uint32_t, 256>& halftonePalette();
std::uint8_t halftoneIndex(std::uint32_t pixel);

// The encoder's module-level helpers. outputBits appends one 9-bit code to the output of the save
// that is running (it does nothing when none runs); pow2(n) is 2^n for n = 0 ... 8.
void outputBits(unsigned nCode);
std::uint16_t pow2(int n);

// Test seam: a function the encoder calls once while a save runs (before the pixels are encoded and
// the file is written), or null.
void setImageGifProbe(void (*probe)());
