// OBJECTLINE: a straight line with the context's geometric pen (width, pattern, caps, joins).
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

void ObjectLine::draw()
{
    Graphics& g = *_oGraphics;
    // World coordinates are scaled by the context factors and shifted by its pixel offsets, the
    // same mapping the other objects use.
    const LONG x1 = whole(_fPosX * g._fFactorX) + g._nOffsetX;
    const LONG y1 = whole(_fPosY * g._fFactorY) + g._nOffsetY;
    const LONG x2 = whole(_fPosX2 * g._fFactorX) + g._nOffsetX;
    const LONG y2 = whole(_fPosY2 * g._fFactorY) + g._nOffsetY;
    LOGBRUSH lb{BS_SOLID, g._nLineColor, 0};
    // The cap style and the line pattern are OR-ed into one ExtCreatePen style.
    const DWORD style = static_cast<DWORD>(g._nLineCap | g._nLinePattern);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        // Each pass makes its own pen, selects it into that DC, and deselects and deletes it at
        // the end of the pass.
        HPEN pen = ExtCreatePen(style, static_cast<DWORD>(g._nLineWidth), &lb, 0, nullptr);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // A transparent background keeps the gaps of a patterned line from being filled, and the
        // background and raster modes are restored after the line.
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const int oldRop = SetROP2(dc, g._nRasterMode);
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
        SetROP2(dc, oldRop);
        SetBkMode(dc, oldMode);
        if (oldPen)
            SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}
