// The metafile player's sink on a mini-GDI device context.
#include "platform/gdi/emfDcSink.h"
#include "platform/gdi/emfRecorder_qt.h"

#include "platform/gdi/arcGeometry.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gdi/gdiObjects_qt.h"
#include "platform/gdi/gdi_qt.h"

#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

// Holds the parsed metafile behind an HENHMETAFILE. enhMetaFromBytes and GetEnhMetaFileA hand one
// out only when parsing succeeds, PlayEnhMetaFile reads its file, and DeleteEnhMetaFile frees it.
struct EnhMetaHandle {
    emf::EnhMetaFile file;
};

// One SaveDC snapshot. It holds the DC attributes, the sink's own record of the selected pen,
// brush and font (null meaning the DC's original object), the clip region with a flag telling
// whether any clip was set, and the unclamped current position. RestoreDC writes all of them back.
struct DcEmfSink::Saved {
    COLORREF textColor, bkColor;
    int bkMode, rop2, stretchMode;
    UINT textAlign;
    HGDIOBJ pen, brush, font;
    bool hasClip;
    QRegion clip;
    POINT cur;
};

namespace {

// Gives the clip in device pixels. When no clip is set this is the whole target surface, so the
// set operations below always start from a finite region. An unknown DC yields an empty region.
QRegion currentClip(HDC dc)
{
    HDC__* d = gdi::lookupDc(dc);
    if (!d)
        return QRegion();
    if (d->s.hasClip)
        return d->s.clip;
    return QRegion(QRect(QPoint(0, 0), d->target->size()));
}

// Writes straight into the DC state and marks the painter clip dirty so the next drawing call
// applies it. With has false, the stored region is cleared and the DC draws unclipped.
void setClip(HDC dc, const QRegion& r, bool has)
{
    if (HDC__* d = gdi::lookupDc(dc)) {
        d->s.hasClip = has;
        d->s.clip = has ? r : QRegion();
        d->painterClipDirty = true;
    }
}

// Builds the union of the rectangles, each mapped from logical to device units by gdiRectToDevice.
// An empty list gives an empty region.
QRegion deviceRegion(HDC dc, const std::vector<RECT>& rects)
{
    QRegion r;
    for (const RECT& rc : rects)
        r += gdiRectToDevice(dc, rc.left, rc.top, rc.right, rc.bottom);
    return r;
}

// Cubic Bezier segments (start, then three points per segment) flattened into a polyline.
std::vector<POINT> flattenBezier(const std::vector<POINT>& p, POINT start, std::size_t first)
{
    // Each segment adds 16 points after the start. For example, 7 input points with first 1 make
    // two segments and 33 output points. Trailing points that do not fill a whole segment are
    // ignored by the loop condition.
    std::vector<POINT> out{start};
    // a is the start of the current segment. Each segment's last point d becomes the next start,
    // so the segments chain.
    POINT a = start;
    for (std::size_t i = first; i + 2 < p.size(); i += 3) {
        const POINT b = p[i], c = p[i + 1], d = p[i + 2];
        for (int k = 1; k <= 16; ++k) {
            const double s = k / 16.0, u = 1 - s;
            const double x = u * u * u * a.x + 3 * u * u * s * b.x + 3 * u * s * s * c.x + s * s * s * d.x;
            const double y = u * u * u * a.y + 3 * u * u * s * b.y + 3 * u * s * s * c.y + s * s * s * d.y;
            out.push_back(POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
        }
        a = d;
    }
    return out;
}

// What a metafile draws is cut to a box a little larger than the DC's surface before it reaches the
// DC: what lies beyond is never seen, and a damaged file must not make one line cost millions of
// steps. Lines and polygons are cut exactly (their visible part is unchanged); boxes are clamped.
struct Reach {
    // These are the bounds used when the DC is unknown or has no target.
    LONG left = -32768, top = -32768, right = 32768, bottom = 32768;
    // Inclusive on all four edges, so a point lying exactly on the box counts as inside.
    bool inside(const POINT& p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
    LONG cx(LONG v) const { return std::max(left, std::min(right, v)); }
    LONG cy(LONG v) const { return std::max(top, std::min(bottom, v)); }
};

// Maps the device corners, 1024 pixels outside the target on every side, into logical units with
// the DC's current mapping. For example, an 800x600 target with an identity mapping gives
// -1024..1824 by -1024..1624. Min and max are taken because a mapping with negative extents swaps
// the corners.
Reach reachOf(HDC dc)
{
    Reach r;
    HDC__* d = gdi::lookupDc(dc);
    if (!d || !d->target)
        return r;
    const QSize size = d->target->size();
    constexpr int kMargin = 1024;
    POINT c[2] = {{-kMargin, -kMargin}, {size.width() + kMargin, size.height() + kMargin}};
    // Uses the mapping in force at this call. The sink computes the box once in its constructor
    // and keeps it.
    DPtoLP(dc, c, 2);
    r.left = std::min(c[0].x, c[1].x);
    r.right = std::max(c[0].x, c[1].x);
    r.top = std::min(c[0].y, c[1].y);
    r.bottom = std::max(c[0].y, c[1].y);
    return r;
}

// The part of the segment a-b inside the box (Liang-Barsky); false when none is.
bool clipSegment(const Reach& box, POINT& a, POINT& b)
{
    // Treats the segment as a+t(b-a) with t in [0,1]. Entering edges (p<0) raise t0 and leaving
    // edges (p>0) lower t1. For example, with a box 0..100, a=(-50,50) and b=(50,50): dx=100, the
    // left edge gives t=-50/-100=0.5, so a becomes (0,50). Doubles keep the differences from
    // overflowing LONG.
    const double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.left, box.right - x0, y0 - box.top, box.bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // A zero p means the segment runs parallel to that edge. It is wholly outside when q is
        // negative, and otherwise that edge places no limit on t.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const POINT na{static_cast<LONG>(std::lround(x0 + t0 * dx)), static_cast<LONG>(std::lround(y0 + t0 * dy))};
    const POINT nb{static_cast<LONG>(std::lround(x0 + t1 * dx)), static_cast<LONG>(std::lround(y0 + t1 * dy))};
    a = na;
    b = nb;
    return true;
}

// Draws a polyline, segment by segment cut to the box where a point lies outside it.
BOOL tamePolyline(HDC dc, const Reach& box, const POINT* pts, int count)
{
    // When every point is inside, the whole run is drawn in one call. Otherwise each segment is
    // cut and drawn as its own two-point polyline, so the pieces are separate calls. In that case
    // TRUE is returned whatever the individual calls report.
    if (count < 2)
        return FALSE;
    bool all = true;
    for (int i = 0; i < count; ++i)
        all = all && box.inside(pts[i]);
    if (all)
        return ::Polyline(dc, pts, count);
    for (int i = 1; i < count; ++i) {
        POINT a = pts[i - 1], b = pts[i];
        if (clipSegment(box, a, b)) {
            const POINT seg[2] = {a, b};
            ::Polyline(dc, seg, 2);
        }
    }
    return TRUE;
}

// A polygon cut to the box (Sutherland-Hodgman, one edge of the box after the other).
std::vector<POINT> clipPolygon(const Reach& box, const std::vector<POINT>& poly)
{
    // An input lying fully inside the box comes back unchanged. Otherwise the polygon is clipped
    // in doubles against the left, right, top and bottom edges in turn, stopping early once
    // nothing is left.
    bool all = true;
    for (const POINT& p : poly)
        all = all && box.inside(p);
    if (all)
        return poly;
    std::vector<std::array<double, 2>> cur;
    for (const POINT& p : poly)
        cur.push_back({double(p.x), double(p.y)});
    for (int edge = 0; edge < 4 && !cur.empty(); ++edge) {
        auto in = [&](const std::array<double, 2>& v) {
            switch (edge) {
            case 0: return v[0] >= box.left;
            case 1: return v[0] <= box.right;
            case 2: return v[1] >= box.top;
            default: return v[1] <= box.bottom;
            }
        };
        // Finds the point where a-b crosses the current edge line. k picks x for the left and
        // right edges and y for the top and bottom ones. It is only called when a and b lie on
        // opposite sides, so b[k]-a[k] is not zero.
        auto cut = [&](const std::array<double, 2>& a, const std::array<double, 2>& b) {
            const double e = edge == 0 ? box.left : edge == 1 ? box.right : edge == 2 ? box.top : box.bottom;
            const int k = edge < 2 ? 0 : 1;
            const double t = (e - a[k]) / (b[k] - a[k]);
            return std::array<double, 2>{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
        };
        std::vector<std::array<double, 2>> out;
        // Walks every edge including the closing one (i wraps to 0). For example, the square
        // (-10,0),(10,0),(10,10),(-10,10) against left=0 emits (0,0),(10,0),(10,10),(0,10):
        // out-to-in emits the cut point and then b, in-to-in emits b, in-to-out emits the cut
        // point, and out-to-out emits nothing.
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const auto& a = cur[i];
            const auto& b = cur[(i + 1) % cur.size()];
            if (in(b)) {
                if (!in(a))
                    out.push_back(cut(a, b));
                out.push_back(b);
            } else if (in(a)) {
                out.push_back(cut(a, b));
            }
        }
        cur.swap(out);
    }
    // The result may hold fewer than three points or none at all. Callers check its size before
    // drawing.
    std::vector<POINT> result;
    for (const auto& v : cur)
        result.push_back(POINT{static_cast<LONG>(std::lround(v[0])), static_cast<LONG>(std::lround(v[1]))});
    return result;
}

} // namespace

// Sink-side drawing state. Null pen, brush or font means the DC's own object is selected. The orig
// entries are captured on the first select of each kind. meta bounds every clip change, so the
// metafile never draws outside the clip it started with. cur is the unclamped current position in
// logical units.
struct DcEmfSink::State {
    std::vector<Saved> stack;
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr;           // selected now (null: the DC's own)
    HGDIOBJ origPen = nullptr, origBrush = nullptr, origFont = nullptr; // the DC's own, found at the first select
    QRegion meta;                                                      // the clip when playing began (device)
    Reach reach;                                                       // the drawing box (logical)
    POINT cur{0, 0};
};

// Captures meta and reach once, before any record plays, so both reflect the caller's clip and
// mapping.
DcEmfSink::DcEmfSink(HDC dc) : _hDc(dc), _pState(new State)
{
    _pState->meta = currentClip(dc);
    _pState->reach = reachOf(dc);
}

// Each RestoreDC(-1) pops the newest snapshot. The last one applied is the first save, so
// unbalanced saves in the file leave the DC as it was before the first SaveDC.
DcEmfSink::~DcEmfSink()
{
    while (!_pState->stack.empty())
        RestoreDC(-1);
    delete _pState;
}

// Returns the new depth (1 for the first save), which RestoreDC accepts as a positive level.
int DcEmfSink::SaveDC()
{
    Saved s{};
    s.textColor = GetTextColor(_hDc);
    s.bkColor = GetBkColor(_hDc);
    s.bkMode = GetBkMode(_hDc);
    s.rop2 = GetROP2(_hDc);
    // Reads the stretch mode by setting a value and putting the returned old value straight back.
    s.stretchMode = ::SetStretchBltMode(_hDc, COLORONCOLOR);
    ::SetStretchBltMode(_hDc, s.stretchMode);
    s.textAlign = GetTextAlign(_hDc);
    s.pen = _pState->pen;
    s.brush = _pState->brush;
    s.font = _pState->font;
    HDC__* d = gdi::lookupDc(_hDc);
    s.hasClip = d && d->s.hasClip;
    s.clip = d ? d->s.clip : QRegion();
    s.cur = _pState->cur;
    _pState->stack.push_back(s);
    return static_cast<int>(_pState->stack.size());
}

// A negative n counts from the top, so with depth 3, -1 selects level 3 and -3 selects level 1. A
// positive n is an absolute level: n=2 restores level 2 and drops levels 2 and 3. Out-of-range
// levels return FALSE and change nothing.
BOOL DcEmfSink::RestoreDC(int n)
{
    const int depth = static_cast<int>(_pState->stack.size());
    const int level = n < 0 ? depth + n + 1 : n;
    if (level < 1 || level > depth)
        return FALSE;
    // Copied before the resize, because the resize destroys the snapshot.
    const Saved s = _pState->stack[static_cast<std::size_t>(level - 1)];
    _pState->stack.resize(static_cast<std::size_t>(level - 1));
    ::SetTextColor(_hDc, s.textColor);
    ::SetBkColor(_hDc, s.bkColor);
    ::SetBkMode(_hDc, s.bkMode);
    ::SetROP2(_hDc, s.rop2);
    ::SetStretchBltMode(_hDc, s.stretchMode);
    ::SetTextAlign(_hDc, s.textAlign);
    ::SelectObject(_hDc, s.pen ? s.pen : _pState->origPen);
    ::SelectObject(_hDc, s.brush ? s.brush : _pState->origBrush);
    ::SelectObject(_hDc, s.font ? s.font : _pState->origFont);
    // A null snapshot entry selected the original object found by SelectObject, so the DC's own
    // pen, brush and font come back.
    _pState->pen = s.pen;
    _pState->brush = s.brush;
    _pState->font = s.font;
    setClip(_hDc, s.clip, s.hasClip);
    _pState->cur = s.cur;
    ::MoveToEx(_hDc, s.cur.x, s.cur.y, nullptr);
    return TRUE;
}

// These setters pass straight to the DC and return the value the DC returns.
COLORREF DcEmfSink::SetTextColor(COLORREF c) { return ::SetTextColor(_hDc, c); }
COLORREF DcEmfSink::SetBkColor(COLORREF c) { return ::SetBkColor(_hDc, c); }
int DcEmfSink::SetBkMode(int m) { return ::SetBkMode(_hDc, m); }
int DcEmfSink::SetROP2(int m) { return ::SetROP2(_hDc, m); }
UINT DcEmfSink::SetTextAlign(UINT a) { return ::SetTextAlign(_hDc, a); }
int DcEmfSink::SetStretchBltMode(int m) { return ::SetStretchBltMode(_hDc, m); }
BOOL DcEmfSink::SetBrushOrgEx(int x, int y) { return ::SetBrushOrgEx(_hDc, x, y, nullptr); }

// Geometric pens with a visible style go through ExtCreatePen with a solid or null brush of the
// pen colour, keeping the cap, join and type bits. Other pens use CreatePen. For example, a
// geometric dash pen 2000 wide becomes ExtCreatePen(PS_GEOMETRIC|PS_DASH, 512).
HGDIOBJ DcEmfSink::CreatePenIndirect(const emf::Pen& p)
{
    // Pens wider than 512 pixels are drawn 512 wide (no canvas of the kit needs more).
    const UINT style = p.style & PS_STYLE_MASK;
    if ((p.style & PS_TYPE_MASK) == PS_GEOMETRIC && style != PS_NULL) {
        LOGBRUSH lb{};
        lb.lbStyle = p.brushStyle == emf::BS_NULL ? BS_NULL : BS_SOLID;
        lb.lbColor = p.colour;
        // Style 7 is PS_USERSTYLE; no dash array is passed here, so it is replaced by PS_SOLID.
        const UINT plain = style == 7 ? PS_SOLID : style; // user dash styles drawn solid
        return ExtCreatePen((p.style & ~PS_STYLE_MASK) | plain, static_cast<DWORD>(std::clamp(p.width, 1, 512)), &lb, 0, nullptr);
    }
    // Styles above PS_INSIDEFRAME become solid. Width 0 is kept here, while the geometric path
    // raises it to at least 1.
    return ::CreatePen(static_cast<int>(style > PS_INSIDEFRAME ? PS_SOLID : style), std::clamp(p.width, 0, 512), p.colour);
}

// Null and hatched brushes map directly. A DIB pattern of at most 256x256 is rebuilt as a 32-bit
// DIB; any other pattern, and every remaining style, becomes a solid brush of b.colour.
HGDIOBJ DcEmfSink::CreateBrushIndirect(const emf::Brush& b)
{
    switch (b.style) {
    case emf::BS_NULL:
        return ::CreateBrushIndirect([] {
            static LOGBRUSH lb{};
            lb.lbStyle = BS_NULL;
            return &lb;
        }());
    case emf::BS_HATCHED:
        return ::CreateHatchBrush(static_cast<int>(b.hatch), b.colour);
    case emf::BS_DIBPATTERNPT: {
        if (b.pattern.isNull() || b.pattern.width > 256 || b.pattern.height > 256)
            return ::CreateSolidBrush(b.colour);
        // Sizes the block as the header plus 4 bytes for each pixel of the pattern buffer.
        std::vector<std::uint8_t> block(sizeof(BITMAPINFOHEADER) + b.pattern.pixels.size() * 4);
        BITMAPINFOHEADER h{};
        h.biWidth = b.pattern.width;
        h.biHeight = b.pattern.height;
        h.biBitCount = 32;
        std::memcpy(block.data(), &h, sizeof h);
        auto* px = reinterpret_cast<std::uint32_t*>(block.data() + sizeof h);
        // DIB row y receives pattern row height-1-y. A positive biHeight stores rows bottom-up, so
        // this order flips the rows.
        for (int y = 0; y < b.pattern.height; ++y) // bottom-up rows
            std::memcpy(px + static_cast<std::size_t>(y) * b.pattern.width, b.pattern.row(b.pattern.height - 1 - y),
                        static_cast<std::size_t>(b.pattern.width) * 4);
        return ::CreateDIBPatternBrushPt(block.data(), DIB_RGB_COLORS);
    }
    default:
        return ::CreateSolidBrush(b.colour);
    }
}

HGDIOBJ DcEmfSink::CreateFontIndirect(const emf::Font& f)
{
    LOGFONTA lf{};
    // Characters larger than any canvas are drawn at a size that still fits one.
    lf.lfHeight = std::clamp<LONG>(f.height, -2048, 2048);
    lf.lfWidth = std::clamp<LONG>(f.width, -2048, 2048);
    lf.lfEscapement = f.escapement;
    lf.lfOrientation = f.orientation;
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strikeOut;
    lf.lfCharSet = f.charSet;
    lf.lfQuality = f.quality;
    lf.lfPitchAndFamily = f.pitchAndFamily;
    // Copies at most LF_FACESIZE-1 bytes. The final byte stays zero from the value-initialised
    // LOGFONTA, so a long name is truncated but still terminated.
    std::strncpy(lf.lfFaceName, f.faceName.c_str(), LF_FACESIZE - 1);
    return ::CreateFontIndirectA(&lf);
}

// The listed indices are forwarded. Any other index from 10 to 17 gets SYSTEM_FONT, and everything
// else, such as DC_BRUSH or DC_PEN, gets NULL_BRUSH.
HGDIOBJ DcEmfSink::GetStockObject(int n)
{
    switch (n) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: case NULL_BRUSH:
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN: case SYSTEM_FONT: case DEFAULT_GUI_FONT:
        return ::GetStockObject(n);
    default:
        return ::GetStockObject(n >= 10 && n <= 17 ? SYSTEM_FONT : NULL_BRUSH);
    }
}

// The type is read before selecting. When the DC refuses the object, nothing is tracked. Objects
// other than pens, brushes and fonts are selected but not tracked.
HGDIOBJ DcEmfSink::SelectObject(HGDIOBJ h)
{
    const DWORD type = GetObjectType(h);
    HGDIOBJ old = ::SelectObject(_hDc, h);
    if (!old)
        return nullptr;
    auto track = [&](HGDIOBJ& now, HGDIOBJ& orig) {
        // orig is only set while nothing of that kind is tracked. After a RestoreDC back to a null
        // snapshot, the original already held is not replaced by a metafile object.
        if (!now && !orig)
            orig = old;
        now = h;
    };
    if (type == OBJ_PEN)
        track(_pState->pen, _pState->origPen);
    else if (type == OBJ_BRUSH)
        track(_pState->brush, _pState->origBrush);
    else if (type == OBJ_FONT)
        track(_pState->font, _pState->origFont);
    return old;
}

BOOL DcEmfSink::DeleteObject(HGDIOBJ h) { return ::DeleteObject(h); }

// The new clip is the current clip, intersected with the rectangle in device units, intersected
// with meta. The return only tells empty from non-empty: one rectangle is still reported as
// COMPLEXREGION.
int DcEmfSink::IntersectClipRect(int l, int t, int r, int b)
{
    const QRegion next = currentClip(_hDc) & QRegion(gdiRectToDevice(_hDc, l, t, r, b)) & _pState->meta;
    setClip(_hDc, next, true);
    return next.isEmpty() ? NULLREGION : COMPLEXREGION;
}

// The new clip is the current clip minus the rectangle, then intersected with meta.
int DcEmfSink::ExcludeClipRect(int l, int t, int r, int b)
{
    const QRegion next = currentClip(_hDc).subtracted(QRegion(gdiRectToDevice(_hDc, l, t, r, b))) & _pState->meta;
    setClip(_hDc, next, true);
    return next.isEmpty() ? NULLREGION : COMPLEXREGION;
}

// An empty rectangle list resets the clip to meta whatever the mode. RGN_COPY replaces the clip
// with the region cut to meta. Other modes combine the region with the current clip, and an
// unknown mode keeps the current clip. The result always counts as a set clip.
int DcEmfSink::ExtSelectClipRgn(const std::vector<RECT>& rects, int mode)
{
    const QRegion r = deviceRegion(_hDc, rects);
    QRegion next;
    if (rects.empty() || mode == RGN_COPY) {
        next = rects.empty() ? _pState->meta : (r & _pState->meta);
    } else {
        const QRegion cur = currentClip(_hDc);
        switch (mode) {
        case RGN_AND: next = cur & r; break;
        case RGN_OR: next = cur | r; break;
        case RGN_XOR: next = cur ^ r; break;
        case RGN_DIFF: next = cur.subtracted(r); break;
        default: next = cur; break;
        }
        next &= _pState->meta;
    }
    setClip(_hDc, next, true);
    return next.isEmpty() ? NULLREGION : COMPLEXREGION;
}

// The sink keeps the true position and the DC gets the clamped one. For example, with right=1824,
// MoveToEx(5000,10) stores 5000 while the DC receives 1824.
BOOL DcEmfSink::MoveToEx(int x, int y)
{
    _pState->cur = POINT{x, y};
    return ::MoveToEx(_hDc, _pState->reach.cx(x), _pState->reach.cy(y), nullptr);
}

// When either end lies outside the box, the cut segment is drawn and the DC is moved to the
// clamped end. The next LineTo still starts from the unclamped cur. The return then comes from
// MoveToEx.
BOOL DcEmfSink::LineTo(int x, int y)
{
    const POINT seg[2] = {_pState->cur, POINT{x, y}};
    _pState->cur = POINT{x, y};
    const Reach& box = _pState->reach;
    if (box.inside(seg[0]) && box.inside(seg[1]))
        return ::LineTo(_hDc, x, y);
    tamePolyline(_hDc, box, seg, 2);
    return ::MoveToEx(_hDc, box.cx(x), box.cy(y), nullptr);
}

// Clamping moves a far edge into the margin beyond the surface, so the visible part of the box
// stays the same.
BOOL DcEmfSink::Rectangle(int l, int t, int r, int b)
{
    const Reach& k = _pState->reach;
    return ::Rectangle(_hDc, k.cx(l), k.cy(t), k.cx(r), k.cy(b));
}

// Corner sizes are clamped to ±70000 as well as the corners.
BOOL DcEmfSink::RoundRect(int l, int t, int r, int b, int cw, int ch)
{
    const Reach& k = _pState->reach;
    // A corner larger than the reach rounds no more than one that fits it.
    return ::RoundRect(_hDc, k.cx(l), k.cy(t), k.cx(r), k.cy(b), std::clamp(cw, -70000, 70000),
                       std::clamp(ch, -70000, 70000));
}
BOOL DcEmfSink::Ellipse(int l, int t, int r, int b) { return ::Ellipse(_hDc, l, t, r, b); }

// Draws the points from gdiArcPoints, cut to the box. The current position is not changed.
BOOL DcEmfSink::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    const std::vector<POINT> pts = gdiArcPoints(_hDc, l, t, r, b, xs, ys, xe, ye);
    return tamePolyline(_hDc, _pState->reach, pts.data(), static_cast<int>(pts.size()));
}

