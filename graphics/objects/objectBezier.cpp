// OBJECTBEZIER: a chain of cubic Bezier segments, open or filled, optionally smoothed at the joints.
#include "graphics/objects/extraObjects.h"
#include "foundation/fileFunc.h"
#include "graphics/objects/objectRules.h"
#include "graphics/graphics.h"

Graphics& Graphics::paintBezier(const Array& points, bool smooth, int fill)
{
    ObjectBezier o(this, points, smooth, fill);
    return run(o);
}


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
        p[i] = objectrules::toDevice(g, x, y);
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
    // Unfilled, the curve is stroked without a path.
    const bool filled = objectrules::curvedFigureFilled(g, _wFill == 1);
    objectrules::drawFigure(*this, g, filled, [&](HDC dc) {
        if (filled) {
            BeginPath(dc);
            PolyBezier(dc, p.data(), static_cast<int>(n));
            EndPath(dc);
            StrokeAndFillPath(dc);
        } else {
            PolyBezier(dc, p.data(), static_cast<int>(n));
        }
    });
}
