// The drawing of the three maps.
#include "views/mapDrawing.h"

#include "foundation/programState.h"

#include "pravix.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// geterrorcode hands back a pointer to the library's text; a null pointer gives an empty string.
std::string libFehler()
{
    const char* text = nullptr;
    geterrorcode(&text);
    return text ? std::string(text) : std::string();
}

// The library's transformation through the loaded file: geographic coordinates in degrees, from
// the file's source system to its target system. FALSE where the file gives no shift.
constexpr uint16_t kGeographischGrad = 6;
constexpr uint16_t kQuellSystem = 208;
constexpr uint16_t kZielSystem = 209;

bool verschoben(double x, double y, double& tx, double& ty)
{
    return coordtrans4(x, y, kGeographischGrad, kQuellSystem, &tx, &ty, kGeographischGrad, kZielSystem, 0) != 0;
}

int ganz(double v) { return static_cast<int>(std::lround(v)); }

// A fraction from 0 to 1 becomes a channel value, rounded and clamped: 0.5 gives lround(127.5) =
// 128, and values below 0 or above 1 stick at 0 or 255.
BYTE kanal(double f) { return static_cast<BYTE>(std::clamp(ganz(f * 255.0), 0, 255)); }

// Column and row count of a sub-grid's meshes: the extent over the increment, rounded down after
// adding one half. A sub-grid without a positive increment has none.
int anzahl(double extent, double increment)
{
    if (!(increment > 0) || !std::isfinite(extent))
        return 0;
    // For an extent of 2.0 and an increment of 0.5: floor(4.0 + 0.5) = 4. The extent's sign is
    // dropped.
    return static_cast<int>(std::floor(std::fabs(extent) / increment + 0.5));
}

// Sub-grid r lies inside an earlier one (all four limits inclusive).
bool innerhalb(const GitterArray& a, size_t r)
{
    const GitterZeile& g = a.aZeilen[r];
    // Row 0, the file's extent, is skipped; only sub-grids before r count as earlier.
    for (size_t j = 1; j < r; ++j) {
        const GitterZeile& e = a.aZeilen[j];
        // Index 0 south, 1 north, 2 east, 3 west: the south and west limits are not below, and the
        // north and east limits not above, those of the earlier sub-grid.
        if (g[0] >= e[0] && g[1] <= e[1] && g[3] >= e[3] && g[2] <= e[2])
            return true;
    }
    return false;
}

void umrisse(const GitterArray& a, KartenZiel& z)
{
    z.setLineColor(kFarbeUmriss);
    for (size_t r = 1; r < a.aZeilen.size(); ++r) {
        const GitterZeile& g = a.aZeilen[r];
        // Each sub-grid from its west-south to its east-north corner, unfilled.
        z.paintRectangleAligned(g[3], g[0], g[2], g[1], false);
    }
}

// Opens the run's file in the library for the mesh tests. When it cannot be opened, no mesh can be
// tested: the run keeps the library's error, the map stays empty but for the sub-grids' outlines,
// and the answer is false.
bool dateiZumTestenOeffnen(KartenLauf& lauf, const GitterArray& a, KartenZiel& ziel)
{
    // Non-zero means the file is open; the caller keeps it open for verschoben and closes it with
    // an empty name.
    if (setntvbinaryfile(lauf.datei().c_str()) != 0)
        return true;
    lauf.setLadeFehler(libFehler());
    // The error text is taken before the file is closed with an empty name.
    setntvbinaryfile("");
    if (!zeichnenEndet(ziel))
        umrisse(a, ziel);
    return false;
}

} // namespace

bool zeichnenEndet(const KartenZiel& ziel) { return state.glStop || ziel.abgeloest(); }

void setzeWelt(const KartenWelt& welt, KartenZiel& ziel)
{
    ziel.setWorldSystem(welt.fPixProGradX, welt.fPixProGradY);
    ziel.setWorldOrigin(welt.fOriginX, welt.fOriginY);
}

GitterSchraffur gitterSchraffur(size_t k)
{
    // k = 1 gives w = 60 and RGB(255, 195, 195); k = 13 gives w = 180 and RGB(255, 75, 75); k = 14
    // starts the 13-step cycle again. Odd k uses hatch 3 (131), even k hatch 2 (130).
    const int w = 50 + 10 * static_cast<int>((k - 1) % 13 + 1);
    const BYTE c = static_cast<BYTE>(255 - w);
    return {RGB(255, c, c), (k % 2 == 1) ? 131 : 130};
}

