// OBJECTPOLYGONDEV and OBJECTPOLYGONGROUPDEV: polygons in device pixels, filled by the context's fill
// code when the fill switch is 1, outlined with the line pen.
#include "graphics/graphics.h"
#include "graphics/shapefile/shapeObjects.h"

namespace {

// One pass of a polygon object on a DC: brush, pen, background and raster mode from the context,
// then the given GDI call, then everything put back.
template <typename Paint>
void paintPolygonPass(HDC dc, const Graphics& g, std::uint16_t fill, Paint paint)
{
    const LONG code = g._nFillPattern;
    const bool transparent = code >= 128;
    const LONG style = transparent ? code - 128 : code;
    const bool filled = fill == 1;

    HBRUSH brush = nullptr;
    if (!filled)
        brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    else if (style == 64)
        brush = ObjectShape::createBmpBrush(g._aFillPattern);
    else if (style >= 0 && style <= 5)
        brush = CreateHatchBrush(style, g._nFillHatchCol);
    else // 32, and codes that name no brush: solid in the fill colour
        brush = CreateSolidBrush(g._nFillColor);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HPEN pen = CreatePen(g._nLinePattern, g._nLineWidth, g._nLineColor);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const bool opaque = filled && !transparent;
    COLORREF oldBack = 0;
    if (opaque)
        oldBack = SetBkColor(dc, g._nFillColor);
    const int oldMode = SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    const int oldRop = SetROP2(dc, g._nRasterMode);

    paint(dc);

    SetROP2(dc, oldRop);
    SetBkMode(dc, oldMode);
    if (opaque)
        SetBkColor(dc, oldBack);
    if (oldPen)
        SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (oldBrush)
        SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

} // namespace

void ObjectPolygonDev::draw()
{
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        paintPolygonPass(dc, *_oGraphics, _wFill, [this](HDC d) { Polygon(d, _pPoints, _nPoints); });
    }
}

void ObjectPolygonGroupDev::draw()
{
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        paintPolygonPass(dc, *_oGraphics, _wFill, [this](HDC d) { PolyPolygon(d, _pPoints, _pCounts, _nParts); });
    }
}
