// The drawing rules the further draw objects share: world points to device pixels, the two passes,
// the line pen, the outline pen and the fill brush chosen by the fill code.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_OBJECTS
#error "graphics/objects/ is for targets that link mvk_graphics_objects"
#endif

#include "graphics/objectShape.h"

#include <functional>

class Graphics;

namespace objectrules {

// A world point as the device pixel (whole(x * factor) + offset), the groups' offset added first.
POINT toDevice(const Graphics& g, double x, double y, double dx = 0.0, double dy = 0.0);

// The fill code split: n is the brush code, opaque whether hatches lie on the fill colour
// (codes below 128) or on a transparent background (from 128 on).
struct FillCode {
    int n = 32;
    bool opaque = true;
};
FillCode splitFillCode(LONG code);

// A new brush for the brush code: 32 solid in the fill colour, 64 the 8 x 8 pattern, 0 to 5 the
// hatch of that style in the hatch colour. Any other code names no brush of its own and fills
// solid in the fill colour.
HBRUSH createFillBrush(const Graphics& g, int n);
// The cosmetic outline pen: line pattern, line width, line colour.
HPEN createOutlinePen(const Graphics& g);
// The geometric line pen: line pattern with the cap and join bits, line width, solid line colour.
HPEN createLinePen(const Graphics& g);

// One closed figure on one DC: selects the brush (the fill brush when filled, else the stock null
// brush) and the outline pen, sets the background (opaque in the fill colour when filled with a
// code below 128, else transparent) and the raster mode; puts everything back and deletes what it
// made when it ends.
class FigureScope {
public:
    FigureScope(HDC dc, const Graphics& g, bool filled, const FillCode& code);
    ~FigureScope();
    FigureScope(const FigureScope&) = delete;
    FigureScope& operator=(const FigureScope&) = delete;

private:
    HDC dc_;
    HBRUSH brush_ = nullptr;
    HPEN pen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
    bool setBk_ = false;
    COLORREF oldBk_ = 0;
    int oldMode_ = 0;
    int oldRop_ = 0;
};

// One open line on one DC: selects the geometric line pen, a transparent background and the raster
// mode; puts them back and deletes the pen when it ends.
class LineScope {
public:
    LineScope(HDC dc, const Graphics& g);
    ~LineScope();
    LineScope(const LineScope&) = delete;
    LineScope& operator=(const LineScope&) = delete;

private:
    HDC dc_;
    HPEN pen_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
    int oldMode_ = 0;
    int oldRop_ = 0;
};

// A closed figure drawn on the DC of each pass of the object, inside a FigureScope; the fill code
// is the context's. figure(dc) draws it.
void drawFigure(const ObjectShape& object, const Graphics& g, bool filled, const std::function<void(HDC)>& figure);

// An open line drawn on the DC of each pass of the object, inside a LineScope. line(dc) draws it.
void drawLine(const ObjectShape& object, const Graphics& g, const std::function<void(HDC)>& line);

// Fill code 160 leaves the curved figures (ellipse, its parts, rounded rectangle, Bezier curve)
// unfilled.
bool curvedFigureFilled(const Graphics& g, bool filled);

} // namespace objectrules
