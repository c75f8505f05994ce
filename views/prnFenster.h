// PRNFENSTER: prints the screen picture of a dialog or of the main window on one page, under its
// caption and over the main window's caption.
#pragma once

#include "platform/gui/printing.h"
#include "platform/gui/window.h"

class PrnFenster : public Printer {
public:
    explicit PrnFenster(Window* window);
    ~PrnFenster() override;
    bool PrinterExpose(Event& page) override;
    void Destroy() override;

private:
    Window* _oFenster;
};
