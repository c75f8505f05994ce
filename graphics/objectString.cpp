// OBJECTSTRING: one line of text at a world point, placed by a reference-point code; or its measure.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"

#include <cmath>

void ObjectString::draw()
{
    Graphics& g = *_oGraphics;
    // The font angle is in degrees, and 0 and 180 count as unturned when measuring.
    const double theta = g._fFontAngle;
    LONG xd = 0, yd = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            return;
        // The context font, if any, is selected into each DC and deselected at the end of the
        // pass.
        HGDIOBJ oldFont = g._pFont ? SelectObject(dc, g._pFont) : nullptr;
        // The extent and the position are worked out on pass 1 only, and pass 2 reuses xd and yd.
        if (pass == 1) {
            SIZE ext{};
            GetTextExtentPoint32A(dc, _cText.c_str(), static_cast<int>(_cText.size()), &ext);
            const double cx = ext.cx, cy = ext.cy;
            // In measure mode the size is stored in world units in _fWeite and _fHoehe, and
            // nothing is drawn.
            if (_lMeasure) {
                if (theta == 0 || theta == 180) {
                    _fWeite = cx / g._fFactorX;
                    _fHoehe = cy / g._fFactorY;
                } else {
                    // For turned text, the pixel extent is split by a = theta + 90 degrees and
                    // each part is divided by its own factor: at theta 90, sin a is 0 and cos a is
                    // -1, so the width becomes cx / _fFactorY.
                    const double a = (theta + 90) * 3.14159265358979323846 / 180.0;
                    _fWeite = std::sqrt(std::pow(cx / g._fFactorX * std::sin(a), 2) +
                                        std::pow(cx / g._fFactorY * std::cos(a), 2));
                    _fHoehe = std::sqrt(std::pow(cy / g._fFactorY * std::sin(a), 2) +
                                        std::pow(cy / g._fFactorX * std::cos(a), 2));
                }
                if (oldFont)
                    SelectObject(dc, oldFont);
                return;
            }
            double x = whole(_fPosX * g._fFactorX) + g._nOffsetX;
            double y = whole(_fPosY * g._fFactorY) + g._nOffsetY;
            // A nonzero alignment moves the point from the named reference point; turned text uses
            // the angle-aware version.
            if (_nAlign != 0) {
                if (theta == 0)
                    g.getOriginPoint(x, y, cx, cy, _nAlign);
                else
                    g.getOriginPointAngle(x, y, cx, cy, _nAlign);
            }
            xd = whole(x);
            yd = whole(y);
        }
        const COLORREF oldColor = SetTextColor(dc, g._nTextColor);
        // TA_BOTTOM makes (xd, yd) the lower-left corner of the text, which is where the placement
        // put it.
        const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
        // Back mode 10 draws the text transparent, and any other value draws it opaque.
        const int oldMode = SetBkMode(dc, _nBackMode == 10 ? TRANSPARENT : OPAQUE);
        const int oldRop = SetROP2(dc, g._nRasterMode);
        TextOutA(dc, xd, yd, _cText.c_str(), static_cast<int>(_cText.size()));
        SetROP2(dc, oldRop);
        SetBkMode(dc, oldMode);
        SetTextAlign(dc, oldAlign);
        SetTextColor(dc, oldColor);
        if (oldFont)
            SelectObject(dc, oldFont);
    }
}