// Prepending cur draws the line from the current position to the arc start. The current position
// then becomes the arc's last point, unclamped.
BOOL DcEmfSink::ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    std::vector<POINT> pts = gdiArcPoints(_hDc, l, t, r, b, xs, ys, xe, ye);
    pts.insert(pts.begin(), _pState->cur);
    _pState->cur = pts.back();
    tamePolyline(_hDc, _pState->reach, pts.data(), static_cast<int>(pts.size()));
    return ::MoveToEx(_hDc, _pState->cur.x, _pState->cur.y, nullptr);
}

// When both corners of the bounding box are inside the box, the DC draws the chord itself.
// Otherwise the arc points are clipped as a polygon, whose closing edge forms the chord.
BOOL DcEmfSink::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (_pState->reach.inside(POINT{l, t}) && _pState->reach.inside(POINT{r, b}))
        return ::Chord(_hDc, l, t, r, b, xs, ys, xe, ye);
    const std::vector<POINT> pts = clipPolygon(_pState->reach, gdiArcPoints(_hDc, l, t, r, b, xs, ys, xe, ye));
    return ::Polygon(_hDc, pts.data(), static_cast<int>(pts.size()));
}

// Uses the same inside test and polygon path as Chord.
BOOL DcEmfSink::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (_pState->reach.inside(POINT{l, t}) && _pState->reach.inside(POINT{r, b}))
        return ::Pie(_hDc, l, t, r, b, xs, ys, xe, ye);
    const std::vector<POINT> pts = clipPolygon(_pState->reach, gdiArcPoints(_hDc, l, t, r, b, xs, ys, xe, ye, true));
    return ::Polygon(_hDc, pts.data(), static_cast<int>(pts.size()));
}

