// What the fractal renderer computes for one pixel: its point of the plane, the iteration with its
// fifteen escape measures, and whether and in which colour the pixel is drawn.
//
// Every value of the plane, the iterate, the measure and the shaping is a 32-bit float and every
// operation on them a 32-bit operation; square roots, logarithms, absolute values, powers, minima and
// maxima are taken in 64 bits and their result stored as a 32-bit float. This file is built without
// contraction into fused multiply-adds (see graphics/CMakeLists.txt): a fused operation rounds once
// where the pictures need two roundings.
#include "graphics/fractal/objectFractal.h"
#include "graphics/graphicsTypes.h"

#include <algorithm>
#include <cmath>

namespace {

// The 64-bit functions, each result stored as a 32-bit float.
inline float root(float v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}
inline float absLog10(float v)
{
    const float l = static_cast<float>(std::log10(static_cast<double>(v)));
    return static_cast<float>(std::fabs(static_cast<double>(l)));
}
inline float atLeastMillionth(float v)
{
    return static_cast<float>(std::max(static_cast<double>(v), 0.000001));
}

// One escape measure from the squares; measures 13 and 14 replace x2 as the next step uses it.
template <int Measure> inline float measureOf(float& x2, float y2)
{
    if constexpr (Measure == 0)
        return x2 + y2;
    else if constexpr (Measure == 1)
        return x2;
    else if constexpr (Measure == 2)
        return y2;
    else if constexpr (Measure == 3)
        return root(x2) + y2;
    else if constexpr (Measure == 4)
        return x2 + root(y2);
    else if constexpr (Measure == 5)
        return root(x2) + root(y2);
    else if constexpr (Measure == 6)
        return root(x2 + y2);
    else if constexpr (Measure == 7)
        return x2 * x2 + y2;
    else if constexpr (Measure == 8)
        return x2 + y2 * y2;
    else if constexpr (Measure == 9)
        return x2 * x2 + y2 * y2;
    else if constexpr (Measure == 10) {
        const float s = x2 + y2;
        return s * s;
    } else if constexpr (Measure == 11)
        return root(x2) + y2 * y2;
    else if constexpr (Measure == 12)
        return x2 * x2 + root(y2);
    else if constexpr (Measure == 13) {
        x2 = atLeastMillionth(x2);
        return absLog10(x2) + y2;
    } else {
        x2 = atLeastMillionth(x2);
        return root(absLog10(x2)) + y2;
    }
}

template <int Measure> FractalPoint iterateWith(const FractalSettings& s, float x, float y)
{
    const float cx = s.mandelbrot ? x : s.juliaX;
    const float cy = s.mandelbrot ? y : s.juliaY;
    const float k = s.crossFactor, bound = s.bound;
    const int limit = s.iterations;
    float zx = x, zy = y;
    float x2 = zx * zx, y2 = zy * zy;
    float m = x2 + y2; // the start measure, whatever the measure number
    int n = 1;
    while (n <= limit && m <= bound) {
        const float t = zx;
        zx = (x2 - y2) + cx;
        zy = (k * t) * zy + cy;
        x2 = zx * zx;
        y2 = zy * zy;
        m = measureOf<Measure>(x2, y2);
        ++n;
    }
    return FractalPoint{n, m};
}

// A shaping curve applied to t in [0, 1].
float shaped(float t, int curve)
{
    switch (curve) {
    case 0:
        return static_cast<float>(std::pow(static_cast<double>(t), 0.125));
    case 1:
        return static_cast<float>(std::pow(static_cast<double>(t), 0.25));
    case 2:
        return root(t);
    case 3:
        return t;
    default:
        return t * t;
    }
}

COLORREF rgbOf(int r, int g, int b)
{
    return RGB(static_cast<BYTE>(std::clamp(r, 0, 255)), static_cast<BYTE>(std::clamp(g, 0, 255)),
               static_cast<BYTE>(std::clamp(b, 0, 255)));
}

// The base colour of colourings 3 to 5: the line or background colour, snapped to its dominant
// primary unless option bit 2 is set, inverted for colouring 4.
std::array<int, 3> baseColour(int colouring, int options, COLORREF line, COLORREF background)
{
    const COLORREF c = colouring == 5 ? background : line;
    int r = static_cast<int>(c & 0xff), g = static_cast<int>((c >> 8) & 0xff),
        b = static_cast<int>((c >> 16) & 0xff);
    if ((options & 4) == 0) {
        r = (r >= g && r >= b) ? 255 : 0;
        g = (g >= r && g >= b) ? 255 : 0;
        b = (b >= r && b >= g) ? 255 : 0;
    }
    if (colouring == 4) {
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
    }
    return {r, g, b};
}

// The gradient from a base colour by a shaped value: towards white, or towards black (option bit 0),
// the value reversed first when option bit 1 is set.
COLORREF gradientColour(const std::array<int, 3>& base, float t, int options)
{
    if (options & 2)
        t = 1.0f - t;
    int ch[3];
    for (int i = 0; i < 3; ++i) {
        const int c = base[static_cast<std::size_t>(i)];
        if ((options & 1) == 0)
            ch[i] = c + static_cast<int>(std::clamp<LONG>(whole(static_cast<float>(255 - c) * t), 0, 255));
        else
            ch[i] = c - static_cast<int>(std::clamp<LONG>(whole(static_cast<float>(c) * t), 0, 255));
    }
    return rgbOf(ch[0], ch[1], ch[2]);
}

// The rainbow of a value v in bands of width s: blue, to cyan, to green, to red.
COLORREF rainbowColour(float v, float s)
{
    const float s2 = 2.0f * s, s3 = 3.0f * s;
    auto u = [&](float lower) { return static_cast<int>(whole(((v - lower) / s) * 255.0f)); };
    if (v <= 0.0f)
        return rgbOf(0, 0, 255);
    if (v <= s)
        return rgbOf(0, u(0.0f), 255);
    if (v <= s2)
        return rgbOf(0, 255, 255 - u(s));
    if (v <= s3) {
        const int k = u(s2);
        return rgbOf(k, 255 - k, 0);
    }
    return rgbOf(255, 0, 0);
}

} // namespace

