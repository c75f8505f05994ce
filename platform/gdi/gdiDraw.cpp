// GDI drawing on Qt images: lines, figures, fills, pixels and paths, with GDI's own
// arithmetic (Bresenham lines, hatches, raster operations, clipping) and Qt used only to
// rasterise wide strokes and ellipses into masks.
#include "platform/gdi/gdiCanvas_qt.h"
#include "platform/gdi/arcGeometry.h"
#include "platform/gdi/emfRecorder_qt.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace gdi;
using namespace gdi::draw;

// ---- Primitives ----

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    // The old position is reported before it is overwritten, so a caller can restore it later.
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = POINT{dc->s.cur.x(), dc->s.cur.y()};
    dc->s.cur = QPoint(x, y);
    // Inside an open path, this flag makes the next LineTo start a new figure at this point
    // instead of extending the last one.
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
    // While recording, nothing is drawn on pixels. The current position still advances, so a later
    // MoveToEx reports the right old point.
    if (Recorder* rec = recorderOf(dc)) {
        dc->s.cur = QPoint(x, y);
        return rec->writer().LineTo(x, y);
    }
    // Inside an open path, points are stored in logical coordinates; they are converted to device
    // pixels only when the path is filled. The current position seeds a figure when a new one is
    // due. For example, MoveToEx(1,1), LineTo(5,1), LineTo(5,5) give a figure through (1,1), (5,1)
    // and (5,5).
    if (pathOpen(dc)) {
        if (dc->s.newFigure || dc->s.figures.empty())
            addToPath(dc, {dc->s.cur}, false);
        addToPath(dc, {QPoint(x, y)}, false);
        dc->s.cur = QPoint(x, y);
        return TRUE;
    }
    // Both ends go through the device mapping, but the current position is kept in logical units
    // for the next call.
    const QPoint a = gdiToDevice(hdc, dc->s.cur.x(), dc->s.cur.y());
    const QPoint b = gdiToDevice(hdc, x, y);
    dc->s.cur = QPoint(x, y);
    drawPolyline(dc, {a, b});
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    HDC__* dc = lookupDc(hdc);
    // A polyline needs at least two points; fewer fail and draw nothing.
    if (!dc || !points || count < 2)
        return FALSE;
    // The recorder receives the logical points unchanged.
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

