// The shared part of the GDI drawing on Qt images: colour sources, the hatches and the pens.
#include "platform/gdi/gdiCanvas_qt.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory_resource>

namespace gdi::draw {

// ---- Colour sources and raster operations ----

// Brush as a source; false for a null brush.
bool brushSource(const HDC__* dc, const Brush* b, Source& s)
{
    if (!b || b->style == BS_NULL)
        return false;
    s = Source{};
    s.org = dc->s.brushOrg;
    switch (b->style) {
    case BS_SOLID:
        s.fg = gdiPixelOf(b->color);
        return true;
    case BS_HATCHED:
        s.type = Source::Hatch;
        s.fg = gdiPixelOf(b->color);
        s.bg = gdiPixelOf(dc->s.bkColor);
        s.opaqueGaps = dc->s.bkMode == OPAQUE;
        s.hatch = b->hatch;
        return true;
    case BS_DIBPATTERN:
        if (b->pattern.isNull())
            return false;
        s.type = Source::Pattern;
        s.pattern = &b->pattern;
        return true;
    default:
        return false;
    }
}

// ---- The drawing surface of one call ----

// ---- Pens ----

int deviceLength(const HDC__* dc, int logical)
{
    if (dc->s.mapMode == MM_TEXT || dc->s.wExt.x() == 0)
        return logical;
    return static_cast<int>(std::lround(std::abs(double(logical) * dc->s.vExt.x() / dc->s.wExt.x())));
}

int penDeviceWidth(const HDC__* dc, const Pen* p)
{
    if (!p->geometric && p->width <= 1)
        return 1;
    return std::max(1, deviceLength(dc, p->width));
}

const std::vector<int>& dashPattern(UINT style)
{
    static const std::vector<int> none;
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashdot;
    case PS_DASHDOTDOT:
        return dashdotdot;
    default:
        return none;
    }
}

