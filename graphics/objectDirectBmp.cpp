// OBJECTDIRECTBMP: a picture file rendered straight into the canvas, at its own size at the device's
// resolution or stretched to a box.
#include "graphics/graphics.h"
#include "graphics/pictureDraw.h"
#include "graphics/pictureObjects.h"
#include "platform/gdi/pictureLoader.h"

void ObjectDirectBmp::draw()
{
    if (!_oGraphics)
        return;
    Graphics& g = *_oGraphics;
    LoadedPicture picture;
    // A file that is missing or cannot be loaded draws nothing and leaves the canvas as it was.
    if (!pictureFileExists(_cFile) || !loadPictureFile(_cFile, picture))
        return;
    HDC dc1 = selectDrawDc(1);
    LONG w, h;
    if (_fWidth == 0.0 || _fHeight == 0.0) {
        // With no box, the HIMETRIC size (2540 to the inch) becomes device pixels: a width of 2540
        // at 96 pixels per inch gives 96.
        w = pictureMulDiv(picture.himetricWidth, GetDeviceCaps(dc1, LOGPIXELSX), 2540);
        h = pictureMulDiv(picture.himetricHeight, GetDeviceCaps(dc1, LOGPIXELSY), 2540);
    } else {
        w = whole(_fWidth * g._fFactorX);
        h = whole(_fHeight * g._fFactorY);
    }
    // An empty box, or one above 2^26 pixels (8192 x 8192), is skipped, which caps the size of the
    // stretched buffer.
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > (1LL << 26))
        return;
    LONG x = whole(_fPosX * g._fFactorX) + g._nOffsetX;
    LONG y = whole(_fPosY * g._fFactorY) + g._nOffsetY;
    if (_nAlign > 0) {
        double dx = x, dy = y;
        g.getOriginPoint(dx, dy, w, h, static_cast<int>(_nAlign));
        x = whole(dx);
        y = whole(dy);
    }
    // The picture is stretched once and the same pixels go to both drawing contexts.
    const PixelBuffer shown = stretchedPicture(picture.pixels, w, h);
    drawPictureUpright(dc1, x, y, shown);
    drawPictureUpright(selectDrawDc(2), x, y, shown);
}