float fractalPlaneX(const FractalSettings& s, long column, long width)
{
    return s.left + ((s.right - s.left) * static_cast<float>(column)) / static_cast<float>(width - 1);
}

float fractalPlaneY(const FractalSettings& s, long row, long height)
{
    return s.bottom + ((s.top - s.bottom) * static_cast<float>(row)) / static_cast<float>(height - 1);
}

FractalPoint fractalIterate(const FractalSettings& s, float x, float y)
{
    switch (s.measure) {
    case 1:
        return iterateWith<1>(s, x, y);
    case 2:
        return iterateWith<2>(s, x, y);
    case 3:
        return iterateWith<3>(s, x, y);
    case 4:
        return iterateWith<4>(s, x, y);
    case 5:
        return iterateWith<5>(s, x, y);
    case 6:
        return iterateWith<6>(s, x, y);
    case 7:
        return iterateWith<7>(s, x, y);
    case 8:
        return iterateWith<8>(s, x, y);
    case 9:
        return iterateWith<9>(s, x, y);
    case 10:
        return iterateWith<10>(s, x, y);
    case 11:
        return iterateWith<11>(s, x, y);
    case 12:
        return iterateWith<12>(s, x, y);
    case 13:
        return iterateWith<13>(s, x, y);
    case 14:
        return iterateWith<14>(s, x, y);
    default:
        return iterateWith<0>(s, x, y);
    }
}

