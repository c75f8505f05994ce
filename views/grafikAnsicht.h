// What the print jobs, the memory canvas and the output dialog need of a graphic view: its window,
// ISPAINTED and PAINT on a given drawing context. The three map views derive from it.
#pragma once

#include "graphics/graphics.h"
#include "platform/gui/window.h"

class GrafikAnsicht {
public:
    virtual ~GrafikAnsicht() = default;
    virtual Window* ansichtFenster() = 0;
    // ISPAINTED: the view has read a file (its grid array has at least one row).
    virtual bool isPainted() const = 0;
    // PAINT(oGraphics): the view draws itself on the drawing context (printer page, memory canvas).
    virtual void paintAuf(Graphics& graphics) = 0;
};
