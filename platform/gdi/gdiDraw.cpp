// GDI drawing on Qt images: GDI's own arithmetic (rectangles, Bresenham lines, hatches, raster
// operations, clipping) with Qt used only to rasterise wide strokes, ellipses and glyphs into masks.
#include "platform/gdi/arcGeometry.h"
#include "platform/gdi/emfRecorder_qt.h"
#include "platform/gdi/gdiObjects_qt.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory_resource>
#include <vector>

using namespace gdi;

static_assert(sizeof(wchar_t) == sizeof(QRgb), "solid spans are filled as wide characters");

namespace {

// ---- Colour sources and raster operations ----

inline QRgb rop2(int code, QRgb p, QRgb d)
{
    const unsigned t = static_cast<unsigned>(code - 1);
    QRgb r = 0;
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    return r | 0xff000000u;
}

inline QRgb rop3(DWORD rop, QRgb p, QRgb s, QRgb d)
{
    const unsigned idx = (rop >> 16) & 0xff;
    QRgb r = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(idx & (1u << i)))
            continue;
        const QRgb pp = (i & 4) ? p : ~p;
        const QRgb ss = (i & 2) ? s : ~s;
        const QRgb dd = (i & 1) ? d : ~d;
        r |= pp & ss & dd;
    }
    return r | 0xff000000u;
}

bool hatchBit(int hatch, int x, int y)
{
    x &= 7;
    y &= 7;
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 7;
    case HS_VERTICAL:
        return x == 7;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x + y == 7;
    case HS_CROSS:
        return x == 7 || y == 7;
    case HS_DIAGCROSS:
        return x == y || x + y == 7;
    default:
        return false;
    }
}

// What a fill puts at a device pixel: solid colour, a hatch (lines, and gaps when opaque) or a pattern.
struct Source {
    enum Type { Solid, Hatch, Pattern } type = Solid;
    QRgb fg = 0xff000000u;
    QRgb bg = 0xffffffffu;
    bool opaqueGaps = false;
    int hatch = 0;
    const QImage* pattern = nullptr;
    QPoint org{0, 0};

    // False when the pixel is left alone.
    inline bool at(int x, int y, QRgb& out) const
    {
        switch (type) {
        case Solid:
            out = fg;
            return true;
        case Hatch:
            if (hatchBit(hatch, x - org.x(), y - org.y())) {
                out = fg;
                return true;
            }
            if (opaqueGaps) {
                out = bg;
                return true;
            }
            return false;
        case Pattern: {
            const int w = pattern->width(), h = pattern->height();
            int px = (x - org.x()) % w, py = (y - org.y()) % h;
            if (px < 0)
                px += w;
            if (py < 0)
                py += h;
            out = reinterpret_cast<const QRgb*>(pattern->constScanLine(py))[px] | 0xff000000u;
            return true;
        }
        }
        return false;
    }
};

Source solid(COLORREF c)
{
    Source s;
    s.fg = gdiPixelOf(c);
    return s;
}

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

class Canvas {
public:
    explicit Canvas(HDC__* dc) : dc_(dc)
    {
        if (!dc_ || !dc_->target)
            return;
        img_ = dc_->target->image();
        if (img_ && (img_->isNull() || img_->format() != QImage::Format_RGB32))
            img_ = nullptr;
        if (!img_) {
            painter_ = dc_->target->painter();
            if (painter_ && dc_->painterClipDirty) {
                if (dc_->s.hasClip)
                    painter_->setClipRegion(dc_->s.clip);
                else
                    painter_->setClipping(false);
                dc_->painterClipDirty = false;
            }
        }
        if (img_) {
            bounds_ = img_->rect();
            bits_ = img_->bits(); // detaches once, not per row
            stride_ = img_->bytesPerLine();
        }
    }
    ~Canvas()
    {
        if (dirty_.isValid() && dc_ && dc_->target)
            dc_->target->changed(dirty_);
    }
    bool ok() const { return img_ || painter_; }
    QSize size() const { return img_ ? img_->size() : (dc_ && dc_->target ? dc_->target->size() : QSize()); }
    QImage* image() const { return img_; }
    QPainter* painter() const { return painter_; }
    int rop() const { return dc_->s.rop2; }

    template <class F> void forClipRects(const QRect& r, F&& f)
    {
        QRect area = img_ ? r.intersected(bounds_) : r;
        if (area.isEmpty())
            return;
        if (!dc_->s.hasClip) {
            f(area);
            return;
        }
        for (const QRect& c : dc_->s.clip) {
            const QRect a = area.intersected(c);
            if (!a.isEmpty())
                f(a);
        }
    }

    void fillRect(const QRect& r, const Source& src, int rop)
    {
        if (r.isEmpty())
            return;
        if (painter_) {
            painterFill(r, src);
            return;
        }
        forClipRects(r, [&](const QRect& a) {
            mark(a);
            for (int y = a.top(); y <= a.bottom(); ++y) {
                auto* line = row(y);
                if (src.type == Source::Solid && rop == R2_COPYPEN) {
                    // wchar_t is 32 bits here: the C library's fill of 32-bit words.
                    std::wmemset(reinterpret_cast<wchar_t*>(line + a.left()), static_cast<wchar_t>(src.fg),
                                 static_cast<std::size_t>(a.width()));
                    continue;
                }
                for (int x = a.left(); x <= a.right(); ++x) {
                    QRgb c;
                    if (src.at(x, y, c))
                        line[x] = rop == R2_COPYPEN ? c : rop2(rop, c, line[x]);
                }
            }
        });
    }

    // One row's span [left, right) at y, as fillRect(QRect(left, y, right - left, 1)) fills it: a
    // solid copy on an unclipped image is written here, cut to the image, without the rectangle
    // set-up per span; everything else goes through fillRect.
    void fillSpan(int y, int left, int right, const Source& src, int rop)
    {
        if (img_ && !dc_->s.hasClip && src.type == Source::Solid && rop == R2_COPYPEN) {
            if (static_cast<unsigned>(y) >= static_cast<unsigned>(bounds_.height()))
                return;
            left = std::max(left, 0);
            right = std::min(right, bounds_.width());
            if (right <= left)
                return;
            mark(QRect(left, y, right - left, 1));
            QRgb* line = row(y);
            std::fill(line + left, line + right, src.fg);
            return;
        }
        if (right > left)
            fillRect(QRect(left, y, right - left, 1), src, rop);
    }

