// OBJECTELLIPSE: a whole ellipse or circle, outlined and, when asked, filled.
#include "graphics/extras/objectRules.h"
#include "graphics/extras/primitiveObjects.h"
#include "graphics/extras/ellipseBox.h"
#include "graphics/graphics.h"

void ObjectEllipse::draw()
{
    Graphics& g = *_oGraphics;
    const RECT box = ellipseBox(g, _fX, _fY, _fRadiusX, _fRadiusY, _nAlign);
    bool filled = _nFill == 1;
    if (filled && g._nFillPattern == 160)
        filled = false; // 160: no fill for the curved figures
    const objectrules::FillCode code = objectrules::splitFillCode(g._nFillPattern);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        objectrules::FigureScope scope(dc, g, filled, code);
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
    }
}
