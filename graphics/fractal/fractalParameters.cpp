// The parameter array of the fractal renderer: 22 elements checked one after the other, each invalid
// one replaced by its default, and that default written back into the caller's array.
#include "graphics/fractal/objectFractal.h"
#include "graphics/graphicsTypes.h"

#include <cmath>
#include <optional>

namespace {

// The number an element holds; none for a missing or non-numeric element or one that is not finite.
std::optional<double> numberAt(const std::vector<ArrayValue>& a, std::size_t i)
{
    const double* d = std::get_if<double>(&a[i].v);
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    return *d;
}

bool isNumber(const std::vector<ArrayValue>& a, std::size_t i)
{
    return std::get_if<double>(&a[i].v) != nullptr;
}

void put(std::vector<ArrayValue>& a, std::size_t i, double v)
{
    a[i].v = v;
}
void putNone(std::vector<ArrayValue>& a, std::size_t i)
{
    a[i].v = std::monostate{};
}

// A plane value (element number e, from 1) in [lo, hi], else the default written back.
float planeValue(std::vector<ArrayValue>& a, std::size_t e, double lo, double hi, double fallback)
{
    const auto v = numberAt(a, e - 1);
    if (v && *v >= lo && *v <= hi)
        return static_cast<float>(*v);
    put(a, e - 1, fallback);
    return static_cast<float>(fallback);
}

// A code or count made whole by the kit's rule, in [lo, hi], else the default written back.
int wholeValue(std::vector<ArrayValue>& a, std::size_t e, long lo, long hi, long fallback)
{
    const auto v = numberAt(a, e - 1);
    if (v) {
        const LONG w = whole(*v);
        if (w >= lo && w <= hi)
            return static_cast<int>(w);
    }
    put(a, e - 1, static_cast<double>(fallback));
    return static_cast<int>(fallback);
}

} // namespace

FractalSettings checkFractalParameters(std::vector<ArrayValue>& a)
{
    if (a.size() < kFractalParameterCount)
        a.resize(kFractalParameterCount);
    FractalSettings s;
    s.top = planeValue(a, 1, -3, 3, 1.1);
    s.bottom = planeValue(a, 2, -3, 3, -1.1);
    s.right = planeValue(a, 3, -3, 3, 0.5);
    s.left = planeValue(a, 4, -3, 3, -1.5);
    s.iterations = wholeValue(a, 5, 2, 256, 64);
    // The render works with the divisor plus one; an invalid one gives N + 1, which holds back none.
    s.thresholdDivisor = wholeValue(a, 6, 1, s.iterations, s.iterations + 1);
    if (s.thresholdDivisor <= s.iterations)
        s.thresholdDivisor += 1;
    s.bound = planeValue(a, 7, 0, 6, 4.0);
    s.crossFactor = planeValue(a, 8, -6, 6, 2.0);

    // The Julia constant: a valid real or imaginary part makes the picture a Julia set.
    s.mandelbrot = true;
    if (const auto v = numberAt(a, 8); v && *v >= -2 && *v <= 2) {
        s.juliaX = static_cast<float>(*v);
        s.mandelbrot = false;
    } else {
        s.juliaX = 0.0f;
        if (isNumber(a, 8))
            put(a, 8, 0.0);
        else
            putNone(a, 8);
    }
    if (const auto v = numberAt(a, 9); v && *v >= -2 && *v <= 2) {
        s.juliaY = static_cast<float>(*v);
        s.mandelbrot = false;
    } else {
        s.juliaY = 0.0f;
        if (!isNumber(a, 9) || std::holds_alternative<std::monostate>(a[8].v))
            putNone(a, 9);
        else
            put(a, 9, 0.0);
    }

    s.escapedColouring = wholeValue(a, 11, 0, 7, 3);
    s.escapedOptions = wholeValue(a, 12, 0, 7, 0);
    s.escapedCurve = wholeValue(a, 13, 0, 4, 1);
    s.insideColouring = wholeValue(a, 14, 0, 7, 5);
    s.insideOptions = wholeValue(a, 15, 0, 7, 0);
    s.insideCurve = wholeValue(a, 16, 0, 4, 1);
    s.pixelOrder = wholeValue(a, 17, 0, 4, 0);
    s.zoomMode = wholeValue(a, 18, 0, 4, 0);
    s.scoreKind = wholeValue(a, 19, 0, 2, 0);
    s.zoomDivisor = wholeValue(a, 20, 2, 20, 5);
    s.zoomFrame = wholeValue(a, 21, 0, 1, 0);
    s.measure = wholeValue(a, 22, 0, 14, 0);
    return s;
}
