// Kit utility functions: versions, monitor size, exposed-area test.
#pragma once

#include "foundation/systemFunc.h"
#include "graphics/graphicsTypes.h"

#include <cstdint>
#include <string>

// The runtime library's version code (20, 25, 26, 27 or 28), recorded by INITFUNCTION.
extern std::uint16_t GNVOVERSION;

double GETGRAPHICSVERSION();
// The version code read from a runtime version text (28 on this platform's runtime).
std::uint16_t GETVOVERSION();
std::uint16_t versionCodeOf(const std::string& versionText);
void INITFUNCTION();
LONG GETMONITORWIDTH();
LONG GETMONITORHEIGHT();
// True when the control's box (lower-left origin and size, y upward) and the area overlap.
bool CONTROLSHARESAREA(POINT controlOrigin, SIZE controlSize, const BoundingBox& area);
// The integer part of n toward zero (floor for n >= 0, else ceiling), as a number.
double gInteg(double n);

// ---- Colours in parameter arrays ----
// A colour element holds a colour code of the table (a number) or a colour object.
bool isColorValue(const ArrayValue& value);
// The RGB value of a colour element: a code through the colour table (a code outside it gives
// black), a colour object by its channels; black for anything else.
COLORREF colorValueRgb(const ArrayValue& value);
// The element's RGB value when it holds a colour; otherwise the fallback colour element is written
// into the caller's array and its RGB value returned.
COLORREF arrayColorOr(const Array& array, std::size_t element, const ArrayValue& fallback);
// A colour object of the RGB value, and the kit's colour object as an array colour and back.
ArrayColor arrayColorOf(COLORREF rgb);
ArrayColor arrayColorOf(const Color& color);
Color colorOf(const ArrayColor& color);
