// Compiles: the program's folders reach the platform through the layer's own headers.
#include "platform/gui/window.h"
#include "views/gridArray.h"

int probeLayerOnly() { return static_cast<int>(sizeof(Window)); }
