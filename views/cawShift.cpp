// CAWSHIFT: the shift map of an NTv2 file: the size of its shifts as colours with arrows.
#include "views/cawShift.h"

CawShift::CawShift() : CawFenster(KartenArt::Shift) {}

// ---- The map's drawing ----
// Filled in by the map drawing; until then the frame's empty canvas.
void CawShift::paintKarte(Graphics& g) { CawFenster::paintKarte(g); }
