// OBJECTMARKERGROUP: marker symbols at many points, a new pen only where the colour changes.
#include "graphics/objects/objectMarkerGroup.h"
#include "graphics/drawObjects.h"

#include "graphics/graphics.h"

#include <algorithm>

std::vector<MarkerPoint> ObjectMarkerGroup::fromArray(const Array& rows)
{
    std::vector<MarkerPoint> out;
    // A null array gives an empty list.
    if (!rows)
        return out;
    out.reserve(rows->size());
    for (const ArrayValue& row : *rows) {
        if (!row.isArray())
            continue;
        const auto& r = *std::get<Array>(row.v);
        if (r.size() < 2 || !r[0].isNumber() || !r[1].isNumber())
            continue;
        MarkerPoint p;
        p.x = std::get<double>(r[0].v);
        p.y = std::get<double>(r[1].v);
        // If the third element is neither a number nor a colour object, the point is kept without
        // a colour.
        if (r.size() > 2) {
            if (r[2].isNumber()) {
                p.hasColour = true;
                p.colour = Graphics::changeNum2Rgb(std::get<double>(r[2].v));
            } else if (r[2].isColor()) {
                const ArrayColor& c = std::get<ArrayColor>(r[2].v);
                p.hasColour = true;
                p.colour = Graphics::changeColor2Rgb(Color(c.red, c.green, c.blue));
            }
        }
        out.push_back(p);
    }
    return out;
}

void ObjectMarkerGroup::draw()
{
    Graphics& g = *_oGraphics;
    // An empty list draws nothing. This guard also makes the pts.front() uses below valid.
    if (_aPoints.empty())
        return;
    struct DevicePoint {
        LONG x, y;
        bool hasColour;
        COLORREF colour;
    };
    std::vector<DevicePoint> pts;
    pts.reserve(_aPoints.size());
    // Each offset is added before scaling by the context's factor, then the context's pixel offset
    // is added.
    for (const MarkerPoint& p : _aPoints)
        pts.push_back(DevicePoint{whole((p.x + _fOffsetX) * g._fFactorX) + g._nOffsetX,
                                  whole((p.y + _fOffsetY) * g._fFactorY) + g._nOffsetY, p.hasColour, p.colour});
    // The first symbol always has a colour: its own or the line colour.
    if (!pts.front().hasColour) {
        pts.front().hasColour = true;
        pts.front().colour = g._nLineColor;
    }
    const LONG s = g._nMarkerSurf;
    LONG rx = 1, ry = 1, dx = 1, dy = 1;
    // Style 1 keeps every size at 1 pixel. Other styles take half the marker size in points (1/72
    // inch) to pixels: size 10 at 96 pixels per inch gives fx = 6.67, and the diagonal sizes take
    // about 1/√2 of that. Each size is at least 1.
    if (s != 1) {
        const double h = g._fMarkerSize / 2.0;
        const double fx = g._nPixProInchX * h / 72.0, fy = g._nPixProInchY * h / 72.0;
        rx = std::max<LONG>(whole(fx), 1);
        ry = std::max<LONG>(whole(fy), 1);
        dx = std::max<LONG>(whole(fx * 0.707), 1);
        dy = std::max<LONG>(whole(fy * 0.707), 1);
    }
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        HBRUSH brush = nullptr;
        HGDIOBJ oldBrush = nullptr;
        // Styles 6 and 8 are filled with a solid fill-colour brush. Other styles from 5 up get the
        // stock null brush, so their closed symbols stay hollow.
        const bool solid = s == 6 || s == 8;
        if (s >= 5) {
            brush = solid ? CreateSolidBrush(g._nFillColor) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
            oldBrush = SelectObject(dc, brush);
        }
        const int oldRop = SetROP2(dc, g._nRasterMode);
        HPEN pen = nullptr;
        HGDIOBJ oldPen = nullptr;
        // The first point always carries a colour, so current is set before the first symbol.
        COLORREF current = pts.front().colour;
        // Styles outside 1..10 draw nothing, but the raster mode and brush are still set and put
        // back.
        if (s >= 1 && s <= 10) {
            for (const DevicePoint& p : pts) {
                if (p.hasColour) {
                    current = p.colour;
                    // Style 1 never makes a pen; its colour reaches drawMarkerSymbol directly. The
                    // original pen is selected back before the old pen is deleted, so oldPen stays
                    // the DC's own pen across every swap.
                    if (s != 1) {
                        if (pen) {
                            SelectObject(dc, oldPen);
                            DeleteObject(pen);
                        }
                        pen = CreatePen(PS_SOLID, g._nMarkerLineWidth, current);
                        oldPen = SelectObject(dc, pen);
                    }
                }
                drawMarkerSymbol(dc, s, p.x, p.y, rx, ry, dx, dy, current);
            }
        }
        if (pen) {
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        SetROP2(dc, oldRop);
        if (s >= 5) {
            if (oldBrush)
                SelectObject(dc, oldBrush);
            // Only the solid brush is deleted; the stock null brush is not.
            if (solid)
                DeleteObject(brush);
        }
    }
}

Graphics& Graphics::paintMarkerGroup(const Array& points, const ArrayValue& dx, const ArrayValue& dy)
{
    // A dx or dy that is not a number counts as 0.
    return paintMarkerGroup(ObjectMarkerGroup::fromArray(points), dx.numberOr(0.0), dy.numberOr(0.0));
}

Graphics& Graphics::paintMarkerGroup(const std::vector<MarkerPoint>& points, double dx, double dy)
{
    ObjectMarkerGroup o(this, points, dx, dy);
    return run(o);
}
