// Picture helpers of the bitmap-drawing objects: turns, stretching and tiles on plain pixels, and
// putting an upright picture on a y-up canvas DC with its lower-left pixel at a logical point.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixelBuffer.h"

#include <cstdint>

// Turn codes: 1 90 degrees clockwise, 2 180 degrees, 3 90 degrees counter-clockwise, 4 upside down,
// 5 mirrored left to right; 10 or more: colours inverted first, then the turn of the code % 10.
PixelBuffer turnedPicture(const PixelBuffer& picture, int turn);
// Stretched to w x h taking the nearest source pixel (the colour-on-colour stretch mode).
PixelBuffer stretchedPicture(const PixelBuffer& picture, int w, int h);
// A w x h picture tiled from its upper-left corner with the picture at its own size.
PixelBuffer tiledPicture(const PixelBuffer& picture, int w, int h);
// Draws the upright picture on the DC (a y-up mapping, one logical unit per pixel) with its
// lower-left pixel at logical (x, y), through the DC's clip. With a key colour (0xRRGGBB) the
// pixels of that colour leave the canvas unchanged.
void drawPictureUpright(HDC dc, int x, int y, const PixelBuffer& picture);
void drawPictureKeyed(HDC dc, int x, int y, const PixelBuffer& picture, std::uint32_t key);
// The picture composed over a background of the same size: background where the picture has the key.
PixelBuffer keyedOver(const PixelBuffer& picture, const PixelBuffer& background, std::uint32_t key);
