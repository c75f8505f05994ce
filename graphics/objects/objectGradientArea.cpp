// OBJECTGRADIENTAREA: the part of a canvas-wide gradient that falls into an area (32-bit floats;
// built without fused multiply-add, see CMakeLists.txt).
#include "graphics/objects/extraObjects.h"
#include "graphics/gradientRamp.h"
#include "graphics/graphics.h"

#include <algorithm>

// Black-and-white mode replaces the caller's intensity with 5 and paints on white for this one
// draw. Defaults: align 0, intensity 6, direction 0.
Graphics& Graphics::paintGradientArea(double x, double y, double width, double height,
                                      std::optional<double> intensity, std::optional<int> align,
                                      std::optional<int> direction)
{
    // The background is saved so it can be restored after the draw, even when there is no device.
    const COLORREF background = _nBackgrColor;
    if (_lBlackWhite) {
        intensity = 5.0;
        _nBackgrColor = RGB(255, 255, 255);
    }
    ObjectGradientArea o(this, x, y, width, height, align.value_or(0), intensity.value_or(6.0),
                         static_cast<int>(static_cast<std::uint16_t>(static_cast<float>(direction.value_or(0)))));
    if (_oDevice)
        _oDevice->draw(o);
    _nBackgrColor = background;
    o.destroy();
    return *this;
}

void ObjectGradientArea::draw()
{
    Graphics& g = *_oGraphics;
    // The intensity is clamped to 0..20. For example, 25 becomes 20 and -3 becomes 0, which then
    // falls below 0.1.
    const float intensity = std::max(std::min(static_cast<float>(_fIntensity), 20.0f), 0.0f);
    if (intensity < 0.1f) {
        // An intensity this low just fills the area with the background colour.
        g.paintEraseArea(_fX, _fY, _fWidth, _fHeight, _nAlign);
        return;
    }
    const AreaPixels a = areaPixels(g, _fX, _fY, _fWidth, _fHeight, _nAlign);
    const LONG Ox = g._oOrigin.x, Oy = g._oOrigin.y, W = g._oDim.cx, H = g._oDim.cy;
    const int dir = _nDirection;
    // Directions 0 and 1 paint one-pixel rows across the area's width; every other direction
    // paints one-pixel columns across its height.
    const bool rows = dir == 0 || dir == 1;
    // Directions above 3 run from the right edge, over as many bands as the canvas is high.
    const LONG n = (dir == 2 || dir == 3) ? W : H;
    GradientRamp ramp(g._nBackgrColor, g._nGradientColor, gradientStretch(intensity), n);
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        // The ramp is restarted so that both passes get the same colour sequence.
        ramp.restart();
        for (LONG i = 1; i <= n; ++i) {
            // Every band moves the colour on, also those before the area.
            const COLORREF colour = ramp.step(i);
            LONG first, last, at;
            switch (dir) {
            case 1:
                first = a.y - Oy, last = a.y + a.h - Oy, at = Oy + i;
                break;
            case 0:
                // Direction 0 counts bands up from the bottom edge. With Oy 0, H 100, area y 10
                // and height 5, bands 85 to 90 are drawn, and band i fills pixel row 100 - i.
                first = (Oy + H - a.y) - a.h, last = (Oy + H) - a.y, at = (Oy + H) - i + 1;
                break;
            case 3:
                first = a.x - Ox, last = a.x + a.w - Ox, at = Ox + i;
                break;
            default:
                first = (Ox + W - a.x) - a.w, last = (Ox + W) - a.x, at = (Ox + W) - i + 1;
                break;
            }
            if (i < first)
                continue;
            // Bands after the area's last one are not needed, so the loop ends.
            if (i > last)
                break;
            RECT r;
            if (rows)
                SetRect(&r, a.x, at - 1, a.x + a.w, at);
            else
                SetRect(&r, at - 1, a.y, at, a.y + a.h);
            // Each band gets its own brush, deleted right after its fill.
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
    }
}