// Every count is checked before anything is recorded or drawn, so a bad count anywhere leaves the
// canvas untouched.
BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !points || !counts || polylines == 0)
        return FALSE;
    for (DWORD k = 0; k < polylines; ++k)
        if (counts[k] < 2)
            return FALSE;
    if (Recorder* rec = recorderOf(dc)) {
        // The points of all polylines lie back to back, so their number is the sum of the counts.
        std::vector<int> n(counts, counts + polylines);
        std::size_t total = 0;
        for (int c : n)
            total += static_cast<std::size_t>(c);
        return rec->writer().PolyPolyline(std::vector<POINT>(points, points + total), n);
    }
    // The cursor runs through the shared point array across polylines. With counts {2,3}, the
    // first polyline takes points 0..1 and the second takes points 2..4.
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
    // A single polygon is recorded as Polygon, and several as PolyPolygon. Each count is checked
    // while the total is summed.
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
        // One extra slot is reserved for the repeated first vertex, which closes the ring. For
        // example, (0,0),(4,0),(4,4) becomes four points ending at (0,0), so drawPolyline also
        // draws the closing edge.
        ring.reserve(static_cast<std::size_t>(counts[k]) + 1);
        for (int i = 0; i < counts[k]; ++i, ++at)
            ring.push_back(gdiToDevice(hdc, points[at].x, points[at].y));
        ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    {
        // The canvas lives only in this block, so it is gone before the outlines are drawn through
        // drawPolyline. If the canvas is unusable, the outlines are skipped too.
        Canvas cv(dc);
        if (!cv.ok())
            return TRUE;
        Source fill;
        // When brushSource yields no source, only the outlines are drawn.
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
                // Without a painter, the rings are filled over raw pixels in alternate mode, using
                // the canvas's raster operation.
                fillRingsAlternate(cv, rings, fill, cv.rop());
            }
        }
    }
    // The outlines come after the fill, so the pen is drawn over the fill's edge pixels.
    for (const auto& ring : rings)
        drawPolyline(dc, ring);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    // One polygon is a PolyPolygon with a single count. Fewer than two points fail here without
    // looking up the context.
    return count >= 2 ? PolyPolygon(hdc, points, &count, 1) : FALSE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (Recorder* rec = recorderOf(dc))
    {
        // The recorder maps the corners through its own box before writing them.
        const RECT r = rec->box(dc, left, top, right, bottom);
        return rec->writer().Rectangle(r.left, r.top, r.right, r.bottom);
    }
    const QRect box = gdiRectToDevice(hdc, left, top, right, bottom);
    // An empty or inverted device box draws nothing but still succeeds.
    if (box.width() <= 0 || box.height() <= 0)
        return TRUE;
    Canvas cv(dc);
    if (!cv.ok())
        return TRUE;
    const int rop = dc->s.rop2;
    // r and b are one past the last column and row of the box.
    const int l = box.left(), t = box.top(), r = box.left() + box.width(), b = box.top() + box.height();
    Pen* pen = dc->s.pen;
    const bool nullPen = !pen || pen->style == PS_NULL;
    QRect fillBox;
    if (nullPen) {
        // With no pen, the brush covers the whole box.
        fillBox = fromEdges(l, t, r - 1, b - 1);
    } else {
        const int w = penDeviceWidth(dc, pen);
        QRect outer, inner;
        // An inside-frame pen stays within the box: the inner rectangle shrinks by the full width
        // on each side.
        if (pen->style == PS_INSIDEFRAME) {
            outer = box;
            inner = fromEdges(l + w, t + w, r - w, b - w);
        } else {
            // Other pens straddle the edge. For w=3, lo=1 and hi=1, so the outer edges run from
            // l-1 to r+1 and the inner edges from l+2 to r-2. For w=4, lo=1 and hi=2, so the odd
            // pixel goes to the right and bottom.
            const int lo = (w - 1) / 2, hi = w / 2;
            outer = fromEdges(l - lo, t - lo, r + hi, b + hi);
            inner = fromEdges(l + hi + 1, t + hi + 1, r - 1 - lo, b - 1 - lo);
        }
        // The brush fills only the inner rectangle, so the brush and the pen ring do not overlap
        // under the raster operation.
        fillBox = inner;
        Source brushSrc;
        if (brushSource(dc, dc->s.brush, brushSrc))
            cv.fillRect(fillBox, brushSrc, rop);
        // A thin dashed pen on a painter target is drawn as a vector rectangle through pixel
        // centres, one pixel smaller than the box.
        if (w <= 1 && !dashPattern(pen->style).empty() && cv.painter()) {
            QPainter* p = cv.painter();
            p->setPen(vectorPen(dc, pen, w));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
        } else if (w <= 1 && !dashPattern(pen->style).empty()) {
            // Dashed border: the ring's outline as a closed one-pixel path.
            int dashPos = 0;
            // The five points close the loop. dashPos is shared across the four sides, so the dash
            // pattern continues around the corners instead of restarting on each side.
            const QPoint p[5] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
            for (int i = 1; i < 5; ++i)
                thinLine(cv, dc, p[i - 1], p[i], pen, dashPos);
            // When the box is one pixel wide or tall, the corner pixel is also set directly in the
            // pen colour.
            if (r - 1 == l || b - 1 == t)
                cv.pixel(l, t, gdiPixelOf(pen->color), rop);
        } else {
            // Solid pens, and pens wider than one pixel, fill the ring between outer and inner in
            // the pen colour, so no dash pattern shows at these widths.
            fillRing(cv, outer, inner, solid(pen->color), rop);
        }
        // The pen branch returns here after its own fill; the fill below runs only for a null pen.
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
    // The corner radii in extra are absolute device pixels: e[0] is horizontal and e[1] vertical.
    p.drawRoundedRect(r, e[0], e[1], Qt::AbsoluteSize);
}
// extra: parametric start angle and sweep in degrees, counter-clockwise from three o'clock (the
// angles of QPainterPath::arcTo).
void outlineChord(QPainter& p, const QRectF& r, const double* e)
{
    QPainterPath path;
    // The path starts on the arc itself, so closeSubpath joins the arc's end straight back to its
    // start, which gives the chord.
    path.arcMoveTo(r, e[0]);
    path.arcTo(r, e[0], e[1]);
    path.closeSubpath();
    p.drawPath(path);
}
void outlinePie(QPainter& p, const QRectF& r, const double* e)
{
    QPainterPath path;
    // A pie starts at the centre: arcTo adds the line out to the arc's start, and closeSubpath
    // returns from the arc's end to the centre.
    path.moveTo(r.center());
    path.arcTo(r, e[0], e[1]);
    path.closeSubpath();
    p.drawPath(path);
}

