// OBJECTCROSS: five pixels in the line colour in the shape of a plus sign at a world point.
#include "graphics/graphics.h"
#include "graphics/shapefile/shapeObjects.h"

void ObjectCross::draw()
{
    Graphics& g = *_oGraphics;
    // Held within the pixel range after the offset is added, so that the arms cannot overflow.
    const LONG x = heldPixel(wholeWide(_fX * g._fFactorX) + g._nOffsetX);
    const LONG y = heldPixel(wholeWide(_fY * g._fFactorY) + g._nOffsetY);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        const int oldRop = SetROP2(dc, g._nRasterMode);
        SetPixelV(dc, x, y, g._nLineColor);
        SetPixelV(dc, x - 1, y, g._nLineColor);
        SetPixelV(dc, x + 1, y, g._nLineColor);
        SetPixelV(dc, x, y - 1, g._nLineColor);
        SetPixelV(dc, x, y + 1, g._nLineColor);
        SetROP2(dc, oldRop);
    }
}
