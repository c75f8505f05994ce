// Printing a window's picture.
#include "views/prnFenster.h"

#include "foundation/programState.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gui/printerCanvas.h"
#include "platform/gui/windowPicture.h"
#include "views/outputLayout.h"
#include "views/prnGraphik.h"

#include <algorithm>

PrnFenster::PrnFenster(Window* window)
    : Printer(window ? window->Caption() : std::string(), state.goDrucker), _oFenster(window)
{
}

PrnFenster::~PrnFenster() { _oFenster = nullptr; }

bool PrnFenster::PrinterExpose(Event& page)
{
    const RECT a = page.ExposedArea();
    const int W = a.right - a.left;
    const int H = a.bottom - a.top;
    const FensterDruckSeite f = fensterDruckSeite(W, H, prndruck::quer(Device()));
    SetFont(prndruck::titelFont());
    prndruck::zentriert(*this, JobName(), f.L, f.R, f.T);
    // The title's height, measured in the title font, sets the gap of two title heights below the
    // title.
    const int titelHoehe = SizeText("Ag").cy;

    PixelBuffer bild;
    // Without a window, a picture or a page context, the page still gets its title and footer.
    if (_oFenster && WindowPicture(*_oFenster, true, bild) && !bild.isNull()) {
        HDC pageDc = CreatePrinterPageDC(*this);
        if (pageDc) {
            // The picture's place: as large as fits between the margins, below the title and above
            // the bottom margin, centred, its proportions kept (page pixels, y up).
            const int unten = H - f.T;
            const int oben = f.T - 2 * titelHoehe;
            // The smaller ratio keeps the proportions: 5000 by 4000 page pixels for a 1000 by 500
            // picture give min(5, 8) = 5, so 5000 by 2500.
            const double scale = std::min(double(f.R - f.L) / bild.width, double(oben - unten) / bild.height);
            const int bw = static_cast<int>(bild.width * scale);
            const int bh = static_cast<int>(bild.height * scale);
            const int left = f.L + (f.R - f.L - bw) / 2;
            int x = 0, width = 0;
            bildLage(left, left + bw, x, width);
            HBITMAP bmp = gdiBitmapFromPixels(bild);
            HDC mem = CreateCompatibleDC(nullptr);
            HGDIOBJ alt = SelectObject(mem, bmp);
            SetStretchBltMode(pageDc, HALFTONE);
            // The page context counts y downward from the top, so the y-up top oben becomes H -
            // oben.
            StretchBlt(pageDc, x, H - oben, width, bh, mem, 0, 0, bild.width, bild.height, SRCCOPY);
            // The old object goes back into the memory context before it and the bitmap are
            // deleted; a bitmap still selected into a context cannot be deleted.
            SelectObject(mem, alt);
            DeleteDC(mem);
            DeleteObject(bmp);
            DeleteDC(pageDc);
        }
    }
    SetFont(prndruck::fussFont(false));
    prndruck::zentriert(*this, prndruck::hauptCaption(), f.L, f.R, f.nFussY);
    // FALSE: the picture always takes exactly one page.
    return false;
}

void PrnFenster::Destroy()
{
    _oFenster = nullptr;
    Printer::Destroy();
}
