// Test sinks for the metafile player: one that logs every call as text and checks that objects and
// saved states are balanced, and one that paints rectangles, ellipses' boxes, pixels and bitmaps
// onto a picture.
#pragma once

#include "platform/gdi/emfPlayer.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace codectest {

// Records each drawing call as one line of text: the call's name, then its integer arguments
// separated by spaces. Handles it makes start at 0x100000 and count up. Stock handles are 0x10000
// plus the index, so the two kinds never collide. Selecting, deleting or filling with a handle it
// does not know sets badSelect instead of failing.
class LogSink : public emf::Sink {
public:
    std::vector<std::string> log;
    // Keyed by handle value and erased by DeleteObject, so entries left at the end of a test are
    // objects that were made but never deleted.
    std::map<std::uintptr_t, std::string> objects; // live objects made through this sink
    int depth = 0;                                  // SaveDC levels open
    // Deepest nesting reached so far; RestoreDC never lowers it.
    int maxDepth = 0;
    // DeleteObject of an unknown or already deleted handle sets this too, and so does FillRgn with
    // a brush that is neither stock nor made here.
    bool badSelect = false;                         // a handle selected that this sink does not know

    // Not logged; returns the new depth, so the first call returns 1.
    int SaveDC() override
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        return depth;
    }
    BOOL RestoreDC(int n) override
    {
        // Only a relative restore (negative n) within the open levels is accepted: with depth 2, n
        // = -1 leaves depth 1 and n = -3 is refused. Zero, absolute positive levels and refused
        // calls leave depth unchanged.
        if (n >= 0 || -n > depth)
            return FALSE;
        depth += n;
        return TRUE;
    }
    // The comma operator logs first and then returns 0 as the previous value.
    COLORREF SetTextColor(COLORREF c) override { return note("SetTextColor", {static_cast<long>(c)}), 0; }
    COLORREF SetBkColor(COLORREF c) override { return note("SetBkColor", {static_cast<long>(c)}), 0; }
    int SetBkMode(int m) override { return note("SetBkMode", {m}), 0; }
    int SetROP2(int m) override { return note("SetROP2", {m}), 0; }
    UINT SetTextAlign(UINT a) override { return note("SetTextAlign", {static_cast<long>(a)}), 0; }

    HGDIOBJ CreatePenIndirect(const emf::Pen& p) override
    {
        // Each created object gets a new handle mapped to this description, which SelectObject
        // logs so tests can see which pen was selected.
        return make("pen " + std::to_string(p.style) + " " + std::to_string(p.width) + " " + std::to_string(p.colour));
    }
    HGDIOBJ CreateBrushIndirect(const emf::Brush& b) override
    {
        return make("brush " + std::to_string(b.style) + " " + std::to_string(b.colour) + " " + std::to_string(b.pattern.width));
    }
    HGDIOBJ CreateFontIndirect(const emf::Font& f) override
    {
        return make("font " + std::to_string(f.height) + " " + f.faceName);
    }
    // Only n from 0 to 255 lands in the range that SelectObject reports as stock.
    HGDIOBJ GetStockObject(int n) override { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x10000 + n)); }
    HGDIOBJ SelectObject(HGDIOBJ h) override
    {
        const auto v = reinterpret_cast<std::uintptr_t>(h);
        // Stock range tested before the map, so stock selections log their index, e.g. handle
        // 0x10005 logs "SelectObject stock 5".
        if (v >= 0x10000 && v < 0x10100) {
            log.push_back("SelectObject stock " + std::to_string(v - 0x10000));
        } else if (objects.count(v) != 0) {
            log.push_back("SelectObject " + objects[v]);
        } else {
            // An unknown handle logs nothing; only the flag records it.
            badSelect = true;
        }
        // No previous object is ever reported, so a player that reselects the returned handle
        // passes nullptr.
        return nullptr;
    }
    BOOL DeleteObject(HGDIOBJ h) override
    {
        const auto v = reinterpret_cast<std::uintptr_t>(h);
        // Stock handles are not in the map, so deleting one also sets the flag; the call still
        // reports success.
        if (objects.erase(v) == 0)
            badSelect = true;
        return TRUE;
    }
    int IntersectClipRect(int l, int t, int r, int b) override { return note("IntersectClipRect", {l, t, r, b}), 0; }
    int ExtSelectClipRgn(const std::vector<RECT>& rects, int mode) override
    {
        // Mode first, then four values per rectangle in left, top, right, bottom order.
        std::vector<long> v{mode};
        for (const RECT& r : rects)
            v.insert(v.end(), {r.left, r.top, r.right, r.bottom});
        return note("ExtSelectClipRgn", v), 0;
    }
    BOOL MoveToEx(int x, int y) override { return note("MoveToEx", {x, y}), TRUE; }
    BOOL LineTo(int x, int y) override { return note("LineTo", {x, y}), TRUE; }
    BOOL Rectangle(int l, int t, int r, int b) override { return note("Rectangle", {l, t, r, b}), TRUE; }
    BOOL Ellipse(int l, int t, int r, int b) override { return note("Ellipse", {l, t, r, b}), TRUE; }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) override { return note("RoundRect", {l, t, r, b, w, h}), TRUE; }
    BOOL Pie(int l, int t, int r, int b, int a, int c, int d, int e) override { return note("Pie", {l, t, r, b, a, c, d, e}), TRUE; }
    BOOL Polyline(const std::vector<POINT>& p) override { return points("Polyline", p), TRUE; }
    BOOL Polygon(const std::vector<POINT>& p) override { return points("Polygon", p), TRUE; }
    BOOL PolyBezier(const std::vector<POINT>& p) override { return points("PolyBezier", p), TRUE; }
    BOOL PolyPolygon(const std::vector<POINT>& p, const std::vector<int>& c) override
    {
        // Counts go on their own log line before the flattened points line.
        std::vector<long> v(c.begin(), c.end());
        note("PolyPolygon counts", v);
        return points("PolyPolygon", p), TRUE;
    }
    // Returns the requested colour as the colour set.
    COLORREF SetPixelV(int x, int y, COLORREF c) override { return note("SetPixelV", {x, y, static_cast<long>(c)}), c; }
    BOOL FillRgn(const std::vector<RECT>& rects, HGDIOBJ brush) override
    {
        const auto v = reinterpret_cast<std::uintptr_t>(brush);
        if (objects.count(v) == 0 && !(v >= 0x10000 && v < 0x10100))
            badSelect = true;
        std::vector<long> n;
        for (const RECT& r : rects)
            n.insert(n.end(), {r.left, r.top, r.right, r.bottom});
        return note("FillRgn", n), TRUE;
    }
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const std::vector<int>& dx) override
    {
        std::vector<long> v{x, y, static_cast<long>(options)};
        if (rect != nullptr)
            v.insert(v.end(), {rect->left, rect->top, rect->right, rect->bottom});
        // Whether a rectangle was passed shows only in the number of values, since the spacing
        // widths follow directly after it.
        v.insert(v.end(), dx.begin(), dx.end());
        note("ExtTextOut " + text, v);
        return TRUE;
    }
    int StretchDIBits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const PixelBuffer& p, DWORD rop) override
    {
        // A copy of the last bitmap is kept so tests can inspect the pixels that were handed over.
        lastPicture = p;
        note("StretchDIBits", {xd, yd, wd, hd, xs, ys, ws, hs, p.width, p.height, static_cast<long>(rop)});
        // Reports the source height as the number of lines drawn.
        return hs;
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) override { return note("PatBlt", {x, y, w, h, static_cast<long>(rop)}), TRUE; }

    PixelBuffer lastPicture;

    // The calls whose text starts with `prefix`.
    std::vector<std::string> calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& s : log)
            if (s.rfind(prefix, 0) == 0)
                out.push_back(s);
        return out;
    }

