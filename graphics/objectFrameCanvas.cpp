// OBJECTFRAMECANVAS: a frame along the edge of the canvas with the current line pen.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

void ObjectFrameCanvas::draw()
{
    Graphics& g = *_oGraphics;
    const LONG X0 = g._oOrigin.x, Y0 = g._oOrigin.y - 1, W = g._oDim.cx, H = g._oDim.cy;
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        // The hollow brush keeps Rectangle from filling the canvas, so only the outline is drawn.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        HPEN pen = CreatePen(g._nLinePattern, g._nLineWidth, g._nLineColor);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // A transparent background leaves the gaps of a dashed or dotted pen unpainted.
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        Rectangle(dc, X0, Y0, X0 + W, Y0 + H);
        SetBkMode(dc, oldMode);
        if (oldPen)
            SelectObject(dc, oldPen);
        // The pen is deleted only after the old pen is selected again, so it is no longer in use
        // by the DC; the stock brush is put back and never deleted.
        DeleteObject(pen);
        if (oldBrush)
            SelectObject(dc, oldBrush);
    }
}
