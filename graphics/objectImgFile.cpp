// OBJECTIMGFILE: a canvas area saved through the picture service (SAVEIMAGEOLE).
#include "graphics/graphics.h"
#include "graphics/imageFunct.h"
#include "graphics/pictureObjects.h"
#include "platform/gdi/bitmapPixels.h"

void ObjectImgFile::draw()
{
    if (!_oGraphics)
        return;
    HDC src = areaSource();
    int x, y, w, h;
    areaRect(x, y, w, h);
    PixelBuffer area;
    // If the area cannot be read, the fault is set to NotMade and no file is written.
    if (!gdiReadLogicalArea(src, x, y, w, h, area)) {
        _nFault = PictureFault::NotMade;
        return;
    }
    HBITMAP bmp = gdiBitmapFromPixels(area);
    SAVEIMAGEOLE(_cFile, bmp, GetStockObject(DEFAULT_PALETTE), &_nFault);
    // The bitmap built from the pixels is deleted after saving, and a null result from
    // gdiBitmapFromPixels is skipped.
    if (bmp)
        DeleteObject(bmp);
}
