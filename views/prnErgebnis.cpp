// Printing a result text.
#include "views/prnErgebnis.h"

#include "foundation/programState.h"
#include "views/outputLayout.h"
#include "views/prnGraphik.h"

PrnErgebnis::PrnErgebnis(Window* window, MultiLineEdit* ergebnis)
    : Printer(window ? window->Caption() : std::string(), state.goDrucker), _oFenster(window), _oErgebnis(ergebnis)
{
}

PrnErgebnis::~PrnErgebnis() { _oFenster = nullptr; }

bool PrnErgebnis::PrinterExpose(Event& page)
{
    const RECT a = page.ExposedArea();
    const int W = a.right - a.left;
    const int H = a.bottom - a.top;
    const bool quer = prndruck::quer(Device());
    const double m = quer ? 0.1 : 0.07;
    const double s = quer ? 0.07 : 0.1;
    const int n = quer ? 46 : 66;
    // Lines are measured from the bottom (y up): portrait H 6600 gives T0 6138, B0 462 and a step
    // D of 87.
    const int T0 = H - static_cast<int>(m * H);
    const int B0 = static_cast<int>(m * H);
    const int D = (T0 - B0) / (n - 1);
    const int L = static_cast<int>(s * W);
    const int R = W - static_cast<int>(s * W);
    const int anzahl = _oErgebnis ? _oErgebnis->LineCount() : 0;

    int y;
    // The first page resets the line counter for the job and leaves four steps between the title
    // and the first line.
    if (PageNo() == 1) {
        SetFont(prndruck::titelFont());
        prndruck::zentriert(*this, JobName(), L, R, T0);
        _nZeile = 0;
        y = T0 - 4 * D;
    } else {
        y = T0 - D;
    }
    SetFont(prndruck::zeilenFont());
    bool fertig = false;
    // Printing stops two steps above B0 to leave room for the footer; with D 0 the loop is
    // skipped, since y would never move down.
    while (D > 0 && y >= B0 + 2 * D) {
        ++_nZeile;
        // _nZeile counts from 1, so the lines asked of the field run from 1 to anzahl.
        if (_nZeile > anzahl) {
            fertig = true;
            break;
        }
        TextPrint(_oErgebnis->GetLine(_nZeile), POINT{L, y});
        y -= D;
    }
    SetFont(prndruck::fussFont(true));
    // Page numbers above 999 are printed as 999.
    prndruck::zentriert(*this, seitenFuss(PageNo() > 999 ? 999 : PageNo()), L, R, B0 - 2 * D);
    SetFont(prndruck::fussFont(false));
    prndruck::zentriert(*this, prndruck::hauptCaption(), L, R, static_cast<int>(0.01 * H));
    // True only while the grid has a step and lines remain after this page's last one.
    return D > 0 && !fertig && _nZeile < anzahl;
}

void PrnErgebnis::Destroy()
{
    // Both pointers are cleared before the base clean-up, so later calls print no lines.
    _oFenster = nullptr;
    _oErgebnis = nullptr;
    Printer::Destroy();
}
