// The gradient background of the program's windows (tools window, operation dialogs, map windows,
// and the colour dialog's preview of it).
#pragma once

#include "graphics/graphics.h"

// One-pixel bands from the background colour towards the gradient colour, with the gradient's
// strength and direction.
void maleFensterHintergrund(Graphics& g, COLORREF hintergrund, COLORREF verlauf, double staerke, int richtung);
// The same with the program's colour settings (colours 4 and 5, strength, direction).
void maleFensterHintergrund(Graphics& g);