// Fewer than two points draw nothing and return FALSE.
BOOL DcEmfSink::Polyline(const std::vector<POINT>& p)
{
    return p.size() >= 2 ? tamePolyline(_hDc, _pState->reach, p.data(), static_cast<int>(p.size())) : FALSE;
}

// For example, with cur at (0,0) and p={(10,0),(10,10)}, this draws (0,0)-(10,0)-(10,10) and
// leaves cur at (10,10).
BOOL DcEmfSink::PolylineTo(const std::vector<POINT>& p)
{
    if (p.empty())
        return FALSE;
    std::vector<POINT> pts{_pState->cur};
    pts.insert(pts.end(), p.begin(), p.end());
    _pState->cur = p.back();
    tamePolyline(_hDc, _pState->reach, pts.data(), static_cast<int>(pts.size()));
    return ::MoveToEx(_hDc, _pState->cur.x, _pState->cur.y, nullptr);
}

// A polygon cut away entirely draws nothing but returns TRUE.
BOOL DcEmfSink::Polygon(const std::vector<POINT>& p)
{
    if (p.size() < 2)
        return FALSE;
    const std::vector<POINT> pts = clipPolygon(_pState->reach, p);
    return pts.size() >= 2 ? ::Polygon(_hDc, pts.data(), static_cast<int>(pts.size())) : TRUE;
}

