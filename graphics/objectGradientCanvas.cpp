// OBJECTGRADIENTCANVAS: one-pixel bands from the background colour towards the gradient colour.
#include "graphics/drawObjects.h"
#include "graphics/gradientRamp.h"
#include "graphics/graphics.h"

#include <algorithm>

void ObjectGradientCanvas::draw()
{
    Graphics& g = *_oGraphics;
    // The intensity is clamped to 0..20, and anything below 0.1 erases the canvas instead of
    // shading it.
    const float s = std::clamp(static_cast<float>(_fIntensity), 0.0f, 20.0f);
    if (s < 0.1f) {
        g.paintEraseCanvas();
        return;
    }
    // The bands start one row below the stored origin y, the same y - 1 shift the spot canvas
    // uses.
    const LONG x0 = g._oOrigin.x, y0 = g._oOrigin.y - 1, W = g._oDim.cx, H = g._oDim.cy;
    // Directions other than 0 to 3 are read as 0 (rows from the top edge).
    const int dir = _nDirection <= 3 ? _nDirection : 0;
    // Directions 2 and 3 lay vertical one-pixel bands across the width, and 0 and 1 lay horizontal
    // bands across the height, so the ramp gets one step per band.
    const LONG n = (dir == 2 || dir == 3) ? W : H;
    GradientRamp ramp(g._nBackgrColor, g._nGradientColor, gradientStretch(s), n);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        // The ramp restarts for each pass, so the backing bitmap gets the same colours as the
        // device DC.
        ramp.restart();
        for (LONG i = 1; i <= n; ++i) {
            const COLORREF colour = ramp.step(i);
            RECT r;
            if (dir == 0 || dir == 1) {
                // Direction 1 puts step 1 at band 1, and direction 0 reverses this: with H = 100,
                // step 1 lands at band 100.
                const LONG pos = dir == 1 ? i : H - i + 1;
                r = RECT{x0, y0 + pos - 1, x0 + W, y0 + pos};
            } else {
                const LONG pos = dir == 3 ? i : W - i + 1;
                r = RECT{x0 + pos - 1, y0, x0 + pos, y0 + H};
            }
            // One brush is made per band and deleted right after its fill.
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
    }
}