FractalColouring::FractalColouring(const FractalSettings& s, COLORREF lineColour, COLORREF backgroundColour,
                                   const std::vector<ColorEntry>& table)
    : _s(s), _nBackground(backgroundColour), _aTable(table), _nColourCount(static_cast<long>(table.size()))
{
    if (s.escapedColouring >= 3 && s.escapedColouring <= 5)
        _aEscapedBase = baseColour(s.escapedColouring, s.escapedOptions, lineColour, backgroundColour);
    if (s.insideColouring >= 3 && s.insideColouring <= 5) {
        _aInsideBase = baseColour(s.insideColouring, s.insideOptions, lineColour, backgroundColour);
        // A base already at the end the gradient runs to gives that colour whatever the value.
        const int end = (s.insideOptions & 1) ? 0 : 255;
        if (_aInsideBase[0] == end && _aInsideBase[1] == end && _aInsideBase[2] == end) {
            _lInsideConstant = true;
            _nInsideConstant = rgbOf(end, end, end);
        }
    }
    _aEscapedCache.assign(static_cast<std::size_t>(s.iterations) + 1, -1);
}

bool FractalColouring::colourOf(const FractalPoint& p, COLORREF& colour)
{
    if (p.n <= _s.iterations)
        return escapedColour(p.n, colour);
    return insideColour(p.m, colour);
}

COLORREF FractalColouring::paletteColour(float q) const
{
    const long count = std::min(_nColourCount, static_cast<long>(_aTable.size()));
    if (count == 0)
        return 0;
    const float product = q * static_cast<float>(count);
    long index =
        std::isnan(product)
            ? 0
            : static_cast<long>(std::clamp(std::trunc(product), -1.0f, static_cast<float>(count) + 1.0f));
    index = std::clamp(index, 1L, count);
    const ColorEntry& e = _aTable[static_cast<std::size_t>(index - 1)];
    return RGB(e.red, e.green, e.blue);
}

bool FractalColouring::escapedColour(int n, COLORREF& colour)
{
    const int limit = _s.iterations;
    if (n < limit / _s.thresholdDivisor)
        return false;
    std::int64_t& cached = _aEscapedCache[static_cast<std::size_t>(n)];
    if (cached == -2)
        return false;
    if (cached >= 0) {
        colour = static_cast<COLORREF>(cached);
        return true;
    }
    const float ratio = static_cast<float>(n) / static_cast<float>(limit);
    switch (_s.escapedColouring) {
    case 0:
        cached = -2;
        return false;
    case 1:
        colour = 0;
        break;
    case 2:
        colour = _nBackground;
        break;
    case 3:
    case 4:
    case 5:
        colour = gradientColour(_aEscapedBase, shaped(ratio, _s.escapedCurve), _s.escapedOptions);
        break;
    case 6:
        colour = paletteColour(ratio);
        break;
    default:
        // The steps are taken at the first escaped pixel; the memory then holds n, never 0 again,
        // so the colour depends on n alone.
        if (_r4EscapedMemory == 0.0f)
            _r4EscapedStep = static_cast<float>(limit) / 3.0f;
        _r4EscapedMemory = static_cast<float>(n);
        colour = rainbowColour(_r4EscapedMemory, _r4EscapedStep);
        break;
    }
    cached = colour;
    return true;
}

bool FractalColouring::insideColour(float m, COLORREF& colour)
{
    // m / B; with a bound of 0 every inside measure is 0 too, and the ratio is taken as 0.
    const float ratio = _s.bound == 0.0f ? 0.0f : m / _s.bound;
    switch (_s.insideColouring) {
    case 0:
        return false;
    case 1:
        colour = 0;
        return true;
    case 2:
        colour = _nBackground;
        return true;
    case 3:
    case 4:
    case 5: {
        if (_lInsideConstant) {
            colour = _nInsideConstant;
            return true;
        }
        const float t = static_cast<float>(std::min(static_cast<double>(ratio), 1.0));
        colour = gradientColour(_aInsideBase, shaped(t, _s.insideCurve), _s.insideOptions);
        return true;
    }
    case 6:
        colour = paletteColour(ratio);
        return true;
    default: {
        if (_r4InsideMemory == 0.0f)
            _r4InsideStep = static_cast<float>(std::fabs(static_cast<double>(ratio))) / 3.0f;
        float v = ratio;
        if (v < 0.0f)
            v = -v;
        if (v > 3.0f * _r4InsideStep)
            v = 1.0f / v;
        _r4InsideMemory = v;
        colour = rainbowColour(v, _r4InsideStep);
        return true;
    }
    }
}
