// OBJECTBMPFILE: a canvas area as a BMP file; and the area rule the three area writers share.
#include "graphics/graphics.h"
#include "graphics/imageBmp.h"
#include "graphics/pictureObjects.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/sys/files.h"


HDC ObjectAreaFile::areaSource() const
{
    if (!_oGraphics || !_oGraphics->_oDevice)
        return nullptr;
    return selectDrawDc(_oGraphics->_oDevice->deviceType() == 0 ? 2 : 1);
}

void ObjectAreaFile::areaRect(int& x, int& y, int& w, int& h) const
{
    const Graphics& g = *_oGraphics;
    if (_fWidth == 0.0 || _fHeight == 0.0) {
        x = g._oOrigin.x;
        y = g._oOrigin.y;
        w = g._oDim.cx;
        h = g._oDim.cy;
    } else {
        x = whole(_fPosX * g._fFactorX) + g._nOffsetX;
        y = whole(_fPosY * g._fFactorY) + g._nOffsetY;
        w = whole(_fWidth * g._fFactorX);
        h = whole(_fHeight * g._fFactorY);
        if (_nAlign > 0) {
            double dx = x, dy = y;
            _oGraphics->getOriginPoint(dx, dy, w, h, _nAlign);
            x = whole(dx);
            y = whole(dy);
        }
    }
    clampPictureArea(x, y, w, h, g._oDim.cx, g._oDim.cy);
}

void ObjectBmpFile::draw()
{
    if (!_oGraphics)
        return;
    HDC src = areaSource();
    int x, y, w, h;
    areaRect(x, y, w, h);
    PixelBuffer area;
    // An area that cannot be read leaves a new file with length 0 and an old one whole; a write cut short (a full disk)
    // leaves no new file and the old one as it was, so that the caller sees nothing was written.
    if (!gdiReadLogicalArea(src, x, y, w, h, area)) {
        createEmptyIfMissing(_cFile);
        _nFault = PictureFault::NotMade;
        return;
    }
    writeBmpFile(_cFile, area, &_nFault);
}