// One-pixel line from a to b, leaving out b; dashes continue from dashPos. Only the steps that can
// land on the surface are walked, from the exact Bresenham state at the first of them, so a line
// from far outside costs nothing and puts every pixel where the whole walk would.
void thinLine(Canvas& cv, const HDC__* dc, QPoint a, QPoint b, const Pen* pen, int& dashPos)
{
    const QRgb fg = gdiPixelOf(pen->color);
    const QRgb bg = gdiPixelOf(dc->s.bkColor);
    const bool opaque = dc->s.bkMode == OPAQUE;
    const std::vector<int>& dashes = dashPattern(pen->style);
    int period = 0;
    for (int d : dashes)
        period += d;
    const int rop = dc->s.rop2;
    const long long dx = std::llabs(static_cast<long long>(b.x()) - a.x());
    const long long dy = std::llabs(static_cast<long long>(b.y()) - a.y());
    const bool xMajor = dx >= dy;
    const long long dMaj = xMajor ? dx : dy, dMin = xMajor ? dy : dx;
    const int sMaj = xMajor ? (b.x() > a.x() ? 1 : -1) : (b.y() > a.y() ? 1 : -1);
    const int sMin = xMajor ? (b.y() > a.y() ? 1 : -1) : (b.x() > a.x() ? 1 : -1);
    const long long maj0 = xMajor ? a.x() : a.y(), min0 = xMajor ? a.y() : a.x();
    const long long steps = dMaj;
    long long first = 0, last = steps; // steps [first, last) are walked
    const QSize size = cv.size();
    if (size.isValid()) {
        const long long majHi = (xMajor ? size.width() : size.height()) - 1;
        const long long minHi = (xMajor ? size.height() : size.width()) - 1;
        const long long o0 = sMaj > 0 ? -maj0 : maj0 - majHi;
        const long long o1 = sMaj > 0 ? majHi - maj0 : maj0;
        first = std::max(first, o0);
        last = std::min(last, o1 + 1);
        const double m0 = sMin > 0 ? double(-min0) : double(min0 - minHi);
        const double m1 = sMin > 0 ? double(minHi - min0) : double(min0);
        if (dMin == 0) {
            if (m0 > 0 || m1 < 0)
                last = first;
        } else {
            first = std::max<long long>(first, static_cast<long long>(std::floor((m0 - 1) * dMaj / dMin)) - 2);
            last = std::min<long long>(last, static_cast<long long>(std::ceil((m1 + 1) * dMaj / dMin)) + 3);
        }
    }
    if (first < last) {
        long long k = (2 * first * dMin + dMaj) / (2 * dMaj);
        long long err = first * dMin - k * dMaj;
        long long maj = maj0 + sMaj * first, mn = min0 + sMin * k;
        long long dash = dashPos + first;
        // On an image without a clip region the walk writes its pixels itself, each checked against
        // the image, and marks the changed area once; otherwise each pixel goes through the canvas.
        QImage* const img = cv.image();
        const bool direct = img && !dc->s.hasClip;
        const unsigned width = direct ? static_cast<unsigned>(img->width()) : 0;
        const unsigned height = direct ? static_cast<unsigned>(img->height()) : 0;
        int left = std::numeric_limits<int>::max(), top = left, right = std::numeric_limits<int>::min(), bottom = right;
        if (direct && period == 0) {
            // A solid pen: every step is drawn where it lands on the image, the walk kept as device
            // x and y. Both move monotonically, so the changed area spans from the first pixel drawn
            // to the last.
            const int majX = xMajor ? sMaj : 0, majY = xMajor ? 0 : sMaj;
            const int minX = xMajor ? 0 : sMin, minY = xMajor ? sMin : 0;
            long long x = xMajor ? maj : mn, y = xMajor ? mn : maj;
            int firstX = 0, firstY = 0, lastX = 0, lastY = 0;
            bool drawn = false;
            for (long long i = first; i < last; ++i) {
                const int px = static_cast<int>(x), py = static_cast<int>(y);
                if (static_cast<unsigned>(px) < width && static_cast<unsigned>(py) < height) {
                    QRgb* const at = cv.row(py) + px;
                    *at = rop == R2_COPYPEN ? fg : rop2(rop, fg, *at);
                    if (!drawn) {
                        firstX = px;
                        firstY = py;
                        drawn = true;
                    }
                    lastX = px;
                    lastY = py;
                }
                x += majX;
                y += majY;
                err += dMin;
                if (dMin && 2 * err >= dMaj) {
                    x += minX;
                    y += minY;
                    err -= dMaj;
                }
            }
            if (drawn) {
                left = std::min(firstX, lastX);
                right = std::max(firstX, lastX);
                top = std::min(firstY, lastY);
                bottom = std::max(firstY, lastY);
            }
            first = last; // walked
        }
        for (long long i = first; i < last; ++i) {
            bool on = true;
            if (period > 0) {
                int pos = static_cast<int>(dash % period), j = 0;
                while (pos >= dashes[static_cast<std::size_t>(j)]) {
                    pos -= dashes[static_cast<std::size_t>(j)];
                    ++j;
                }
                on = (j % 2) == 0;
                ++dash;
            }
            const int px = static_cast<int>(xMajor ? maj : mn), py = static_cast<int>(xMajor ? mn : maj);
            if (direct) {
                if ((on || opaque) && static_cast<unsigned>(px) < width && static_cast<unsigned>(py) < height) {
                    const QRgb c = on ? fg : bg;
                    QRgb* line = cv.row(py);
                    line[px] = rop == R2_COPYPEN ? c : rop2(rop, c, line[px]);
                    left = std::min(left, px);
                    right = std::max(right, px);
                    top = std::min(top, py);
                    bottom = std::max(bottom, py);
                }
            } else if (on) {
                cv.pixel(px, py, fg, rop);
            } else if (opaque) {
                cv.pixel(px, py, bg, rop);
            }
            maj += sMaj;
            err += dMin;
            if (dMin && 2 * err >= dMaj) {
                mn += sMin;
                err -= dMaj;
            }
        }
        if (left <= right)
            cv.mark(QRect(QPoint(left, top), QPoint(right, bottom)));
    }
    if (period > 0)
        dashPos = static_cast<int>((dashPos + steps) % period);
}

// Rasterise a path into a coverage mask (aliased) and fill it.
void fillPathMask(Canvas& cv, const QPainterPath& path, const Source& src, int rop)
{
    QRect box = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    const QSize size = cv.size();
    if (size.isValid())
        box = box.intersected(QRect(QPoint(-2, -2), size + QSize(4, 4)));
    if (box.isEmpty() || box.width() > 20000 || box.height() > 20000)
        return;
    QImage m(box.size(), QImage::Format_Grayscale8);
    m.fill(0);
    {
        QPainter p(&m);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-box.topLeft());
        p.fillPath(path, Qt::white);
    }
    cv.mask(m, box.topLeft(), src, rop, false);
}

