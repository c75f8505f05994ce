// What the graphic window bases share: the screen device every one of them is for its drawing
// context (a window DC on the window's surface with the kit's upward mapping), the messages they send
// their children, the child walk, and the PAINT / PAINTNEW protocol of the application windows
// (GChildAppWindow, GTopAppWindow) as one template over the platform window class.
//
// A program window that paints its own content:
//
//   class CawGitter : public GChildAppWindow {
//   public:
//       explicit CawGitter(Window* owner) : GChildAppWindow(owner) {}
//       void paint() override { _oGraphics->paintSpotCanvas().paintLine(0, 0, 100, 100); }
//   };
//
// - Draw the whole content in paint(), only through _oGraphics (what bypasses the context never
//   reaches the backing bitmap and is lost at the next expose).
// - After the data or the colours changed, call paintNew(); Repaint() would only copy the backing
//   bitmap back.
// - Overrides of Dispatch, Expose and Destroy call the base (Dispatch returns the base's result).
// - Periodic work: setTimer(ms) and override timerEvent(ms); setTimer(0) or Destroy stops it.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/graphics.h"
#include "graphics/graphicsUtil.h"
#include "platform/gui/window.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace gwindow {
// wParam of WM_USER: the background under a self-painting child was repainted (sent, lParam 0).
constexpr WPARAM HINTERGRUNDNEU = 144;
// wParam of WM_USER: a check box or radio button (lParam: its handle) is about to change its state.
constexpr WPARAM AUSWAHLNEU = 225;
constexpr DWORD WS_EX_TRANSPARENT = 0x20;
} // namespace gwindow
using gwindow::AUSWAHLNEU;
using gwindow::HINTERGRUNDNEU;
using gwindow::WS_EX_TRANSPARENT;

// A window object that "answers PAINTNEW": a self-painting control or a graphic window. The graphic
// window bases send such children HINTERGRUNDNEU instead of redrawing them.
class PaintNewTarget {
public:
    virtual ~PaintNewTarget() = default;
    virtual void paintNew() = 0;
};

// What every graphic window base answers, whatever its platform class.
class KitWindow {
public:
    virtual ~KitWindow() = default;
    // The window's drawing context (null after Destroy).
    virtual Graphics* kitGraphics() const = 0;
    // TRUE for a form window whose texts, check boxes and radio buttons draw over its painted
    // background (GDialogWindow, GDataWindow with _lTransparent set).
    virtual bool kitTransparentControls() const { return false; }
};

// For the class library's controls: the drawing context of a kit graphic window on the screen
// (device type 0), and that of a transparent form window; null for any other window.
Graphics* kitScreenGraphics(Window* window);
Graphics* kitTransparentFormGraphics(Window* window);

// The window DC of a graphic window, kept for the window's life, with the kit's upward mapping for
// the current height of the window's surface (renewed when that height changes).
class WindowCanvasDc {
public:
    WindowCanvasDc() = default;
    WindowCanvasDc(const WindowCanvasDc&) = delete;
    WindowCanvasDc& operator=(const WindowCanvasDc&) = delete;
    ~WindowCanvasDc() { release(); }

    void attach(HWND window);
    void release();
    // The DC mapped for a surface of that size; null when the window has none.
    HDC dc(LONG width, LONG height);

private:
    HWND _hWnd = nullptr;
    HDC _hDc = nullptr;
    LONG _nWidth = -1;
    LONG _nHeight = -1;
};

