// The platform's picture service: decodes picture files (BMP, GIF, JPEG, PNG, ICO and the other raster
// formats of the toolkit's image readers) into plain pixels, with the picture's size in HIMETRIC units
// (0.01 mm) as a picture object reports it. Vector formats are not read here.
//
// The size in HIMETRIC is the pixel size at the screen's logical resolution of 96 pixels per inch
// (a 96-pixel picture is 2540 units, one inch), whatever resolution the file itself names, so that
// pixelsFromHimetric(himetric, 96) gives back the pixel size.
//
// No function here throws; a file that does not decode gives false and a reason.
#pragma once

#include "platform/gdi/pixelBuffer.h"
#include "platform/sys/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct LoadedPicture {
    PixelBuffer pixels;     // the picture upright, rows top-down
    LONG himetricWidth = 0; // size in 0.01 mm
    LONG himetricHeight = 0;
};

// Largest file the service reads into memory.
constexpr std::uint64_t kPictureMaxFileBytes = std::uint64_t{256} << 20;

// True when `file` names an existing regular file.
bool pictureFileExists(const std::string& file);

// Reads the whole file and decodes it. On failure `picture` is empty and `error` (when given) says why.
bool loadPictureFile(const std::string& file, LoadedPicture& picture, std::string* error = nullptr);

// Decodes a picture held in memory.
bool loadPictureData(const std::uint8_t* data, std::size_t size, LoadedPicture& picture, std::string* error = nullptr);

// value * numerator / denominator to the nearest whole number (halves away from zero), computed in
// 64 bits; -1 when the denominator is 0 or the result does not fit 32 bits (the rule of MulDiv).
LONG pictureMulDiv(LONG value, LONG numerator, LONG denominator);

// HIMETRIC units <-> pixels at a resolution in pixels per inch (2540 units to the inch).
LONG himetricFromPixels(LONG pixels, LONG pixelsPerInch = 96);
LONG pixelsFromHimetric(LONG himetric, LONG pixelsPerInch);
