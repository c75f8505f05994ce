// OBJECTBEZIER: a chain of cubic Bezier segments, open or filled, optionally smoothed at the joints.
#include "graphics/extras/extraObjects.h"
#include "foundation/fileFunc.h"
#include "graphics/graphics.h"

Graphics& Graphics::paintBezier(const Array& points, bool smooth, int fill)
{
    ObjectBezier o(this, points, smooth, fill);
    return run(o);
}

namespace {

// The fill brush of the fill code (code already split: n below 128).
HBRUSH fillBrush(const Graphics& g, LONG n)
{
    if (n == 32)
        return CreateSolidBrush(g._nFillColor);
    if (n == 64)
        return ObjectShape::createBmpBrush(g._aFillPattern);
    return CreateHatchBrush(static_cast<int>(n), g._nFillHatchCol);
}

} // namespace

void ObjectBezier::draw()
{
    Graphics& g = *_oGraphics;
    if (!_aPoints)
        return;
    const std::vector<ArrayValue>& rows = *_aPoints;
    std::size_t n = rows.size();
    if (n < 4)
        return;
    // Only 3k + 1 points make whole segments: the rows after the last whole segment are left out.
    n -= static_cast<std::size_t>(modulo(static_cast<double>(n - 1), 3));
    std::vector<POINT> p(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Rows are {x, y}; anything else counts as the point (0, 0).
        const Array row = rows[i].isArray() ? std::get<Array>(rows[i].v) : Array{};
        const double x = arrayElement(row, 1).numberOr(0.0);
        const double y = arrayElement(row, 2).numberOr(0.0);
        p[i] = POINT{whole(x * g._fFactorX) + g._nOffsetX, whole(y * g._fFactorY) + g._nOffsetY};
    }
    if (_lSmooth) {
        // 1-based: for every i up to n - 3 with i modulo 3 = 0, P(i + 2) = 2 P(i + 1) - P(i).
        for (std::size_t i = 1; i + 3 <= n; ++i) {
            if (modulo(static_cast<double>(i), 3) != 0)
                continue;
            p[i + 1].x = 2 * p[i].x - p[i - 1].x;
            p[i + 1].y = 2 * p[i].y - p[i - 1].y;
        }
        if (p[0].x == p[n - 1].x && p[0].y == p[n - 1].y) {
            p[1].x = 2 * p[0].x - p[n - 2].x;
            p[1].y = 2 * p[0].y - p[n - 2].y;
        }
    }
    bool filled = _wFill == 1 && g._nFillPattern != 160;
    const LONG code = g._nFillPattern;
    const bool transparent = code >= 128;
    const LONG kind = transparent ? code - 128 : code;
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        HBRUSH brush = filled ? fillBrush(g, kind) : nullptr;
        HGDIOBJ oldBrush = SelectObject(dc, brush ? brush : GetStockObject(NULL_BRUSH));
        HPEN pen = CreatePen(static_cast<int>(g._nLinePattern), static_cast<int>(g._nLineWidth), g._nLineColor);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const bool opaque = filled && !transparent;
        COLORREF oldBk = 0;
        if (opaque)
            oldBk = SetBkColor(dc, g._nFillColor);
        const int oldMode = SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
        const int oldRop = SetROP2(dc, static_cast<int>(g._nRasterMode));
        if (filled) {
            BeginPath(dc);
            PolyBezier(dc, p.data(), static_cast<int>(n));
            EndPath(dc);
            StrokeAndFillPath(dc);
        } else {
            PolyBezier(dc, p.data(), static_cast<int>(n));
        }
        SetROP2(dc, oldRop);
        SetBkMode(dc, oldMode);
        if (opaque)
            SetBkColor(dc, oldBk);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SelectObject(dc, oldBrush);
        if (brush)
            DeleteObject(brush);
    }
}