KartenZahlen maleGitterKarte(const GitterArray& array, const KartenWelt& welt, KartenZiel& ziel)
{
    // The world is set before the empty check, so an empty array still leaves the target in the
    // view's world system.
    setzeWelt(welt, ziel);
    KartenZahlen n;
    if (array.leer())
        return n;
    ziel.setLineColor(kFarbeUmriss);
    for (size_t r = 1; r < array.aZeilen.size(); ++r) {
        const GitterSchraffur s = gitterSchraffur(r);
        ziel.setFillHatchColor(s.farbe);
        ziel.setFillHatch(s.code);
        const GitterZeile& g = array.aZeilen[r];
        ziel.paintRectangleAligned(g[3], g[0], g[2], g[1], true);
    }
    n.fGitter = static_cast<double>(array.gitterAnzahl());
    return n;
}

COLORREF polyFuellFarbe(size_t k)
{
    // k = 1 gives green 235, k = 7 green 115, and k = 8 starts the seven-step cycle again.
    const int step = 20 * static_cast<int>((k - 1) % 7 + 1);
    return RGB(0, static_cast<BYTE>(255 - step), 255);
}

KartenZahlen malePolyKarte(KartenLauf& lauf, const KartenWelt& welt, KartenZiel& ziel)
{
    setzeWelt(welt, ziel);
    const GitterArray& a = lauf.gitter();
    KartenZahlen n;
    // The sub-grid count is set before the empty check, so an empty array reports 0.
    n.fGitter = static_cast<double>(a.gitterAnzahl());
    if (a.leer())
        return n;
    if (!dateiZumTestenOeffnen(lauf, a, ziel))
        return n;
    setntvpolyvalid(1);
    int step = 0;
    bool ungueltig = false;
    for (size_t r = 1; r < a.aZeilen.size(); ++r) {
        const GitterZeile& g = a.aZeilen[r];
        const double dLat = g[4], dLon = g[5];
        // step runs 20, 40, … 140 and then starts again at 20, the same cycle polyFuellFarbe gives
        // for r.
        step += 20;
        const COLORREF fill = RGB(0, static_cast<BYTE>(255 - step), 255);
        // A mesh at most 4 pixels wide or high gets its fill colour as outline, so the lines do
        // not cover it; for example 0.05° at 60 pixels per degree is 3 pixels. Larger meshes get
        // an outline 20 darker in green.
        const bool klein = dLon * welt.fPixProGradX <= 4 || dLat * welt.fPixProGradY <= 4;
        const COLORREF line = klein ? fill : RGB(0, static_cast<BYTE>(255 - step - 20), 255);
        if (step >= 130)
            step = 0;
        ziel.setFillColor(fill);
        ziel.setLineColor(line);
        // Until the first mesh without a shift, a sub-grid inside an earlier one is filled whole
        // without tests; after such a mesh every later sub-grid is tested mesh by mesh.
        if (!ungueltig && innerhalb(a, r)) {
            ziel.paintRectangleAligned(g[3], g[0], g[2], g[1], true);
            continue;
        }
        const int spalten = anzahl(g[2] - g[3], dLon);
        const int zeilen = anzahl(g[1] - g[0], dLat);
        // Meshes are tested at their centres, which lie half an increment in from the west and
        // south edges.
        for (int c = 1; c <= spalten; ++c) {
            ziel.pumpMessages();
            if (zeichnenEndet(ziel))
                break;
            const double lon = g[3] + (c - 0.5) * dLon;
            for (int z = 1; z <= zeilen; ++z) {
                const double lat = g[0] + (z - 0.5) * dLat;
                double x = 0, y = 0;
                if (verschoben(lon, lat, x, y)) {
                    // Align 10 centres the mesh rectangle on the tested point.
                    ziel.paintRectangle(lon, lat, dLon, dLat, true, 10);
                    n.fMaschen += 1;
                } else {
                    ungueltig = true;
                }
            }
        }
        // The break above only leaves the column loop; this one also ends the sub-grid loop.
        if (zeichnenEndet(ziel))
            break;
    }
    // Closed after every successful open; the outlines are drawn over the meshes only when the
    // drawing ran to its end.
    setntvbinaryfile("");
    if (!zeichnenEndet(ziel))
        umrisse(a, ziel);
    return n;
}

void shiftLeiste(bool mitDaten, int canvasHeight, int buttonHeight, int& ueberlagerung, int& legende)
{
    if (!mitDaten) {
        ueberlagerung = 0;
        legende = 0;
        return;
    }
    // For a canvas 600 pixels high and a button 24 high: overlay part 28, legend part lround(30.0)
    // = 30.
    ueberlagerung = buttonHeight + 4;
    legende = ganz(canvasHeight * 0.05);
}

COLORREF legendenFarbe(int k)
{
    // Steps 1 to 99 run blue to cyan, 100 to 199 cyan to green, and 200 to 299 green towards red;
    // 300 and above are red. For example, k = 200 gives RGB(0, 255, 0) and k = 299 gives RGB(252,
    // 3, 0).
    if (k >= 300)
        return RGB(255, 0, 0);
    if (k < 100) {
        const double f = (k - 1) / 100.0;
        return RGB(0, kanal(f), 255);
    }
    if (k < 200) {
        const double f = (k - 100) / 100.0;
        return RGB(0, 255, static_cast<BYTE>(255 - kanal(f)));
    }
    const double f = (k - 200) / 100.0;
    return RGB(kanal(f), static_cast<BYTE>(255 - kanal(f)), 0);
}

