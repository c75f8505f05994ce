// CAWGITTER: the sub-grid map: the boundaries of the sub-grids of an NTv2 file.
#include "views/cawGitter.h"

CawGitter::CawGitter() : CawFenster(KartenArt::Gitter) {}

// ---- The map's drawing ----
// The canvas set-up and the sub-grid map: every sub-grid a hatched rectangle in a shade of red,
// outlined in dark red, and the count (kartenPaint of the view's kind). It draws also while a run
// is on: its own read repaints inside its busy state.
void CawGitter::paintKarte(Graphics& g) { CawFenster::paintKarte(g); }