// Fills closed rings (device pixels) by the alternate rule, span by span: a pixel is inside when
// its centre is, the vertices lying on pixel centres; edges hold their upper row and not their lower
// one, spans their left pixel and not their right edge.
void fillRingsAlternate(Canvas& cv, const std::vector<std::vector<QPoint>>& rings, const Source& src, int rop)
{
    struct Edge {
        int top, bottom; // rows top .. bottom - 1
        double x, dx;    // x at row top, change per row
    };
    const QSize size = cv.size();
    if (!size.isValid())
        return;
    // The edge lists of a small polygon live on the stack; a larger one's go to the heap.
    std::size_t corners = 0;
    for (const auto& ring : rings)
        corners += ring.size();
    alignas(std::max_align_t) std::byte scratch[4096];
    std::pmr::monotonic_buffer_resource arena(scratch, sizeof scratch);
    std::pmr::vector<Edge> edges(&arena);
    edges.reserve(corners);
    for (const auto& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const QPoint a = ring[i], b = ring[(i + 1) % ring.size()];
            if (a.y() == b.y())
                continue;
            const QPoint& lo = a.y() < b.y() ? a : b;
            const QPoint& hi = a.y() < b.y() ? b : a;
            // In floating point: the ends may lie at the far ends of the pixel range.
            const double dx = (double(hi.x()) - double(lo.x())) / (double(hi.y()) - double(lo.y()));
            edges.push_back(Edge{lo.y(), hi.y(), double(lo.x()), dx});
        }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    int first = std::max(0, edges.front().top), last = 0;
    for (const Edge& e : edges)
        last = std::max(last, e.bottom);
    last = std::min(last, size.height());
    std::pmr::vector<const Edge*> active(&arena);
    std::pmr::vector<double> xs(&arena);
    active.reserve(edges.size());
    xs.reserve(edges.size());
    std::size_t next = 0;
    for (int y = first; y < last; ++y) {
        while (next < edges.size() && edges[next].top <= y) {
            active.push_back(&edges[next]);
            ++next;
        }
        xs.clear();
        std::size_t keep = 0;
        double before = 0.0, latest = 0.0; // the last two crossings
        for (const Edge* e : active) {
            if (e->bottom <= y)
                continue;
            active[keep++] = e;
            before = latest;
            latest = e->x + e->dx * (y - e->top);
            xs.push_back(latest);
        }
        active.resize(keep);
        const auto span = [&](double from, double to) {
            const double l = std::max(std::ceil(from), -1.0), r = std::min(std::ceil(to), double(size.width()) + 1);
            if (r > l)
                cv.fillSpan(y, static_cast<int>(l), static_cast<int>(r), src, rop);
        };
        if (xs.size() == 2) {
            // The common row of two crossings, from the registers: reading them back from xs with one
            // wide load would wait until every earlier pixel store of the fill has reached the cache.
            span(std::min(before, latest), std::max(before, latest));
            continue;
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            span(xs[i], xs[i + 1]);
    }
}

void wideLine(Canvas& cv, const HDC__* dc, const std::vector<QPoint>& pts, const Pen* pen, int width)
{
    // Through the pixel centres; both ends drawn back by half a pixel so that the stroke covers the
    // first pixel whole and leaves out the last point, as the one-pixel lines do.
    std::vector<QPointF> c;
    for (const QPoint& p : pts)
        c.push_back(QPointF(p) + QPointF(0.5, 0.5));
    auto back = [](QPointF& p, const QPointF& towards) {
        const QPointF d = towards - p;
        const double len = std::hypot(d.x(), d.y());
        if (len > 0)
            p -= d * (0.5 / len);
    };
    back(c.front(), c[1]);
    {
        QPointF& last = c.back();
        const QPointF prev = c[c.size() - 2];
        const QPointF d = last - prev;
        const double len = std::hypot(d.x(), d.y());
        if (len > 0)
            last -= d * (0.5 / len);
    }
    QPainterPath path;
    path.moveTo(c[0]);
    for (std::size_t i = 1; i < c.size(); ++i)
        path.lineTo(c[i]);
    QPainterPathStroker st;
    st.setWidth(width);
    if (pen->geometric) {
        st.setCapStyle(pen->cap == PS_ENDCAP_FLAT ? Qt::FlatCap : pen->cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
        st.setJoinStyle(pen->join == PS_JOIN_BEVEL ? Qt::BevelJoin : pen->join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
        switch (pen->style) {
        case PS_DASH:
            st.setDashPattern(QVector<qreal>{3, 1});
            break;
        case PS_DOT:
            st.setDashPattern(QVector<qreal>{1, 1});
            break;
        case PS_DASHDOT:
            st.setDashPattern(QVector<qreal>{3, 1, 1, 1});
            break;
        case PS_DASHDOTDOT:
            st.setDashPattern(QVector<qreal>{3, 1, 1, 1, 1, 1});
            break;
        default:
            break;
        }
    } else {
        st.setCapStyle(Qt::RoundCap);
        st.setJoinStyle(Qt::RoundJoin);
    }
    QPainterPath outline = st.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    fillPathMask(cv, outline.simplified(), solid(pen->color), dc->s.rop2);
}

// The pen of a vector target (printer page): cosmetic one-pixel pens, geometric caps and joins.
QPen vectorPen(const HDC__* dc, const Pen* pen, int width)
{
    QPen qp(QColor::fromRgb(gdiPixelOf(pen->color)));
    qp.setWidth(width <= 1 ? 0 : width);
    qp.setCapStyle(!pen->geometric ? Qt::RoundCap
                   : pen->cap == PS_ENDCAP_FLAT ? Qt::FlatCap
                   : pen->cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                  : Qt::RoundCap);
    qp.setJoinStyle(!pen->geometric ? Qt::RoundJoin
                    : pen->join == PS_JOIN_BEVEL ? Qt::BevelJoin
                    : pen->join == PS_JOIN_MITER ? Qt::MiterJoin
                                                 : Qt::RoundJoin);
    const std::vector<int>& dashes = dashPattern(pen->style);
    if (!dashes.empty()) {
        QVector<qreal> pattern;
        for (int d : dashes)
            pattern.push_back(width <= 1 ? d : d / 3.0);
        qp.setDashPattern(pattern);
    }
    (void)dc;
    return qp;
}

void drawPolyline(HDC__* dc, const std::vector<QPoint>& dev)
{
    Pen* pen = dc->s.pen;
    if (!pen || pen->style == PS_NULL || dev.size() < 2)
        return;
    Canvas cv(dc);
    if (!cv.ok())
        return;
    const int w = penDeviceWidth(dc, pen);
    if (QPainter* p = cv.painter()) {
        // Vector target: one stroke through the pixel centres.
        p->setPen(vectorPen(dc, pen, w));
        std::vector<QPointF> c;
        for (const QPoint& q : dev)
            c.push_back(QPointF(q) + QPointF(0.5, 0.5));
        p->drawPolyline(c.data(), static_cast<int>(c.size()));
        return;
    }
    if (w <= 1) {
        int dashPos = 0;
        for (std::size_t i = 1; i < dev.size(); ++i)
            thinLine(cv, dc, dev[i - 1], dev[i], pen, dashPos);
        return;
    }
    wideLine(cv, dc, dev, pen, w);
}

// Rectangle outline ring: outer box minus inner box, as four bands that do not overlap.
void fillRing(Canvas& cv, const QRect& outer, const QRect& inner, const Source& src, int rop)
{
    if (inner.isEmpty()) {
        cv.fillRect(outer, src, rop);
        return;
    }
    const QRect top(outer.left(), outer.top(), outer.width(), inner.top() - outer.top());
    const QRect bottom(outer.left(), inner.bottom() + 1, outer.width(), outer.bottom() - inner.bottom());
    const QRect left(outer.left(), inner.top(), inner.left() - outer.left(), inner.height());
    const QRect right(inner.right() + 1, inner.top(), outer.right() - inner.right(), inner.height());
    for (const QRect& r : {top, bottom, left, right})
        if (!r.isEmpty())
            cv.fillRect(r, src, rop);
}

// Points of a figure into the open path: a figure of its own, or the continuation of the current one.
void addToPath(HDC__* dc, const std::vector<QPoint>& points, bool ownFigure)
{
    auto& figures = dc->s.figures;
    if (ownFigure || dc->s.newFigure || figures.empty())
        figures.push_back({});
    figures.back().insert(figures.back().end(), points.begin(), points.end());
    dc->s.newFigure = ownFigure;
}

std::vector<POINT> vectorOf(const POINT* points, int count)
{
    return std::vector<POINT>(points, points + count);
}

} // namespace gdi::draw
