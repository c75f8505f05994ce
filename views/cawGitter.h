// CAWGITTER: the sub-grid map: the boundaries of the sub-grids of an NTv2 file. The window frame
// (registration, overlay controls, placement, language, run switches, closing) is CawFenster.
#pragma once

#include "views/cawFenster.h"

class CawGitter : public CawFenster {
public:
    CawGitter();

    // PAINT: draws the map on the drawing context (the window's own, a printer's or a memory
    // canvas).
    void paintKarte(Graphics& g) override;
};
