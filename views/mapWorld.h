// The world system of the map views: the extent to show (the file's extent widened by 1.5 % on
// each side, or the whole world without data), the band left to the overlay controls at the
// bottom, pixels per degree and the world origin; and the cursor read-out in degrees.
#pragma once

#include "views/gridArray.h"

#include <string>

struct KartenWelt {
    double fWest = 0.0, fOst = 0.0, fSued = 0.0, fNord = 0.0; // edges of the map, degrees
    double fPixProGradX = 0.0, fPixProGradY = 0.0;            // pixels per degree
    int nLeiste = 0;                                          // band along the bottom edge, pixels
    double fOriginX = 0.0, fOriginY = 0.0; // pixel position of world point (0, 0) from the lower left,
                                           // before the drawing context takes it to whole pixels
};

// Steps 5 to 8 of the set-up of every map paint, for a canvas of the given size in pixels.
KartenWelt berechneWelt(const GitterArray& array, int canvasWidth, int canvasHeight, int leiste);

// The read-out of a mouse position (canvas pixels from the lower left): longitude and latitude,
// clamped to the world, with 2 decimals, "L / B". Empty when no paint has set the factors yet.
std::string cursorText(const KartenWelt& welt, double x, double y);

// A count text of the overlays: the number as a whole number, leading blanks removed, one blank
// and the word (window text 5 or 6), or, where the number is 1 and a singular is given (window text
// 8 or 9), that.
std::string zaehlText(double anzahl, const std::string& wort, const std::string& einzahl = {});