namespace gwindow {

// The child walk: the window's child windows in the window manager's order (GW_CHILD, GW_HWNDNEXT),
// ending at the first child without a window object.
std::vector<Window*> childWalk(HWND parent);
// The box of a child window in its owner's canvas (y up), from its origin and size.
BoundingBox boxOfChild(const Window& child);
// The exposed area of an expose event as a canvas box (y up) of a canvas that high.
BoundingBox exposedBox(const Event& event, LONG canvasHeight);
bool answersPaintNew(Window* window);
// Follows a resize by the window's frame: WM_SIZING marks one as running; the WM_EXITSIZEMOVE that
// ends it sends the window a WM_SIZE of its final size and answers true.
bool resizeEnded(Window& window, const Event& event, bool& resizing);
// Sends HINTERGRUNDNEU to the child, synchronously.
void sendBackgroundNew(Window* child);
// After the window's canvas was painted anew: its visible kit children paint their background anew,
// its other visible children are redrawn.
void renewChildren(Window& window);
// After an expose of the box (the canvas refreshed there): the visible children sharing the box are
// renewed; kit children paint their background anew, fixed texts and check or radio buttons are
// redrawn over their part of the refreshed canvas.
void renewChildrenIn(Window& window, Graphics& g, const BoundingBox& box);
// RedrawWindow with RDW_INVALIDATE | RDW_ERASE | RDW_FRAME on every child of the child (no object
// look-up), then on the child itself.
void redrawChildAndItsChildren(Window* child);
bool isFixedText(Window* w);
bool isCheckOrRadio(Window* w);
bool isSlider(Window* w);
bool isImageOrScrollBar(Window* w);
bool isEdit(Window* w);

} // namespace gwindow

// What both window bases keep between repaints: the window DC the draw objects use, the canvas size
// of the last full repaint, the guard that lets a paint that hands messages on ask for one more,
// the sizing flag and timer 1.
class KitRepaintState {
public:
    LONG lastWidth() const { return _nLastWidth; }
    LONG lastHeight() const { return _nLastHeight; }
    UINT timerInterval() const { return _nTimerInterval; }
    bool isSizing() const { return _lSizing; }
    // TRUE while a full repaint of the window runs.
    bool isPaintingInFull() const { return _lInPaintNew; }
    // TRUE while a full repaint runs that another one, asked for meanwhile, is to follow (the
    // canvas changed size, say): a paint that hands messages on can end early, as what it draws
    // is painted over at once.
    bool repaintAskedMeanwhile() const { return _lInPaintNew && _lPaintAgain; }

protected:
    // Starts (nonzero) or stops (0) timer 1 of the window.
    void setTimerQuietly(HWND window, UINT milliseconds);
    // TRUE while a full repaint runs; the repaint asked for now then follows once it is done.
    bool paintNewRunning();
    void paintNewBegins() { _lInPaintNew = true; }
    // TRUE when another full repaint was asked for meanwhile.
    bool paintNewEnds();
    // TRUE when an expose must repaint in full: no backing bitmap yet or a new canvas size. The size
    // is taken before the repaint, so that a repaint asked for while paint() runs is not undone.
    bool takeCanvasSize(const Graphics& graphics, LONG width, LONG height);
    // The drawing context destroyed, timer 1 stopped and the window DC given back.
    void releaseState(Graphics*& graphics, HWND window);
    // A full redraw (paintNew of both bases): nothing without a context or while one runs; else
    // prepare (may be empty), the device values renewed, the canvas size of a shown window taken as
    // the size of the last full repaint and, on a canvas larger than 10 x 10 pixels, the clip set to
    // the whole canvas and paintAndRenew (the window's paint() and its children). A full redraw
    // asked for meanwhile (by an expose of a canvas that changed size while a paint handed messages
    // on) follows at once, so that the window ends up painted whole for the canvas it has.
    void repaintInFull(Window& window, Graphics* graphics, const std::function<void()>& prepare,
                       const std::function<void()>& paintAndRenew);
    // An expose after the platform's own (exposeWith of both bases): a new canvas size redraws in
    // full (target.paintNew()); else the event's exposed box is refreshed from the backing bitmap and
    // answered, for the window to renew its children there. Nothing while sizing, without a context
    // or without an event.
    std::optional<BoundingBox> refreshExposed(Window& window, PaintNewTarget& target, Graphics* graphics,
                                              const Event* event);
    // The window's canvas as a box (y up, 0/0 at its lower-left corner), and a draw object drawn
    // through the kept window DC over the whole canvas: the device protocol of both bases.
    static BoundingBox canvasBoxOf(const Window& window);
    void drawOnCanvas(const Window& window, ObjectShape& object);

