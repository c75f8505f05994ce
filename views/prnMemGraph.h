// PRNMEMGRAPH: a blank 1000 x 1000 memory canvas on which a graphic view draws itself (paintNew);
// the output dialog writes it as a BMP file (getMemoryFile).
#pragma once

#include "graphics/canvases/gMemory.h"
#include "views/grafikAnsicht.h"

class PrnMemGraph : public GMemory {
public:
    explicit PrnMemGraph(GrafikAnsicht* window);
    ~PrnMemGraph() override;
    void paint() override;
    void destroy();

private:
    GrafikAnsicht* _oFenster;
};
