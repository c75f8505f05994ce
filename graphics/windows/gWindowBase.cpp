// The shared parts of the graphic window bases: the kept window DC, the child walk and the messages
// and redraws the bases hand their children.
#include "graphics/windows/gWindowBase.h"

#include "platform/gui/controlBackground.h"
#include "platform/gui/controls.h"

// Stores the interval even when there is no window handle, because the WM_TIMER branches of both
// Dispatch methods call timerEvent only while the stored interval is nonzero. Timer id 1 is the
// only one used, so a new nonzero interval replaces the running timer.
void KitRepaintState::setTimerQuietly(HWND window, UINT milliseconds)
{
    _nTimerInterval = milliseconds;
    if (window == nullptr)
        return;
    if (milliseconds != 0)
        SetTimer(window, 1, milliseconds, nullptr);
    else
        KillTimer(window, 1);
}

// A request that arrives while a full repaint runs only sets _lPaintAgain. Several such requests
// collapse into the same single follow-up pass.
bool KitRepaintState::paintNewRunning()
{
    if (!_lInPaintNew)
        return false;
    _lPaintAgain = true;
    return true;
}

// Clears both flags and answers true at most once per request, which makes the do-while in
// repaintInFull run exactly one more pass.
bool KitRepaintState::paintNewEnds()
{
    _lInPaintNew = false;
    if (!_lPaintAgain)
        return false;
    _lPaintAgain = false;
    return true;
}

// Example: the last size is 400 x 300 and a backing DC exists. An expose at 400 x 300 answers
// false, so the area is refreshed from the bitmap. At 401 x 300 it stores the new size and answers
// true. Without a backing DC it always answers true.
bool KitRepaintState::takeCanvasSize(const Graphics& graphics, LONG width, LONG height)
{
    if (graphics._pRefreshMemDc != nullptr && width == _nLastWidth && height == _nLastHeight)
        return false;
    _nLastWidth = width;
    _nLastHeight = height;
    return true;
}

// The context is destroyed before the window DC is given back. The pointer is nulled through the
// reference, so a second call, as Destroy followed by the destructor makes, skips the delete and
// finds the DC already released.
void KitRepaintState::releaseState(Graphics*& graphics, HWND window)
{
    if (graphics) {
        graphics->destroy();
        delete graphics;
        graphics = nullptr;
    }
    setTimerQuietly(window, 0);
    _oCanvasDc.release();
}

void KitRepaintState::repaintInFull(Window& window, Graphics* graphics, const std::function<void()>& prepare,
                                    const std::function<void()>& paintAndRenew)
{
    // Returning here keeps paint() from nesting: the repaint that is already running repeats
    // itself instead.
    if (!graphics || paintNewRunning())
        return;
    do {
        if (prepare)
            prepare();
        graphics->internSetDevPar();
        // The canvas of a shown window is painted now: an expose of this size during or after the
        // paint restores from the backing bitmap instead of asking for the same paint again. (A
        // hidden or iconic window is painted in full by its next expose.)
        if (window.IsVisible() && !window.IsIconic()) {
            // Sets the last size before paint() runs. An expose handled while paint() dispatches
            // messages then compares against this size and does not start a redundant full
            // repaint.
            const RECT area = window.CanvasArea();
            _nLastWidth = area.right - area.left;
            _nLastHeight = area.bottom - area.top;
        }
        paintNewBegins();
        // On a canvas of 10 x 10 pixels or less nothing is drawn. The flags are still cleared by
        // paintNewEnds.
        if (graphics->_oDim.cx > 10 && graphics->_oDim.cy > 10) {
            graphics->setClipRegion(0, 0, graphics->_oDim.cx, graphics->_oDim.cy, 0);
            paintAndRenew();
        }
    } while (paintNewEnds());
}