// A one-pixel closed outline through device points, into a mask whose top left pixel is at origin:
// each side walked as the one-pixel lines walk it, so that the curve of a chord or a pie lies on the
// pixels of the arc.
void maskRing(QImage& mask, QPoint origin, const std::vector<POINT>& ring)
{
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // The modulo joins the last point back to the first, so the outline is always closed.
        const POINT a = ring[i], b = ring[(i + 1) % ring.size()];
        const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), dy = std::llabs(static_cast<long long>(b.y) - a.y);
        const bool xMajor = dx >= dy;
        const long long dMaj = xMajor ? dx : dy, dMin = xMajor ? dy : dx;
        const int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
        // This is Bresenham's method: err accumulates the minor delta, and the minor axis steps
        // when 2*err reaches the major delta. For (0,0) to (4,2), it marks (0,0), (1,1), (2,1),
        // (3,2) and (4,2). Both endpoints of every side are marked.
        long long x = a.x, y = a.y, err = 0;
        for (long long k = 0; k <= dMaj; ++k) {
            const long long mx = x - origin.x(), my = y - origin.y();
            // Points that fall outside the mask are skipped rather than clipped.
            if (mx >= 0 && my >= 0 && mx < mask.width() && my < mask.height())
                mask.scanLine(static_cast<int>(my))[mx] = 255;
            if (xMajor)
                x += sx;
            else
                y += sy;
            err += dMin;
            if (dMin && 2 * err >= dMaj) {
                if (xMajor)
                    y += sy;
                else
                    x += sx;
                err -= dMaj;
            }
        }
    }
}

