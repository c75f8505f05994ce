// OBJECTENHMETA: an enhanced metafile played into a box of the canvas, or over the whole canvas.
#include "graphics/graphics.h"
#include "graphics/pictureObjects.h"
#include "platform/gdi/emfDcSink.h"

void ObjectEnhMeta::draw()
{
    if (!_oGraphics || !_oGraphics->_oDevice)
        return;
    Graphics& g = *_oGraphics;
    LONG x, y, w, h;
    if (_fWidth == 0.0 || _fHeight == 0.0) {
        x = g._nOffsetX;
        y = g._nOffsetY;
        w = g._oDim.cx;
        h = g._oDim.cy;
    } else {
        x = whole(_fPosX * g._fFactorX) + g._nOffsetX;
        y = whole(_fPosY * g._fFactorY) + g._nOffsetY;
        w = whole(_fWidth * g._fFactorX);
        h = whole(_fHeight * g._fFactorY);
        if (_nAlign > 0) {
            double dx = x, dy = y;
            g.getOriginPoint(dx, dy, w, h, static_cast<int>(_nAlign));
            x = whole(dx);
            y = whole(dy);
        }
    }
    if (w <= 0 || h <= 0)
        return;
    HENHMETAFILE mf = GetEnhMetaFileA(_cFile.c_str());
    if (!mf)
        return;
    const RECT play{0, 0, w, h};
    // The box's top edge counted from the top of the drawing area; a window's own toolbar above that
    // area is added back by the window origin below.
    const LONG top = g._oDevice->canvasArea().Height() - g._nTopSpace - y - h;
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        POINT wo{}, vo{};
        SIZE we{}, ve{};
        GetWindowOrgEx(dc, &wo);
        GetWindowExtEx(dc, &we);
        GetViewportOrgEx(dc, &vo);
        GetViewportExtEx(dc, &ve);
        // One to one, y downward, logical (0, 0) at the box's upper-left pixel below a toolbar.
        SetWindowOrgEx(dc, 0, -g._nTopSpace, nullptr);
        SetWindowExtEx(dc, w, h, nullptr);
        SetViewportOrgEx(dc, x, top, nullptr);
        SetViewportExtEx(dc, w, h, nullptr);
        PlayEnhMetaFile(dc, mf, &play);
        SetWindowOrgEx(dc, wo.x, wo.y, nullptr);
        SetWindowExtEx(dc, we.cx, we.cy, nullptr);
        SetViewportOrgEx(dc, vo.x, vo.y, nullptr);
        SetViewportExtEx(dc, ve.cx, ve.cy, nullptr);
    }
    DeleteEnhMetaFile(mf);
}
