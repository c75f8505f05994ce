// The frame rules of the map views that need no window: the overlay controls along the bottom
// edge (widths, offsets and places), the minimum size, and the count texts after a language change.
#pragma once

#include "views/gridArray.h"

#include <string>
#include <vector>

// One overlay control: {x offset, width}; buttons are anchored at the right edge (x = canvas
// width - offset), texts at the left edge (x = offset). All are 20 pixels high, 2 pixels above
// the bottom edge.
struct Ueberlagerung {
    const char* cName; // "BUTBEENDEN", "BUTHILFE", "" for the texts
    int nId;
    bool lRechts;      // anchored at the right edge
    int nOffset;
    int nBreite;
};
// The rows of _aElemente. The widths of the text rows are the measured widths of the templates
// "-179.99 / -89.99", "0000 Gitter" and "9999999 Maschen" plus 4.
std::vector<Ueberlagerung> ueberlagerungen(KartenArt art, int breiteCursor, int breiteGitter, int breiteMaschen);
// x of a row on a canvas of the given width (the y is 2 from the bottom).
int ueberlagerungX(const Ueberlagerung& u, int canvasWidth);
// The minimum outer width: frame + 4 + the sum of (control width + 4).
int mindestBreite(const std::vector<Ueberlagerung>& rows, int outerWidth, int canvasWidth);

// The count text of row 4 or 5 after a language change: the number at the start of the text
// (a 16-bit number for the sub-grid count), one blank and the new word (its singular, where given,
// for 1); "" stays "".
std::string zaehlTextNeu(const std::string& alt, const std::string& wort, bool gitterZahl,
                         const std::string& einzahl = {});