// A closed figure in the device box: inside filled with the brush, outline drawn with the pen, each
// pixel touched once so that raster operations work as on the other figures. A one-pixel outline
// runs through ring's points where the caller gives them.
BOOL closedFigure(HDC hdc, const QRect& box, ShapeOutline outline, const double* extra,
                  const std::vector<POINT>* ring = nullptr)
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
    // A painter target gets the shape directly, inset by half a pixel so the edges run through
    // pixel centres. Only solid brushes fill on this branch.
    if (QPainter* p = cv.painter()) {
        Source fill;
        const bool filled = brushSource(dc, dc->s.brush, fill);
        p->setPen(nullPen ? QPen(Qt::NoPen) : vectorPen(dc, pen, w));
        p->setBrush(filled && fill.type == Source::Solid ? QBrush(QColor::fromRgb(fill.fg)) : QBrush(Qt::NoBrush));
        outline(*p, QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), extra);
        p->setBrush(Qt::NoBrush);
        return TRUE;
    }
    // The margin leaves room for half a wide pen beyond the box, plus a small spare.
    const int pad = w + 2;
    const QRect area = box.adjusted(-pad, -pad, pad, pad);
    // Areas larger than 20000 pixels on either side draw nothing and still return TRUE.
    if (area.width() > 20000 || area.height() > 20000)
        return TRUE;
    QImage fillMask(area.size(), QImage::Format_Grayscale8), lineMask(area.size(), QImage::Format_Grayscale8);
    fillMask.fill(0);
    lineMask.fill(0);
    // The shape is given in mask coordinates, one pixel smaller than the box, so its corners sit
    // on pixel centres.
    const QRectF shape(box.left() - area.left(), box.top() - area.top(), box.width() - 1, box.height() - 1);
    {
        QPainter p(&fillMask);
        // Antialiasing is off, so every mask pixel is either fully in or fully out.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The fill is rasterised over the full box size.
        outline(p, shape.adjusted(0, 0, 1, 1), extra);
    }
    if (!nullPen) {
        // A thin pen with given ring points traces the arc's own pixels, so the curve of a chord
        // or pie matches Arc.
        if (w <= 1 && ring) {
            maskRing(lineMask, area.topLeft(), *ring);
        } else {
            QPainter p(&lineMask);
            p.setRenderHint(QPainter::Antialiasing, false);
            QPen qp(Qt::white);
            // A Qt pen of width 0 is a cosmetic one-pixel pen.
            qp.setWidth(w <= 1 ? 0 : w);
            p.setPen(qp);
            p.setBrush(Qt::NoBrush);
            if (w <= 1)
                outline(p, QRectF(shape.toRect()), extra);
            else
                outline(p, shape.adjusted(0.5, 0.5, 0.5, 0.5), extra);
        }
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
    // The radii are half the corner size, capped at half the box. A 100x40 box with a 30x60 corner
    // gives radii 15 and 20.
    const double extra[2] = {std::min(corner.width() / 2.0, box.width() / 2.0),
                             std::min(corner.height() / 2.0, box.height() / 2.0)};
    // A zero radius on either axis falls back to Rectangle, called with the original logical
    // coordinates.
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
    const DeviceArc arc = gdiDeviceArc(hdc, left, top, right, bottom, xs, ys, xe, ye);
    const QRect box(arc.box.left, arc.box.top, arc.box.right - arc.box.left, arc.box.bottom - arc.box.top);
    // gdiDeviceArc gives the span in radians, and QPainterPath expects degrees.
    const double extra[2] = {arc.span.start * 180.0 / M_PI, arc.span.sweep * 180.0 / M_PI};
    // The curve of the outline on the arc's own pixels, closed by a straight line (chord) or by the
    // two radii (pie).
    std::vector<POINT> ring = deviceArcPoints(arc);
    // For a pie, the rounded centre is appended, so the ring closes from the arc's end to the
    // centre and back to the start.
    if (outline == outlinePie && !ring.empty())
        ring.push_back(POINT{static_cast<LONG>(std::lround(arc.span.cx)), static_cast<LONG>(std::lround(arc.span.cy))});
    return closedFigure(hdc, box, outline, extra, &ring);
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
    std::vector<QPoint> pts;
    // The arc's device pixels are drawn as an open polyline with the current pen; no closing edge
    // is added.
    for (const POINT& p : deviceArcPoints(gdiDeviceArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd)))
        pts.emplace_back(p.x, p.y);
    drawPolyline(dc, pts);
    return TRUE;
}

