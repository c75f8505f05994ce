// The chart description: its completion with defaults written back into the caller's array, the
// values the frame works with, and the chart coordinate mapping the data charts place values by.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_CHARTS
#error "graphics/charts/ is for targets that link mvk_graphics_charts"
#endif

#include "foundation/systemFunc.h"
#include "graphics/drawingState.h"
#include "graphics/graphics.h"

#include <string>

// The number of elements of a chart description.
constexpr std::size_t kChartElements = 59;

// One axis as the completion resolves it (element j of the X axis is element 24 + j of the Y axis).
struct ChartAxis {
    double emin = -100, emax = 100; // sorted offsets from the origin
    bool reversed = false;
    double v1 = -100, v2 = 100; // values at the axis start and end
    double step = 20;
    int tickMode = 0;
    double tickLength = 10;
    int tickAlign = 0;
    int labelSide = 3;
    int labelOrientation = 0;
    ArrayCallable formatter;
    ArrayValue labelColour;
    ArrayDimension labelFont{6, 9};
    double labelGap = 0;
    std::string title;
    int titleSide = 0;
    int titlePosition = 0;
    ArrayValue titleColour;
    ArrayDimension titleFont{8, 12};
    bool hidden = false;
    ArrayValue axisColour;
    int arrow = 0;
    ArrayValue arrowColour;

    double s() const { return reversed ? -1.0 : 1.0; }
    double length() const { return emax - emin; }
    // World units per data value.
    double k() const { return (emax - emin) / (v2 - v1); }
    // An axis needs two different offsets and two different values to be scaled.
    bool scalable() const;
    // The world coordinate of a value along the axis, the axis crossing the other at origin.
    double map(double origin, double v) const { return origin + s() * (emin + (v - v1) * k()); }
};

struct ChartDescription {
    ChartAxis x, y;
    int frameWidth = 1;
    ArrayValue frameColour;
    int frame = 0;
    int grid = 0;
    ArrayValue backgroundColour;
    int background = 0;
    int tickOutputMode = 0;
    ArrayValue gridColour;
    int labelSizeMode = 4;
    int titleSizeMode = 4;
};

// Completes the description in place: extends it to 59 elements, replaces every missing or unusable
// element by its default (written into the array), writes the direction flags (21, 45) and a new
// empty tick output (55). Returns the resolved values.
ChartDescription completeChartDescription(Graphics& g, const Array& chart);

// The mapping the data charts read from a completed description (elements 1 to 4, 21, 25 to 28, 45).
struct ChartMapping {
    double x0 = 0, y0 = 0;
    ChartAxis x, y;
    // False when an element is not a number or an axis cannot be scaled: the data charts draw nothing.
    bool valid = false;
    double X(double v) const { return x.map(x0, v); }
    double Y(double v) const { return y.map(y0, v); }
};
ChartMapping readChartMapping(const Array& chart, double x0, double y0);

// Small readers of dynamic values shared by the chart methods.
namespace chartval {
// A colour element: a number (colour-table code) or a colour object.
bool isColour(const ArrayValue& v);
ColorArg colourArg(const ArrayValue& v);
// A new colour object of an RGB value.
ArrayValue colourObject(COLORREF rgb);
// The number 1 and only that switches an option on.
bool isOne(const ArrayValue& v);
// The array held by a value, or null.
Array arrayOf(const ArrayValue& v);
double number(const ArrayValue& v, double fallback = 0.0);
// The kit's rounding to a number of decimal places (halves away from zero).
double roundTo(double v, int decimals);
} // namespace chartval

