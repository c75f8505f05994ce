// CAWPOLY: the validity-area map of an NTv2 file, drawn mesh by mesh. The window frame
// (registration, overlay controls, placement, language, run switches, closing) is CawFenster.
#pragma once

#include "views/cawFenster.h"

class CawPoly : public CawFenster {
public:
    CawPoly();

    // PAINT: draws the map on the drawing context (the window's own, a printer's or a memory
    // canvas).
    void paintKarte(Graphics& g) override;
};
