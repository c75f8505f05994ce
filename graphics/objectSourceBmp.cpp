// OBJECTSOURCEBMP: a bitmap placed at a point, stretched to a box, at the world origin, tiled or
// stretched over the canvas, turned or mirrored first, one colour optionally transparent.
#include "graphics/graphics.h"
#include "graphics/imageFunct.h"
#include "graphics/pictureDraw.h"
#include "graphics/pictureObjects.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gui/window.h"

namespace {

// The picture of the source (upright, top-down); empty when the source gives none.
PixelBuffer sourcePicture(const ImageSource& s, HDC dc)
{
    PixelBuffer picture;
    HBITMAP loaded = nullptr;
    switch (s.kind) {
    case ImageSource::Text:
        if (imageFileExists(s.text)) {
            LONG w = 0, h = 0;
            loaded = loadImageChain(s.text, w, h, dc);
        } else {
            loaded = loadBitmapResource(s.text);
        }
        break;
    case ImageSource::ModuleResource:
        loaded = loadBitmapResource(s.text, s.module);
        break;
    case ImageSource::Bitmap:
        // The caller's bitmap: its pixels are copied, the bitmap itself is left alone.
        gdiBitmapPixels(s.bitmap, picture);
        return picture;
    default:
        break;
    }
    if (loaded) {
        gdiBitmapPixels(loaded, picture);
        DeleteObject(loaded);
    }
    return picture;
}

} // namespace

void ObjectSourceBmp::draw()
{
    if (!_oGraphics)
        return;
    Graphics& g = *_oGraphics;
    // Turning and tiling big pictures takes a while: the busy pointer covers it, whatever happens.
    BusyPointerScope busy(g._oDevice ? g._oDevice->pointerWindow() : nullptr);
    HDC dc1 = selectDrawDc(1);
    PixelBuffer picture = sourcePicture(_uSource, dc1);
    if (picture.isNull())
        return;
    if (_nTurn != 0)
        picture = turnedPicture(picture, _nTurn);
    const int W = picture.width, H = picture.height;

    int TW = W, TH = H;
    bool stretch = false, tiles = false;
    if (_nAlign == 101) {
    } else if (_nAlign == 102) {
        TW = g._oDim.cx;
        TH = g._oDim.cy;
        tiles = true;
    } else if (_nAlign == 103) {
        TW = g._oDim.cx;
        TH = g._oDim.cy;
        stretch = true;
    } else if (_fWidth != 0.0 && _fHeight != 0.0) {
        TW = whole(_fWidth * g._fFactorX);
        TH = whole(_fHeight * g._fFactorY);
        stretch = true;
    }
    if (TW <= 0 || TH <= 0)
        return;

    int x, y;
    if (_nAlign >= 101 && _nAlign <= 103) {
        x = g._nOffsetX;
        y = g._nOffsetY;
    } else {
        x = whole(_fPosX * g._fFactorX) + g._nOffsetX;
        y = whole(_fPosY * g._fFactorY) + g._nOffsetY;
        if (_nAlign > 0) {
            double dx = x, dy = y;
            g.getOriginPoint(dx, dy, TW, TH, _nAlign);
            x = whole(dx);
            y = whole(dy);
        }
    }

    // The key colour: an RGB value (red in the low byte), or the upper-left pixel of the turned picture.
    std::uint32_t key = 0;
    if (_lTransparency) {
        if (_nTransColor == 9999)
            key = picture.pixel(0, 0) & 0xFFFFFFu;
        else
            key = (GetRValue(_nTransColor) << 16) | (GetGValue(_nTransColor) << 8) | GetBValue(_nTransColor);
    }

    if (stretch)
        picture = stretchedPicture(picture, TW, TH);
    else if (tiles)
        picture = tiledPicture(picture, TW, TH);

    HDC dc2 = selectDrawDc(2);
    if (!_lTransparency) {
        drawPictureUpright(dc1, x, y, picture);
        drawPictureUpright(dc2, x, y, picture);
        return;
    }
    if (g._pRefreshMemDc) {
        // Composed off-screen over the backing bitmap, then put on the window and the backing bitmap.
        PixelBuffer background;
        if (gdiReadLogicalArea(g._pRefreshMemDc, x, y, TW, TH, background))
            picture = keyedOver(picture, background, key);
        drawPictureUpright(dc1, x, y, picture);
        drawPictureUpright(g._pRefreshMemDc, x, y, picture);
        return;
    }
    drawPictureKeyed(dc1, x, y, picture, key);
}
