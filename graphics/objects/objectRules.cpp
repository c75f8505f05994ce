// The drawing rules shared by the further draw objects.
#include "graphics/objects/objectRules.h"

#include "graphics/graphics.h"

namespace objectrules {

// The group offset is added before scaling, then the pixel offset. For example, x 2, dx 1, factor
// 10 and offset 5 give wholeWide(30) + 5 = 35, which heldPixel then takes.
POINT toDevice(const Graphics& g, double x, double y, double dx, double dy)
{
    return POINT{heldPixel(wholeWide((x + dx) * g._fFactorX) + g._nOffsetX),
                 heldPixel(wholeWide((y + dy) * g._fFactorY) + g._nOffsetY)};
}

// For example, 160 gives brush code 32 on a transparent background, 200 gives 72, and 5 gives
// hatch 5 on the fill colour.
FillCode splitFillCode(LONG code)
{
    if (code >= 128)
        return FillCode{static_cast<int>(code - 128), false};
    return FillCode{static_cast<int>(code), true};
}

HBRUSH createFillBrush(const Graphics& g, int n)
{
    // Code 64 builds the brush from the context's fill pattern.
    if (n == 64)
        return ObjectShape::createBmpBrush(g._aFillPattern);
    if (n >= HS_HORIZONTAL && n <= HS_DIAGCROSS)
        return CreateHatchBrush(n, g._nFillHatchCol);
    return CreateSolidBrush(g._nFillColor);
}

HPEN createOutlinePen(const Graphics& g) { return CreatePen(g._nLinePattern, g._nLineWidth, g._nLineColor); }

HPEN createLinePen(const Graphics& g)
{
    LOGBRUSH brush;
    brush.lbStyle = BS_SOLID;
    brush.lbColor = g._nLineColor;
    brush.lbHatch = 0;
    // The cap and join bits are ORed into the pattern style. A solid LOGBRUSH in the line colour
    // is used, with no custom dash entries.
    const DWORD style = static_cast<DWORD>(g._nLinePattern) | static_cast<DWORD>(g._nLineCap);
    return ExtCreatePen(style, static_cast<DWORD>(g._nLineWidth), &brush, 0, nullptr);
}

FigureScope::FigureScope(HDC dc, const Graphics& g, bool filled, const FillCode& code) : dc_(dc)
{
    if (filled)
        brush_ = createFillBrush(g, code.n);
    // With no fill brush, either unfilled or when creation failed, the stock null brush is
    // selected so the interior is not painted.
    oldBrush_ = SelectObject(dc_, brush_ ? static_cast<HGDIOBJ>(brush_) : GetStockObject(NULL_BRUSH));
    pen_ = createOutlinePen(g);
    if (pen_)
        oldPen_ = SelectObject(dc_, pen_);
    if (filled && code.opaque) {
        setBk_ = true;
        oldBk_ = SetBkColor(dc_, g._nFillColor);
        oldMode_ = SetBkMode(dc_, OPAQUE);
    } else {
        oldMode_ = SetBkMode(dc_, TRANSPARENT);
    }
    oldRop_ = SetROP2(dc_, g._nRasterMode);
}

LineScope::LineScope(HDC dc, const Graphics& g) : dc_(dc), pen_(createLinePen(g))
{
    if (pen_)
        oldPen_ = SelectObject(dc_, pen_);
    oldMode_ = SetBkMode(dc_, TRANSPARENT);
    oldRop_ = SetROP2(dc_, g._nRasterMode);
}

LineScope::~LineScope()
{
    SetROP2(dc_, oldRop_);
    SetBkMode(dc_, oldMode_);
    if (pen_) {
        if (oldPen_)
            SelectObject(dc_, oldPen_);
        DeleteObject(pen_);
    }
}

// State is restored in the reverse order of the constructor. Only created objects are deleted; the
// stock null brush never is.
FigureScope::~FigureScope()
{
    SetROP2(dc_, oldRop_);
    SetBkMode(dc_, oldMode_);
    if (setBk_)
        SetBkColor(dc_, oldBk_);
    if (pen_) {
        if (oldPen_)
            SelectObject(dc_, oldPen_);
        DeleteObject(pen_);
    }
    if (oldBrush_)
        SelectObject(dc_, oldBrush_);
    if (brush_)
        DeleteObject(brush_);
}

void drawFigure(const ObjectShape& object, const Graphics& g, bool filled, const std::function<void(HDC)>& figure)
{
    const FillCode code = splitFillCode(g._nFillPattern);
    // A fresh scope per pass gives each DC its own pen and brush. The loop ends at the first pass
    // without a DC.
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = object.selectDrawDc(pass);
        if (!dc)
            break;
        FigureScope scope(dc, g, filled, code);
        figure(dc);
    }
}

void drawLine(const ObjectShape& object, const Graphics& g, const std::function<void(HDC)>& line)
{
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = object.selectDrawDc(pass);
        if (!dc)
            break;
        const LineScope scope(dc, g);
        line(dc);
    }
}

// Code 160 is 128 + 32: a solid brush on a transparent background. Curved figures drawn with it
// stay unfilled.
bool curvedFigureFilled(const Graphics& g, bool filled) { return filled && g._nFillPattern != 160; }

} // namespace objectrules
