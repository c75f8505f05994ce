/*
 * Makes an MDI frame whose client area is a canvas of the graphics kit. The constructor routes the
 * MDI client through shellWinProc and creates the frame's Graphics. shellWinProc finds the frame
 * through the client's parent, never lets the client erase itself, and serves WM_PAINT through
 * internRefresh unless a drag is in progress. internRefresh and Expose check the canvas size: a
 * changed size leads to a full paintNew, otherwise the bitmap is copied. Dispatch forwards sizing
 * and restore/maximise events to kit child windows as WM_SIZING and WM_EXITSIZEMOVE.
 */
#include "graphics/windows/gShellWindow.h"

#include "platform/gui/winapi.h"

GShellWindow::GShellWindow(Window* owner) : ShellWindow(owner)
{
    // From here on, the client's erase and paint messages are served through this frame.
    SetClientWindowProc(&GShellWindow::shellWinProc);
    _nDeviceTyp = 0;
    _oCanvasDc.attach(Handle());
    _oGraphics = new Graphics(this);
    _oGraphics->setBackgroundColor(7);
    _nLastWidth = -1;
    _nLastHeight = -1;
    _lSizing = false;
}

GShellWindow::~GShellWindow() { releaseKit(); }

BoundingBox GShellWindow::canvasArea() const
{
    const RECT r = CanvasArea();
    return BoundingBox(0, 0, r.right - r.left, r.bottom - r.top);
}

void GShellWindow::draw(ObjectShape& object)
{
    const RECT r = CanvasArea();
    object.drawWith(_oCanvasDc.dc(r.right - r.left, r.bottom - r.top));
}

void GShellWindow::setBackground(COLORREF color)
{
    if (_lInPaintNew)
        return;
    if (!_lBackgroundSet || color != _nBackground) {
        _lBackgroundSet = true;
        _nBackground = color;
        Background(color);
    }
}

LRESULT GShellWindow::shellWinProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == nullptr)
        return 0;
    // The client's parent is the frame, and the frame's window object is looked up through its
    // handle.
    auto* shell = dynamic_cast<GShellWindow*>(GetObjectByHandle(GetParent(hwnd)));
    // Without its frame object (only while the frame goes) the client is left to its own class.
    if (shell == nullptr)
        return CallWindowProc(&ShellWindow::ClientClassProc, hwnd, message, wParam, lParam);
    switch (message) {
    case WM_ERASEBKGND:
        // The client never erases itself; while the frame is sized the frame hears of it.
        if (shell->resizeAktiv())
            SendMessage(shell->Handle(), WM_ERASEBKGND, wParam, lParam);
        return 0;
    case WM_PAINT:
        // While the frame is sized the paint stays pending (not validated).
        if (!shell->resizeAktiv()) {
            shell->internRefresh();
            ValidateRect(hwnd, nullptr);
        }
        return 0;
    default:
        return CallWindowProc(&ShellWindow::ClientClassProc, hwnd, message, wParam, lParam);
    }
}

void GShellWindow::internRefresh()
{
    if (!_oGraphics)
        return;
    const RECT area = CanvasArea();
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    // A canvas of a new size is redrawn in full; one of the same size only has its whole area
    // copied.
    if (takeCanvasSize(*_oGraphics, width, height))
        paintNew();
    else
        _oGraphics->internRefresh(BoundingBox(0, 0, width, height));
}

void GShellWindow::paintNew()
{
    if (!_oGraphics)
        return;
    if (paintNewRunning())
        return;
    _oGraphics->internSetDevPar();
    paintNewBegins();
    // paintNewBegins and paintNewEnds stay paired even when the canvas is 10 pixels or less in a
    // direction and nothing is painted.
    if (_oGraphics->_oDim.cx > 10 && _oGraphics->_oDim.cy > 10) {
        // The clip region covers the whole canvas before paint(), so paint() can draw anywhere on
        // it.
        _oGraphics->setClipRegion(0, 0, _oGraphics->_oDim.cx, _oGraphics->_oDim.cy, 0);
        if (!IsIconic() && IsVisible()) {
            paint();
            gwindow::renewChildren(*this);
            // A flat toolbar shows the canvas through: repaint it over the new picture.
            const GraphicsToolbar* bar = toolbar();
            if (bar && bar->flat && bar->visible && bar->repaint)
                bar->repaint();
        }
    }
    if (paintNewEnds())
        Repaint();
}

void GShellWindow::Expose(Event& event)
{
    ShellWindow::Expose(event);
    if (isSizing() || !_oGraphics)
        return;
    const RECT area = CanvasArea();
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    // This is the same size test as in internRefresh, but with an unchanged size only the exposed
    // box is copied and the kit children within it are renewed.
    if (takeCanvasSize(*_oGraphics, width, height)) {
        paintNew();
        return;
    }
    const BoundingBox box = gwindow::exposedBox(event, height);
    _oGraphics->internRefresh(box);
    gwindow::renewChildrenIn(*this, *_oGraphics, box);
}

void GShellWindow::tellKitChildren(UINT message, bool onlyZoomed)
{
    for (Window* child : GetAllChildren()) {
        if (!gwindow::answersPaintNew(child) || (onlyZoomed && !child->IsZoomed()))
            continue;
        if (message == WM_SIZING) {
            RECT rect{};
            GetWindowRect(child->Handle(), &rect);
            SendMessage(child->Handle(), WM_SIZING, 8, reinterpret_cast<LPARAM>(&rect)); // WMSZ_BOTTOMRIGHT
        } else {
            SendMessage(child->Handle(), message, 0, 0);
        }
    }
}

LRESULT GShellWindow::Dispatch(Event& event)
{
    const LRESULT result = ShellWindow::Dispatch(event);
    switch (event.uMsg) {
    case WM_SIZING:
        _lSizing = true;
        // During a drag only maximised kit children are told. They get WM_SIZING now and
        // WM_EXITSIZEMOVE when the drag ends.
        tellKitChildren(WM_SIZING, true);
        break;
    case WM_EXITSIZEMOVE:
        // Only a sizing drag leads to a repaint at its end; a plain move does not.
        if (_lSizing)
            Repaint();
        _lSizing = false;
        tellKitChildren(WM_EXITSIZEMOVE, true);
        break;
    case WM_SYSCOMMAND:
        if (event.wParam == SC_RESTORE || event.wParam == SC_MAXIMIZE) {
            Repaint();
            // On restore or maximise, every kit child, maximised or not, gets WM_SIZING and then
            // WM_EXITSIZEMOVE, the same pair a finished drag gives.
            for (Window* child : GetAllChildren()) {
                if (!gwindow::answersPaintNew(child))
                    continue;
                RECT rect{};
                GetWindowRect(child->Handle(), &rect);
                SendMessage(child->Handle(), WM_SIZING, 8, reinterpret_cast<LPARAM>(&rect));
                SendMessage(child->Handle(), WM_EXITSIZEMOVE, 0, 0);
            }
        }
        break;
    case WM_TIMER:
        if (event.wParam == 1 && _nTimerInterval > 0)
            timerEvent(_nTimerInterval);
        break;
    default:
        break;
    }
    return result;
}

void GShellWindow::Destroy()
{
    // The kit state is released before the base frame is destroyed.
    releaseKit();
    ShellWindow::Destroy();
}