private:
    // For example, note("LineTo", {3, 4}) logs "LineTo 3 4"; an empty list logs the name alone.
    void note(const std::string& name, const std::vector<long>& values)
    {
        std::ostringstream s;
        s << name;
        for (long v : values)
            s << ' ' << v;
        log.push_back(s.str());
    }
    // Points are flattened to x, y pairs in order.
    void points(const std::string& name, const std::vector<POINT>& p)
    {
        std::vector<long> v;
        for (const POINT& q : p)
            v.insert(v.end(), {q.x, q.y});
        note(name, v);
    }
    HGDIOBJ make(const std::string& what)
    {
        // Post-increment: the first object is 0x100000, the next 0x100001.
        const std::uintptr_t h = _nNext++;
        objects[h] = what;
        return reinterpret_cast<HGDIOBJ>(h);
    }
    // Starts well above the stock range 0x10000 to 0x100FF.
    std::uintptr_t _nNext = 0x100000;
};

// Paints filled rectangles in the selected brush's colour, pixels and stretched bitmaps on a picture.
class PaintSink : public emf::Sink {
public:
    // The picture starts all white.
    explicit PaintSink(int w, int h) : picture(w, h, pixelRgb(255, 255, 255)) {}
    PixelBuffer picture;

    HGDIOBJ CreateBrushIndirect(const emf::Brush& b) override
    {
        // A null-style brush is stored as 0xFFFFFFFF, which Rectangle treats as "paint nothing".
        // The handle is the 1-based position in _aBrushes, so handles are never 0.
        _aBrushes.push_back(b.style == emf::BS_NULL ? 0xFFFFFFFFu : b.colour);
        return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(_aBrushes.size()));
    }
    // Only the white stock brush has a handle. Other stock objects come back as nullptr, which
    // SelectObject ignores.
    HGDIOBJ GetStockObject(int n) override { return n == emf::WHITE_BRUSH ? reinterpret_cast<HGDIOBJ>(std::uintptr_t{0x7777}) : nullptr; }
    HGDIOBJ SelectObject(HGDIOBJ h) override
    {
        const auto v = reinterpret_cast<std::uintptr_t>(h);
        // Unknown handles, including nullptr and pens, leave the current brush as it was.
        if (v == 0x7777)
            _nBrush = RGB(255, 255, 255);
        else if (v >= 1 && v <= _aBrushes.size())
            _nBrush = _aBrushes[v - 1];
        return nullptr;
    }
    BOOL Rectangle(int l, int t, int r, int b) override
    {
        // With a hollow brush nothing is drawn, not even an outline.
        if (_nBrush == 0xFFFFFFFFu)
            return TRUE;
        // Corners are swapped into order and right and bottom are exclusive, so Rectangle(4, 4, 2,
        // 2) fills the same 2x2 pixels as Rectangle(2, 2, 4, 4).
        fill(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b),
             pixelRgb(GetRValue(_nBrush), GetGValue(_nBrush), GetBValue(_nBrush)));
        return TRUE;
    }
    COLORREF SetPixelV(int x, int y, COLORREF c) override
    {
        fill(x, y, x + 1, y + 1, pixelRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        return c;
    }
    int StretchDIBits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const PixelBuffer& p, DWORD) override
    {
        // Non-positive sizes draw nothing and return 0, so mirrored stretches are not painted.
        if (wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0)
            return 0;
        for (int y = 0; y < hd; ++y)
            for (int x = 0; x < wd; ++x) {
                // Nearest-neighbour mapping by integer division. With wd = 4 and ws = 2,
                // destination x 0 and 1 read source 0, and x 2 and 3 read source 1.
                const int sx = xs + x * ws / wd, sy = ys + y * hs / hd;
                // Source positions outside p are skipped, leaving the picture's pixel as it was.
                if (sx >= 0 && sy >= 0 && sx < p.width && sy < p.height)
                    fill(xd + x, yd + y, xd + x + 1, yd + y + 1, p.pixel(sx, sy));
            }
        return hs;
    }

private:
    // Clips to the picture; l and t are inclusive, r and b exclusive.
    void fill(int l, int t, int r, int b, std::uint32_t colour)
    {
        for (int y = std::max(t, 0); y < std::min(b, picture.height); ++y)
            for (int x = std::max(l, 0); x < std::min(r, picture.width); ++x)
                picture.setPixel(x, y, colour);
    }
    // Brush colours in creation order; handle n refers to entry n - 1.
    std::vector<COLORREF> _aBrushes;
    // Current fill colour; white until a brush is selected.
    COLORREF _nBrush = RGB(255, 255, 255);
};

} // namespace codectest
