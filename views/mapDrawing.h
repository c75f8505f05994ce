// The drawing of the three maps, computed here and handed to a drawing target that the painting
// code implements on its drawing context (screen backing bitmap, printer page or memory canvas).
// All coordinates are in degrees of the world system the functions set on the target; colours
// are RGB values (the kit's colour number 4 is RGB(160, 0, 0), number 0 and 16 black).
#pragma once

#include "platform/sys/wintypes.h"
#include "views/gridArray.h"
#include "views/mapWorld.h"

#include <string>

constexpr COLORREF kFarbeUmriss = RGB(160, 0, 0); // colour number 4
constexpr COLORREF kFarbeSchwarz = RGB(0, 0, 0);  // colour numbers 0 and 16

// The drawing operations the maps use, as the drawing context offers them.
class KartenZiel {
public:
    virtual ~KartenZiel() = default;
    virtual void setWorldSystem(double factorX, double factorY) = 0;
    virtual void setWorldOrigin(double x, double y) = 0;
    virtual void setLineColor(COLORREF c) = 0;
    virtual void setFillColor(COLORREF c) = 0;
    virtual void setFillHatchColor(COLORREF c) { (void)c; }
    virtual void setFillHatch(int code) { (void)code; } // 32 solid, 128 + n hatch n, 160 none
    // align 0: (x, y) lower-left corner; 10: centre.
    virtual void paintRectangle(double x, double y, double width, double height, bool fill, int align) = 0;
    virtual void paintRectangleAligned(double x1, double y1, double x2, double y2, bool fill) = 0;
    virtual void paintLine(double x1, double y1, double x2, double y2) { (void)x1, (void)y1, (void)x2, (void)y2; }
    virtual void setMarker(int surface, double sizePoints) { (void)surface, (void)sizePoints; }
    virtual void paintMarker(double x, double y) { (void)x, (void)y; }
    // The legend's font: family value, character width and height in world units (size mode 1),
    // design, angle, quality; then the text colour.
    virtual void setStringFont(int family, double width, double height, int design, int sizeMode, double angle,
                               int quality)
    {
        (void)family, (void)width, (void)height, (void)design, (void)sizeMode, (void)angle, (void)quality;
    }
    virtual void setStringColor(COLORREF c) { (void)c; }
    // align: 0 lower-left, 6 lower-right, 7 bottom centre (transparent background).
    virtual void paintString(double x, double y, const std::string& text, int align)
    {
        (void)x, (void)y, (void)text, (void)align;
    }
    // Hands pending window messages on (ApplicationExec mode 1), once per mesh column.
    virtual void pumpMessages() {}
    // TRUE once the canvas this drawing is for has been given up while it handed messages on (the
    // window's canvas changed size and is painted anew right after): the drawing ends at once, as
    // at a stop, without taking the stop.
    virtual bool abgeloest() const { return false; }
};

// The long maps end their drawing early: the stop button was pressed (glStop) or the canvas was
// given up.
bool zeichnenEndet(const KartenZiel& ziel);

// Sets the map's world system of the world onto the target.
void setzeWelt(const KartenWelt& welt, KartenZiel& ziel);

// Counts of a drawn map for the overlay texts.
struct KartenZahlen {
    double fGitter = 0; // number of sub-grids
    double fMaschen = 0; // valid meshes (validity map) or cells (shift map)
};

// The sub-grid map: every sub-grid a hatched rectangle in the order of the array.
struct GitterSchraffur {
    COLORREF farbe;
    int code;
};
GitterSchraffur gitterSchraffur(size_t gitterNummer); // for sub-grid k = 1, 2, ...
KartenZahlen maleGitterKarte(const GitterArray& array, const KartenWelt& welt, KartenZiel& ziel);

// The validity-area map mesh by mesh. Polls glStop and the canvas (zeichnenEndet) once per mesh
// column after handing messages on; a file the library cannot load is recorded in the run
// (KartenLauf::setLadeFehler).
KartenZahlen malePolyKarte(KartenLauf& lauf, const KartenWelt& welt, KartenZiel& ziel);
// The fill colour and outline colour of sub-grid k (k = 1, 2, ...) of the validity map.
COLORREF polyFuellFarbe(size_t gitterNummer);

// The shift map. bandUeberlagerung: the overlay part of the band in pixels (close button height
// + 4), bandLegende: the legend part (5 % of the canvas height); both are 0 without data (see
// shiftLeiste). The world must have been computed with their sum as band.
KartenZahlen maleShiftKarte(KartenLauf& lauf, const KartenWelt& welt, int canvasWidth, int canvasHeight,
                            int bandUeberlagerung, int bandLegende, KartenZiel& ziel);
// The parts of the shift map's band: overlay part and legend part in pixels.
void shiftLeiste(bool mitDaten, int canvasHeight, int buttonHeight, int& ueberlagerung, int& legende);

// The colour ramp: legend step k (1 ... 300), and a shift s in the bands of t1 ... t4.
COLORREF legendenFarbe(int k);
COLORREF shiftFarbe(double s, double t1, double t2, double t3, double t4);
// The label of legend step k for the range low ... high: two decimals, "." as decimal mark.
std::string legendenText(int k, double low, double high);
