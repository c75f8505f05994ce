// OBJECTCLIPREGION: restricts later drawing to one rectangle; draws itself when it is made.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

#include <algorithm>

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
        x = heldPixel(wholeWide(_fPosX * g._fFactorX) + g._nOffsetX);
        y = heldPixel(wholeWide(_fPosY * g._fFactorY) + g._nOffsetY);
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
    // Pixels are those of the device canvas, lower left at (0, 0): the logical units every DC of the
    // kit maps upward. Each DC takes the rectangle through its own mapping, so the region lands on the
    // named pixels whether the context covers the whole canvas or a part of it, and whether the DC is
    // mapped by the canvas (memory, printer page, metafile, backing bitmap) or by a window's view.
    // The region takes in the right column and the top row, as the rectangle object does.
    // Edges are held within half the pixel range, so that the region's width and height stay numbers.
    const auto edge = [](long long v) { return static_cast<LONG>(std::clamp(v, -kPixelLimit / 2, kPixelLimit / 2)); };
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        POINT corner[2] = {{edge(x), edge(static_cast<long long>(y) + h)}, {edge(static_cast<long long>(x) + w), edge(y)}};
        LPtoDP(dc, corner, 2);
        HRGN region = CreateRectRgn(edge(corner[0].x), edge(corner[0].y), edge(corner[1].x + 1LL), edge(corner[1].y + 1LL));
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