    void pixel(int x, int y, QRgb c, int rop)
    {
        if (painter_) {
            painterPixel(x, y, c);
            return;
        }
        // The image's rectangle starts at (0, 0): one unsigned compare per axis.
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(bounds_.width()) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(bounds_.height()) ||
            (dc_->s.hasClip && !dc_->s.clip.contains(QPoint(x, y))))
            return;
        mark(QRect(x, y, 1, 1));
        auto* line = row(y);
        line[x] = rop == R2_COPYPEN ? c : rop2(rop, c, line[x]);
    }

    // Coverage mask (Grayscale8) placed at topLeft; blend mixes partial coverage in copy mode.
    void mask(const QImage& m, const QPoint& topLeft, const Source& src, int rop, bool blend)
    {
        const QRect r(topLeft, m.size());
        if (painter_) {
            QImage argb(m.size(), QImage::Format_ARGB32);
            argb.fill(0);
            for (int y = 0; y < m.height(); ++y) {
                const uchar* mm = m.constScanLine(y);
                auto* d = reinterpret_cast<QRgb*>(argb.scanLine(y));
                for (int x = 0; x < m.width(); ++x) {
                    if (!mm[x])
                        continue;
                    QRgb c;
                    if (src.at(x + topLeft.x(), y + topLeft.y(), c))
                        d[x] = qRgba(qRed(c), qGreen(c), qBlue(c), blend ? mm[x] : (mm[x] >= 128 ? 255 : 0));
                }
            }
            painter_->drawImage(topLeft, argb);
            return;
        }
        forClipRects(r, [&](const QRect& a) {
            mark(a);
            for (int y = a.top(); y <= a.bottom(); ++y) {
                const uchar* mm = m.constScanLine(y - topLeft.y());
                auto* line = row(y);
                for (int x = a.left(); x <= a.right(); ++x) {
                    const int cov = mm[x - topLeft.x()];
                    if (cov == 0)
                        continue;
                    QRgb c;
                    if (!src.at(x, y, c))
                        continue;
                    if (blend && rop == R2_COPYPEN && cov < 255) {
                        const QRgb d = line[x];
                        line[x] = qRgb((qRed(c) * cov + qRed(d) * (255 - cov) + 127) / 255,
                                       (qGreen(c) * cov + qGreen(d) * (255 - cov) + 127) / 255,
                                       (qBlue(c) * cov + qBlue(d) * (255 - cov) + 127) / 255);
                    } else if (cov >= 128) {
                        line[x] = rop == R2_COPYPEN ? c : rop2(rop, c, line[x]);
                    }
                }
            }
        });
    }

    // The changed area grows to hold r (never empty here), by inline bounds rather than a
    // library call per pixel.
    void mark(const QRect& r)
    {
        if (!dirty_.isValid()) {
            dirty_ = r;
            return;
        }
        dirty_.setCoords(std::min(dirty_.left(), r.left()), std::min(dirty_.top(), r.top()),
                         std::max(dirty_.right(), r.right()), std::max(dirty_.bottom(), r.bottom()));
    }
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_); }

private:
    // Kept out of pixel() so that the image case stays small enough to inline into the line walk.
    void painterPixel(int x, int y, QRgb c) { painter_->fillRect(QRect(x, y, 1, 1), QColor::fromRgb(c)); }

    void painterFill(const QRect& r, const Source& src)
    {
        if (src.type == Source::Solid) {
            painter_->fillRect(r, QColor::fromRgb(src.fg));
            return;
        }
        QImage tex(8, 8, QImage::Format_ARGB32);
        if (src.type == Source::Pattern)
            tex = src.pattern->convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < tex.height(); ++y)
            for (int x = 0; x < tex.width(); ++x) {
                QRgb c;
                tex.setPixel(x, y, src.at(x + src.org.x(), y + src.org.y(), c) ? c : 0u);
            }
        QBrush brush(tex);
        painter_->setBrushOrigin(src.org);
        painter_->fillRect(r, brush);
    }

    HDC__* dc_;
    QImage* img_ = nullptr;
    QPainter* painter_ = nullptr;
    QRect bounds_;
    QRect dirty_;
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
};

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

QRect fromEdges(int l, int t, int r, int b) { return QRect(l, t, std::max(0, r - l), std::max(0, b - t)); }

bool pathOpen(const HDC__* dc) { return dc->s.path == DcState::PathState::Open; }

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

} // namespace

