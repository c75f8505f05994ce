// OBJECTSPLINE: the smoothing spline of a point list, solved as a banded system in device units.
#include "graphics/objects/objectSpline.h"

#include "graphics/graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

ObjectSpline::ObjectSpline(Graphics* g, std::vector<SplinePoint> points, double smooth)
    : ObjectShape(g), _fSmooth(smooth), _aPoints(std::move(points))
{
}

// Every array gets n + 1 elements because the computation is 1-based. They are sized for all the
// points even when the list ends early.
int ObjectSpline::readPoints()
{
    const Graphics& g = *_oGraphics;
    const std::size_t n = _aPoints.size();
    for (auto* a : {&_aX, &_aY, &_aDy, &_aValue, &_aFirst, &_aSecond, &_aThird})
        a->resize(n + 1);
    _aWork.resize(n + 1);
    // The first point may lie at or left of the canvas edge: only a rise is asked of the later ones.
    double previous = -std::numeric_limits<double>::infinity();
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const SplinePoint& pt = _aPoints[i];
        // World x and y go to device units through the context's factor and offset, so the spline
        // is solved in pixels.
        const double x = pt.x * g._fFactorX + g._nOffsetX;
        // A non-finite x or y, or an x that does not rise, ends the list. The later points are not
        // read even where they would rise again.
        if (!(x > previous) || !std::isfinite(x))
            break;
        previous = x;
        const double y = pt.y * g._fFactorY + g._nOffsetY;
        if (!std::isfinite(y))
            break;
        ++count;
        _aX[count] = x;
        _aY[count] = y;
        // An uncertainty of zero or below becomes 30. The residual of each point is divided by its
        // dy, so a larger value lets the curve pass farther from the point.
        _aDy[count] = pt.dy > 0.0 ? pt.dy : 30.0;
    }
    _nCount = count;
    return count;
}

ObjectSpline& ObjectSpline::initSpline()
{
    const int n = _nCount;
    auto& W = _aWork;
    const auto& y = _aY;
    const auto& dy = _aDy;
    // Column 4 of each work row holds the interval width h[i] = x[i + 1] - x[i]. Columns 1 to 3
    // hold the three entries of row i of the second-difference operator, each scaled by the
    // neighbouring point's dy. At least three points are needed.
    W[1][4] = _aX[2] - _aX[1];
    for (int i = 2; i <= n - 1; ++i) {
        W[i][4] = _aX[i + 1] - _aX[i];
        W[i][1] = dy[i - 1] / W[i - 1][4];
        W[i][2] = -dy[i] / W[i][4] - dy[i] / W[i - 1][4];
        W[i][3] = dy[i + 1] / W[i][4];
    }
    W[n][1] = 0.0;
    // Columns 5, 6 and 7 receive the main diagonal and the first and second upper diagonals of
    // that operator times its transpose. This is a symmetric band matrix that substitution reuses
    // on every call.
    for (int i = 2; i <= n - 1; ++i)
        W[i][5] = W[i][1] * W[i][1] + W[i][2] * W[i][2] + W[i][3] * W[i][3];
    for (int i = 3; i <= n - 1; ++i)
        W[i - 1][6] = W[i - 1][2] * W[i][1] + W[i - 1][3] * W[i][2];
    // The loops stop short of the last rows, and the arrays are unfilled. These entries are set to
    // zero so that substitution, which reads them, finds no leftover values.
    W[n - 1][6] = 0.0;
    for (int i = 4; i <= n - 1; ++i)
        W[i - 2][7] = W[i - 2][3] * W[i][1];
    W[n - 2][7] = 0.0;
    W[n - 1][7] = 0.0;
    // _aThird receives the second divided differences of y, the right-hand side solved in
    // substitution. For example, y = 0, 2, 6 at x = 0, 1, 2 gives _aThird[2] = 4 - 2 = 2.
    double prev = (y[2] - y[1]) / W[1][4];
    for (int i = 2; i <= n - 1; ++i) {
        const double diff = (y[i + 1] - y[i]) / W[i][4];
        _aThird[i] = diff - prev;
        prev = diff;
    }
    return *this;
}

