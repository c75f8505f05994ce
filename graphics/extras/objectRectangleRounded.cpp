// OBJECTRECTANGLEROUNDED: a rectangle with rounded corners.
#include "graphics/extras/objectRules.h"
#include "graphics/extras/primitiveObjects.h"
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
    bool filled = _wFill == 1;
    if (filled && g._nFillPattern == 160)
        filled = false;
    const objectrules::FillCode code = objectrules::splitFillCode(g._nFillPattern);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        objectrules::FigureScope scope(dc, g, filled, code);
        // One pixel further right and down than the box, as the platform leaves out those edges.
        RoundRect(dc, p.x, p.y - 1, p.x + w + 1, p.y + h, cw, ch);
    }
}