    WindowCanvasDc _oCanvasDc;
    LONG _nLastWidth = -1;
    LONG _nLastHeight = -1;
    UINT _nTimerInterval = 0;
    bool _lSizing = false;
    bool _lInPaintNew = false;
    bool _lPaintAgain = false;
};

// The PAINT / PAINTNEW protocol of the graphic application windows on a platform window class.
template <class PlatformBase>
class GAppWindowT : public PlatformBase,
                    public GraphicsDevice,
                    public PaintNewTarget,
                    public KitWindow,
                    public KitRepaintState {
public:
    Graphics* kitGraphics() const override { return _oGraphics; }
    ~GAppWindowT() override { releaseKit(); }
    Window* pointerWindow() override { return this; }

    // ---- Published fields ----
    Graphics* _oGraphics = nullptr; // the window's drawing context; null after Destroy
    int _nDeviceTyp = 0;            // always 0 (screen window)

    // ---- The kit's protocol ----
    // Empty hook: a subclass draws its whole content here through _oGraphics.
    virtual void paint() {}
    // Full redraw now: new canvas size, clip to the canvas, paint(), then the children.
    void paintNew() override;
    // Starts (nonzero) or stops (0) window timer 1.
    virtual void setTimer(UINT milliseconds);
    // Empty hook: every tick of timer 1, with its interval.
    virtual void timerEvent(UINT milliseconds) {}
    // Expose with an optional event (null: only a size change repaints).
    void exposeWith(const Event* event);

    // ---- Platform overrides ----
    LRESULT Dispatch(Event& event) override;
    void Expose(Event& event) override { exposeWith(&event); }
    void Destroy() override
    {
        releaseKit();
        PlatformBase::Destroy();
    }

    // ---- Device protocol ----
    int deviceType() const override { return _nDeviceTyp; }
    BoundingBox canvasArea() const override { return canvasBoxOf(*this); }
    void draw(ObjectShape& object) override { drawOnCanvas(*this, object); }
    // The window's background colour (new parts of the surface get it). The platform fills the whole
    // surface with it at once, so a change during paint() is taken over at the next paintNew.
    void setBackground(COLORREF color) override
    {
        if (_lInPaintNew)
            return;
        if (!_lBackgroundSet || color != _nBackground) {
            _lBackgroundSet = true;
            _nBackground = color;
            this->Background(color);
        }
    }

protected:
    template <class... Args>
    explicit GAppWindowT(Args&&... args) : PlatformBase(std::forward<Args>(args)...)
    {
        _nDeviceTyp = 0;
        _oCanvasDc.attach(this->Handle());
        _oGraphics = new Graphics(this);
    }

private:
    void releaseKit() { releaseState(_oGraphics, this->Handle()); }

    COLORREF _nBackground = 0;
    bool _lBackgroundSet = false;
};

template <class PlatformBase>
void GAppWindowT<PlatformBase>::setTimer(UINT milliseconds)
{
    setTimerQuietly(this->Handle(), milliseconds);
}

template <class PlatformBase>
void GAppWindowT<PlatformBase>::paintNew()
{
    repaintInFull(*this, _oGraphics, {}, [this] {
        if (!this->IsIconic() && this->IsVisible())
            paint();
        gwindow::renewChildren(*this);
    });
}

template <class PlatformBase>
void GAppWindowT<PlatformBase>::exposeWith(const Event* event)
{
    if (event)
        PlatformBase::Expose(*const_cast<Event*>(event));
    if (const std::optional<BoundingBox> box = refreshExposed(*this, *this, _oGraphics, event))
        gwindow::renewChildrenIn(*this, *_oGraphics, *box);
}

template <class PlatformBase>
LRESULT GAppWindowT<PlatformBase>::Dispatch(Event& event)
{
    const LRESULT result = PlatformBase::Dispatch(event);
    switch (event.uMsg) {
    case WM_SIZING:
        _lSizing = true;
        break;
    case WM_EXITSIZEMOVE:
        if (_lSizing)
            this->Repaint();
        _lSizing = false;
        break;
    case WM_SYSCOMMAND:
        if (event.wParam == SC_RESTORE || event.wParam == SC_MAXIMIZE)
            this->Repaint();
        break;
    case WM_TIMER:
        if (event.wParam == 1 && _nTimerInterval != 0)
            timerEvent(_nTimerInterval);
        break;
    default:
        break;
    }
    return result;
}