// ---- Primitives ----

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = POINT{dc->s.cur.x(), dc->s.cur.y()};
    dc->s.cur = QPoint(x, y);
    dc->s.newFigure = true;
    if (Recorder* rec = recorderOf(dc))
        rec->writer().MoveToEx(x, y);
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (Recorder* rec = recorderOf(dc)) {
        dc->s.cur = QPoint(x, y);
        return rec->writer().LineTo(x, y);
    }
    if (pathOpen(dc)) {
        if (dc->s.newFigure || dc->s.figures.empty())
            addToPath(dc, {dc->s.cur}, false);
        addToPath(dc, {QPoint(x, y)}, false);
        dc->s.cur = QPoint(x, y);
        return TRUE;
    }
    const QPoint a = gdiToDevice(hdc, dc->s.cur.x(), dc->s.cur.y());
    const QPoint b = gdiToDevice(hdc, x, y);
    dc->s.cur = QPoint(x, y);
    drawPolyline(dc, {a, b});
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    if (Recorder* rec = recorderOf(dc))
        return rec->writer().Polyline(vectorOf(points, count));
    if (pathOpen(dc)) {
        std::vector<QPoint> figure;
        for (int i = 0; i < count; ++i)
            figure.emplace_back(points[i].x, points[i].y);
        addToPath(dc, figure, true);
        return TRUE;
    }
    std::vector<QPoint> dev;
    dev.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        dev.push_back(gdiToDevice(hdc, points[i].x, points[i].y));
    drawPolyline(dc, dev);
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !points || !counts || polylines == 0)
        return FALSE;
    for (DWORD k = 0; k < polylines; ++k)
        if (counts[k] < 2)
            return FALSE;
    if (Recorder* rec = recorderOf(dc)) {
        std::vector<int> n(counts, counts + polylines);
        std::size_t total = 0;
        for (int c : n)
            total += static_cast<std::size_t>(c);
        return rec->writer().PolyPolyline(std::vector<POINT>(points, points + total), n);
    }
    std::size_t at = 0;
    std::vector<QPoint> dev;
    for (DWORD k = 0; k < polylines; ++k) {
        dev.clear();
        for (DWORD i = 0; i < counts[k]; ++i, ++at)
            dev.push_back(gdiToDevice(hdc, points[at].x, points[at].y));
        drawPolyline(dc, dev);
    }
    return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !points || !counts || polygons <= 0)
        return FALSE;
    if (Recorder* rec = recorderOf(dc)) {
        std::vector<int> n(counts, counts + polygons);
        long long total = 0;
        for (int c : n) {
            if (c < 2)
                return FALSE;
            total += c;
        }
        const std::vector<POINT> all = vectorOf(points, static_cast<int>(total));
        return polygons == 1 ? rec->writer().Polygon(all) : rec->writer().PolyPolygon(all, n);
    }
    std::vector<std::vector<QPoint>> rings;
    std::size_t at = 0;
    for (int k = 0; k < polygons; ++k) {
        if (counts[k] < 2)
            return FALSE;
        std::vector<QPoint> ring;
        ring.reserve(static_cast<std::size_t>(counts[k]) + 1);
        for (int i = 0; i < counts[k]; ++i, ++at)
            ring.push_back(gdiToDevice(hdc, points[at].x, points[at].y));
        ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    {
        Canvas cv(dc);
        if (!cv.ok())
            return TRUE;
        Source fill;
        if (brushSource(dc, dc->s.brush, fill)) {
            if (QPainter* p = cv.painter()) {
                QPainterPath path;
                path.setFillRule(Qt::OddEvenFill); // the alternate fill mode
                for (const auto& ring : rings) {
                    QPolygonF poly;
                    for (const QPoint& q : ring)
                        poly << QPointF(q) + QPointF(0.5, 0.5); // vertices at pixel centres, as the outline
                    path.addPolygon(poly);
                    path.closeSubpath();
                }
                if (fill.type == Source::Solid) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(QBrush(QColor::fromRgb(fill.fg)));
                    p->drawPath(path);
                    p->setBrush(Qt::NoBrush);
                }
            } else {
                fillRingsAlternate(cv, rings, fill, cv.rop());
            }
        }
    }
    for (const auto& ring : rings)
        drawPolyline(dc, ring);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    return count >= 2 ? PolyPolygon(hdc, points, &count, 1) : FALSE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (Recorder* rec = recorderOf(dc))
    {
        const RECT r = rec->box(dc, left, top, right, bottom);
        return rec->writer().Rectangle(r.left, r.top, r.right, r.bottom);
    }
    const QRect box = gdiRectToDevice(hdc, left, top, right, bottom);
    if (box.width() <= 0 || box.height() <= 0)
        return TRUE;
    Canvas cv(dc);
    if (!cv.ok())
        return TRUE;
    const int rop = dc->s.rop2;
    const int l = box.left(), t = box.top(), r = box.left() + box.width(), b = box.top() + box.height();
    Pen* pen = dc->s.pen;
    const bool nullPen = !pen || pen->style == PS_NULL;
    QRect fillBox;
    if (nullPen) {
        fillBox = fromEdges(l, t, r - 1, b - 1);
    } else {
        const int w = penDeviceWidth(dc, pen);
        QRect outer, inner;
        if (pen->style == PS_INSIDEFRAME) {
            outer = box;
            inner = fromEdges(l + w, t + w, r - w, b - w);
        } else {
            const int lo = (w - 1) / 2, hi = w / 2;
            outer = fromEdges(l - lo, t - lo, r + hi, b + hi);
            inner = fromEdges(l + hi + 1, t + hi + 1, r - 1 - lo, b - 1 - lo);
        }
        fillBox = inner;
        Source brushSrc;
        if (brushSource(dc, dc->s.brush, brushSrc))
            cv.fillRect(fillBox, brushSrc, rop);
        if (w <= 1 && !dashPattern(pen->style).empty() && cv.painter()) {
            QPainter* p = cv.painter();
            p->setPen(vectorPen(dc, pen, w));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
        } else if (w <= 1 && !dashPattern(pen->style).empty()) {
            // Dashed border: the ring's outline as a closed one-pixel path.
            int dashPos = 0;
            const QPoint p[5] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
            for (int i = 1; i < 5; ++i)
                thinLine(cv, dc, p[i - 1], p[i], pen, dashPos);
            if (r - 1 == l || b - 1 == t)
                cv.pixel(l, t, gdiPixelOf(pen->color), rop);
        } else {
            fillRing(cv, outer, inner, solid(pen->color), rop);
        }
        return TRUE;
    }
    Source brushSrc;
    if (brushSource(dc, dc->s.brush, brushSrc))
        cv.fillRect(fillBox, brushSrc, rop);
    return TRUE;
}

namespace {

// How one closed figure is drawn: the outline's shape in a box of device pixels (corners at pixel
// centres), for QPainter to draw filled, outlined or both.
using ShapeOutline = void (*)(QPainter& p, const QRectF& shape, const double* extra);

void outlineEllipse(QPainter& p, const QRectF& r, const double*) { p.drawEllipse(r); }
void outlineRoundRect(QPainter& p, const QRectF& r, const double* e)
{
    p.drawRoundedRect(r, e[0], e[1], Qt::AbsoluteSize);
}
// extra: parametric start angle and sweep in degrees, counter-clockwise from three o'clock (the
// angles of QPainterPath::arcTo).
void outlineChord(QPainter& p, const QRectF& r, const double* e)
{
    QPainterPath path;
    path.arcMoveTo(r, e[0]);
    path.arcTo(r, e[0], e[1]);
    path.closeSubpath();
    p.drawPath(path);
}
void outlinePie(QPainter& p, const QRectF& r, const double* e)
{
    QPainterPath path;
    path.moveTo(r.center());
    path.arcTo(r, e[0], e[1]);
    path.closeSubpath();
    p.drawPath(path);
}

// A closed figure in the device box: inside filled with the brush, outline drawn with the pen, each
// pixel touched once so that raster operations work as on the other figures.
BOOL closedFigure(HDC hdc, const QRect& box, ShapeOutline outline, const double* extra)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (box.width() <= 0 || box.height() <= 0)
        return TRUE;
    Canvas cv(dc);
    if (!cv.ok())
        return TRUE;
    Pen* pen = dc->s.pen;
    const bool nullPen = !pen || pen->style == PS_NULL;
    const int w = nullPen ? 0 : penDeviceWidth(dc, pen);
    if (QPainter* p = cv.painter()) {
        Source fill;
        const bool filled = brushSource(dc, dc->s.brush, fill);
        p->setPen(nullPen ? QPen(Qt::NoPen) : vectorPen(dc, pen, w));
        p->setBrush(filled && fill.type == Source::Solid ? QBrush(QColor::fromRgb(fill.fg)) : QBrush(Qt::NoBrush));
        outline(*p, QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), extra);
        p->setBrush(Qt::NoBrush);
        return TRUE;
    }
    const int pad = w + 2;
    const QRect area = box.adjusted(-pad, -pad, pad, pad);
    if (area.width() > 20000 || area.height() > 20000)
        return TRUE;
    QImage fillMask(area.size(), QImage::Format_Grayscale8), lineMask(area.size(), QImage::Format_Grayscale8);
    fillMask.fill(0);
    lineMask.fill(0);
    const QRectF shape(box.left() - area.left(), box.top() - area.top(), box.width() - 1, box.height() - 1);
    {
        QPainter p(&fillMask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        outline(p, shape.adjusted(0, 0, 1, 1), extra);
    }
    if (!nullPen) {
        QPainter p(&lineMask);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen qp(Qt::white);
        qp.setWidth(w <= 1 ? 0 : w);
        p.setPen(qp);
        p.setBrush(Qt::NoBrush);
        if (w <= 1)
            outline(p, QRectF(shape.toRect()), extra);
        else
            outline(p, shape.adjusted(0.5, 0.5, 0.5, 0.5), extra);
        // The inside excludes the outline so that raster operations touch every pixel once.
        for (int y = 0; y < area.height(); ++y) {
            uchar* f = fillMask.scanLine(y);
            const uchar* l = lineMask.constScanLine(y);
            for (int x = 0; x < area.width(); ++x)
                if (l[x])
                    f[x] = 0;
        }
    }
    Source brushSrc;
    if (brushSource(dc, dc->s.brush, brushSrc))
        cv.mask(fillMask, area.topLeft(), brushSrc, dc->s.rop2, false);
    if (!nullPen)
        cv.mask(lineMask, area.topLeft(), solid(pen->color), dc->s.rop2, false);
    return TRUE;
}