// Needs the start plus at least one full segment of three points.
BOOL DcEmfSink::PolyBezier(const std::vector<POINT>& p)
{
    if (p.size() < 4)
        return FALSE;
    const std::vector<POINT> pts = flattenBezier(p, p[0], 1);
    return tamePolyline(_hDc, _pState->reach, pts.data(), static_cast<int>(pts.size()));
}

// Each segment takes three points starting at cur. At s=1 the formula yields the last given point
// exactly, so cur lands on it.
BOOL DcEmfSink::PolyBezierTo(const std::vector<POINT>& p)
{
    if (p.size() < 3)
        return FALSE;
    const std::vector<POINT> pts = flattenBezier(p, _pState->cur, 0);
    _pState->cur = pts.back();
    tamePolyline(_hDc, _pState->reach, pts.data(), static_cast<int>(pts.size()));
    return ::MoveToEx(_hDc, _pState->cur.x, _pState->cur.y, nullptr);
}

// Counts are used in order. A negative or overrunning count returns FALSE, but runs before it have
// already been drawn. Runs of 0 or 1 points draw nothing yet still use up their points.
BOOL DcEmfSink::PolyPolyline(const std::vector<POINT>& p, const std::vector<int>& counts)
{
    std::size_t at = 0;
    for (int n : counts) {
        if (n < 0 || at + static_cast<std::size_t>(n) > p.size())
            return FALSE;
        if (n >= 2)
            tamePolyline(_hDc, _pState->reach, p.data() + at, n);
        at += static_cast<std::size_t>(n);
    }
    return TRUE;
}

