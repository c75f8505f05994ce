// CAWSHIFT: the shift map of an NTv2 file: the size of its shifts as colours with arrows.
#include "views/cawShift.h"

CawShift::CawShift() : CawFenster(KartenArt::Shift) {}

// ---- The map's drawing ----
// The canvas set-up, the busy frame with its stop, and the shift map: the legend, every cell
// coloured by its shift, the arrow field, the outlines and the counts (kartenPaint of the view's
// kind).
void CawShift::paintKarte(Graphics& g) { CawFenster::paintKarte(g); }
