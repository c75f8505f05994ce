// OBJECTGIFFILE: a canvas area as a GIF file.
#include "graphics/graphics.h"
#include "graphics/imageGif.h"
#include "graphics/pictureObjects.h"
#include "platform/gdi/bitmapPixels.h"

#include <algorithm>

void ObjectGifFile::draw()
{
    if (!_oGraphics)
        return;
    HDC src = areaSource();
    int x, y, w, h;
    areaRect(x, y, w, h);
    PixelBuffer area;
    if (!gdiReadLogicalArea(src, x, y, w, h, area)) {
        _nFault = PictureFault::NotMade;
        return;
    }
    // The GIF writer takes its rows bottom-up: it gets the area upside down and writes it upright.
    PixelBuffer flipped(area.width, area.height);
    for (int r = 0; r < area.height; ++r)
        std::copy_n(area.row(area.height - 1 - r), area.width, flipped.row(r));
    saveImageGif(_cFile, flipped, &_nFault);
}