// Everything is validated before drawing: no count may be below 2, and the total must fit in p.
// Bad input therefore draws nothing.
BOOL DcEmfSink::PolyPolygon(const std::vector<POINT>& p, const std::vector<int>& counts)
{
    std::size_t total = 0;
    for (int n : counts) {
        if (n < 2)
            return FALSE;
        total += static_cast<std::size_t>(n);
    }
    if (counts.empty() || total > p.size())
        return FALSE;
    // Each polygon cut to the box on its own (the alternate filling of overlaps is kept within the box).
    std::vector<POINT> pts;
    std::vector<int> cut;
    std::size_t at = 0;
    for (int n : counts) {
        const std::vector<POINT> ring(p.begin() + static_cast<std::ptrdiff_t>(at), p.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
        at += static_cast<std::size_t>(n);
        // Rings cut to fewer than two points are dropped with their count. For example, counts
        // {4,3} with the second ring wholly outside give cut={4}.
        const std::vector<POINT> c = clipPolygon(_pState->reach, ring);
        if (c.size() >= 2) {
            pts.insert(pts.end(), c.begin(), c.end());
            cut.push_back(static_cast<int>(c.size()));
        }
    }
    if (cut.empty())
        return TRUE;
    return ::PolyPolygon(_hDc, pts.data(), cut.data(), static_cast<int>(cut.size()));
}

// Points outside the box are skipped. The requested colour is returned either way.
COLORREF DcEmfSink::SetPixelV(int x, int y, COLORREF c)
{
    if (_pState->reach.inside(POINT{x, y}))
        ::SetPixelV(_hDc, x, y, c);
    return c;
}

// Each rectangle is passed to FillRect as given, and TRUE is returned regardless of the fills.
BOOL DcEmfSink::FillRgn(const std::vector<RECT>& rects, HGDIOBJ brush)
{
    for (const RECT& r : rects)
        ::FillRect(_hDc, &r, static_cast<HBRUSH>(brush));
    return TRUE;
}

BOOL DcEmfSink::ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const std::vector<int>&)
{
    // An opaque rectangle is filled with the current background colour through a temporary brush,
    // which is deleted right after.
    if (rect && (options & emf::ETO_OPAQUE)) {
        HBRUSH b = ::CreateSolidBrush(GetBkColor(_hDc));
        ::FillRect(_hDc, rect, b);
        ::DeleteObject(b);
    }
    if (text.empty())
        return TRUE;
    return ::TextOutA(_hDc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Zero sizes or an empty picture return 0. The source span is normalised in long long so that
// xs+ws cannot overflow.
int DcEmfSink::StretchDIBits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const PixelBuffer& picture, DWORD rop)
{
    if (picture.isNull() || wd == 0 || hd == 0 || ws == 0 || hs == 0)
        return 0;
    // Only the source rectangle's pixels, and never more of them than the destination shows: a large
    // picture drawn small is sampled down first (nearest pixel, as the colour-on-colour mode does).
    const long long sx0 = std::min<long long>(xs, static_cast<long long>(xs) + ws), sx1 = std::max<long long>(xs, static_cast<long long>(xs) + ws);
    const long long sy0 = std::min<long long>(ys, static_cast<long long>(ys) + hs), sy1 = std::max<long long>(ys, static_cast<long long>(ys) + hs);
    // Caps the source span at 16384 pixels on each axis.
    const int cw = static_cast<int>(std::min<long long>(sx1 - sx0, 1 << 14));
    const int ch = static_cast<int>(std::min<long long>(sy1 - sy0, 1 << 14));
    // The sampled size is the smaller of the source span and the destination size, and at least 1.
    // For example, a source 1000 wide drawn 100 wide gives tw=100, and x=1 samples sx0+10. A
    // source 50 wide drawn 400 wide stays 50 and StretchBlt enlarges it.
    const int tw = std::min(cw, std::max(1, std::min(std::abs(wd), 1 << 14)));
    const int th = std::min(ch, std::max(1, std::min(std::abs(hd), 1 << 14)));
    PixelBuffer part(tw, th, 0xFF000000u);
    for (int y = 0; y < th; ++y) {
        const long long py = sy0 + (static_cast<long long>(y) * (sy1 - sy0)) / th;
        for (int x = 0; x < tw; ++x) {
            const long long px = sx0 + (static_cast<long long>(x) * (sx1 - sx0)) / tw;
            // Samples outside the picture keep the opaque black fill 0xFF000000.
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height)
                part.setPixel(x, y, picture.pixel(static_cast<int>(px), static_cast<int>(py)));
        }
    }
    HBITMAP bmp = gdiBitmapFromPixels(part);
    if (!bmp)
        return 0;
    // The memory DC gets its old object back before it and the bitmap are deleted.
    HDC mem = CreateCompatibleDC(_hDc);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    // The mirroring the signs ask for is kept: a negative source extent runs from the far edge.
    const int srcX = ws < 0 ? tw : 0, srcY = hs < 0 ? th : 0;
    const int srcW = ws < 0 ? -tw : tw, srcH = hs < 0 ? -th : th;
    const BOOL ok = StretchBlt(_hDc, xd, yd, wd, hd, mem, srcX, srcY, srcW, srcH, rop);
    ::SelectObject(mem, old);
    DeleteDC(mem);
    ::DeleteObject(bmp);
    // Returns the source height as passed, which may be negative, or 0 on failure.
    return ok ? hs : 0;
}