ObjectSpline& ObjectSpline::substitution(double p)
{
    const int n = _nCount;
    auto& W = _aWork;
    auto& u = _aSecond;
    const auto& t = _aThird;
    auto& a = _aValue;
    // Columns 1 to 3 are overwritten with 6(1 - p) times columns 5 to 7, plus p times the
    // tridiagonal of widths: 2(h[i-1] + h[i]) on the diagonal and h[i] beside it. Columns 4 to 7
    // stay, so the call can be repeated with another p.
    const double s = 6.0 * (1.0 - p);
    for (int i = 2; i <= n - 1; ++i) {
        W[i][1] = s * W[i][5] + 2.0 * p * (W[i - 1][4] + W[i][4]);
        W[i][2] = s * W[i][6] + p * W[i][4];
        W[i][3] = s * W[i][7];
    }
    if (n >= 4) {
        // Factors the five-band matrix in place as L D L^T. Column 1 becomes D, and columns 2 and
        // 3 become the multipliers of the first and second lower bands.
        for (int i = 2; i <= n - 2; ++i) {
            double r = W[i][2] / W[i][1];
            W[i + 1][1] -= r * W[i][2];
            W[i + 1][2] -= r * W[i][3];
            W[i][2] = r;
            r = W[i][3] / W[i][1];
            W[i + 2][1] -= r * W[i][3];
            W[i][3] = r;
        }
        // u[1] and W[1][3] are zeroed because the first forward step reads them, and the arrays
        // hold no defined values there.
        u[1] = 0.0;
        W[1][3] = 0.0;
        u[2] = t[2];
        for (int i = 2; i <= n - 2; ++i)
            u[i + 1] = t[i + 1] - W[i][2] * u[i] - W[i - 1][3] * u[i - 1];
        // Back substitution runs from the end. u[n] = 0 makes the u[i + 2] term vanish at i = n -
        // 2. u[1] and u[n] stay 0, the natural end conditions.
        u[n] = 0.0;
        u[n - 1] = u[n - 1] / W[n - 1][1];
        for (int i = n - 2; i >= 2; --i)
            u[i] = u[i] / W[i][1] - u[i + 1] * W[i][2] - u[i + 2] * W[i][3];
    } else if (n == 3) {
        // With three points the system is a single equation.
        u[1] = 0.0;
        u[2] = t[2] / W[2][1];
        u[3] = 0.0;
    }
    // Turns u into Q.u in _aValue. Each step stores the forward difference (u[i] - u[i-1]) /
    // h[i-1], then replaces the previous entry by the difference of consecutive ones. The last
    // entry is only the final difference, negated below.
    double prev = 0.0;
    for (int i = 2; i <= n; ++i) {
        a[i] = (u[i] - u[i - 1]) / W[i - 1][4];
        a[i - 1] = a[i] - prev;
        prev = a[i];
    }
    a[n] = -a[n];
    return *this;
}

// 36 times the sum of (Q.u)_i^2 dy_i^2: the weighted residual sum of the solution at p = 0.
double ObjectSpline::residualOfSolution() const
{
    double sum = 0.0;
    for (int i = 1; i <= _nCount; ++i) {
        const double v = _aValue[i] * _aDy[i];
        sum += v * v;
    }
    return 36.0 * sum;
}

