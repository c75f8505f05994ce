// OBJECTGRADIENTCANVAS: one-pixel bands from the background colour towards the gradient colour.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

#include <algorithm>

namespace {
int channel(COLORREF c, int i) { return static_cast<int>((c >> (8 * i)) & 0xff); }
} // namespace

void ObjectGradientCanvas::draw()
{
    Graphics& g = *_oGraphics;
    const float s = std::clamp(static_cast<float>(_fIntensity), 0.0f, 20.0f);
    if (s < 0.1f) {
        g.paintEraseCanvas();
        return;
    }
    const float k = s <= 10.0f ? 5.0f - 0.4f * s : 1.0f - 0.09f * (s - 10.0f);
    const LONG x0 = g._oOrigin.x, y0 = g._oOrigin.y - 1, W = g._oDim.cx, H = g._oDim.cy;
    // Directions other than 0 to 3 are read as 0 (rows from the top edge).
    const int dir = _nDirection <= 3 ? _nDirection : 0;
    const int bg[3] = {channel(g._nBackgrColor, 0), channel(g._nBackgrColor, 1), channel(g._nBackgrColor, 2)};
    const int gr[3] = {channel(g._nGradientColor, 0), channel(g._nGradientColor, 1), channel(g._nGradientColor, 2)};
    const LONG n = (dir == 2 || dir == 3) ? W : H;
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        int cur[3] = {bg[0], bg[1], bg[2]};
        const float D = static_cast<float>(n) * k;
        for (LONG i = 1; i <= n; ++i) {
            for (int c = 0; c < 3; ++c) {
                if (bg[c] == gr[c] || (bg[c] < gr[c] && cur[c] >= gr[c]) || (bg[c] > gr[c] && cur[c] <= gr[c]))
                    continue;
                const float f = 1.0f - (D - static_cast<float>(i)) / D;
                cur[c] = std::clamp(bg[c] + static_cast<int>(whole(static_cast<float>(gr[c] - bg[c]) * f)), 0, 255);
            }
            RECT r;
            if (dir == 0 || dir == 1) {
                const LONG pos = dir == 1 ? i : H - i + 1;
                r = RECT{x0, y0 + pos - 1, x0 + W, y0 + pos};
            } else {
                const LONG pos = dir == 3 ? i : W - i + 1;
                r = RECT{x0 + pos - 1, y0, x0 + pos, y0 + H};
            }
            HBRUSH brush = CreateSolidBrush(RGB(static_cast<BYTE>(cur[0]), static_cast<BYTE>(cur[1]),
                                                static_cast<BYTE>(cur[2])));
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
    }
}
