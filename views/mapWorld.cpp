// The world system of the map views.
#include "views/mapWorld.h"

#include <algorithm>
#include <cmath>
#include <charconv>

// The extent is read from the first row of the array alone: its columns 0 to 3 as south, north,
// east, west.
KartenWelt berechneWelt(const GitterArray& array, int canvasWidth, int canvasHeight, int leiste)
{
    KartenWelt w;
    if (!array.leer()) {
        const GitterZeile& e = array.aZeilen.front();
        double sued = e[0], nord = e[1], ost = e[2], west = e[3];
        // Each edge moves out by 1.5 % of the span: south 40 and north 60 give dLat 0.3, so the
        // map shows 39.7 to 60.3.
        const double dLat = (nord - sued) * 0.015;
        sued -= dLat;
        nord += dLat;
        const double dLon = (ost - west) * 0.015;
        west -= dLon;
        ost += dLon;
        w.fSued = sued;
        w.fNord = nord;
        w.fOst = ost;
        w.fWest = west;
    } else {
        w.fSued = -90.0;
        w.fNord = 90.0;
        w.fOst = 180.0;
        w.fWest = -180.0;
    }
    w.nLeiste = leiste;
    const int nW = canvasWidth;
    // The band is taken off the height only, so pixels per degree in y cover the area above the
    // band.
    const int nH = canvasHeight - leiste;
    // An extent of zero width or height (a single meridian or parallel) has no factor: the map
    // then stays unscaled in that direction.
    w.fPixProGradX = w.fOst > w.fWest ? nW / (w.fOst - w.fWest) : 0.0;
    w.fPixProGradY = w.fNord > w.fSued ? nH / (w.fNord - w.fSued) : 0.0;
    w.fOriginX = -w.fWest * w.fPixProGradX;
    // Adding leiste puts the south edge just above the band: with leiste 20, latitude fSued lands
    // on pixel row 20.
    w.fOriginY = -w.fSued * w.fPixProGradY + leiste;
    return w;
}

std::string cursorText(const KartenWelt& welt, double x, double y)
{
    // Written as !(f > 0) so that a NaN factor also gives the empty text.
    if (!(welt.fPixProGradX > 0) || !(welt.fPixProGradY > 0))
        return {};
    double l = welt.fWest + x / welt.fPixProGradX;
    // This inverts berechneWelt: the band is taken off before the pixels are turned into degrees.
    double b = welt.fSued + (y - welt.nLeiste) / welt.fPixProGradY;
    l = std::clamp(l, -180.0, 180.0);
    b = std::clamp(b, -90.0, 90.0);
    auto fmt = [](double v) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
        return std::string(buf, r.ptr);
    };
    return fmt(l) + " / " + fmt(b);
}

std::string zaehlText(double anzahl, const std::string& wort, const std::string& einzahl)
{
    char buf[32];
    // Rounds half up: 2.5 gives 3 and 0.4 gives 0.
    const double zahl = std::floor(anzahl + 0.5);
    auto r = std::to_chars(buf, buf + sizeof buf, zahl, std::chars_format::fixed, 0);
    // A singular of "-" counts as none given.
    const bool eins = zahl == 1 && !einzahl.empty() && einzahl != "-";
    return std::string(buf, r.ptr) + " " + (eins ? einzahl : wort);
}
