// Small value types of the graphics kit: colour objects, y-up boxes, the points that marker groups and
// splines take, the answers of the shape-file queries, and the kit's arithmetic helpers.
#pragma once

#include "platform/sys/wholeNumber.h"
#include "platform/sys/wintypes.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

// A colour object: red, green and blue channels 0 to 255.
struct Color {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    Color() = default;
    Color(int r, int g, int b) : red(static_cast<BYTE>(r)), green(static_cast<BYTE>(g)), blue(static_cast<BYTE>(b)) {}
    BYTE Red() const { return red; }
    BYTE Green() const { return green; }
    BYTE Blue() const { return blue; }
};

// A box in canvas coordinates, y upward: Bottom below Top; left and bottom inclusive.
struct BoundingBox {
    LONG left = 0;
    LONG bottom = 0;
    LONG right = 0;
    LONG top = 0;
    BoundingBox() = default;
    BoundingBox(LONG l, LONG b, LONG r, LONG t) : left(l), bottom(b), right(r), top(t) {}
    LONG Left() const { return left; }
    LONG Right() const { return right; }
    LONG Bottom() const { return bottom; }
    LONG Top() const { return top; }
    LONG Width() const { return right - left; }
    LONG Height() const { return top - bottom; }
    SIZE Size() const { return SIZE{Width(), Height()}; }
};

// Device pixels are held within +-2^30: far beyond any canvas, and far enough from the limits of a
// 32-bit number that the offsets and one-pixel widenings the draw objects add never overflow.
inline constexpr long long kPixelLimit = 1073741824;

// The kit's one rule for making a number whole: to the nearest, halves away from zero. Not-a-number
// gives 0, and values beyond the pixel limit are held there.
inline LONG whole(double v) { return static_cast<LONG>(wholeWithin(v, static_cast<double>(kPixelLimit), true)); }

// The same rule in 64 bits, for products that may lie far outside the canvas (a deep zoom): held
// within +-2^60, so that sums of a few such values stay exact and never overflow.
inline long long wholeWide(double v) { return wholeWithin(v, 1152921504606846976.0 /* 2^60 */, true); }

// A device pixel from a 64-bit position: held at the pixel limit.
inline LONG heldPixel(long long v)
{
    return static_cast<LONG>(v < -kPixelLimit ? -kPixelLimit : (v > kPixelLimit ? kPixelLimit : v));
}

// One point of a marker group in world units, with its own colour (an RGB value) when it has one.
struct MarkerPoint {
    double x = 0.0;
    double y = 0.0;
    bool hasColour = false;
    COLORREF colour = 0;
};

// One point of a spline curve in world units; dy is its tolerance in pixels (0 or less: the default 30).
struct SplinePoint {
    double x = 0.0;
    double y = 0.0;
    double dy = 0.0;
};

// A box as the shape-file queries answer it: {{xmin, ymin}, {xmax, ymax}}; empty for "no array".
using ShapeXY = std::array<double, 2>;
using ShapeBox = std::optional<std::array<ShapeXY, 2>>;

// Coordinates as the shape-file queries answer them: nothing, one point {x, y}, the rows of a
// multipoint, or the rows of each part of a polyline, polygon or multipatch.
struct ShapeCoords {
    enum Kind { None, Point, Rows, Parts } kind = None;
    ShapeXY point{};
    std::vector<ShapeXY> rows;
    std::vector<std::vector<ShapeXY>> parts;
};

// Angle in radians of the point (x, y), from -pi to pi.
double GATAN2(double y, double x);
// Arc sine in radians.
double GASIN(double n);
