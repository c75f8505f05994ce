// OBJECTLINEDEV and OBJECTLINEGROUPDEV: polylines in device pixels with the context's geometric pen.
#include "graphics/graphics.h"
#include "graphics/shapefile/shapeObjects.h"

namespace {

// One pass of a line object on a DC. It builds a geometric pen whose style is the cap and pattern
// bits together, with the context's width and a solid brush in the line colour. A transparent
// background leaves the canvas showing through the gaps of a pattern.
template <typename Paint>
void paintLinePass(HDC dc, const Graphics& g, Paint paint)
{
    LOGBRUSH lb{BS_SOLID, g._nLineColor, 0};
    const DWORD style = static_cast<DWORD>(g._nLineCap | g._nLinePattern);
    HPEN pen = ExtCreatePen(style, static_cast<DWORD>(g._nLineWidth), &lb, 0, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const int oldRop = SetROP2(dc, g._nRasterMode);

    paint(dc);

    SetROP2(dc, oldRop);
    SetBkMode(dc, oldMode);
    // The old pen goes back into the DC before the new one is deleted, so a selected pen is never
    // deleted.
    if (oldPen)
        SelectObject(dc, oldPen);
    DeleteObject(pen);
}

} // namespace

void ObjectLineDev::draw()
{
    // At most two passes; a null DC from selectDrawDc ends the drawing early.
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        paintLinePass(dc, *_oGraphics, [this](HDC d) { Polyline(d, _pPoints, _nPoints); });
    }
}

void ObjectLineGroupDev::draw()
{
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        paintLinePass(dc, *_oGraphics, [this](HDC d) { PolyPolyline(d, _pPoints, _pCounts, _nParts); });
    }
}