// The arc between the rays through the two points in device pixels (pixel indices): the ellipse
// through the centres of the box's outer pixels, as the closed figures draw it.
ArcSpan deviceArc(HDC hdc, const QRect& box, int xs, int ys, int xe, int ye)
{
    const QPoint s = gdiToDevice(hdc, xs, ys), e = gdiToDevice(hdc, xe, ye);
    return arcSpan(box.left(), box.top(), box.left() + box.width() - 1, box.top() + box.height() - 1, s.x(), s.y(),
                   e.x(), e.y(), 1, -1);
}

} // namespace

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    if (Recorder* rec = recorderOf(lookupDc(hdc))) {
        const RECT r = rec->box(lookupDc(hdc), left, top, right, bottom);
        return rec->writer().Ellipse(r.left, r.top, r.right, r.bottom);
    }
    return closedFigure(hdc, gdiRectToDevice(hdc, left, top, right, bottom), outlineEllipse, nullptr);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
    if (!lookupDc(hdc))
        return FALSE;
    if (Recorder* rec = recorderOf(lookupDc(hdc))) {
        const RECT r = rec->box(lookupDc(hdc), left, top, right, bottom);
        return rec->writer().RoundRect(r.left, r.top, r.right, r.bottom, cornerWidth, cornerHeight);
    }
    const QRect box = gdiRectToDevice(hdc, left, top, right, bottom);
    const QRect corner = gdiRectToDevice(hdc, 0, 0, cornerWidth, cornerHeight);
    const double extra[2] = {std::min(corner.width() / 2.0, box.width() / 2.0),
                             std::min(corner.height() / 2.0, box.height() / 2.0)};
    if (extra[0] <= 0 || extra[1] <= 0)
        return Rectangle(hdc, left, top, right, bottom);
    return closedFigure(hdc, box, outlineRoundRect, extra);
}

