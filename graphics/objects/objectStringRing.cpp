// OBJECTSTRINGRING: a text along a circle, every character in a font turned to its own angle.
#include "graphics/objects/extraObjects.h"
#include "graphics/graphics.h"

#include <cmath>

namespace {

// Degrees per radian: the angles of the interface are in degrees, the trigonometry in radians.
constexpr double kDegPerRad = 57.29577951308232;
// Characters after the first 200 are not drawn.
constexpr std::size_t kMaxChars = 200;

// The characters of a UTF-8 text (a broken sequence counts one byte as a character).
std::vector<std::string> charactersOf(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size() && out.size() < kMaxChars;) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 110xxxxx two bytes, 1110xxxx three, 11110xxx
        // four. Any other byte above 0x7F stands alone, as does a lead byte whose sequence is cut
        // by the end or has a byte that is not 10xxxxxx.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > text.size())
            n = 1;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                n = 1;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

Graphics& Graphics::paintStringRing(double x, double y, double radius, double startAngle,
                                    std::optional<int> placement, std::optional<int> direction,
                                    const std::string& text, std::optional<int> align)
{
    // Defaults: placement 2 (centred on the start angle), direction 3, and alignment 10, which
    // keeps (x, y) as the centre.
    ObjectStringRing o(this, x, y, radius, startAngle, placement.value_or(2), direction.value_or(3), text,
                       align.value_or(10));
    return run(o);
}

void ObjectStringRing::draw()
{
    Graphics& g = *_oGraphics;
    const std::vector<std::string> chars = charactersOf(_cText);
    const std::size_t n = chars.size();
    const double R = _fRadius * g._fFactorX;
    // An empty text, or a ring without size, has nothing to place.
    if (n == 0 || !(R > 0))
        return;
    double cx = whole(_fCenterX * g._fFactorX) + g._nOffsetX;
    double cy = whole(_fCenterY * g._fFactorY) + g._nOffsetY;
    const LONG D = whole(2 * R);
    // Any other alignment places a square box of the ring's diameter by that code. The centre is
    // taken half a diameter on from the point it gives.
    if (_nAlign != 10) {
        g.getOriginPoint(cx, cy, D, D, _nAlign);
        cx += D / 2.0;
        cy += D / 2.0;
    }
    // Direction 3 lays the characters clockwise. Any other direction lays them counter-clockwise,
    // each turned a further 180 degrees.
    const double s = _nDirection == 3 ? 1.0 : -1.0;
    const double b = _nDirection == 3 ? 0.0 : 180.0;
    double lift = 0;
    std::vector<double> w(n);
    double A = 0;
    // Widths, start angle and lift are measured in pass 1 and kept for pass 2, so pass 2 draws
    // only after pass 1 has.
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        HGDIOBJ oldFont = SelectObject(dc, g._pFont);
        LOGFONTA lf;
        GetObjectA(g._pFont, sizeof lf, &lf);
        if (pass == 1) {
            for (std::size_t i = 0; i < n; ++i) {
                SIZE sz{};
                GetTextExtentPoint32A(dc, chars[i].c_str(), static_cast<int>(chars[i].size()), &sz);
                w[i] = sz.cx;
                // A character wider than the radius leaves asin without a value, so the whole text
                // is dropped.
                if (w[i] > R) {
                    SelectObject(dc, oldFont);
                    return;
                }
            }
            // T is the angle the text spans, each character taking asin(width / R). Placement 0
            // starts the text at the start angle, 2 centres it there, and any other value ends it
            // there. Half the first character's angle is added back because characters are placed
            // by their middles.
            double T = 0;
            if (_nPlacement != 0)
                for (double wi : w)
                    T += std::asin(wi / R) * s;
            if (_nPlacement == 2)
                T /= 2.0;
            A = _fStartAngle - T * kDegPerRad + std::asin(w[0] / (2 * R)) * kDegPerRad * s;
            // Text of the other direction is pulled toward the centre by half the height of "A".
            if (_nDirection != 3) {
                SIZE sz{};
                GetTextExtentPoint32A(dc, "A", 1, &sz);
                lift = sz.cy / 2.0;
            }
        }
        const COLORREF oldColour = SetTextColor(dc, g._nTextColor);
        const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const int oldRop = SetROP2(dc, static_cast<int>(g._nRasterMode));
        double P = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double h = std::asin(w[i] / (2 * R)) * s;
            const double a = A + P * kDegPerRad;
            // Angle 0 is at the top, so 90 degrees are taken off to match the screen's rightward
            // zero. The half angle h moves from the character's middle to its left baseline point,
            // where TA_LEFT | TA_BASELINE anchors the text.
            const double t = (a - 90) / kDegPerRad - h;
            // Escapement is in tenths of a degree and is turned with the position, so each
            // character stands along the ring. For example, a = 90 in direction 3 gives -900,
            // wrapped to 2700.
            LONG e = whole((-a - b) * 10);
            if (e < 0)
                e += 3600;
            LOGFONTA turned = lf;
            turned.lfEscapement = e;
            turned.lfOrientation = e;
            HFONT font = CreateFontIndirectA(&turned);
            HGDIOBJ before = SelectObject(dc, font);
            const LONG px = whole(whole((R - lift) * std::cos(t)) + cx);
            const LONG py = whole(whole((R - lift) * std::sin(t)) + cy);
            TextOutA(dc, px, py, chars[i].c_str(), static_cast<int>(chars[i].size()));
            SelectObject(dc, before);
            DeleteObject(font);
            // The next character's middle lies the two half widths further on.
            if (i + 1 < n)
                P += std::asin((w[i] / 2 + w[i + 1] / 2) / R) * s;
        }
        SetROP2(dc, oldRop);
        SetBkMode(dc, oldMode);
        SetTextAlign(dc, oldAlign);
        SetTextColor(dc, oldColour);
        SelectObject(dc, oldFont);
    }
}
