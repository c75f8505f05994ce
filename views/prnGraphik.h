// PRNGRAPHIK: prints a graphic view by letting it draw itself into a square on the page (22 %,
// 10 %, 56 % of the page in landscape, 12.5 %, 20 %, 75 % in portrait), under its caption and
// over the main window's caption. One page.
#pragma once

#include "graphics/canvases/gPrinter.h"
#include "views/grafikAnsicht.h"

class PrnGraphik : public GPrinter {
public:
    explicit PrnGraphik(GrafikAnsicht* window);
    ~PrnGraphik() override;
    bool PrinterExpose(Event& page) override;
    void paint() override;
    void Destroy() override;

private:
    GrafikAnsicht* _oFenster;
};

namespace prndruck {
// Fonts of the print jobs: 12 bold (titles), 9 (footers, bold for the page number), 1 (result lines,
// regular with fixed pitch).
Font titelFont();
Font fussFont(bool bold);
Font zeilenFont();
// The main window's caption ("" without a shell).
std::string hauptCaption();
// The device's orientation: landscape.
bool quer(const PrintingDevice* device);
// The text centred between left and right at the height (printer pixels, y up).
void zentriert(Printer& job, const std::string& text, int left, int right, int y);
} // namespace prndruck
