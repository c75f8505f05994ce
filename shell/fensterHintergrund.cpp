// The gradient background of the program's windows.
#include "shell/fensterHintergrund.h"

#include "foundation/programState.h"

namespace {
// Builds the graphics layer's Color from the red, green and blue bytes packed in the COLORREF.
Color farbe(COLORREF c) { return Color(GetRValue(c), GetGValue(c), GetBValue(c)); }
} // namespace

void maleFensterHintergrund(Graphics& g, COLORREF hintergrund, COLORREF verlauf, double staerke, int richtung)
{
    g.setBackgroundColor(farbe(hintergrund));
    g.setGradientColor(farbe(verlauf));
    g.paintSpotCanvas(staerke, richtung);
}

void maleFensterHintergrund(Graphics& g)
{
    // The settings are read on every call, so a changed colour, strength or direction shows at the
    // next paint.
    maleFensterHintergrund(g, state.gaFarben[3], state.gaFarben[4], state.gnGradient, state.gnGradDir);
}