namespace {
// Chord and pie: the closed figure over the arc between the two rays.
BOOL arcFigure(HDC hdc, ShapeOutline outline, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    if (!lookupDc(hdc))
        return FALSE;
    const QRect box = gdiRectToDevice(hdc, left, top, right, bottom);
    const ArcSpan span = deviceArc(hdc, box, xs, ys, xe, ye);
    const double extra[2] = {span.start * 180.0 / M_PI, span.sweep * 180.0 / M_PI};
    return closedFigure(hdc, box, outline, extra);
}
} // namespace

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (Recorder* rec = recorderOf(lookupDc(hdc))) {
        const RECT r = rec->box(lookupDc(hdc), left, top, right, bottom);
        return rec->writer().Chord(r.left, r.top, r.right, r.bottom, xStart, yStart, xEnd, yEnd);
    }
    return arcFigure(hdc, outlineChord, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (Recorder* rec = recorderOf(lookupDc(hdc))) {
        const RECT r = rec->box(lookupDc(hdc), left, top, right, bottom);
        return rec->writer().Pie(r.left, r.top, r.right, r.bottom, xStart, yStart, xEnd, yEnd);
    }
    return arcFigure(hdc, outlinePie, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (Recorder* rec = recorderOf(lookupDc(hdc))) {
        const RECT r = rec->box(lookupDc(hdc), left, top, right, bottom);
        return rec->writer().Arc(r.left, r.top, r.right, r.bottom, xStart, yStart, xEnd, yEnd);
    }
    const QRect box = gdiRectToDevice(hdc, left, top, right, bottom);
    if (box.width() <= 0 || box.height() <= 0)
        return TRUE;
    std::vector<QPoint> pts;
    for (const POINT& p : arcSpanPoints(deviceArc(hdc, box, xStart, yStart, xEnd, yEnd)))
        pts.emplace_back(p.x, p.y);
    if (pts.size() == 1)
        pts.push_back(pts.front() + QPoint(1, 0)); // a one-pixel arc still shows its pixel
    drawPolyline(dc, pts);
    return TRUE;
}

BOOL PolyBezier(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    HDC__* dc = lookupDc(hdc);
    if (Recorder* rec = recorderOf(dc))
        return rec->writer().PolyBezier(vectorOf(points, count));
    std::vector<POINT> pts{points[0]};
    for (int i = 1; i + 2 < count; i += 3) {
        const POINT a = pts.back(), b = points[i], c = points[i + 1], d = points[i + 2];
        // Enough steps that no step is much longer than a few pixels of the control polygon.
        const double len = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) + std::hypot(d.x - c.x, d.y - c.y);
        const int steps = std::clamp(static_cast<int>(len / 4.0), 4, 256);
        for (int k = 1; k <= steps; ++k) {
            const double s = double(k) / steps, u = 1 - s;
            const double x = u * u * u * a.x + 3 * u * u * s * b.x + 3 * u * s * s * c.x + s * s * s * d.x;
            const double y = u * u * u * a.y + 3 * u * u * s * b.y + 3 * u * s * s * c.y + s * s * s * d.y;
            pts.push_back(POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
        }
    }
    // In an open path, Polyline makes the points a figure of the path.
    return Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    HDC__* dc = lookupDc(hdc);
    Brush* b = lookupAs<Brush>(brush, Kind::Brush);
    if (!dc || !rect || !b)
        return FALSE;
    if (Recorder* rec = recorderOf(dc)) {
        rec->fillRect(dc, *rect, b);
        return TRUE;
    }
    const QRect box = gdiRectToDevice(hdc, rect->left, rect->top, rect->right, rect->bottom);
    Canvas cv(dc);
    if (!cv.ok())
        return TRUE;
    Source src;
    if (brushSource(dc, b, src))
        cv.fillRect(box, src, R2_COPYPEN);
    return TRUE;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (Recorder* rec = recorderOf(dc)) {
        rec->writer().SetPixelV(x, y, color & 0xFFFFFF);
        return TRUE;
    }
    Canvas cv(dc);
    if (!cv.ok())
        return FALSE;
    const QPoint d = gdiToDevice(hdc, x, y);
    cv.pixel(d.x(), d.y(), gdiPixelOf(color), dc->s.rop2);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    return SetPixelV(hdc, x, y, color) ? (color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    HDC__* dc = lookupDc(hdc);
    QImage* img = dc ? dc->target->image() : nullptr;
    if (!img || img->format() != QImage::Format_RGB32)
        return CLR_INVALID;
    const QPoint d = gdiToDevice(hdc, x, y);
    if (!img->rect().contains(d) || (dc->s.hasClip && !dc->s.clip.contains(d)))
        return CLR_INVALID;
    return gdiColorOf(reinterpret_cast<const QRgb*>(img->constScanLine(d.y()))[d.x()]);
}

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || (type != FLOODFILLSURFACE && type != FLOODFILLBORDER))
        return FALSE;
    Canvas cv(dc);
    QImage* img = cv.image();
    if (!img)
        return FALSE; // a page without pixels to read
    const QPoint start = gdiToDevice(hdc, x, y);
    if (!img->rect().contains(start) || (dc->s.hasClip && !dc->s.clip.contains(start)))
        return FALSE;
    const int width = img->width(), height = img->height();
    const QRgb key = gdiPixelOf(color) & 0xFFFFFFu;
    const bool surface = type == FLOODFILLSURFACE;
    Source fill;
    const bool painted = brushSource(dc, dc->s.brush, fill);
    const int rop = dc->s.rop2;
    // A solid brush copied without a clip, in a colour that does not pass the test, makes a filled
    // pixel closed just as its mark would: each run is then painted as soon as it is found and the
    // pixels are their own marks. Otherwise the pixels are read unchanged throughout, a mark array
    // keeps the area, and the runs are painted at the end.
    const bool inPlace = painted && !dc->s.hasClip && fill.type == Source::Solid && rop == R2_COPYPEN &&
                         ((fill.fg & 0xFFFFFFu) == key) != surface;
    // One byte per pixel: 0 not yet reached, 1 in the area, 2 outside the clip.
    std::vector<std::uint8_t> mark;
    if (!inPlace) {
        mark.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), dc->s.hasClip ? 2 : 0);
        if (dc->s.hasClip)
            for (const QRect& c : dc->s.clip) {
                const QRect a = c.intersected(img->rect());
                for (int row = a.top(); row <= a.bottom(); ++row)
                    std::memset(mark.data() + static_cast<std::size_t>(row) * width + a.left(), 0,
                                static_cast<std::size_t>(a.width()));
            }
    }
    const auto open = [&](int col, int row, const QRgb* line) {
        return (inPlace || mark[static_cast<std::size_t>(row) * width + col] == 0) &&
               ((line[col] & 0xFFFFFFu) == key) == surface;
    };
    const auto line = [&](int row) { return cv.row(row); };
    if (!open(start.x(), start.y(), line(start.y())))
        return FALSE;

    // Scanline fill with an explicit stack of seeds: each seed grows into the widest run of open
    // pixels on its row; the rows above and below get one seed per open run beside it.
    struct Span {
        int row, left, right;
    };
    std::vector<Span> spans;
    std::vector<QPoint> seeds{start};
    while (!seeds.empty()) {
        const QPoint seed = seeds.back();
        seeds.pop_back();
        const int row = seed.y();
        const QRgb* px = line(row);
        if (!open(seed.x(), row, px))
            continue;
        int left = seed.x(), right = seed.x();
        while (left > 0 && open(left - 1, row, px))
            --left;
        while (right < width - 1 && open(right + 1, row, px))
            ++right;
        if (inPlace) {
            cv.fillRect(QRect(left, row, right - left + 1, 1), fill, rop);
        } else {
            std::memset(mark.data() + static_cast<std::size_t>(row) * width + left, 1,
                        static_cast<std::size_t>(right - left + 1));
            spans.push_back(Span{row, left, right});
        }
        for (const int next : {row - 1, row + 1}) {
            if (next < 0 || next >= height)
                continue;
            const QRgb* npx = line(next);
            bool inRun = false;
            for (int col = left; col <= right; ++col) {
                const bool o = open(col, next, npx);
                if (o && !inRun)
                    seeds.emplace_back(col, next);
                inRun = o;
            }
        }
    }
    if (!painted)
        return TRUE;
    for (const Span& sp : spans)
        cv.fillRect(QRect(sp.left, sp.row, sp.right - sp.left + 1, 1), fill, rop);
    return TRUE;
}

// ---- Text ----

