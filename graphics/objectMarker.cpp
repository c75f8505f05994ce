// OBJECTMARKER: one of fourteen marker symbols at a world point, sized in typographic points.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

#include <algorithm>

// Draws symbols 1 to 10 with the pen and brush the caller selected: 1 is one pixel, 2 an upright
// cross, 3 a diagonal cross, 4 both crosses, 5 and 6 an ellipse, 7 and 8 a square, 9 a horizontal
// dash, and any other code a vertical dash; rx and ry are the half sizes, while dx and dy are the
// half sizes reduced to the diagonal reach.
void drawMarkerSymbol(HDC dc, long symbol, LONG X, LONG Y, LONG rx, LONG ry, LONG dx, LONG dy, COLORREF pixelColour)
{
    auto line = [dc](LONG x1, LONG y1, LONG x2, LONG y2) {
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
    };
    switch (symbol) {
    case 1:
        SetPixelV(dc, X, Y, pixelColour);
        break;
    case 2:
        line(X - rx, Y, X + rx, Y);
        line(X, Y - ry, X, Y + ry);
        break;
    case 3:
        line(X - dx, Y + dy, X + dx, Y - dy);
        line(X + dx, Y + dy, X - dx, Y - dy);
        break;
    case 4:
        line(X - rx, Y, X + rx, Y);
        line(X, Y - ry, X, Y + ry);
        line(X - dx, Y + dy, X + dx, Y - dy);
        line(X + dx, Y + dy, X - dx, Y - dy);
        break;
    case 5:
    case 6:
        Ellipse(dc, X - rx, Y - ry, X + rx, Y + ry);
        break;
    case 7:
    case 8:
        Rectangle(dc, X - dx, Y - dy - 1, X + dx + 1, Y + dy);
        break;
    case 9:
        line(X - rx, Y, X + rx, Y);
        break;
    default:
        line(X, Y - ry, X, Y + ry);
        break;
    }
}

void ObjectMarker::draw()
{
    Graphics& g = *_oGraphics;
    const LONG X = whole(_fPosX * g._fFactorX) + g._nOffsetX;
    const LONG Y = whole(_fPosY * g._fFactorY) + g._nOffsetY;
    // The marker code s picks the symbol, and code 1 is a single pixel that needs neither sizes
    // nor a pen.
    const LONG s = g._nMarkerSurf;
    LONG a = 1, b = 1, a7 = 1, b7 = 1, A = 1, B = 1, A7 = 1, B7 = 1;
    if (s != 1) {
        // The marker size is in points, 72 to the inch, so half of it times the device resolution
        // gives the half axes in pixels: size 10 at 96 pixels per inch gives rx = 96 * 5 / 72,
        // about 6.7.
        const double h = g._fMarkerSize / 2.0;
        const double rx = g._nPixProInchX * h / 72.0, ry = g._nPixProInchY * h / 72.0;
        // 0.707 is about cos 45°, which gives the reach along a diagonal at the same radius: 6.7
        // becomes about 4.7.
        const double rx7 = rx * 0.707, ry7 = ry * 0.707;
        // Codes 11 to 14 are arrowheads drawn outward from the centre, so they use the full size
        // as arm length; every size is kept at least one pixel.
        if (s >= 11) {
            A = std::max<LONG>(whole(2 * rx), 1);
            B = std::max<LONG>(whole(2 * ry), 1);
            A7 = std::max<LONG>(whole(2 * rx7), 1);
            B7 = std::max<LONG>(whole(2 * ry7), 1);
        } else {
            a = std::max<LONG>(whole(rx), 1);
            b = std::max<LONG>(whole(ry), 1);
            a7 = std::max<LONG>(whole(rx7), 1);
            b7 = std::max<LONG>(whole(ry7), 1);
        }
    }
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        // A missing DC ends the whole draw, so pass 2 is simply skipped on devices without a
        // backing bitmap.
        if (!dc)
            return;
        HBRUSH brush = nullptr;
        HGDIOBJ oldBrush = nullptr;
        // Codes 5 and up select a brush: 6 and 8 are filled with the fill colour, and the others
        // get the hollow stock brush, which is never deleted.
        if (s >= 5) {
            brush = (s == 6 || s == 8) ? CreateSolidBrush(g._nFillColor) : static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
            oldBrush = SelectObject(dc, brush);
        }
        HPEN pen = nullptr;
        HGDIOBJ oldPen = nullptr;
        // Every code except the single pixel gets a pen in the line colour with the marker line
        // width; the pixel uses the line colour directly.
        if (s != 1) {
            pen = CreatePen(PS_SOLID, g._nMarkerLineWidth, g._nLineColor);
            oldPen = SelectObject(dc, pen);
        }
        const int oldRop = SetROP2(dc, g._nRasterMode);
        auto line = [dc](LONG x1, LONG y1, LONG x2, LONG y2) {
            MoveToEx(dc, x1, y1, nullptr);
            LineTo(dc, x2, y2);
        };
        switch (s) {
        // Codes 1 to 10 go to drawMarkerSymbol with the small half sizes a and b and the diagonal
        // sizes a7 and b7.
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
            drawMarkerSymbol(dc, s, X, Y, a, b, a7, b7, g._nLineColor);
            break;
        // Each arrowhead has three arms from the centre: one along an axis of length A or B, and
        // two diagonal arms of A7 and B7. 11 and 12 mirror each other horizontally, and 13 and 14
        // mirror each other vertically.
        case 11:
            line(X, Y, X - A7, Y + B7);
            line(X, Y, X - A7, Y - B7);
            line(X, Y, X - A, Y);
            break;
        case 12:
            line(X, Y, X + A7, Y + B7);
            line(X, Y, X + A7, Y - B7);
            line(X, Y, X + A, Y);
            break;
        case 13:
            line(X, Y, X - A7, Y - B7);
            line(X, Y, X + A7, Y - B7);
            line(X, Y, X, Y - B);
            break;
        case 14:
            line(X, Y, X - A7, Y + B7);
            line(X, Y, X + A7, Y + B7);
            line(X, Y, X, Y + B);
            break;
        // Other codes draw nothing but still select and restore the pen, brush and raster mode.
        default:
            break;
        }
        SetROP2(dc, oldRop);
        if (pen) {
            if (oldPen)
                SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        if (s >= 5) {
            if (oldBrush)
                SelectObject(dc, oldBrush);
            // Only the solid brush was created here, so only it is deleted.
            if (s == 6 || s == 8)
                DeleteObject(brush);
        }
    }
}
