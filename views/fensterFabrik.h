// The makers of the nine operation windows that the tools window's start buttons open: the six
// result dialogs and the three map views, registered with the tools window by their ids.
#pragma once

// Registers every maker with DtaCalcTools::setFabrik (the start-up calls it once).
void fensterFabrikenAnmelden();