std::optional<BoundingBox> KitRepaintState::refreshExposed(Window& window, PaintNewTarget& target, Graphics* graphics,
                                                           const Event* event)
{
    // While a frame drag runs, exposes are ignored. The Repaint issued on WM_EXITSIZEMOVE redraws
    // the window once the drag ends.
    if (_lSizing || !graphics)
        return {};
    const RECT area = window.CanvasArea();
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    if (takeCanvasSize(*graphics, width, height)) {
        target.paintNew();
        return {};
    }
    if (!event)
        return {};
    // Only an unchanged size with an event gets here. The refreshed box is handed back so the
    // caller renews the children inside it.
    const BoundingBox box = gwindow::exposedBox(*event, height);
    graphics->internRefresh(box);
    return box;
}

BoundingBox KitRepaintState::canvasBoxOf(const Window& window)
{
    const RECT r = window.CanvasArea();
    return BoundingBox(0, 0, r.right - r.left, r.bottom - r.top);
}

void KitRepaintState::drawOnCanvas(const Window& window, ObjectShape& object)
{
    const RECT r = window.CanvasArea();
    object.drawWith(_oCanvasDc.dc(r.right - r.left, r.bottom - r.top));
}

void WindowCanvasDc::attach(HWND window)
{
    release();
    _hWnd = window;
    _hDc = window ? GetDC(window) : nullptr;
    _nWidth = -1;
    _nHeight = -1;
}

void WindowCanvasDc::release()
{
    if (_hDc)
        ReleaseDC(_hWnd, _hDc);
    _hDc = nullptr;
    _hWnd = nullptr;
}

// The mapping is recomputed only when the size changes. Example with width 200 and height 100: the
// window extent is (200, -100) and the viewport origin is (0, 99), so logical y 0 maps to device
// row 99 and logical y 99 maps to row 0.
HDC WindowCanvasDc::dc(LONG width, LONG height)
{
    if (!_hDc)
        return nullptr;
    if (width != _nWidth || height != _nHeight) {
        // The kit's upward mapping: logical (x, y) is column x, row h - 1 - y of the surface.
        const LONG w = width > 0 ? width : 1;
        const LONG h = height > 0 ? height : 1;
        SetMapMode(_hDc, MM_ANISOTROPIC);
        SetWindowOrgEx(_hDc, 0, 0, nullptr);
        SetWindowExtEx(_hDc, w, -h, nullptr);
        SetViewportOrgEx(_hDc, 0, h - 1, nullptr);
        SetViewportExtEx(_hDc, w, h, nullptr);
        _nWidth = width;
        _nHeight = height;
    }
    return _hDc;
}

Graphics* kitScreenGraphics(Window* window)
{
    auto* kit = dynamic_cast<KitWindow*>(window);
    Graphics* g = kit ? kit->kitGraphics() : nullptr;
    // Answers the context only for device type 0. A kit window whose context reports another type
    // yields null.
    return g && g->getDeviceType() == 0 ? g : nullptr;
}

Graphics* kitTransparentFormGraphics(Window* window)
{
    auto* kit = dynamic_cast<KitWindow*>(window);
    return kit && kit->kitTransparentControls() ? kit->kitGraphics() : nullptr;
}

namespace gwindow {

std::vector<Window*> childWalk(HWND parent)
{
    std::vector<Window*> children;
    if (!parent)
        return children;
    // The walk stops at the first child without a window object, so any later siblings are never
    // returned.
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        Window* w = GetObjectByHandle(h);
        if (!w)
            break;
        children.push_back(w);
    }
    return children;
}

BoundingBox boxOfChild(const Window& child)
{
    const POINT o = child.Origin();
    const SIZE s = child.Size();
    return BoundingBox(o.x, o.y, o.x + s.cx, o.y + s.cy);
}

BoundingBox exposedBox(const Event& event, LONG canvasHeight)
{
    const RECT r = event.ExposedArea();
    // Turns the top-down expose rectangle into the upward canvas. Example: with height 300, an
    // exposed top of 10 and bottom of 50 give a box from y 250 to y 290.
    return BoundingBox(r.left, canvasHeight - r.bottom, r.right, canvasHeight - r.top);
}

