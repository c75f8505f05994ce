// CAWPOLY: the validity-area map of an NTv2 file, drawn mesh by mesh.
#include "views/cawPoly.h"

CawPoly::CawPoly() : CawFenster(KartenArt::Poly) {}

// ---- The map's drawing ----
// The canvas set-up, the busy frame with its stop, and the validity-area map: every mesh of every
// sub-grid tested through the library and filled where it is valid, the outlines and the counts
// (kartenPaint of the view's kind).
void CawPoly::paintKarte(Graphics& g) { CawFenster::paintKarte(g); }
