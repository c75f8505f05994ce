// Printing a graphic view.
#include "views/prnGraphik.h"

#include "foundation/programState.h"
#include "shell/winShell.h"
#include "views/outputLayout.h"

namespace prndruck {

Font titelFont() { return Font("Arial", 12, true); }
Font fussFont(bool bold) { return Font("Arial", 9, bold); }
Font zeilenFont() { return Font("Courier New", 9); }

std::string hauptCaption() { return state.goWinShell ? state.goWinShell->Caption() : std::string(); }

// A missing device counts as portrait.
bool quer(const PrintingDevice* device) { return device && device->Orientation == DMORIENT_LANDSCAPE; }

void zentriert(Printer& job, const std::string& text, int left, int right, int y)
{
    const SIZE s = job.SizeText(text);
    // The text starts half the free space right of left; a text wider than the range starts left
    // of it.
    job.TextPrint(text, POINT{(right - left - s.cx) / 2 + left, y});
}

} // namespace prndruck

namespace {

// The area follows the orientation of the shared printer state goDrucker, the same device the job
// is given.
DruckBereich bereich() { return kartenDruckBereich(prndruck::quer(state.goDrucker)); }

} // namespace

PrnGraphik::PrnGraphik(GrafikAnsicht* window)
    : GPrinter(window && window->ansichtFenster() ? window->ansichtFenster()->Caption() : std::string(),
               state.goDrucker, bereich().links, bereich().unten, bereich().breite, -1),
      _oFenster(window)
{
}

PrnGraphik::~PrnGraphik() { _oFenster = nullptr; }

bool PrnGraphik::PrinterExpose(Event& page)
{
    const RECT a = page.ExposedArea();
    const int W = a.right - a.left;
    const int H = a.bottom - a.top;
    SetFont(prndruck::titelFont());
    // Title at 93 % and main window caption at 1 % of the page height, each centred over the full
    // page width.
    prndruck::zentriert(*this, JobName(), 0, W, static_cast<int>(0.93 * H));
    SetFont(prndruck::fussFont(false));
    prndruck::zentriert(*this, prndruck::hauptCaption(), 0, W, static_cast<int>(0.01 * H));
    paintNew();
    // FALSE: the view always takes one page.
    return false;
}

void PrnGraphik::paint()
{
    // Nothing is drawn once Destroy has cleared the view or while there is no drawing context.
    if (_oFenster && _oGraphics)
        _oFenster->paintAuf(*_oGraphics);
}

void PrnGraphik::Destroy()
{
    _oFenster = nullptr;
    GPrinter::Destroy();
}
