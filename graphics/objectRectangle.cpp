// OBJECTRECTANGLE: an axis-parallel rectangle with border and fill by the fill code, or one pixel.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

#include <algorithm>

void ObjectRectangle::draw()
{
    Graphics& g = *_oGraphics;
    double left, bottom, w, h;
    // With _nCorners 1, the four values are two opposite corners in any order, and min and max
    // turn them into a lower-left corner and a positive size: (5, 8) and (2, 3) give left 2,
    // bottom 3, w 3, h 5.
    if (_nCorners != 1) {
        left = _fPosX;
        bottom = _fPosY;
        w = _fWidth;
        h = _fHeight;
    } else {
        left = std::min(_fPosX, _fWidth);
        bottom = std::min(_fPosY, _fHeight);
        w = std::max(_fPosX, _fWidth) - left;
        h = std::max(_fPosY, _fHeight) - bottom;
    }
    // A positive alignment code moves the corner from the named reference point through
    // getOriginPoint.
    if (_nAlign > 0)
        g.getOriginPoint(left, bottom, w, h, _nAlign);
    const double right = left + w, top = bottom + h;
    const LONG x1 = whole(left * g._fFactorX) + g._nOffsetX;
    const LONG y1 = whole(bottom * g._fFactorY) + g._nOffsetY;
    const LONG x2 = whole(right * g._fFactorX) + g._nOffsetX;
    const LONG y2 = whole(top * g._fFactorY) + g._nOffsetY;

    // A rectangle that maps to a single device pixel is drawn as that pixel in the line colour.
    if (x1 == x2 && y1 == y2) {
        for (int pass = 1; pass <= 2; ++pass) {
            HDC dc = selectDrawDc(pass);
            if (!dc)
                break;
            const int oldRop = SetROP2(dc, g._nRasterMode);
            SetPixelV(dc, x1, y1, g._nLineColor);
            SetROP2(dc, oldRop);
        }
        return;
    }

    bool hatch = false;
    int style = 0;
    // Fill pattern 160 turns the fill off, and 128 and above are hatch styles offset by 128. Other
    // values are used as they are: 32 selects a solid brush, 64 the 8 x 8 bitmap pattern, and
    // anything else a hatch brush.
    if (_nFill == 1) {
        if (g._nFillPattern == 160) {
            // _nFill is changed on the object itself, so both passes use the null brush.
            _nFill = 0;
        } else if (g._nFillPattern >= 128) {
            style = g._nFillPattern - 128;
            hatch = true;
        } else {
            style = g._nFillPattern;
        }
    }
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        HBRUSH brush;
        bool ownBrush = true;
        if (_nFill == 1) {
            if (style == 32)
                brush = CreateSolidBrush(g._nFillColor);
            else if (style == 64)
                brush = createBmpBrush(g._aFillPattern);
            else
                brush = CreateHatchBrush(style, g._nFillHatchCol);
        } else {
            brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
            ownBrush = false;
        }
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HPEN pen = CreatePen(g._nLinePattern, g._nLineWidth, g._nLineColor);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        int oldMode;
        COLORREF oldBk = 0;
        // Fills from patterns below 128 get an opaque background in the fill colour, which fills
        // the gaps of a hatch brush made from such a style; patterns of 128 and up leave those
        // gaps transparent.
        const bool opaque = _nFill == 1 && !hatch;
        if (opaque) {
            oldBk = SetBkColor(dc, g._nFillColor);
            oldMode = SetBkMode(dc, OPAQUE);
        } else {
            oldMode = SetBkMode(dc, TRANSPARENT);
        }
        const int oldRop = SetROP2(dc, g._nRasterMode);
        // The box is widened by one pixel on the right and below y1, the edges Rectangle leaves
        // out under the upward mapping.
        Rectangle(dc, x1, y1 - 1, x2 + 1, y2);
        SetROP2(dc, oldRop);
        SetBkMode(dc, oldMode);
        if (opaque)
            SetBkColor(dc, oldBk);
        if (oldPen)
            SelectObject(dc, oldPen);
        DeleteObject(pen);
        if (oldBrush)
            SelectObject(dc, oldBrush);
        // The null stock brush is not owned, so only brushes made here are deleted.
        if (ownBrush)
            DeleteObject(brush);
    }
}
