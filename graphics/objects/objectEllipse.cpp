// OBJECTELLIPSE: a whole ellipse or circle, outlined and, when asked, filled.
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/objects/ellipseBox.h"
#include "graphics/graphics.h"

void ObjectEllipse::draw()
{
    Graphics& g = *_oGraphics;
    const RECT box = ellipseBox(g, _fX, _fY, _fRadiusX, _fRadiusY, _nAlign);
    const bool filled = objectrules::curvedFigureFilled(g, _nFill == 1);
    objectrules::drawFigure(*this, g, filled, [&](HDC dc) { Ellipse(dc, box.left, box.top, box.right, box.bottom); });
}
