// OBJECTERASECANVAS: fills the canvas with the background colour.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

void ObjectEraseCanvas::draw()
{
    Graphics& g = *_oGraphics;
    // The rectangle starts one unit below the origin's y and spans the canvas's W by H units.
    const LONG x0 = g._oOrigin.x, y0 = g._oOrigin.y - 1, W = g._oDim.cx, H = g._oDim.cy;
    for (int pass = 1; pass <= 2; ++pass) {
        // A null context ends the loop, so pass 2 is skipped when pass 1 has none.
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        RECT r{x0, y0, x0 + W, y0 + H};
        // Each pass makes its own brush and deletes it after the old selection is put back.
        HBRUSH brush = CreateSolidBrush(g._nBackgrColor);
        HGDIOBJ old = SelectObject(dc, brush);
        FillRect(dc, &r, brush);
        if (old)
            SelectObject(dc, old);
        DeleteObject(brush);
    }
}
