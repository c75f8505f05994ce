// CAWSHIFT: the shift map of an NTv2 file: the size of its shifts as colours with arrows. The window frame
// (registration, overlay controls, placement, language, run switches, closing) is CawFenster.
#pragma once

#include "views/cawFenster.h"

class CawShift : public CawFenster {
public:
    CawShift();

    // PAINT: draws the map on the drawing context (the window's own, a printer's or a memory
    // canvas).
    void paintKarte(Graphics& g) override;
    // PAINTNEW: while a run is on (this long map's or another's) a full repaint returns at once,
    // as PAINT would, and leaves the canvas as far as it has been drawn; it is not repeated
    // afterwards, so a stopped map stays stopped.
    void paintNew() override;
};