BOOL PolyBezier(HDC hdc, const POINT* points, int count)
{
    // Bezier input is a start point followed by three points per segment, so the count must be
    // 1+3n with n of at least 1.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    HDC__* dc = lookupDc(hdc);
    if (Recorder* rec = recorderOf(dc))
        return rec->writer().PolyBezier(vectorOf(points, count));
    std::vector<POINT> pts{points[0]};
    for (int i = 1; i + 2 < count; i += 3) {
        // Each segment starts from the last point emitted. That point is the previous segment's
        // end, rounded exactly at s=1.
        const POINT a = pts.back(), b = points[i], c = points[i + 1], d = points[i + 2];
        // Enough steps that no step is much longer than a few pixels of the control polygon.
        const double len = std::hypot(b.x - a.x, b.y - a.y) + std::hypot(c.x - b.x, c.y - b.y) + std::hypot(d.x - c.x, d.y - c.y);
        // The number of steps is the control polygon's length over four, clamped to between 4 and
        // 256. A length of 100 gives 25 steps; a length of 8 gives the minimum of 4.
        const int steps = std::clamp(static_cast<int>(len / 4.0), 4, 256);
        for (int k = 1; k <= steps; ++k) {
            const double s = double(k) / steps, u = 1 - s;
            // These are the cubic Bernstein weights: u³, 3u²s, 3us² and s³.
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
    // The given brush is used, not the one selected in the context.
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
        // Only the low 24 colour bits are recorded.
        rec->writer().SetPixelV(x, y, color & 0xFFFFFF);
        return TRUE;
    }
    Canvas cv(dc);
    if (!cv.ok())
        return FALSE;
    const QPoint d = gdiToDevice(hdc, x, y);
    // The pixel is combined with the context's raster operation.
    cv.pixel(d.x(), d.y(), gdiPixelOf(color), dc->s.rop2);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    // The result is the requested colour, masked to 24 bits, not the pixel as it was combined.
    return SetPixelV(hdc, x, y, color) ? (color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    HDC__* dc = lookupDc(hdc);
    QImage* img = dc ? dc->target->image() : nullptr;
    // Only 32-bit RGB images can be read; any other target reports CLR_INVALID.
    if (!img || img->format() != QImage::Format_RGB32)
        return CLR_INVALID;
    const QPoint d = gdiToDevice(hdc, x, y);
    // Points outside the image or the clip region are not readable.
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
    // Only the colour bits take part in the test; alpha is ignored.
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
        // Pixels start out as 2 outside the clip. The clip rectangles, cut to the image, are reset
        // to 0 so they are reachable.
        mark.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), dc->s.hasClip ? 2 : 0);
        if (dc->s.hasClip)
            for (const QRect& c : dc->s.clip) {
                const QRect a = c.intersected(img->rect());
                for (int row = a.top(); row <= a.bottom(); ++row)
                    std::memset(mark.data() + static_cast<std::size_t>(row) * width + a.left(), 0,
                                static_cast<std::size_t>(a.width()));
            }
    }
    // A pixel is open when it is unmarked and passes the test: equal to the key in surface mode,
    // or different from it in border mode.
    const auto open = [&](int col, int row, const QRgb* line) {
        return (inPlace || mark[static_cast<std::size_t>(row) * width + col] == 0) &&
               ((line[col] & 0xFFFFFFu) == key) == surface;
    };
    const auto line = [&](int row) { return cv.row(row); };
    // A start pixel that fails the test fills nothing and returns FALSE.
    if (!open(start.x(), start.y(), line(start.y())))
        return FALSE;

    // Scanline fill with an explicit stack of seeds: each seed grows into the widest run of open
    // pixels on its row; the rows above and below get one seed per open run beside it.
    struct Span {
        // A run of pixels on one row, with left and right inclusive.
        int row, left, right;
    };
    std::vector<Span> spans;
    std::vector<QPoint> seeds{start};
    while (!seeds.empty()) {
        const QPoint seed = seeds.back();
        seeds.pop_back();
        const int row = seed.y();
        const QRgb* px = line(row);
        // A seed may already lie inside a run taken from another seed; such seeds are dropped.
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
        // Only the columns of this run are scanned on the neighbouring rows. If the row above is
        // open at columns 2-3 and 6-8 under a run 2..8, it gets seeds at columns 2 and 6.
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
    // Without a brush, the area is traced but left unpainted, and the call still succeeds.
    if (!painted)
        return TRUE;
    for (const Span& sp : spans)
        cv.fillRect(QRect(sp.left, sp.row, sp.right - sp.left + 1, 1), fill, rop);
    return TRUE;
}

// ---- Paths ----

BOOL BeginPath(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    // Opening a path drops any figures left from an earlier path.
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
    // Only an open path can be ended; Ready is the state StrokeAndFillPath requires.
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
    // No closing point is stored. The next LineTo starts a new figure, and the figure is closed
    // when it is filled as a polygon.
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
    // The figures are taken before the recorder check, so a recorded path is also consumed. The
    // clear leaves the moved-from vector in a known empty state.
    std::vector<std::vector<QPoint>> figures = std::move(dc->s.figures);
    dc->s.figures.clear();
    if (Recorder* rec = recorderOf(dc))
        return rec->writer().StrokeAndFillPath();
    // Every figure closed: one polygon each, filled together and outlined.
    std::vector<POINT> points;
    std::vector<int> counts;
    for (const auto& f : figures) {
        // Figures of fewer than two points are skipped, because PolyPolygon rejects them.
        if (f.size() < 2)
            continue;
        for (const QPoint& q : f)
            points.push_back(POINT{q.x(), q.y()});
        counts.push_back(static_cast<int>(f.size()));
    }
    if (counts.empty())
        return TRUE;
    // The figures are still in logical coordinates. The path state is None again by now, so
    // PolyPolygon draws them instead of adding them to a path.
    return PolyPolygon(hdc, points.data(), counts.data(), static_cast<int>(counts.size()));
}