// The transparent form windows (GDialogWindow, GDataWindow) on a form window class: the same PAINT /
// PAINTNEW protocol, and controls that show the painted background through them.
//
// Transparency: fixed texts, check boxes, radio buttons and group frames show the window's painted
// background; images and sliders are filled with the background colour while _lBackgroundColor is
// set, else they keep the platform's colours; edits always keep theirs. With _lTransparent FALSE every
// control keeps the platform's colours. applyTransparency() puts the switches into effect on the
// controls; setTransparent and postInit call it.
template <class PlatformBase>
class GFormWindowT : public PlatformBase,
                     public GraphicsDevice,
                     public PaintNewTarget,
                     public KitWindow,
                     public KitRepaintState {
public:
    Graphics* kitGraphics() const override { return _oGraphics; }
    bool kitTransparentControls() const override { return _lTransparent; }
    ~GFormWindowT() override { releaseKit(); }
    Window* pointerWindow() override { return this; }

    // ---- Published fields ----
    Graphics* _oGraphics = nullptr;
    HBRUSH _pTransBrush = nullptr; // the stock hollow brush
    bool _lTransparent = true;
    bool _lBackgroundColor = true;
    int _nDeviceTyp = 0;
    bool _lHasFocus = true;

    // ---- The kit's protocol ----
    virtual void paint() {}
    void paintNew() override;
    virtual void setTimer(UINT milliseconds) { setTimerQuietly(this->Handle(), milliseconds); }
    virtual void timerEvent(UINT milliseconds) {}
    void exposeWith(const Event* event);
    // Sets the two switches (a missing argument is TRUE) and repaints a visible window.
    virtual void setTransparent(bool transparent = true, bool backgroundColor = true)
    {
        _lTransparent = transparent;
        _lBackgroundColor = backgroundColor;
        applyTransparency();
        if (this->IsVisible())
            this->Repaint();
    }
    // Runs once the form's controls exist (call it at the end of the form's constructor, after the
    // binds; an override calls the base).
    virtual void postInit();
    // The switches applied to the controls now.
    void applyTransparency();
    // GDataWindow: the form's scroll bars switched off (nothing to do for forms without them).
    virtual void disableScrollBars() {}

    // ---- Platform overrides ----
    LRESULT Dispatch(Event& event) override;
    void Expose(Event& event) override { exposeWith(&event); }
    void Activate(Event& event) override
    {
        _lHasFocus = true;
        PlatformBase::Activate(event);
    }
    void Deactivate(Event& event) override
    {
        _lHasFocus = false;
        PlatformBase::Deactivate(event);
    }
    void Destroy() override
    {
        releaseKit();
        PlatformBase::Destroy();
    }

    // ---- Device protocol ----
    int deviceType() const override { return _nDeviceTyp; }
    BoundingBox canvasArea() const override { return canvasBoxOf(*this); }
    void draw(ObjectShape& object) override { drawOnCanvas(*this, object); }
    // The window's background colour. The controls take it at once, so that images and sliders redrawn
    // after paint() show the colour paint() has just set. The surface is filled with it outside
    // paintNew only (what paint() draws stays); a colour set during paint() fills at the next paintNew.
    void setBackground(COLORREF color) override
    {
        if (!_lBackgroundSet || color != _nBackground) {
            _lBackgroundSet = true;
            _nBackground = color;
            this->Background(color, false);
            if (_lApplied)
                applyTransparency();
        }
        if (!_lInPaintNew && (!_lFilled || color != _nFilled)) {
            _lFilled = true;
            _nFilled = color;
            this->Background(color);
        }
    }

protected:
    // backgroundCode: the colour code the drawing context's background starts with.
    template <class... Args>
    explicit GFormWindowT(int backgroundCode, Args&&... args) : PlatformBase(std::forward<Args>(args)...)
    {
        _nDeviceTyp = 0;
        _oCanvasDc.attach(this->Handle());
        _oGraphics = new Graphics(this);
        _oGraphics->setBackgroundColor(backgroundCode);
        _pTransBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        _lTransparent = true;
        _lBackgroundColor = true;
        _lHasFocus = true;
    }
    // What the form does at the end of a size or move drag before it repaints.
    virtual void endOfDrag() {}

private:
    void releaseKit()
    {
        if (_pTransBrush) {
            DeleteObject(_pTransBrush);
            _pTransBrush = nullptr;
        }
        releaseState(_oGraphics, this->Handle());
    }

    COLORREF _nBackground = 0;
    bool _lBackgroundSet = false;
    COLORREF _nFilled = 0; // the colour the surface was last filled with
    bool _lFilled = false;
    bool _lApplied = false;
};