COLORREF shiftFarbe(double s, double t1, double t2, double t3, double t4)
{
    // The width of the first band serves for all three; maleShiftMaschen passes equal thirds.
    const double third = t2 - t1;
    if (s < t1)
        return RGB(0, 0, 255);
    if (s < t2)
        return RGB(0, kanal((s - t1) / third), 255);
    if (s < t3)
        return RGB(0, 255, static_cast<BYTE>(255 - kanal((s - t2) / third)));
    if (s < t4) {
        const BYTE r = kanal((s - t3) / third);
        return RGB(r, static_cast<BYTE>(255 - r), 0);
    }
    return RGB(255, 0, 0);
}

std::string legendenText(int k, double low, double high)
{
    // k = 1 gives low and k = 300 gives high; for -15 to 15, k = 150 gives -0.0502 and the label
    // "-0.05". A value that rounds to zero from below would print "-0.00", which becomes "0.00".
    const double v = low + (high - low) * (k - 1) / 299.0;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string t(buf, r.ptr);
    if (t == "-0.00")
        t = "0.00";
    return t;
}

namespace {

// The legend band under a world system of its own: 300 colour steps over 97 % of the width, a tick
// and value every 30 steps.
void maleShiftLegende(int canvasWidth, int canvasHeight, int bandUeberlagerung, int bandLegende, double low,
                      double high, KartenZiel& ziel)
{
    // Each colour step is one world unit in x, and the 300 steps fill 97 % of the width: a width
    // of 1000 gives 3.233 per step and an origin of 4.5 × fx, about 14.55.
    const double fx = canvasWidth / 300.0 * (1.0 - 2 * 0.015);
    const double fy = canvasHeight / 300.0;
    ziel.setWorldSystem(fx, fy);
    ziel.setWorldOrigin(0.015 * 300 * fx, 0);
    // The band parts arrive in pixels and are converted to world units with the y factor; the
    // colour bar stands on top of the overlay part at 0.4 of the legend part's height, and the
    // ticks reach 0.6.
    const double ovH = ganz(bandUeberlagerung / fy);
    const double legH = ganz(bandLegende / fy);
    ziel.setStringFont(32, 2.5, 6, 0, 1, 0.0, 4);
    ziel.setStringColor(kFarbeSchwarz);
    for (int k = 1; k <= 300; ++k) {
        const COLORREF c = legendenFarbe(k);
        ziel.setFillColor(c);
        ziel.setLineColor(c);
        ziel.paintRectangle(k - 1, ovH, 1, 0.4 * legH, true, 0);
        if (k == 1 || k % 30 == 0) {
            // Ticks sit at 0 and 300 at the ends and at lround(k - 0.5) in between, for example 30
            // for k = 30. Labels are left-aligned at the first step, right-aligned at the last and
            // centred elsewhere.
            const double tick = k == 1 ? 0 : k == 300 ? 300 : ganz(k - 0.5);
            ziel.setLineColor(kFarbeSchwarz);
            ziel.paintLine(tick, ovH, tick, ovH + 0.6 * legH);
            ziel.paintString(k - 0.5, ovH + 0.6 * legH, legendenText(k, low, high), k == 1 ? 0 : k == 300 ? 6 : 7);
        }
    }
}

// The meshes of every sub-grid not inside an earlier one, coloured by the length of their shift;
// counts the meshes drawn in n.
void maleShiftMaschen(const GitterArray& a, double low, double high, KartenZiel& ziel, KartenZahlen& n)
{
    const double third = (high - low) / 3.0;
    // Four limits that split low to high into the three equal bands shiftFarbe expects.
    const double t1 = low, t2 = low + third, t3 = high - third, t4 = high;
    bool fehler = false;
    for (size_t r = 1; r < a.aZeilen.size(); ++r) {
        const GitterZeile& g = a.aZeilen[r];
        if (!fehler && innerhalb(a, r))
            continue;
        // One more cell than meshes: a sub-grid 1° wide with 0.25° increments has 4 meshes, so 5
        // columns of 0.2°. Without positive increments anzahl gives 0, so both counts stay at
        // least 1; such sub-grids are skipped just below.
        const int spalten = anzahl(g[2] - g[3], g[5]) + 1;
        const int zeilen = anzahl(g[1] - g[0], g[4]) + 1;
        if (!(g[5] > 0) || !(g[4] > 0))
            continue;
        const double cw = (g[2] - g[3]) / spalten;
        const double ch = (g[1] - g[0]) / zeilen;
        for (int c = 1; c <= spalten; ++c) {
            ziel.pumpMessages();
            if (zeichnenEndet(ziel))
                break;
            // Neighbouring cells mostly share their colour: it is set only when it changes (and anew
            // in each column, after the messages).
            bool farbeGesetzt = false;
            COLORREF farbe = 0;
            const double x0 = g[3] + (c - 1) * cw;
            // The cell's lower-left corner is the sample point; on the first and last column, and
            // likewise the first and last row below, it is moved in by 1e-4 of a cell so it lies
            // just inside the sub-grid's limits.
            double sx = x0;
            if (c == 1)
                sx += 1e-4 * cw;
            if (c == spalten)
                sx -= 1e-4 * cw;
            for (int z = 1; z <= zeilen; ++z) {
                const double y0 = g[0] + (z - 1) * ch;
                double sy = y0;
                if (z == 1)
                    sy += 1e-4 * ch;
                if (z == zeilen)
                    sy -= 1e-4 * ch;
                double tx = 0, ty = 0;
                if (verschoben(sx, sy, tx, ty)) {
                    // The shift in degrees times 3600 gives arc seconds, the unit in which it is
                    // compared with the thresholds.
                    const double dx = (sx - tx) * 3600.0, dy = (sy - ty) * 3600.0;
                    const COLORREF col = shiftFarbe(std::sqrt(dx * dx + dy * dy), t1, t2, t3, t4);
                    if (!farbeGesetzt || col != farbe) {
                        ziel.setFillColor(col);
                        ziel.setLineColor(col);
                        farbe = col;
                        farbeGesetzt = true;
                    }
                    ziel.paintRectangle(x0, y0, cw, ch, true, 0);
                    // Cells of the first column and the last row are drawn but not counted, so 5 ×
                    // 5 cells count 16.
                    if (!(c == 1 || z == zeilen))
                        n.fMaschen += 1;
                } else {
                    fehler = true;
                }
            }
        }
        if (zeichnenEndet(ziel))
            break;
    }
}

// The arrow field over 12 x 12 cells of the view: a shift of `high` arc seconds along one axis is
// one arrow cell long. Without a positive high value there is no scale and no arrow is drawn.
void maleShiftPfeile(const KartenWelt& welt, double high, KartenZiel& ziel)
{
    if (!(high > 0))
        return;
    ziel.setLineColor(kFarbeSchwarz);
    ziel.setMarker(5, 6);
    // The arrows start at the centres of 12 × 12 equal cells of the world extent.
    const double aw = (welt.fOst - welt.fWest) / 12.0;
    const double ah = (welt.fNord - welt.fSued) / 12.0;
    for (int c = 1; c <= 12; ++c) {
        for (int z = 1; z <= 12; ++z) {
            const double x = welt.fWest + (c - 0.5) * aw;
            const double y = welt.fSued + (z - 0.5) * ah;
            double tx = 0, ty = 0;
            if (!verschoben(x, y, tx, ty))
                continue;
            ziel.paintMarker(x, y);
            // A shift of high arc seconds reaches one cell: with high = 10, a shift of 5 arc
            // seconds east makes an arrow half a cell long.
            ziel.paintLine(x, y, x + (tx - x) * 3600.0 * aw / high, y + (ty - y) * 3600.0 * ah / high);
        }
    }
}

} // namespace

