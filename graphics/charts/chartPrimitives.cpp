// The charts' polygon, polyline and pie sector, drawn on the device and the backing bitmap.
#include "graphics/charts/chartPrimitives.h"

#include <cmath>

namespace {

std::vector<POINT> toDevice(const Graphics& g, const std::vector<WorldPoint>& points)
{
    std::vector<POINT> out;
    out.reserve(points.size());
    for (const WorldPoint& p : points)
        out.push_back(POINT{whole(p.x * g._fFactorX) + g._nOffsetX, whole(p.y * g._fFactorY) + g._nOffsetY});
    return out;
}

// The brush of the context's fill code: solid, the 8 x 8 pattern, or a hatch in the hatch colour over
// the fill colour (opaque below 128, transparent from 128 on).
HBRUSH fillBrush(const Graphics& g, HDC dc, int& oldMode, COLORREF& oldBk, bool noFillAt160)
{
    const LONG code = g._nFillPattern & 127;
    if (noFillAt160 && g._nFillPattern == 160) {
        oldMode = GetBkMode(dc);
        oldBk = GetBkColor(dc);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    oldMode = SetBkMode(dc, g._nFillPattern >= 128 ? TRANSPARENT : OPAQUE);
    oldBk = SetBkColor(dc, g._nFillColor);
    if (code == 32)
        return CreateSolidBrush(g._nFillColor);
    if (code == 64)
        return ObjectShape::createBmpBrush(g._aFillPattern);
    return CreateHatchBrush(code, g._nFillHatchCol);
}

class ChartPolygon : public ObjectShape {
public:
    ChartPolygon(Graphics* g, std::vector<POINT> pts, bool noFillAt160)
        : ObjectShape(g), pts_(std::move(pts)), noFillAt160_(noFillAt160)
    {
    }
    void draw() override
    {
        const Graphics& g = *_oGraphics;
        if (pts_.empty())
            return;
        for (int pass = 1; pass <= 2; ++pass) {
            HDC dc = selectDrawDc(pass);
            if (!dc)
                break;
            int oldMode;
            COLORREF oldBk;
            HBRUSH brush = fillBrush(g, dc, oldMode, oldBk, noFillAt160_);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            HPEN pen = CreatePen(g._nLinePattern, g._nLineWidth, g._nLineColor);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const int oldRop = SetROP2(dc, g._nRasterMode);
            Polygon(dc, pts_.data(), static_cast<int>(pts_.size()));
            SetROP2(dc, oldRop);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            SelectObject(dc, oldBrush);
            if (!(noFillAt160_ && g._nFillPattern == 160))
                DeleteObject(brush);
            SetBkColor(dc, oldBk);
            SetBkMode(dc, oldMode);
        }
    }

private:
    std::vector<POINT> pts_;
    bool noFillAt160_;
};

class ChartPolyline : public ObjectShape {
public:
    ChartPolyline(Graphics* g, std::vector<POINT> pts) : ObjectShape(g), pts_(std::move(pts)) {}
    void draw() override
    {
        const Graphics& g = *_oGraphics;
        if (pts_.empty())
            return;
        LOGBRUSH lb{BS_SOLID, g._nLineColor, 0};
        const DWORD style = static_cast<DWORD>(g._nLineCap | g._nLinePattern);
        for (int pass = 1; pass <= 2; ++pass) {
            HDC dc = selectDrawDc(pass);
            if (!dc)
                break;
            HPEN pen = ExtCreatePen(style, static_cast<DWORD>(g._nLineWidth), &lb, 0, nullptr);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            const int oldRop = SetROP2(dc, g._nRasterMode);
            if (pts_.size() == 1) {
                MoveToEx(dc, pts_[0].x, pts_[0].y, nullptr);
                LineTo(dc, pts_[0].x, pts_[0].y);
            } else {
                Polyline(dc, pts_.data(), static_cast<int>(pts_.size()));
            }
            SetROP2(dc, oldRop);
            SetBkMode(dc, oldMode);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
    }

private:
    std::vector<POINT> pts_;
};

} // namespace

namespace chartdraw {

void polygon(Graphics& g, const std::vector<WorldPoint>& points)
{
    ChartPolygon o(&g, toDevice(g, points), false);
    g.run(o);
}

void polyline(Graphics& g, const std::vector<WorldPoint>& points)
{
    ChartPolyline o(&g, toDevice(g, points));
    g.run(o);
}

void sector(Graphics& g, double cx, double cy, double r, double a1, double a2)
{
    // The arc in device pixels: one vertex for every pixel or so of its length.
    const double rx = std::abs(r * g._fFactorX), ry = std::abs(r * g._fFactorY);
    const double span = a2 - a1;
    const double arcLength = std::max(rx, ry) * span * M_PI / 180.0;
    const int steps = std::clamp(static_cast<int>(arcLength / 2.0), 2, 2000);
    std::vector<WorldPoint> pts;
    pts.reserve(static_cast<std::size_t>(steps) + 2);
    pts.push_back(WorldPoint{cx, cy});
    for (int i = 0; i <= steps; ++i) {
        const double a = (a1 + span * i / steps) * M_PI / 180.0;
        pts.push_back(WorldPoint{cx + r * std::sin(a), cy + r * std::cos(a)});
    }
    // Like the ellipse objects, a sector takes fill code 160 as no fill.
    ChartPolygon o(&g, toDevice(g, pts), true);
    g.run(o);
}

} // namespace chartdraw