namespace gwindow {
// The colours of one control of a transparent form window (see GFormWindowT).
void applyControlColours(Window& control, bool transparent, bool backgroundColor, COLORREF background);
} // namespace gwindow

template <class PlatformBase>
void GFormWindowT<PlatformBase>::applyTransparency()
{
    _lApplied = true;
    const COLORREF bg = _oGraphics ? _oGraphics->_nBackgrColor : _nBackground;
    for (Window* child : gwindow::childWalk(this->Handle()))
        gwindow::applyControlColours(*child, _lTransparent, _lBackgroundColor, bg);
}

template <class PlatformBase>
void GFormWindowT<PlatformBase>::postInit()
{
    // Check boxes and radio buttons take the transparent extended style (kept as the platform keeps
    // style bits); the platform's fixed texts already draw their text without a box.
    for (Window* child : gwindow::childWalk(this->Handle()))
        if (gwindow::isCheckOrRadio(child))
            child->SetExStyle(gwindow::WS_EX_TRANSPARENT, true);
    applyTransparency();
}

template <class PlatformBase>
void GFormWindowT<PlatformBase>::paintNew()
{
    repaintInFull(*this, _oGraphics, [this] { disableScrollBars(); }, [this] {
        if (!this->IsIconic())
            paint();
        for (Window* child : gwindow::childWalk(this->Handle())) {
            if (!child->IsVisible())
                continue;
            gwindow::redrawChildAndItsChildren(child);
            if (gwindow::isSlider(child))
                SendMessage(child->Handle(), WM_SIZE, 0, 0);
        }
    });
}

template <class PlatformBase>
void GFormWindowT<PlatformBase>::exposeWith(const Event* event)
{
    if (event)
        PlatformBase::Expose(*const_cast<Event*>(event));
    const std::optional<BoundingBox> box = refreshExposed(*this, *this, _oGraphics, event);
    if (!box)
        return;
    for (Window* child : gwindow::childWalk(this->Handle()))
        if (child->IsVisible() && CONTROLSHARESAREA(child->Origin(), child->Size(), *box))
            gwindow::redrawChildAndItsChildren(child);
}

template <class PlatformBase>
LRESULT GFormWindowT<PlatformBase>::Dispatch(Event& event)
{
    LRESULT result = PlatformBase::Dispatch(event);
    switch (event.uMsg) {
    case WM_SIZING:
        _lSizing = true;
        if (GNVOVERSION >= 27)
            result = 0;
        break;
    case WM_EXITSIZEMOVE:
        endOfDrag();
        this->Repaint();
        _lSizing = false;
        break;
    case WM_NCACTIVATE:
        if (event.wParam != 0)
            this->Repaint();
        break;
    case WM_SYSCOMMAND:
        if (event.wParam == SC_RESTORE || event.wParam == SC_MAXIMIZE)
            this->Repaint();
        break;
    case WM_USER:
        if (event.wParam == gwindow::AUSWAHLNEU) {
            Window* control = GetObjectByHandle(reinterpret_cast<HWND>(event.lParam));
            if (control && !control->HasFocus() && control->IsVisible())
                RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        }
        break;
    case WM_ERASEBKGND:
    case WM_PAINT:
        result = 1;
        break;
    case WM_TIMER:
        if (event.wParam == 1 && _nTimerInterval != 0)
            timerEvent(_nTimerInterval);
        break;
    default:
        break;
    }
    return result;
}
