// Kit utility functions.
#include "graphics/graphicsUtil.h"

#include "graphics/graphics.h"
#include "platform/gdi/gdi.h"

#include <cmath>

// Stays 0 until INITFUNCTION or GETVOVERSION runs; loadImageChain tests it against 25, so before
// that LOADIMAGEVO is never tried.
std::uint16_t GNVOVERSION = 0;

namespace {
// The runtime this program is built on identifies itself as version 2.8.
constexpr const char* kRuntimeVersion = "2.8";
} // namespace

double GETGRAPHICSVERSION() { return 12.05; }

std::uint16_t versionCodeOf(const std::string& text)
{
    static const std::pair<const char*, std::uint16_t> codes[] = {
        {"2.0", 20}, {"2.5", 25}, {"2.6", 26}, {"2.7", 27}, {"2.8", 28}};
    // Keys are tried in table order and the first one found anywhere in the text wins; text with
    // none of them gives 27.
    for (const auto& [key, code] : codes)
        if (text.find(key) != std::string::npos)
            return code;
    return 27;
}

std::uint16_t GETVOVERSION()
{
    // Stores the code in GNVOVERSION as well as returning it, so later readers of the variable see
    // the same value.
    GNVOVERSION = versionCodeOf(kRuntimeVersion);
    return GNVOVERSION;
}

void INITFUNCTION() { GETVOVERSION(); }

LONG GETMONITORWIDTH() { return gdiMonitorArea().cx; }

LONG GETMONITORHEIGHT() { return gdiMonitorArea().cy; }

bool CONTROLSHARESAREA(POINT origin, SIZE size, const BoundingBox& area)
{
    // With y upward Bottom is below Top, so it goes in the RECT's top field. Both rectangles use
    // the same axis, which keeps the overlap test correct. Boxes that only touch at an edge give
    // an empty intersection and so false.
    RECT a{area.Left(), area.Bottom(), area.Right(), area.Top()};
    RECT c{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    RECT out;
    return IntersectRect(&out, &a, &c) != FALSE;
}

// For example 2.7 gives 2 and -2.7 gives -2.
double gInteg(double n) { return n >= 0 ? std::floor(n) : std::ceil(n); }

bool isColorValue(const ArrayValue& value) { return value.isNumber() || value.isColor(); }

COLORREF colorValueRgb(const ArrayValue& value)
{
    if (value.isNumber())
        return Graphics::changeNum2Rgb(std::get<double>(value.v));
    if (value.isColor())
        return Graphics::changeColor2Rgb(colorOf(std::get<ArrayColor>(value.v)));
    // A value that is neither a number nor a colour object takes the fixed table code 16.
    return Graphics::changeNum2Rgb(16);
}

COLORREF arrayColorOr(const Array& array, std::size_t element, const ArrayValue& fallback)
{
    const ArrayValue& value = arrayElement(array, element);
    if (isColorValue(value))
        return colorValueRgb(value);
    // The fallback is written back, so later reads of this element find a colour.
    arraySetElement(array, element, fallback);
    return colorValueRgb(fallback);
}

ArrayColor arrayColorOf(COLORREF rgb)
{
    // A COLORREF holds red in the low byte, green in the next and blue in the third; for example
    // 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
    return ArrayColor{static_cast<std::uint8_t>(rgb & 0xff), static_cast<std::uint8_t>((rgb >> 8) & 0xff),
                      static_cast<std::uint8_t>((rgb >> 16) & 0xff)};
}

ArrayColor arrayColorOf(const Color& color) { return ArrayColor{color.red, color.green, color.blue}; }

Color colorOf(const ArrayColor& color) { return Color(color.red, color.green, color.blue); }
