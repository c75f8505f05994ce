// OBJECTCLIPREGION: restricts later drawing to one rectangle; draws itself when it is made.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

ObjectClipRegion::ObjectClipRegion(Graphics* g, GraphicsDevice* device, double x, double y, double width,
                                   double height, int world, int align)
    : ObjectShape(g), _oClipDevice(device), _fPosX(x), _fPosY(y), _fWidth(width), _fHeight(height),
      _nWorld(static_cast<std::uint32_t>(world)), _nAlign(static_cast<std::uint32_t>(align))
{
    if (_oClipDevice)
        _oClipDevice->draw(*this);
}

void ObjectClipRegion::draw()
{
    Graphics& g = *_oGraphics;
    LONG x, y, w, h;
    if (_nWorld == 1) {
        x = whole(_fPosX * g._fFactorX) + g._nOffsetX;
        y = whole(_fPosY * g._fFactorY) + g._nOffsetY;
        w = whole(_fWidth * g._fFactorX);
        h = whole(_fHeight * g._fFactorY);
    } else {
        x = whole(_fPosX);
        y = whole(_fPosY);
        w = whole(_fWidth);
        h = whole(_fHeight);
    }
    if (_nAlign > 0) {
        double fx = x, fy = y;
        g.getOriginPoint(fx, fy, w, h, static_cast<int>(_nAlign));
        x = whole(fx);
        y = whole(fy);
    }
    g._nClipX = static_cast<std::uint32_t>(x);
    g._nClipY = static_cast<std::uint32_t>(y);
    g._nClipWidth = static_cast<std::uint32_t>(w);
    g._nClipHeight = static_cast<std::uint32_t>(h);
    g._lClipSet = true;
    LONG left, top, right, bottom;
    if (g._oDevice && g._oDevice->deviceType() == 1) {
        const LONG H = _oClipDevice ? _oClipDevice->canvasArea().Height() : 0;
        left = x;
        top = H - y - h;
        right = x + w;
        bottom = H - y;
    } else {
        left = x;
        top = g._nMaxHeight - y - h;
        right = x + w;
        bottom = g._nMaxHeight - y + g._nTopSpace;
    }
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        HRGN region = CreateRectRgn(left, top - 1, right + 1, bottom);
        SelectClipRgn(dc, region);
        DeleteObject(region);
    }
}

ObjectClipNone::ObjectClipNone(Graphics* g, GraphicsDevice* device) : ObjectShape(g)
{
    if (device)
        device->draw(*this);
}

void ObjectClipNone::draw()
{
    Graphics& g = *_oGraphics;
    g._nClipX = g._nClipY = g._nClipWidth = g._nClipHeight = 0;
    g._lClipSet = false;
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        SelectClipRgn(dc, nullptr);
    }
}
