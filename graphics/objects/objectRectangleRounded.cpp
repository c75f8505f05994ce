// OBJECTRECTANGLEROUNDED: a rectangle with rounded corners.
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

void ObjectRectangleRounded::draw()
{
    Graphics& g = *_oGraphics;
    // The reference point is moved to the lower-left corner in world units, before the mapping.
    if (_nAlign != 0)
        g.getOriginPoint(_fX, _fY, _fWidth, _fHeight, _nAlign);
    const POINT p = objectrules::toDevice(g, _fX, _fY);
    const LONG w = whole(_fWidth * g._fFactorX), h = whole(_fHeight * g._fFactorY);
    const LONG cw = whole(_fCornerWidth * g._fFactorX), ch = whole(_fCornerHeight * g._fFactorY);
    // One pixel further right and down than the box, as the platform leaves out those edges.
    objectrules::drawFigure(*this, g, objectrules::curvedFigureFilled(g, _wFill == 1),
                            [&](HDC dc) { RoundRect(dc, p.x, p.y - 1, p.x + w + 1, p.y + h, cw, ch); });
}
