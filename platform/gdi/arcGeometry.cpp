// The geometry of Arc, Chord and Pie.
#include "platform/gdi/arcGeometry.h"

#include "platform/gdi/gdi.h"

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

int signOf(long v) { return v < 0 ? -1 : 1; }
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

std::vector<POINT> gdiArcPoints(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    // Screen orientation of the logical axes: device x grows to the right, device y downward.
    int sx = 1, sy = -1;
    if (GetMapMode(hdc) != MM_TEXT) {
        SIZE w{1, 1}, v{1, 1};
        GetWindowExtEx(hdc, &w);
        GetViewportExtEx(hdc, &v);
        sx = signOf(w.cx) * signOf(v.cx);
        sy = -signOf(w.cy) * signOf(v.cy);
    }
    std::vector<POINT> pts = arcSpanPoints(arcSpan(left, top, right, bottom, xs, ys, xe, ye, sx, sy));
    if (pts.size() == 1)
        pts.push_back(pts.front());
    return pts;
}
