// Frame rules of the map views.
#include "views/viewFrame.h"

#include "tools/windowText.h"
#include "views/mapWorld.h"

#include <cstdint>

std::vector<Ueberlagerung> ueberlagerungen(KartenArt art, int breiteCursor, int breiteGitter, int breiteMaschen)
{
    std::vector<Ueberlagerung> r;
    // The buttons sit from the right edge: quit spans width-84 to width-4, help width-148 to
    // width-88, 4 pixels to its left.
    r.push_back({"BUTBEENDEN", 123, true, 84, 80});
    r.push_back({"BUTHILFE", 124, true, 148, 60});
    r.push_back({"", 125, false, 4, breiteCursor});
    r.push_back({"", 126, false, 4 + breiteCursor + 4, breiteGitter});
    if (art != KartenArt::Gitter)
        r.push_back({"", 127, false, r.back().nOffset + r.back().nBreite + 4, breiteMaschen});
    return r;
}

int ueberlagerungX(const Ueberlagerung& u, int canvasWidth) { return u.lRechts ? canvasWidth - u.nOffset : u.nOffset; }

int mindestBreite(const std::vector<Ueberlagerung>& rows, int outerWidth, int canvasWidth)
{
    // outerWidth - canvasWidth is the frame around the canvas; 4 more is the gap before the first
    // control.
    int w = (outerWidth - canvasWidth) + 4;
    for (const Ueberlagerung& u : rows)
        w += u.nBreite + 4;
    return w;
}

std::string zaehlTextNeu(const std::string& alt, const std::string& wort, bool gitterZahl, const std::string& einzahl)
{
    // An empty text stays empty, so a row with no count yet gets no "0".
    if (alt.empty())
        return alt;
    double n = textWert(alt);
    // Negative numbers are shown as 0.
    if (n < 0)
        n = 0;
    if (gitterZahl)
        n = static_cast<std::uint16_t>(n > 65535 ? 65535 : n);
    return zaehlText(n, wort, einzahl);
}