namespace {

QString textOf(const char* text, int count)
{
    if (!text)
        return {};
    const int n = count < 0 ? static_cast<int>(std::strlen(text)) : count;
    return QString::fromUtf8(text, n);
}

const QFont& fontOf(const HDC__* dc)
{
    static const QFont fallback;
    return dc->s.font ? dc->s.font->font : fallback;
}

} // namespace

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !size)
        return FALSE;
    const QString s = textOf(text, count);
    const QFontMetrics fm(fontOf(dc));
    int cx = fm.horizontalAdvance(s);
    int cy = fm.height();
    if (dc->s.mapMode != MM_TEXT) {
        cx = static_cast<int>(std::lround(std::abs(double(cx) * dc->s.wExt.x() / dc->s.vExt.x())));
        cy = static_cast<int>(std::lround(std::abs(double(cy) * dc->s.wExt.y() / dc->s.vExt.y())));
    }
    *size = SIZE{cx, cy};
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !tm)
        return FALSE;
    const QFontMetrics fm(fontOf(dc));
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = std::max(0, fm.height() - fontOf(dc).pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = dc->s.font ? dc->s.font->lf.lfWeight : FW_NORMAL;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    const QString s = textOf(text, count);
    if (Recorder* rec = recorderOf(dc)) {
        // The advance of every character, so that readers place them as the font here does.
        const QFontMetrics fm(fontOf(dc));
        std::vector<int> dx;
        for (const QChar c : s)
            dx.push_back(fm.horizontalAdvance(c));
        return rec->writer().ExtTextOut(x, y, 0, nullptr, s.toStdString(), dx);
    }
    const UINT align = dc->s.textAlign;
    const QPoint ref = (align & TA_UPDATECP) ? gdiToDevice(hdc, dc->s.cur.x(), dc->s.cur.y()) : gdiToDevice(hdc, x, y);
    const QFont& font = fontOf(dc);
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(s);
    const int height = fm.height();
    // The escapement turns the text counter-clockwise on the device under a downward mapping and
    // clockwise where the window and viewport y extents have opposite signs (y upward); the glyphs
    // themselves are never mirrored. `angle` is the turn as seen on the device, counter-clockwise.
    const double escapement = dc->s.font ? dc->s.font->lf.lfEscapement / 10.0 : 0.0;
    const bool upward = static_cast<long long>(dc->s.wExt.y()) * dc->s.vExt.y() < 0;
    const double angle = upward ? -escapement : escapement;
    // Cell in text space: x along the baseline, y downward, origin at the reference point.
    double hx = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        hx = -width / 2.0;
    else if (align & TA_RIGHT)
        hx = -width;
    double vy = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        vy = -fm.ascent();
    else if (align & TA_BOTTOM)
        vy = -height;
    if (align & TA_UPDATECP) {
        const double rad = angle * M_PI / 180.0;
        const int adv = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
        POINT p{ref.x() + static_cast<LONG>(std::lround(adv * std::cos(rad))),
                ref.y() - static_cast<LONG>(std::lround(adv * std::sin(rad)))};
        DPtoLP(hdc, &p, 1);
        dc->s.cur = QPoint(p.x, p.y);
    }
    if (s.isEmpty())
        return TRUE;
    Canvas cv(dc);
    if (!cv.ok())
        return TRUE;
    QTransform tf;
    tf.translate(ref.x(), ref.y());
    tf.rotate(-angle);
    const QRectF cell(hx, vy, width, height);
    const bool opaque = dc->s.bkMode == OPAQUE;
    if (QPainter* p = cv.painter()) {
        p->save();
        p->setTransform(tf);
        if (opaque)
            p->fillRect(cell, QColor::fromRgb(gdiPixelOf(dc->s.bkColor)));
        p->setFont(font);
        p->setPen(QColor::fromRgb(gdiPixelOf(dc->s.textColor)));
        p->drawText(QPointF(hx, vy + fm.ascent()), s);
        p->restore();
        return TRUE;
    }
    const QRect area = tf.mapRect(cell).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (area.width() > 20000 || area.height() > 20000)
        return TRUE;
    QTransform local = tf * QTransform::fromTranslate(-area.left(), -area.top());
    if (opaque) {
        QImage m(area.size(), QImage::Format_Grayscale8);
        m.fill(0);
        QPainter p(&m);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setTransform(local);
        p.fillRect(cell, Qt::white);
        p.end();
        cv.mask(m, area.topLeft(), solid(dc->s.bkColor), dc->s.rop2, false);
    }
    QImage m(area.size(), QImage::Format_Grayscale8);
    m.fill(0);
    {
        QPainter p(&m);
        p.setTransform(local);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPointF(hx, vy + fm.ascent()), s);
    }
    cv.mask(m, area.topLeft(), solid(dc->s.textColor), dc->s.rop2, true);
    return TRUE;
}

// ---- Blits ----

