// OBJECTSAVEDAREA and GRAPHICS:SETSAVEAREA: an area of a screen window's backing bitmap kept in a
// bitmap of its own and painted back, at its place or elsewhere.
#include "graphics/objects/extraObjects.h"
#include "graphics/graphics.h"

#include <algorithm>

Graphics& Graphics::setSaveArea(double x, double y, double width, double height, int align)
{
    if (!_pRefreshMemDc)
        return *this;
    if (_pSaveMemDc)
        internFreeSavedBmp();
    AreaPixels a = areaPixels(*this, x, y, width, height, align);
    // The copy is never larger than the backing bitmap, and a negative size keeps nothing: a huge
    // or negative request cannot ask for a bitmap beyond what the window holds.
    BITMAP bm;
    if (GetObjectA(_pRefreshBmp, sizeof bm, &bm) == sizeof bm) {
        a.w = std::clamp<LONG>(a.w, 0, bm.bmWidth);
        a.h = std::clamp<LONG>(a.h, 0, bm.bmHeight);
    } else {
        a.w = std::max<LONG>(a.w, 0);
        a.h = std::max<LONG>(a.h, 0);
    }
    HDC memDc = CreateCompatibleDC(_pRefreshMemDc);
    HBITMAP bmp = CreateCompatibleBitmap(_pRefreshMemDc, a.w, a.h);
    if (!bmp)
        bmp = CreateBitmap(a.w, a.h, 1, 1, nullptr);
    HBITMAP old = static_cast<HBITMAP>(SelectObject(memDc, bmp));
    setSavedArea(memDc, bmp, old);
    BitBlt(memDc, 0, 0, a.w, a.h, _pRefreshMemDc, a.x, a.y, SRCCOPY);
    return *this;
}

Graphics& Graphics::paintSavedArea(double x, double y, double width, double height, int align)
{
    if (!_pSaveMemDc)
        return *this;
    ObjectSavedArea o(this, x, y, width, height, align);
    return run(o);
}

void ObjectSavedArea::draw()
{
    Graphics& g = *_oGraphics;
    if (!g._pSaveMemDc)
        return;
    const AreaPixels a = areaPixels(g, _fX, _fY, _fWidth, _fHeight, _nAlign);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        BitBlt(dc, a.x, a.y, a.w, a.h, g._pSaveMemDc, 0, 0, SRCCOPY);
    }
}
