// The geometry of Arc, Chord and Pie.
#include "platform/gdi/arcGeometry.h"

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_qt.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoPi = 6.28318530717958647692;

// Parameter of the point where the ray from the centre through (x, y) meets the ellipse.
double rayParameter(const ArcSpan& s, double x, double y)
{
    const double u = s.sx * (x - s.cx), v = s.sy * (y - s.cy);
    // On the ray (u, v) = k (a cos t, b sin t): cos t ~ u / a and sin t ~ v / b.
    return std::atan2(v * s.a, u * s.b);
}
} // namespace

double ArcSpan::x(double t) const { return cx + sx * a * std::cos(t); }
double ArcSpan::y(double t) const { return cy + sy * b * std::sin(t); }

ArcSpan arcSpan(double left, double top, double right, double bottom, double xs, double ys, double xe, double ye,
                int sx, int sy)
{
    ArcSpan s;
    s.cx = (left + right) / 2.0;
    s.cy = (top + bottom) / 2.0;
    s.a = std::fabs(right - left) / 2.0;
    s.b = std::fabs(bottom - top) / 2.0;
    s.sx = sx < 0 ? -1 : 1;
    s.sy = sy < 0 ? -1 : 1;
    s.start = rayParameter(s, xs, ys);
    const double end = rayParameter(s, xe, ye);
    double sweep = end - s.start;
    while (sweep <= 0)
        sweep += kTwoPi;
    while (sweep > kTwoPi)
        sweep -= kTwoPi;
    s.sweep = sweep;
    return s;
}

std::vector<POINT> arcSpanPoints(const ArcSpan& s)
{
    // Steps of 1 / sqrt(radius) radians keep every chord within about 1/8 unit of the curve.
    const double reach = std::max({s.a, s.b, 1.0});
    const int steps = std::clamp(static_cast<int>(std::ceil(s.sweep * std::sqrt(reach))), 4, 4096);
    std::vector<POINT> pts;
    pts.reserve(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = s.start + s.sweep * i / steps;
        const POINT p{static_cast<LONG>(std::lround(s.x(t))), static_cast<LONG>(std::lround(s.y(t)))};
        if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y)
            pts.push_back(p);
    }
    return pts;
}

DeviceArc gdiDeviceArc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    DeviceArc arc;
    const QRect box = gdiRectToDevice(hdc, left, top, right, bottom);
    arc.box = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    const QPoint s = gdiToDevice(hdc, xs, ys), e = gdiToDevice(hdc, xe, ye);
    arc.span = arcSpan(arc.box.left, arc.box.top, arc.box.right - 1.0, arc.box.bottom - 1.0, s.x(), s.y(), e.x(), e.y(),
                       1, -1);
    return arc;
}

std::vector<POINT> deviceArcPoints(const DeviceArc& arc)
{
    if (arc.empty())
        return {};
    std::vector<POINT> pts = arcSpanPoints(arc.span);
    if (pts.size() == 1)
        pts.push_back(POINT{pts.front().x + 1, pts.front().y}); // the line leaves out its end point
    return pts;
}

std::vector<POINT> gdiArcPoints(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye,
                                bool toCentre)
{
    const DeviceArc arc = gdiDeviceArc(hdc, left, top, right, bottom, xs, ys, xe, ye);
    std::vector<POINT> pts = deviceArcPoints(arc);
    if (toCentre && !pts.empty())
        pts.push_back(POINT{static_cast<LONG>(std::lround(arc.span.cx)), static_cast<LONG>(std::lround(arc.span.cy))});
    if (!pts.empty())
        DPtoLP(hdc, pts.data(), static_cast<int>(pts.size()));
    return pts;
}
