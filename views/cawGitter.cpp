// CAWGITTER: the sub-grid map: the boundaries of the sub-grids of an NTv2 file.
#include "views/cawGitter.h"

CawGitter::CawGitter() : CawFenster(KartenArt::Gitter) {}

// ---- The map's drawing ----
// Filled in by the map drawing; until then the frame's empty canvas.
void CawGitter::paintKarte(Graphics& g) { CawFenster::paintKarte(g); }
