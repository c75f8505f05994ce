// The backing bitmap of a screen window: building it with the upward mapping, copying areas back.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

// Creates the backing bitmap's memory DC and bitmap and keeps them in the context, _pRefreshBmpOld
// holding the bitmap they replaced, for pass 2 of later objects and for refresh copies.
void ObjectRefreshBmpGen::draw()
{
    Graphics& g = *_oGraphics;
    const LONG w = g._oDim.cx, h = g._oDim.cy;
    const LONG x0 = g._oOrigin.x, y0 = g._oOrigin.y;
    const LONG t = g._nTopSpace;
    HDC dc = selectDrawDc(1);
    g._pRefreshMemDc = CreateCompatibleDC(dc);
    // The mapping is the window's upward one, with a y scale of -1 and the top space as window
    // origin: with h = 400 and t = 30, logical y 30 lands on device row 399 and y 429 on row 0.
    SetMapMode(g._pRefreshMemDc, MM_ANISOTROPIC);
    SetWindowOrgEx(g._pRefreshMemDc, 0, t, nullptr);
    SetWindowExtEx(g._pRefreshMemDc, w, -h, nullptr);
    SetViewportOrgEx(g._pRefreshMemDc, 0, h - 1, nullptr);
    SetViewportExtEx(g._pRefreshMemDc, w, h, nullptr);
    // The bitmap covers the origin offset, the canvas and the top space.
    g._pRefreshBmp = CreateCompatibleBitmap(dc, x0 + w, y0 + h + t);
    g._pRefreshBmpOld = SelectObject(g._pRefreshMemDc, g._pRefreshBmp);
    // The area is filled with the background colour so that the bitmap starts as an erased canvas.
    RECT r{x0, y0 - 1, w, h};
    HBRUSH brush = CreateSolidBrush(g._nBackgrColor);
    HGDIOBJ old = SelectObject(g._pRefreshMemDc, brush);
    FillRect(g._pRefreshMemDc, &r, brush);
    SelectObject(g._pRefreshMemDc, old);
    DeleteObject(brush);
}

void ObjectRefreshBmp::draw()
{
    Graphics& g = *_oGraphics;
    const LONG left = _oArea.Left();
    // The copy starts one row below the area's bottom, the same y - 1 shift the drawing objects
    // use.
    const LONG bottom = _oArea.Bottom() - 1;
    const LONG width = _oArea.Width();
    const LONG height = _oArea.Height();
    // The source point is moved by the scroll offsets, so a scrolled window copies the part of the
    // bitmap that it shows.
    const LONG sx = left + g._nScrollOffsX;
    const LONG sy = bottom + g._nScrollOffsY;
    // An empty area copies nothing.
    if (width > 0 && height > 0) {
        HDC dc = selectDrawDc(1);
        BitBlt(dc, left, bottom, width, height, g._pRefreshMemDc, sx, sy, SRCCOPY);
    }
}