bool answersPaintNew(Window* window) { return dynamic_cast<PaintNewTarget*>(window) != nullptr; }

bool resizeEnded(Window& window, const Event& event, bool& resizing)
{
    if (event.uMsg == WM_SIZING)
        resizing = true;
    // The flag is cleared only when a drag was marked. A WM_EXITSIZEMOVE that follows a move
    // without sizing answers false and sends nothing.
    if (event.uMsg != WM_EXITSIZEMOVE || !resizing)
        return false;
    resizing = false;
    // The WM_SIZE carries only the maximised or restored state, with lParam 0.
    SendMessage(window.Handle(), WM_SIZE, window.IsZoomed() ? SIZE_MAXIMIZED : SIZE_RESTORED, 0);
    return true;
}

void sendBackgroundNew(Window* child)
{
    if (child && child->Handle())
        SendMessage(child->Handle(), WM_USER, gwindow::HINTERGRUNDNEU, 0);
}

void renewChildren(Window& window)
{
    for (Window* child : childWalk(window.Handle())) {
        if (!child->IsVisible())
            continue;
        if (answersPaintNew(child))
            sendBackgroundNew(child);
        else
            RedrawWindow(child->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
}

// Only kit children, fixed texts, check boxes and radio buttons are handled. Any other child
// inside the box is left to the platform.
void renewChildrenIn(Window& window, Graphics& g, const BoundingBox& box)
{
    for (Window* child : childWalk(window.Handle())) {
        if (!child->IsVisible() || !CONTROLSHARESAREA(child->Origin(), child->Size(), box))
            continue;
        if (answersPaintNew(child)) {
            sendBackgroundNew(child);
        } else if (isFixedText(child) || isCheckOrRadio(child)) {
            // The canvas under the child is refreshed from the bitmap before the child is redrawn,
            // so its text is drawn over the painted background rather than a stale one.
            g.internRefresh(boxOfChild(*child));
            RedrawWindow(child->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        }
    }
}

void redrawChildAndItsChildren(Window* child)
{
    if (!child || !child->Handle())
        return;
    constexpr UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
    // The grandchildren are invalidated before the child itself.
    for (HWND h = GetWindow(child->Handle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        RedrawWindow(h, nullptr, nullptr, flags);
    RedrawWindow(child->Handle(), nullptr, nullptr, flags);
}

bool isFixedText(Window* w) { return dynamic_cast<FixedText*>(w) != nullptr; }
bool isCheckOrRadio(Window* w) { return dynamic_cast<CheckBox*>(w) != nullptr || dynamic_cast<RadioButton*>(w) != nullptr; }
bool isSlider(Window* w) { return dynamic_cast<HorizontalSlider*>(w) != nullptr; }
bool isImageOrScrollBar(Window* w)
{
    return dynamic_cast<FixedIcon*>(w) != nullptr || dynamic_cast<FixedBitmap*>(w) != nullptr || isSlider(w);
}
bool isEdit(Window* w) { return dynamic_cast<SingleLineEdit*>(w) != nullptr || dynamic_cast<MultiLineEdit*>(w) != nullptr; }

void applyControlColours(Window& window, bool transparent, bool backgroundColor, COLORREF background)
{
    auto* control = dynamic_cast<Control*>(&window);
    if (!control || isEdit(control))
        return; // edits keep the platform's colours whatever the switches
    const bool staticKind = isFixedText(control) || isCheckOrRadio(control) || dynamic_cast<GroupBox*>(control) != nullptr;
    // Images and sliders take the background colour only when both switches are set. Fixed texts,
    // check or radio buttons and group boxes depend on the transparency switch alone. Any other
    // control is left unchanged.
    if (isImageOrScrollBar(control)) {
        if (transparent && backgroundColor)
            control->BackgroundColor(background);
        else
            ControlPlatformBackground(*control);
    } else if (staticKind) {
        if (transparent)
            ControlSeeThroughBackground(*control);
        else
            ControlPlatformBackground(*control);
    }
}

} // namespace gwindow
