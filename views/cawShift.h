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
};
