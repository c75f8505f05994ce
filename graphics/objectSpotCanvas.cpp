// OBJECTSPOTCANVAS: the shaded background of the program's windows (a colour spot in one corner
// shading along quarter ellipses), built from one ramp row copied once per canvas row.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

#include <algorithm>
#include <cmath>

namespace {
// Byte i of a COLORREF: 0 is red, 1 green, 2 blue.
int channel(COLORREF c, int i) { return static_cast<int>((c >> (8 * i)) & 0xff); }
} // namespace

void ObjectSpotCanvas::draw()
{
    Graphics& g = *_oGraphics;
    const double s = std::clamp(_fIntensity, 0.0, 20.0);
    if (s < 0.1) {
        g.paintEraseCanvas();
        return;
    }
    // Modes 0 to 3 are the straight gradients and go to paintGradientCanvas; only modes 4 and up
    // build the spot.
    if (_nMode <= 3) {
        g.paintGradientCanvas(_fIntensity, _nMode);
        return;
    }
    // k scales the ramp's length against its width: intensity 5 gives k = 3, 10 gives 1, and 15
    // gives 0.55, so higher intensity reaches the gradient colour sooner.
    const double k = s <= 10 ? 5.0 - 0.4 * s : 1.0 - 0.09 * (s - 10);
    const LONG X0 = g._oOrigin.x, Y0 = g._oOrigin.y - 1, W = g._oDim.cx, H = g._oDim.cy;
    // The row profile divides by the height: an empty canvas gets nothing.
    if (W <= 0 || H <= 0)
        return;
    const int bg[3] = {channel(g._nBackgrColor, 0), channel(g._nBackgrColor, 1), channel(g._nBackgrColor, 2)};
    const int gr[3] = {channel(g._nGradientColor, 0), channel(g._nGradientColor, 1), channel(g._nGradientColor, 2)};
    HDC dc1 = selectDrawDc(1);
    // The ramp row is twice the canvas width, so each canvas row can copy a window W pixels wide
    // from any start between 0 and W.
    const LONG n = 2 * W;
    HDC mem = CreateCompatibleDC(dc1);
    HBITMAP ramp = CreateCompatibleBitmap(dc1, n, 1);
    HGDIOBJ oldBmp = SelectObject(mem, ramp);
    const double D = k * n;
    int cur[3] = {bg[0], bg[1], bg[2]};
    for (LONG i = 1; i <= n; ++i) {
        for (int c = 0; c < 3; ++c) {
            // A channel that already equals the gradient value, or has reached it in its
            // direction, stays where it is.
            if (bg[c] == gr[c] || (bg[c] < gr[c] && cur[c] >= gr[c]) || (bg[c] > gr[c] && cur[c] <= gr[c]))
                continue;
            // f works out to i / D: with k = 1 and W = 100, D = 200, so at i = 50 a channel going
            // from 0 towards 200 becomes 50.
            const double f = 1.0 - (D - i) / D;
            cur[c] = std::clamp(bg[c] + static_cast<int>(whole((gr[c] - bg[c]) * f)), 0, 255);
        }
        RECT r{i - 1, 0, i, 1};
        HBRUSH brush =
            CreateSolidBrush(RGB(static_cast<BYTE>(cur[0]), static_cast<BYTE>(cur[1]), static_cast<BYTE>(cur[2])));
        FillRect(mem, &r, brush);
        DeleteObject(brush);
    }
    auto rows = [&](HDC dc) {
        // x runs from 1 at row 0 down to 0 at row H. The window into the ramp starts at xs = W -
        // whole(c * W), so the rows slide along the ramp and shape the spot.
        for (LONG j = 0; j <= H; ++j) {
            const double x = static_cast<double>(H - j) / H;
            const double c = std::cos(GASIN(x));
            const LONG xs = W - whole(c * W);
            switch (_nMode) {
            case 4:
                // Modes 4 and 5 copy the window mirrored, reading back from W + xs with a negative
                // source width. Modes 5 and 6 run the rows in reverse order from Y0 + H.
                StretchBlt(dc, X0, Y0 + j, W, 1, mem, W + xs, 0, -W, 1, SRCCOPY);
                break;
            case 5:
                StretchBlt(dc, X0, Y0 + H - j, W, 1, mem, W + xs, 0, -W, 1, SRCCOPY);
                break;
            case 6:
                BitBlt(dc, X0, Y0 + H - j, W, 1, mem, xs, 0, SRCCOPY);
                break;
            default:
                BitBlt(dc, X0, Y0 + j, W, 1, mem, xs, 0, SRCCOPY);
                break;
            }
        }
    };
    rows(dc1);
    // The backing bitmap gets the same rows from the same ramp.
    if (HDC dc2 = selectDrawDc(2))
        rows(dc2);
    // The ramp bitmap is deselected before the memory DC and the bitmap are deleted.
    SelectObject(mem, oldBmp);
    DeleteDC(mem);
    DeleteObject(ramp);
}
