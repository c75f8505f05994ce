// OBJECTPOINTCOLOR: reads the colour of one canvas pixel.
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

void ObjectPointColor::draw()
{
    const Graphics& g = *_oGraphics;
    const POINT p = objectrules::toDevice(g, _fX, _fY);
    HDC dc = selectDrawDc(g.getDeviceType() == 0 ? 2 : 1);
    _nColor = dc ? GetPixel(dc, p.x, p.y) : 0xFFFFFFFFu;
}
