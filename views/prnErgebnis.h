// PRNERGEBNIS: prints the result text of a result dialog page by page: the caption over the first
// page, the lines on a grid of 46 (landscape) or 66 (portrait) line steps, "Seite n" and the main
// window's caption at the foot of every page.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/printing.h"

class PrnErgebnis : public Printer {
public:
    // window: the result dialog; ergebnis: its result field.
    PrnErgebnis(Window* window, MultiLineEdit* ergebnis);
    ~PrnErgebnis() override;
    bool PrinterExpose(Event& page) override;
    void Destroy() override;

private:
    Window* _oFenster;
    MultiLineEdit* _oErgebnis;
    int _nZeile = 0; // lines printed so far in this job
};
