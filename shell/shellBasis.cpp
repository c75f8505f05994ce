// Window bases of the shell's windows (stand-ins for the graphics kit's bases).
#include "shell/shellBasis.h"

#include "platform/gdi/gdi.h"

namespace {

// Logical y runs upward: device row = h-1 - y, so with h 200 logical y 199 lands on row 0; a size
// of 0 or less becomes 1 so no extent is zero.
void upwardMapping(HDC dc, int w, int h)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, w > 0 ? w : 1, h > 0 ? -h : -1, nullptr);
    SetViewportOrgEx(dc, 0, h - 1, nullptr);
    SetViewportExtEx(dc, w > 0 ? w : 1, h > 0 ? h : 1, nullptr);
}

// One paint: device and drawing context for the window's current canvas.
template <class W>
void paintThrough(W& window, std::unique_ptr<ShellWindowDevice>& device)
{
    if (!window.IsVisible() || window.IsIconic())
        return;
    const RECT area = window.CanvasArea();
    // Canvases of 10 pixels or less in either direction are not painted.
    if (area.right - area.left <= 10 || area.bottom - area.top <= 10)
        return;
    // The device is made at the first paint and reused for later paints.
    if (!device)
        device = std::make_unique<ShellWindowDevice>(&window);
    device->beginPaint();
    {
        Graphics g(device.get());
        // _oGraphics points at g only while paint() runs, and it is reset before g is destroyed.
        window._oGraphics = &g;
        window.paint();
        window._oGraphics = nullptr;
        g.destroy();
    }
    device->endPaint();
    InvalidateRect(window.Handle(), nullptr, FALSE);
}

} // namespace

// Gives back a device context still held when the device goes.
ShellWindowDevice::~ShellWindowDevice() { endPaint(); }

BoundingBox ShellWindowDevice::canvasArea() const
{
    const RECT r = _pWindow->CanvasArea();
    return BoundingBox(0, 0, r.right - r.left, r.bottom - r.top);
}

void ShellWindowDevice::draw(ObjectShape& object) { object.drawWith(_hDc); }

void ShellWindowDevice::beginPaint()
{
    // Gives back any device context still held from an earlier beginPaint before a new one is
    // taken.
    endPaint();
    _hDc = GetDC(_pWindow->Handle());
    if (_hDc != nullptr) {
        const BoundingBox a = canvasArea();
        upwardMapping(_hDc, a.Width(), a.Height());
    }
}

void ShellWindowDevice::endPaint()
{
    if (_hDc != nullptr)
        ReleaseDC(_pWindow->Handle(), _hDc);
    _hDc = nullptr;
}

ShellTopWindow::~ShellTopWindow() = default;

void ShellTopWindow::paintNew() { paintThrough(*this, _pDevice); }

void ShellTopWindow::Expose(Event&) { paintNew(); }

ShellDialogWindow::~ShellDialogWindow() = default;

void ShellDialogWindow::paintNew() { paintThrough(*this, _pDevice); }

void ShellDialogWindow::Expose(Event&) { paintNew(); }
