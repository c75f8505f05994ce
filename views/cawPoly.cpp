// CAWPOLY: the validity-area map of an NTv2 file, drawn mesh by mesh.
#include "views/cawPoly.h"

CawPoly::CawPoly() : CawFenster(KartenArt::Poly) {}

// ---- The map's drawing ----
// Filled in by the map drawing; until then the frame's empty canvas.
void CawPoly::paintKarte(Graphics& g) { CawFenster::paintKarte(g); }
