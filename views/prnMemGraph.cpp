// The off-screen canvas of a graphic view.
#include "views/prnMemGraph.h"

PrnMemGraph::PrnMemGraph(GrafikAnsicht* window) : GMemory(2, 1000, 1000, false), _oFenster(window) {}

// The destructor runs destroy, so the view pointer is cleared before the base clean-up even
// without an explicit call.
PrnMemGraph::~PrnMemGraph() { destroy(); }

void PrnMemGraph::paint()
{
    // Draws nothing without a view or a drawing context.
    if (_oFenster && _oGraphics)
        _oFenster->paintAuf(*_oGraphics);
}

void PrnMemGraph::destroy()
{
    _oFenster = nullptr;
    GMemory::destroy();
}