KartenZahlen maleShiftKarte(KartenLauf& lauf, const KartenWelt& welt, int canvasWidth, int canvasHeight,
                            int bandUeberlagerung, int bandLegende, KartenZiel& ziel)
{
    const GitterArray& a = lauf.gitter();
    KartenZahlen n;
    n.fGitter = static_cast<double>(a.gitterAnzahl());
    if (a.leer()) {
        setzeWelt(welt, ziel);
        return n;
    }
    // ±15 applies when the library gives no minimum and maximum shift for the file.
    double low = -15.0, high = 15.0;
    if (double lo = 0, hi = 0; getntvminmaxshift(lauf.datei().c_str(), 0, 0, &lo, &hi) != 0) {
        low = lo;
        high = hi;
    }
    // The legend sets its own world system, so the map's world is set only after it.
    maleShiftLegende(canvasWidth, canvasHeight, bandUeberlagerung, bandLegende, low, high, ziel);
    setzeWelt(welt, ziel);
    if (!dateiZumTestenOeffnen(lauf, a, ziel))
        return n;
    setntvpolyvalid(1);
    maleShiftMaschen(a, low, high, ziel, n);
    // The arrows need the open file as well, so they are drawn before it is closed.
    if (!zeichnenEndet(ziel))
        maleShiftPfeile(welt, high, ziel);
    setntvbinaryfile("");
    if (!zeichnenEndet(ziel))
        umrisse(a, ziel);
    return n;
}
