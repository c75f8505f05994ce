// OBJECTFRACTAL: an escape-time picture of the quadratic family (the Mandelbrot set, or a Julia set
// of a given constant) drawn pixel by pixel into an area of a drawing context, with its parameter
// array, the five pixel orders, the formulas and colourings in 32-bit floats, the table of running
// interruptible renders and the zoom memory of the drawing context.
//
//   Array params = std::make_shared<std::vector<ArrayValue>>();   // empty: the default picture
//   graphics.paintFractal(0, 0, 640, 480, 0, params, true);         // hands messages on while drawing
//   // params now holds the 22 values the render used.
//
// An interruptible render (screen windows only) hands pending window messages on while it draws, so a
// message handled there may start a newer render on the same window: that one runs to its end and
// stops the older one, which then draws nothing more. Closing the window, resizing it or asking the
// application to quit while a render runs ends that render cleanly.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_FRACTAL
#error "graphics/fractal/ is for targets that link mvk_graphics_fractal"
#endif

#include "foundation/systemFunc.h"
#include "graphics/colorTable.h"
#include "graphics/objectShape.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class Graphics;

// The parameter array has this many elements (a shorter one is lengthened).
constexpr std::size_t kFractalParameterCount = 22;

// The working values of a render, taken from a checked parameter array. Plane values are 32-bit
// floats, as every computation of a pixel is.
struct FractalSettings
{
    float top = 1.1f, bottom = -1.1f, right = 0.5f, left = -1.5f;
    int iterations = 64;       // N
    int thresholdDivisor = 65; // D: escaped points with n < N div D are not drawn
    float bound = 4.0f;        // B
    float crossFactor = 2.0f;  // k
    float juliaX = 0.0f, juliaY = 0.0f;
    bool mandelbrot = true;
    int escapedColouring = 3, escapedOptions = 0, escapedCurve = 1;
    int insideColouring = 5, insideOptions = 0, insideCurve = 1;
    int pixelOrder = 0;
    int zoomMode = 0;
    int scoreKind = 0;
    int zoomDivisor = 5;
    int zoomFrame = 0;
    int measure = 0;
};

// Checks the 22 elements in order (lengthening the array to 22 first), writes the default of every
// missing, non-numeric or out-of-range element back into the array, and returns the working values.
FractalSettings checkFractalParameters(std::vector<ArrayValue>& params);

// What the iteration of one point gives: the count n (N + 1: inside) and the final measure m.
struct FractalPoint
{
    int n = 0;
    float m = 0.0f;
};

// The point of the plane of a pixel: left + (right - left) * column / (w - 1) (and so for y); w and h
// are at least 2.
float fractalPlaneX(const FractalSettings& s, long column, long width);
float fractalPlaneY(const FractalSettings& s, long row, long height);
// Runs the iteration from z = x + iy (constant c = x + iy for the Mandelbrot set).
FractalPoint fractalIterate(const FractalSettings& s, float x, float y);

// The colours of one render: base colours prepared once, the rainbow memories kept from pixel to
// pixel (so the pixels must be asked for in the order they are visited).
class FractalColouring
{
  public:
    FractalColouring(const FractalSettings& s, COLORREF lineColour, COLORREF backgroundColour,
                     const std::vector<ColorEntry>& table);
    // The colour of a pixel with that result; false when the pixel is not drawn.
    bool colourOf(const FractalPoint& p, COLORREF& colour);

  private:
    bool escapedColour(int n, COLORREF& colour);
    bool insideColour(float m, COLORREF& colour);
    COLORREF paletteColour(float q) const;

    const FractalSettings& _s;
    COLORREF _nBackground;
    const std::vector<ColorEntry>& _aTable;
    long _nColourCount; // the table's length when the render started
    std::array<int, 3> _aEscapedBase{};
    std::array<int, 3> _aInsideBase{};
    float _r4EscapedMemory = 0.0f;
    float _r4EscapedStep = 0.0f;
    float _r4InsideMemory = 0.0f;
    float _r4InsideStep = 0.0f;
    // Escaped colours depend on n alone: worked out once per count (-1: not yet; -2: not drawn).
    std::vector<std::int64_t> _aEscapedCache;
    bool _lInsideConstant = false;
    COLORREF _nInsideConstant = 0;
};

// The order in which the pixels of a w x h area are visited. For outer index i (0 .. h - 1) and inner
// index j (0 .. w - 1) it gives row r (from the bottom) and column c (from the left). Order 3 passes
// over positions outside the area: pixel() is then false and j must not advance.
class FractalPixelOrder
{
  public:
    // random: numbers in [0, 1) for order 4.
    FractalPixelOrder(int order, long width, long height, std::function<double()> random = {});
    // False when the table of order 4 could not be had (nothing can be visited).
    bool ready() const { return _lReady; }
    bool pixel(long i, long j, long& r, long& c);
    // The walking direction of the spiral as it stands after the last step (always true in orders 0
    // to 2); the zoom score reads it.
    bool forward() const { return _lForward; }

  private:
    int _nOrder;
    long _nWidth, _nHeight;
    long _nHalfRows = 0, _nParity = 0;
    // spiral
    long _nRow = 0, _nCol = 0, _nSteps = 0, _nLeg = 0, _nInPair = 0;
    bool _lForward = true, _lVertical = true;
    // random rows
    std::vector<std::uint8_t> _aDrawn;
    std::function<double()> _fRandom;
    bool _lReady = true;
};

// The automatic zoom's score of one render (zoom modes 1 and 3).
class FractalZoomScore
{
  public:
    FractalZoomScore(const FractalSettings& s, long width);
    void visit(long r, long c, int n, bool forward);
    bool centreSet() const { return _lCentre; }
    float centreX() const { return _r4Cx; }
    float centreY() const { return _r4Cy; }
    long segment() const { return _nSeg; }

  private:
    const FractalSettings& _s;
    long _nWidth;
    long _nSeg;
    long _nScore = 0, _nBest = 0, _nLastCount = 0, _nLastRow = -1;
    float _r4Cx = 0.0f, _r4Cy = 0.0f;
    bool _lCentre = false;
};

// Processes the window messages that wait and returns TRUE when the application was asked to quit
// (the render then stops; the process is never ended from here).
bool APPLICATIONEXECCLOSEONQUIT();

class ObjectFractal : public ObjectShape
{
  public:
    ObjectFractal(Graphics* graphics, double x, double y, double width, double height, int align,
                  Array params, bool interruptible);
    void draw() override;
    // Lets go of the context and of the parameter array.
    ObjectFractal& destroy();

    // How often an interruptible render looks at the message queue: at its first drawn pixel, then
    // after a drawn pixel once at least this long has passed since the last look (0: after every
    // drawn pixel). Looking costs as much as a dozen pixels, so a millisecond keeps the window just
    // as responsive at a small part of the cost.
    static void setPumpInterval(std::chrono::microseconds interval);

    double _fAreaX = 0.0, _fAreaY = 0.0, _fAreaWidth = 0.0, _fAreaHeight = 0.0;
    std::uint16_t _wAlign = 0;
    Array _aParams;
    bool _lInterruptible = false;
    bool _lStop = false;

  private:
    void render();
};

// The table of running interruptible renders: 50 rows of {device identity, render}.
constexpr int kFractalSlotCount = 50;
struct FractalSlot
{
    const void* device = nullptr;
    ObjectFractal* render = nullptr;
};
// The rows as they stand (for tests).
const std::array<FractalSlot, kFractalSlotCount>& fractalSlots();