ObjectSpline& ObjectSpline::calculateSpline()
{
    const int n = _nCount;
    auto& a = _aValue;
    auto& b = _aFirst;
    auto& c = _aSecond;
    auto& d = _aThird;
    const auto& x = _aX;
    const auto& y = _aY;
    double S = _fSmooth;
    // A bound of -1 stands for 10000.
    if (S == -1.0)
        S = 10000.0;
    // Fewer than three points, or a negative bound, gives straight segments: b is each interval's
    // slope, and c and d are zero. b[n] is left unset because no interval starts at the last
    // point.
    if (n < 3 || S < -0.00001) {
        for (int i = 1; i <= n - 1; ++i) {
            a[i] = y[i];
            b[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
            c[i] = 0.0;
            d[i] = 0.0;
        }
        a[n] = y[n];
        c[n] = 0.0;
        _fSmooth = S;
        return *this;
    }
    initSpline();
    double p = 1.0, q = 0.0;
    // The residual factor of step "a := y - factor dy^2 Q.u": 0 for the interpolating curve.
    double factor = 0.0;
    // A bound near zero asks for the interpolating curve. p = 1 with a factor of 0 leaves a = y.
    if (S <= 0.00001) {
        substitution(1.0);
    } else {
        // The solution at p = 0 gives the residual sf. A bound at or above sf is lowered to sf -
        // 0.0001, so the search has a residual to move toward.
        substitution(0.0);
        double sf = residualOfSolution();
        if (sf <= S)
            S = sf - 0.0001;
        // utru is summed per interval from u, which is held in _aSecond. It only scales the first
        // guess of q.
        double utru = 0.0;
        for (int i = 2; i <= n; ++i)
            utru += (x[i] - x[i - 1]) * (c[i - 1] * (c[i - 1] + c[i]) + c[i] * c[i]);
        if (!(S > 0.0) || !(utru > 0.0) || !std::isfinite(sf)) {
            // The weighted least-squares line already fits within the bound (the points lie on a
            // line, or nearly): that line is the curve. Its solution is the one of p = 0.
            p = 0.0;
            factor = 6.0;
        } else {
            // A secant search on q, with p = q / (1 + q), drives 1 / sqrt(residual) toward 1 /
            // sqrt(S).
            const double ooss = 1.0 / std::sqrt(S);
            double oosf = 1.0 / std::sqrt(sf);
            q = -(oosf - ooss) * sf / (6.0 * utru * oosf);
            double prevq = 0.0, prevsf = oosf;
            int steps = 0;
            for (;;) {
                p = q / (1.0 + q);
                substitution(p);
                sf = residualOfSolution() / ((1.0 + q) * (1.0 + q));
                ++steps;
                // The search stops once the residual is within 1% of S (99 to 101 for S = 100), or
                // after 101 solves.
                if (std::abs(sf - S) <= 0.01 * S || steps > 100)
                    break;
                oosf = 1.0 / std::sqrt(sf);
                const double denom = oosf - prevsf;
                // A step that no longer changes the residual cannot be continued: keep this curve.
                if (denom == 0.0 || !std::isfinite(denom))
                    break;
                const double change = (q - prevq) / denom * (oosf - ooss);
                if (!std::isfinite(change))
                    break;
                prevq = q;
                q -= change;
                prevsf = oosf;
            }
            p = q / (1.0 + q);
            // The factor 6 / (1 + q) scales Q.u into the offsets from y. A q of 0 or below gives
            // 0, so a = y.
            factor = q > 0.0 ? 6.0 / (1.0 + q) : 0.0;
        }
        // _fSmooth keeps the bound actually used, which may have been lowered.
        _fSmooth = S;
    }
    // a becomes the curve's value at each point: y moved by dy^2 times the factor times Q.u.
    for (int i = 1; i <= n; ++i)
        a[i] = y[i] - factor * _aDy[i] * _aDy[i] * a[i];
    // c becomes the second derivative at each point, 6p times u.
    for (int i = 1; i <= n; ++i)
        c[i] = c[i] * 6.0 * p;
    // d is each interval's constant third derivative, and b is the slope at its left point, chosen
    // so the cubic reaches a[i + 1] at x[i + 1]. For example, h = 2 with a going from 0 to 4 and c
    // = d = 0 gives b = 2.
    for (int i = 1; i <= n - 1; ++i) {
        const double h = x[i + 1] - x[i];
        d[i] = (c[i + 1] - c[i]) / h;
        b[i] = (a[i + 1] - a[i]) / h - (c[i] + d[i] / 3.0 * h) / 2.0 * h;
    }
    // _fP keeps the p of the drawn curve.
    _fP = p;
    return *this;
}

double ObjectSpline::valueIn(int i, double xv) const
{
    const double t = xv - _aX[i];
    // Evaluates a + b t + c t^2 / 2 + d t^3 / 6 by nested multiplication. For a straight segment
    // with a = 0 and b = 2, t = 3 gives 6.
    return _aValue[i] + t * (_aFirst[i] + t * (_aSecond[i] + t * _aThird[i] / 3.0) / 2.0);
}

LONG ObjectSpline::getCoordinate(double xv) const
{
    int i = 1;
    // Stops at the first interval whose right point is at or beyond x, but never past interval n -
    // 1. An x left of the first point therefore extends interval 1, and one right of the last
    // extends interval n - 1. At least two points are needed.
    while (i < _nCount - 1 && !(xv <= _aX[i + 1]))
        ++i;
    return whole(valueIn(i, xv));
}

double ObjectSpline::residualSum() const
{
    double sum = 0.0;
    for (int i = 1; i <= _nCount; ++i) {
        // For the interpolating and straight-segment curves a = y, so the sum is 0.
        const double r = (_aY[i] - _aValue[i]) / _aDy[i];
        sum += r * r;
    }
    return sum;
}

std::vector<POINT> ObjectSpline::vertices() const
{
    std::vector<POINT> out;
    const int n = _nCount;
    if (n < 2)
        return out;
    const Graphics& g = *_oGraphics;
    // Columns outside the canvas are not walked: one column beyond each edge is enough for the line
    // to leave the canvas where the curve does.
    const LONG clipLeft = g._oOrigin.x - 1;
    // clipRight is one past the last canvas column. With origin 0 and width 100, columns -1 to 100
    // are walked.
    const LONG clipRight = g._oOrigin.x + g._oDim.cx;
    const LONG first = whole(_aX[1]);
    const LONG last = whole(_aX[n]);
    // A curve lying wholly left or right of that range draws nothing.
    if (last < clipLeft || first > clipRight)
        return out;
    const LONG from = std::max(first, clipLeft);
    const LONG to = std::min(last, clipRight);
    out.reserve(static_cast<std::size_t>(to - from) + 1);
    // The intervals are walked forward with the columns: a knot shared by two intervals belongs to
    // the left one, as in getCoordinate.
    int i = 1;
    // i only moves forward, which is valid because the columns are visited in rising order.
    auto at = [&](double xv) {
        while (i < n - 1 && !(xv <= _aX[i + 1]))
            ++i;
        return whole(valueIn(i, xv));
    };
    // When the first column is not clipped, the first vertex takes its height at the exact first
    // knot rather than at the rounded column. The last vertex is handled the same way at the last
    // knot.
    const double x0 = from == first ? _aX[1] : static_cast<double>(from);
    out.push_back(POINT{from, at(x0)});
    for (LONG c = from + 1; c <= to - 1; ++c)
        out.push_back(POINT{c, at(static_cast<double>(c))});
    // The last point ends the line even when it shares its column with the first: the curve is then
    // the vertical segment between the two.
    if (to > from || to == last) {
        const double xn = to == last ? _aX[n] : static_cast<double>(to);
        out.push_back(POINT{to, at(xn)});
    }
    return out;
}

void ObjectSpline::draw()
{
    // Fewer than two usable points draw nothing.
    if (readPoints() < 2)
        return;
    calculateSpline();
    const std::vector<POINT> pts = vertices();
    if (pts.empty())
        return;
    const Graphics& g = *_oGraphics;
    // The curve is computed once and drawn on each context selectDrawDc gives for passes 1 and 2,
    // stopping at the first null one. Each pass gets its own pen, and the context's pen,
    // background mode and raster mode are restored after it.
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        HPEN pen = CreatePen(g._nLinePattern, g._nLineWidth, g._nLineColor);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const int oldRop = SetROP2(dc, g._nRasterMode);
        MoveToEx(dc, pts.front().x, pts.front().y, nullptr);
        for (std::size_t k = 1; k < pts.size(); ++k)
            LineTo(dc, pts[k].x, pts[k].y);
        SetROP2(dc, oldRop);
        SetBkMode(dc, oldMode);
        if (oldPen)
            SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
}

Graphics& Graphics::paintSpline(const Array& points, const ArrayValue& smooth)
{
    std::vector<SplinePoint> pts;
    if (points) {
        pts.reserve(points->size());
        // Rows are read until the first one that is not an array of at least two numbers. The
        // later rows are dropped, not skipped.
        for (const ArrayValue& row : *points) {
            if (!row.isArray())
                break;
            const auto& r = *std::get<Array>(row.v);
            if (r.size() < 2 || !r[0].isNumber() || !r[1].isNumber())
                break;
            SplinePoint p{std::get<double>(r[0].v), std::get<double>(r[1].v), 0.0};
            // A third element that is not a number becomes 0, which readPoints replaces by the
            // default uncertainty of 30.
            if (r.size() >= 3)
                p.dy = r[2].numberOr(0.0);
            pts.push_back(p);
        }
    }
    // A smoothing that is not a number becomes 0, which gives the interpolating curve.
    return paintSpline(std::move(pts), smooth.numberOr(0.0));
}

Graphics& Graphics::paintSpline(std::vector<SplinePoint> points, double smooth)
{
    ObjectSpline o(this, std::move(points), smooth);
    return run(o);
}