namespace {

bool bltPattern(HDC__* dc, Source& pat)
{
    if (!brushSource(dc, dc->s.brush, pat)) {
        pat = solid(0);
        return false;
    }
    return true;
}

bool ropUsesSource(DWORD rop)
{
    const unsigned i = (rop >> 16) & 0xff;
    return ((i >> 2) & 0x33) != (i & 0x33);
}

bool ropUsesPattern(DWORD rop)
{
    const unsigned i = (rop >> 16) & 0xff;
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

bool isMono(const HDC__* dc) { return dc && dc->memory && dc->s.bitmap && dc->s.bitmap->mono; }

// Colour into monochrome: the source's background colour becomes white (1), all else black (0).
// Monochrome into colour: 1 becomes the destination's background colour, 0 its text colour.
void convertForMono(QImage& src, const HDC__* sd, const HDC__* dd)
{
    const bool toMono = isMono(dd) && !isMono(sd);
    const bool fromMono = isMono(sd) && !isMono(dd);
    if (!toMono && !fromMono)
        return;
    const QRgb key = gdiPixelOf(sd->s.bkColor);
    const QRgb one = fromMono ? gdiPixelOf(dd->s.bkColor) : 0xffffffffu;
    const QRgb zero = fromMono ? gdiPixelOf(dd->s.textColor) : 0xff000000u;
    for (int y = 0; y < src.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const bool set = toMono ? (line[x] | 0xff000000u) == key : (line[x] & 0xffffff) != 0;
            line[x] = set ? one : zero;
        }
    }
}

bool stretch(HDC__* dd, int x, int y, int w, int h, HDC__* sd, int sx, int sy, int sw, int sh, DWORD rop)
{
    const QPoint d0 = gdiToDevice(dd, x, y), d1 = gdiToDevice(dd, x + w, y + h);
    const QRect D(std::min(d0.x(), d1.x()), std::min(d0.y(), d1.y()), std::abs(d1.x() - d0.x()),
                  std::abs(d1.y() - d0.y()));
    if (D.isEmpty())
        return true;
    if (Recorder* rec = recorderOf(dd)) {
        if (!ropUsesSource(rop))
            return rec->writer().PatBlt(x, y, w, h, rop);
        QImage* simg = sd && sd->target ? sd->target->image() : nullptr;
        if (!simg || simg->isNull())
            return false;
        const QPoint s0 = gdiToDevice(sd, sx, sy), s1 = gdiToDevice(sd, sx + sw, sy + sh);
        const QRect S(std::min(s0.x(), s1.x()), std::min(s0.y(), s1.y()), std::abs(s1.x() - s0.x()),
                      std::abs(s1.y() - s0.y()));
        const QRect in = S.intersected(simg->rect());
        if (in.isEmpty())
            return true;
        const bool mirrorX = ((d1.x() - d0.x()) < 0) != ((s1.x() - s0.x()) < 0);
        const bool mirrorY = ((d1.y() - d0.y()) < 0) != ((s1.y() - s0.y()) < 0);
        // Only the source pixels that exist are recorded, over their part of the destination.
        auto part = [](int dStart, int dLen, int sStart, int sLen, int a, int b, bool mirror) {
            const long long from = mirror ? sStart + sLen - b : a - sStart, to = mirror ? sStart + sLen - a : b - sStart;
            return std::pair<int, int>(static_cast<int>(dStart + from * dLen / sLen), static_cast<int>(dStart + to * dLen / sLen));
        };
        const auto [dl, dr] = part(D.left(), D.width(), S.left(), S.width(), in.left(), in.left() + in.width(), mirrorX);
        const auto [dt, db] = part(D.top(), D.height(), S.top(), S.height(), in.top(), in.top() + in.height(), mirrorY);
        const QRect target(dl, dt, dr - dl, db - dt);
        if (target.isEmpty() || static_cast<long long>(target.width()) * target.height() > (1LL << 26))
            return true;
        rec->picture(dd, target, simg->copy(in).mirrored(mirrorX, mirrorY).scaled(target.size()), rop);
        return true;
    }
    Canvas cv(dd);
    if (!cv.ok())
        return false;
    QImage src;
    QRect S, inside; // the source rectangle, and its part within the source image (what src holds)
    bool mirrorX = false, mirrorY = false;
    const bool useSrc = ropUsesSource(rop);
    if (useSrc) {
        if (!sd)
            return false;
        QImage* simg = sd->target->image();
        if (!simg || simg->isNull())
            return false;
        const QPoint s0 = gdiToDevice(sd, sx, sy), s1 = gdiToDevice(sd, sx + sw, sy + sh);
        S = QRect(std::min(s0.x(), s1.x()), std::min(s0.y(), s1.y()), std::abs(s1.x() - s0.x()),
                  std::abs(s1.y() - s0.y()));
        if (S.isEmpty())
            return true;
        mirrorX = ((d1.x() - d0.x()) < 0) != ((s1.x() - s0.x()) < 0);
        mirrorY = ((d1.y() - d0.y()) < 0) != ((s1.y() - s0.y()) < 0);
        // Work from a copy: source and destination may be the same image. Only the part within the
        // image is copied, however large the rectangle asked for.
        inside = S.intersected(simg->rect());
        src = simg->copy(inside);
        if (src.format() != QImage::Format_RGB32)
            src = src.convertToFormat(QImage::Format_RGB32);
        convertForMono(src, sd, dd);
    }
    Source pat;
    if (ropUsesPattern(rop))
        bltPattern(dd, pat);
    auto srcPixel = [&](int dx, int dy, QRgb& out) -> bool {
        int u = static_cast<int>((static_cast<long long>(dx - D.left()) * S.width()) / D.width());
        int v = static_cast<int>((static_cast<long long>(dy - D.top()) * S.height()) / D.height());
        if (mirrorX)
            u = S.width() - 1 - u;
        if (mirrorY)
            v = S.height() - 1 - v;
        // Pixels outside the source image are left alone.
        const int gx = S.left() + u, gy = S.top() + v;
        QImage* simg = sd->target->image();
        if (gx < 0 || gy < 0 || gx >= simg->width() || gy >= simg->height())
            return false;
        out = reinterpret_cast<const QRgb*>(src.constScanLine(gy - inside.top()))[gx - inside.left()];
        return true;
    };
    if (QPainter* p = cv.painter()) {
        if (useSrc) {
            if (inside != S) {
                if (static_cast<long long>(S.width()) * S.height() > (1LL << 26))
                    return true;
                src = sd->target->image()->copy(S).convertToFormat(QImage::Format_RGB32);
            }
            QImage part = src.mirrored(mirrorX, mirrorY);
            p->drawImage(D, part);
        } else {
            QRgb c = 0xff000000u;
            if (rop == WHITENESS)
                c = 0xffffffffu;
            else if (rop != BLACKNESS)
                pat.at(0, 0, c);
            p->fillRect(D, QColor::fromRgb(c));
        }
        return true;
    }
    QImage* img = cv.image();
    if (rop == SRCCOPY && useSrc && !mirrorX && !mirrorY && S.size() == D.size()) {
        // Plain copy of equal size: whole row spans.
        QImage* simg = sd->target->image();
        const QRect valid = QRect(QPoint(0, 0), simg->size()).translated(D.topLeft() - S.topLeft());
        cv.forClipRects(D.intersected(valid), [&](const QRect& a) {
            cv.mark(a);
            for (int yy = a.top(); yy <= a.bottom(); ++yy) {
                // src holds the source rectangle's part within the source image, from inside's corner.
                const int sy0 = yy - D.top() + S.top() - inside.top();
                const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(sy0)) + (a.left() - D.left() + S.left() - inside.left());
                auto* to = reinterpret_cast<QRgb*>(img->scanLine(yy)) + a.left();
                for (int i = 0; i < a.width(); ++i)
                    to[i] = from[i] | 0xff000000u;
            }
        });
        return true;
    }
    cv.forClipRects(D, [&](const QRect& a) {
        cv.mark(a);
        for (int yy = a.top(); yy <= a.bottom(); ++yy) {
            auto* line = reinterpret_cast<QRgb*>(img->scanLine(yy));
            for (int xx = a.left(); xx <= a.right(); ++xx) {
                QRgb s = 0, p = 0xff000000u;
                if (useSrc && !srcPixel(xx, yy, s))
                    continue;
                if (rop == SRCCOPY) {
                    line[xx] = s | 0xff000000u;
                    continue;
                }
                pat.at(xx, yy, p);
                line[xx] = rop3(rop, p, s, line[xx]);
            }
        }
    });
    return true;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    HDC__* dd = lookupDc(dest);
    if (!dd)
        return FALSE;
    HDC__* sd = lookupDc(src);
    // The source extent is the destination's logical extent taken through the source's mapping:
    // equal logical sizes, as GDI's BitBlt.
    return stretch(dd, x, y, width, height, sd, srcX, srcY, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    HDC__* dd = lookupDc(dest);
    if (!dd)
        return FALSE;
    return stretch(dd, x, y, width, height, lookupDc(src), srcX, srcY, srcWidth, srcHeight, rop) ? TRUE : FALSE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    HDC__* dd = lookupDc(hdc);
    if (!dd || ropUsesSource(rop))
        return FALSE;
    return stretch(dd, x, y, width, height, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask, int maskX,
             int maskY, DWORD rop4)
{
    HDC__* dd = lookupDc(dest);
    HDC__* sd = lookupDc(src);
    if (!dd)
        return FALSE;
    Bitmap* m = lookupAs<Bitmap>(mask, Kind::Bitmap);
    const DWORD fore = rop4 & 0x00FFFFFF;
    const DWORD back = ((rop4 >> 8) & 0x00FF0000) | (rop4 & 0x0000FFFF);
    if (!m)
        return stretch(dd, x, y, width, height, sd, srcX, srcY, width, height, fore) ? TRUE : FALSE;
    if (!m->mono)
        return FALSE;
    Canvas cv(dd);
    QImage* img = cv.image();
    if (!img)
        return cv.ok() && stretch(dd, x, y, width, height, sd, srcX, srcY, width, height, back) ? TRUE : FALSE;
    const QRect D = gdiRectToDevice(dest, x, y, x + width, y + height);
    QImage source;
    QPoint srcOrigin;
    if (ropUsesSource(fore) || ropUsesSource(back)) {
        QImage* simg = sd ? sd->target->image() : nullptr;
        if (!simg)
            return FALSE;
        srcOrigin = gdiRectToDevice(src, srcX, srcY, srcX + width, srcY + height).topLeft();
        source = simg->copy(QRect(srcOrigin, D.size()));
        convertForMono(source, sd, dd);
    }
    Source pat;
    bltPattern(dd, pat);
    const QImage& mimg = m->image;
    cv.forClipRects(D, [&](const QRect& a) {
        cv.mark(a);
        for (int yy = a.top(); yy <= a.bottom(); ++yy) {
            auto* line = reinterpret_cast<QRgb*>(img->scanLine(yy));
            for (int xx = a.left(); xx <= a.right(); ++xx) {
                const int u = xx - D.left(), v = yy - D.top();
                const int mx = maskX + u, my = maskY + v;
                const bool on = mx >= 0 && my >= 0 && mx < mimg.width() && my < mimg.height() &&
                                (mimg.pixel(mx, my) & 0xffffff) != 0;
                QRgb s = source.isNull() ? 0xff000000u : source.pixel(u, v);
                QRgb p = 0xff000000u;
                pat.at(xx, yy, p);
                line[xx] = rop3(on ? fore : back, p, s, line[xx]);
            }
        }
    });
    return TRUE;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    Bitmap* b = lookupAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!lookupDc(hdc) || !b || !info || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = b->image.width(), ht = b->image.height();
    if (h.biBitCount == 0)
        h.biBitCount = 32;
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    h.biWidth = w;
    if (h.biHeight == 0)
        h.biHeight = ht;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    const int bpp = h.biBitCount / 8;
    const int stride = ((w * bpp) + 3) & ~3;
    h.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(ht);
    if (!bits)
        return ht;
    const bool topDown = h.biHeight < 0;
    int copied = 0;
    for (UINT row = start; row < start + lines && row < static_cast<UINT>(ht); ++row) {
        // DIB row `row` counts from the bottom of the bitmap unless the height is negative.
        const int y = topDown ? static_cast<int>(row) : ht - 1 - static_cast<int>(row);
        const auto* from = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
        auto* to = static_cast<unsigned char*>(bits) + static_cast<std::size_t>(row - start) * stride;
        for (int x = 0; x < w; ++x) {
            to[x * bpp] = static_cast<unsigned char>(qBlue(from[x]));
            to[x * bpp + 1] = static_cast<unsigned char>(qGreen(from[x]));
            to[x * bpp + 2] = static_cast<unsigned char>(qRed(from[x]));
            if (bpp == 4)
                to[x * bpp + 3] = 0;
        }
        for (int pad = w * bpp; pad < stride; ++pad)
            to[pad] = 0;
        ++copied;
    }
    return copied;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    return lookupDc(hdc) && lookupAs<Palette>(palette, Kind::Palette) ? GetStockObject(DEFAULT_PALETTE) : nullptr;
}

UINT RealizePalette(HDC hdc) { return lookupDc(hdc) ? 0 : static_cast<UINT>(-1); }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    // The twenty colours of the system's default palette.
    static const BYTE colours[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    if (!lookupAs<Palette>(palette, Kind::Palette))
        return 0;
    if (!entries)
        return 20;
    UINT n = 0;
    for (UINT i = start; i < 20 && n < count; ++i, ++n)
        entries[n] = PALETTEENTRY{colours[i][0], colours[i][1], colours[i][2], 0};
    return n;
}

// ---- Paths ----

BOOL BeginPath(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    dc->s.path = DcState::PathState::Open;
    dc->s.figures.clear();
    dc->s.newFigure = true;
    if (Recorder* rec = recorderOf(dc))
        rec->writer().BeginPath();
    return TRUE;
}

BOOL EndPath(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || dc->s.path != DcState::PathState::Open)
        return FALSE;
    dc->s.path = DcState::PathState::Ready;
    if (Recorder* rec = recorderOf(dc))
        rec->writer().EndPath();
    return TRUE;
}

BOOL CloseFigure(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || dc->s.path != DcState::PathState::Open)
        return FALSE;
    dc->s.newFigure = true;
    if (Recorder* rec = recorderOf(dc))
        rec->writer().CloseFigure();
    return TRUE;
}

BOOL StrokeAndFillPath(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || dc->s.path != DcState::PathState::Ready)
        return FALSE;
    dc->s.path = DcState::PathState::None;
    std::vector<std::vector<QPoint>> figures = std::move(dc->s.figures);
    dc->s.figures.clear();
    if (Recorder* rec = recorderOf(dc))
        return rec->writer().StrokeAndFillPath();
    // Every figure closed: one polygon each, filled together and outlined.
    std::vector<POINT> points;
    std::vector<int> counts;
    for (const auto& f : figures) {
        if (f.size() < 2)
            continue;
        for (const QPoint& q : f)
            points.push_back(POINT{q.x(), q.y()});
        counts.push_back(static_cast<int>(f.size()));
    }
    if (counts.empty())
        return TRUE;
    return PolyPolygon(hdc, points.data(), counts.data(), static_cast<int>(counts.size()));
}
