// OBJECTERASEAREA: an area filled with the background colour.
#include "graphics/objects/extraObjects.h"
#include "graphics/graphics.h"

AreaPixels areaPixels(Graphics& g, double x, double y, double width, double height, int align)
{
    AreaPixels a{whole(x * g._fFactorX) + g._nOffsetX, whole(y * g._fFactorY) + g._nOffsetY,
                 whole(width * g._fFactorX), whole(height * g._fFactorY)};
    if (align > 0) {
        double dx = a.x, dy = a.y;
        g.getOriginPoint(dx, dy, a.w, a.h, align);
        a.x = whole(dx);
        a.y = whole(dy);
    }
    return a;
}

Graphics& Graphics::paintEraseArea(double x, double y, double width, double height, int align)
{
    ObjectEraseArea o(this, x, y, width, height, align);
    return run(o);
}

void ObjectEraseArea::draw()
{
    Graphics& g = *_oGraphics;
    const AreaPixels a = areaPixels(g, _fX, _fY, _fWidth, _fHeight, _nAlign);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        // The far edges of the rectangle are exclusive: an area of w x h pixels fills w-1 x h-1.
        RECT r;
        SetRect(&r, a.x, a.y, a.x + a.w - 1, a.y + a.h - 1);
        HBRUSH brush = CreateSolidBrush(g._nBackgrColor);
        HGDIOBJ old = SelectObject(dc, brush);
        FillRect(dc, &r, brush);
        SelectObject(dc, old);
        DeleteObject(brush);
    }
}