BOOL DcEmfSink::PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(_hDc, x, y, w, h, rop); }

BOOL DcEmfSink::BeginPath() { return ::BeginPath(_hDc); }
BOOL DcEmfSink::EndPath() { return ::EndPath(_hDc); }
BOOL DcEmfSink::CloseFigure() { return ::CloseFigure(_hDc); }
BOOL DcEmfSink::StrokeAndFillPath() { return ::StrokeAndFillPath(_hDc); }

// The caller owns the returned handle and releases it with DeleteEnhMetaFile.
HENHMETAFILE gdi::enhMetaFromBytes(std::vector<std::uint8_t> bytes)
{
    auto* h = new EnhMetaHandle;
    if (!h->file.setBytes(std::move(bytes))) {
        delete h;
        return nullptr;
    }
    return h;
}

// A null name returns null. The load refuses files larger than kMaxFileBytes.
HENHMETAFILE GetEnhMetaFileA(const char* file)
{
    if (!file)
        return nullptr;
    auto* h = new EnhMetaHandle;
    if (!h->file.load(file)) {
        delete h;
        return nullptr;
    }
    return h;
}

// The DC must be known to gdi. The sink lives only for this call, and its destructor unwinds any
// saves the file left open before the function returns.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
    if (!dc || !metafile || !rect || !gdi::lookupDc(dc))
        return FALSE;
    DcEmfSink sink(dc);
    return emf::play(metafile->file, sink, *rect) ? TRUE : FALSE;
}

// Deleting a null pointer does nothing, and that case returns FALSE.
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    delete metafile;
    return metafile ? TRUE : FALSE;
}
