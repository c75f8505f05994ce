// GPRINTER: the printer canvas.
#include "graphics/canvases/gPrinter.h"

#include "platform/gui/printerCanvas.h"

// OwnDevice is the first base, so its device is built before Printer receives the pointer and is
// destroyed after Printer.
PrintingDevice* gprinter_detail::OwnDevice::pick(PrintingDevice* given)
{
    if (given)
        return given;
    device = std::make_unique<PrintingDevice>();
    return device.get();
}

GPrinter::GPrinter(const std::string& jobName, PrintingDevice* device, Percent xp, Percent yp, Percent wp, Percent hp)
    : Printer(jobName, OwnDevice::pick(device))
{
    _oInitPage = PrinterCanvasSize(Device());
    const double W = _oInitPage.cx, H = _oInitPage.cy;

    LONG x = -1;
    // A negative x falls back to y percent of the page height. For example, on a 4800 x 6800 page,
    // percentages 12.5, 20, 75 and -1 give x 600, y 1360, width 3600, and height 3600, since the
    // negative height copies the width.
    if (xp && *xp >= 0)
        x = whole(W * *xp / 100.0);
    else if (xp && yp && *yp > 0)
        x = whole(H * *yp / 100.0);
    LONG y = -1;
    if (yp && *yp >= 0)
        y = whole(H * *yp / 100.0);
    else if (yp)
        y = x;
    // A missing or negative edge becomes 0.
    _nAreaX = x < 0 ? 0 : x;
    _nAreaY = y < 0 ? 0 : y;

    LONG w = -1;
    if (wp && *wp >= 0)
        w = whole(W * *wp / 100.0);
    else if (wp && hp && *hp > 0)
        w = whole(H * *hp / 100.0);
    LONG h = -1;
    if (hp && *hp >= 0)
        h = whole(H * *hp / 100.0);
    else if (hp)
        h = w;
    // A size of 0 or less, or a missing one, takes the whole page in that direction.
    _nAreaWidth = w <= 0 ? _oInitPage.cx : w;
    _nAreaHeight = h <= 0 ? _oInitPage.cy : h;

    _nDeviceTyp = 1;
    _hPageDc = CreatePrinterPageDC(*this);
    _oGraphics = new Graphics(this, _nAreaX, _nAreaY, _nAreaWidth, _nAreaHeight);
}

GPrinter::~GPrinter() { releaseKit(); }

void GPrinter::releaseKit()
{
    if (_oGraphics) {
        _oGraphics->destroy();
        delete _oGraphics;
        _oGraphics = nullptr;
    }
    if (_hPageDc) {
        DeleteDC(_hPageDc);
        _hPageDc = nullptr;
    }
}

void GPrinter::Destroy()
{
    releaseKit();
    Printer::Destroy();
}

// The initial page size is used while the job reports no positive page size, for example before
// the job has started.
SIZE GPrinter::pageSize() const
{
    const SIZE s = PageSize();
    return (s.cx > 0 && s.cy > 0) ? s : _oInitPage;
}

BoundingBox GPrinter::canvasArea() const
{
    const SIZE s = pageSize();
    return BoundingBox(0, 0, s.cx, s.cy);
}

void GPrinter::draw(ObjectShape& object)
{
    const SIZE s = pageSize();
    // The mapping is reset only when the page size changes. The cached size starts at -1, so the
    // first draw always sets it.
    if (_hPageDc && (s.cx != _nMappedWidth || s.cy != _nMappedHeight)) {
        // The kit's upward mapping over the page: logical (x, y) is column x, row H - 1 - y.
        const LONG w = s.cx > 0 ? s.cx : 1, h = s.cy > 0 ? s.cy : 1;
        SetMapMode(_hPageDc, MM_ANISOTROPIC);
        SetWindowOrgEx(_hPageDc, 0, 0, nullptr);
        SetWindowExtEx(_hPageDc, w, -h, nullptr);
        SetViewportOrgEx(_hPageDc, 0, h - 1, nullptr);
        SetViewportExtEx(_hPageDc, w, h, nullptr);
        _nMappedWidth = s.cx;
        _nMappedHeight = s.cy;
    }
    object.drawWith(_hPageDc);
}

void GPrinter::paintNew()
{
    if (!_oGraphics)
        return;
    _oGraphics->internSetDevPar();
    if (_oGraphics->_oDim.cx <= 10 || _oGraphics->_oDim.cy <= 10)
        return;
    // Unlike the memory canvas, the clip starts at the drawing area's origin instead of at 0/0.
    _oGraphics->setClipRegion(_oGraphics->_oOrigin.x, _oGraphics->_oOrigin.y, _oGraphics->_oDim.cx, _oGraphics->_oDim.cy, 0);
    paint();
    // The clip belongs to the picture: the page texts printed after it (or on the next page) are not cut.
    EndPrinterPageClip(*this, _hPageDc);
}
