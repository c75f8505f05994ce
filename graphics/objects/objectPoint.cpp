// OBJECTPOINT: one pixel in the line colour.
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

void ObjectPoint::draw()
{
    const Graphics& g = *_oGraphics;
    const POINT p = objectrules::toDevice(g, _fX, _fY);
    // Both passes draw the same pixel. The loop ends at the first pass that has no DC.
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        // The pixel is combined with the canvas by the context's raster mode, and the mode is
        // restored afterwards.
        const int oldRop = SetROP2(dc, g._nRasterMode);
        SetPixelV(dc, p.x, p.y, g._nLineColor);
        SetROP2(dc, oldRop);
    }
}
