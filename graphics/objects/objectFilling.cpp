// OBJECTFILLING: fills the area of the start pixel's colour with the fill brush.
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

void ObjectFilling::draw()
{
    const Graphics& g = *_oGraphics;
    const int type = g.getDeviceType();
    // A printer has no pixels to read, and a metafile canvas none either: nothing is recorded.
    if (type == 1 || type == 3)
        return;
    const POINT p = objectrules::toDevice(g, _fX, _fY);
    const objectrules::FillCode code = objectrules::splitFillCode(g._nFillPattern);
    HDC dc = selectDrawDc(type == 0 ? 2 : 1);
    if (!dc)
        return;
    HBRUSH brush = objectrules::createFillBrush(g, code.n);
    HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
    COLORREF oldBk = 0;
    int oldMode;
    if (code.opaque) {
        oldBk = SetBkColor(dc, g._nFillColor);
        oldMode = SetBkMode(dc, OPAQUE);
    } else {
        oldMode = SetBkMode(dc, TRANSPARENT);
    }
    const int oldRop = SetROP2(dc, g._nRasterMode);
    const COLORREF start = GetPixel(dc, p.x, p.y);
    if (start != CLR_INVALID)
        ExtFloodFill(dc, p.x, p.y, start, FLOODFILLSURFACE);
    SetROP2(dc, oldRop);
    SetBkMode(dc, oldMode);
    if (code.opaque)
        SetBkColor(dc, oldBk);
    if (brush) {
        if (oldBrush)
            SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    // Shows the filled canvas: on a screen window the backing bitmap is copied into the window.
    HDC target = selectDrawDc(1);
    if (target && target != dc)
        BitBlt(target, g._oOrigin.x, g._oOrigin.y - 1, g._oDim.cx, g._oDim.cy, dc, g._oOrigin.x, g._oOrigin.y - 1,
               SRCCOPY);
}
