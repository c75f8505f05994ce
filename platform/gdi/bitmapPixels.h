// Plain pixels in and out of the gdi layer's bitmaps and device contexts, for the picture writers and
// loaders of the graphics kit (no toolkit types here).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/pixelBuffer.h"

// A new 32-bit bitmap holding the picture (rows top-down); null for an empty picture.
HBITMAP gdiBitmapFromPixels(const PixelBuffer& picture);
// The pixels of a bitmap (rows top-down). False, with an empty picture, for a bad handle.
bool gdiBitmapPixels(HBITMAP bitmap, PixelBuffer& picture);
// The pixels a DC draws on right now (its image, rows top-down; a memory DC: its selected bitmap).
// False for a DC without an image (a printer page, a null DC).
bool gdiDcPixels(HDC dc, PixelBuffer& picture);
// An area of a DC in the DC's logical units, lower-left corner (x, y) of a y-up mapping, w x h
// pixels, read into an upright picture: the picture's bottom row is logical row y. Pixels outside the
// DC's image are black. False for a DC without an image or an empty area.
bool gdiReadLogicalArea(HDC dc, int x, int y, int w, int h, PixelBuffer& upright);
