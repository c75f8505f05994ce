// The drawing surface of one call of the GDI drawing on Qt images, with the colour sources,
// raster operations and pens that the drawing files (gdiDraw, gdiText, gdiBlit) share.
#pragma once

#include "platform/gdi/gdiObjects_qt.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <vector>

static_assert(sizeof(wchar_t) == sizeof(QRgb), "solid spans are filled as wide characters");

namespace gdi::draw {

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

inline bool hatchBit(int hatch, int x, int y)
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

inline Source solid(COLORREF c)
{
    Source s;
    s.fg = gdiPixelOf(c);
    return s;
}

// Brush as a source; false for a null brush.
bool brushSource(const HDC__* dc, const Brush* b, Source& s);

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

int deviceLength(const HDC__* dc, int logical);

int penDeviceWidth(const HDC__* dc, const Pen* p);

const std::vector<int>& dashPattern(UINT style);

// One-pixel line from a to b, leaving out b; dashes continue from dashPos. Only the steps that can
// land on the surface are walked, from the exact Bresenham state at the first of them, so a line
// from far outside costs nothing and puts every pixel where the whole walk would.
void thinLine(Canvas& cv, const HDC__* dc, QPoint a, QPoint b, const Pen* pen, int& dashPos);

// Rasterise a path into a coverage mask (aliased) and fill it.
void fillPathMask(Canvas& cv, const QPainterPath& path, const Source& src, int rop);

// Fills closed rings (device pixels) by the alternate rule, span by span: a pixel is inside when
// its centre is, the vertices lying on pixel centres; edges hold their upper row and not their lower
// one, spans their left pixel and not their right edge.
void fillRingsAlternate(Canvas& cv, const std::vector<std::vector<QPoint>>& rings, const Source& src, int rop);

void wideLine(Canvas& cv, const HDC__* dc, const std::vector<QPoint>& pts, const Pen* pen, int width);

// The pen of a vector target (printer page): cosmetic one-pixel pens, geometric caps and joins.
QPen vectorPen(const HDC__* dc, const Pen* pen, int width);

void drawPolyline(HDC__* dc, const std::vector<QPoint>& dev);

// Rectangle outline ring: outer box minus inner box, as four bands that do not overlap.
void fillRing(Canvas& cv, const QRect& outer, const QRect& inner, const Source& src, int rop);

inline QRect fromEdges(int l, int t, int r, int b) { return QRect(l, t, std::max(0, r - l), std::max(0, b - t)); }

inline bool pathOpen(const HDC__* dc) { return dc->s.path == DcState::PathState::Open; }

// Points of a figure into the open path: a figure of its own, or the continuation of the current one.
void addToPath(HDC__* dc, const std::vector<QPoint>& points, bool ownFigure);

std::vector<POINT> vectorOf(const POINT* points, int count);

} // namespace gdi::draw
