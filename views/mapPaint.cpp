// PAINT of the map views.
#include "views/mapPaint.h"
#include "shell/fensterHintergrund.h"

#include "foundation/programState.h"
#include "tools/windowText.h"
#include "views/mapGraphicsTarget.h"

namespace {

void hintergrund(Graphics& g, KartenArt art)
{
    switch (g.getDeviceType()) {
    case 1: // printer: white, a frame around the canvas, the page itself not filled
        g.setBackgroundColor(15);
        if (art == KartenArt::Shift)
            g.setLineWidth(3);
        g.paintFrameCanvas();
        break;
    case 2: // memory canvas: plain background colour
        g.setBackgroundColor(farbeVon(state.gaFarben[3]));
        g.paintEraseCanvas();
        break;
    default: // screen window: the gradient background of the colour settings
        maleFensterHintergrund(g);
        break;
    }
}

} // namespace

KartenPaintErgebnis kartenPaint(KartenFenster& f, Graphics& g, KartenWelt* weltBildschirm)
{
    KartenPaintErgebnis e;
    KartenLauf& lauf = f.lauf;
    const KartenArt art = lauf.art();
    const bool lang = art != KartenArt::Gitter;
    if (lang && !lauf.paintBeginnen())
        return e;
    hintergrund(g, art);
    if (!f.lSichtbar)
        return e;
    const bool daten = !lauf.gitter().leer();
    if (lang && daten)
        lauf.rahmenAn(f.umgebung);

    const int w = g.getDeviceWidth();
    const int h = g.getDeviceHeight();
    int ueber = 0, legende = 0;
    if (art == KartenArt::Shift)
        shiftLeiste(daten, h, f.nButtonHoehe, ueber, legende);
    e.welt = berechneWelt(lauf.gitter(), w, h, art == KartenArt::Shift ? ueber + legende : f.nButtonHoehe);
    // The world of the map about to be drawn is the view's before the drawing starts: the long maps
    // hand messages on while they draw, and a mouse move then reads its position in this map, not in
    // the one of the paint before (another canvas size, another file). The shift map's legend, drawn
    // first under a world of its own, hands nothing on.
    if (weltBildschirm && g.getDeviceType() == 0)
        *weltBildschirm = e.welt;
    GraphicsKartenZiel ziel(g, f.lPumpen, f.abgeloest);
    if (art == KartenArt::Shift)
        e.zahlen = maleShiftKarte(lauf, e.welt, w, h, ueber, legende, ziel);
    else if (art == KartenArt::Gitter)
        e.zahlen = maleGitterKarte(lauf.gitter(), e.welt, ziel);
    else
        e.zahlen = malePolyKarte(lauf, e.welt, ziel);
    e.lAbgeloest = ziel.abgeloest();

    // The counts of a drawing given up are not shown: the paint that follows writes its own.
    if (f.setGitterText && !e.lAbgeloest)
        f.setGitterText(zaehlText(e.zahlen.fGitter, fensterText(f.texte, 5), fensterText(f.texte, 8)));
    if (lang && f.setMaschenText && !e.lAbgeloest)
        f.setMaschenText(zaehlText(e.zahlen.fMaschen, fensterText(f.texte, 6), fensterText(f.texte, 9)));
    if (lang)
        lauf.paintBeenden(f.umgebung, e.lAbgeloest);
    e.lGezeichnet = true;
    return e;
}

std::string cursorAnzeige(const KartenWelt& welt, double x, double y, std::string& letzter)
{
    const std::string t = cursorText(welt, x, y);
    if (t.empty() || t == letzter)
        return {};
    letzter = t;
    return t;
}
