// GSCROLLWINDOW: a child window whose canvas has a size of its own, larger (or smaller) than the part
// of the window that shows it. paint() draws the whole canvas once, into the backing bitmap; scroll
// bars appear in the directions in which the canvas does not fit, and scrolling only copies another
// part of the backing bitmap onto the window.
//
//   class Sheet : public GScrollWindow {
//   public:
//       explicit Sheet(Window* owner) : GScrollWindow(owner, 2000, 1500) {}
//       void paint() override { ... draw 2000 x 1500 pixels through _oGraphics ... }
//   };
//
// The canvas size changes only through paintNew(width, height). Thumb positions are 0 to 100; the
// canvas counts y upward, so the vertical thumb at the bottom (100) shows the bottom of the canvas.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/windows/gWindowBase.h"

#include <optional>

class GScrollWindow : public ChildAppWindow,
                      public GraphicsDevice,
                      public PaintNewTarget,
                      public KitWindow,
                      public KitRepaintState {
public:
    // Without a size the canvas takes that direction's visible size.
    GScrollWindow(Window* owner, std::optional<double> canvasWidth = {}, std::optional<double> canvasHeight = {});
    ~GScrollWindow() override;

    // ---- Fields ----
    Graphics* _oGraphics = nullptr; // the canvas's drawing context; null after Destroy
    LONG _nCanvasWidth = 0;
    LONG _nCanvasHeight = 0;
    LONG _nHScrollPos = 0; // last handled horizontal thumb position
    LONG _nVScrollPos = 0; // last handled vertical position, as 100 minus the thumb position
    bool _lPainted = false; // the first expose has run its full redraw
    WindowScrollBar* _oHScrollBar = nullptr;
    WindowScrollBar* _oVScrollBar = nullptr;
    int _nDeviceTyp = 0;
    bool resizeAktiv() const { return isSizing(); }

    // ---- The kit's protocol ----
    virtual void paint() {}
    void paintNew() override { paintNew(std::nullopt, std::nullopt); }
    // Full redraw; a size greater than 0 that differs from the canvas's becomes its new size (new
    // backing bitmap, bars and offsets back to the lower-left corner).
    void paintNew(std::optional<double> width, std::optional<double> height);
    // Shows the scroll bars the canvas needs in the visible area and removes the others.
    void toggleScrollBars();
    virtual void setTimer(UINT milliseconds) { setTimerQuietly(Handle(), milliseconds); }
    virtual void timerEvent(UINT milliseconds) {}
    // The part of the client area that shows the canvas.
    SIZE visibleSize() const;

    // ---- Platform overrides ----
    LRESULT Dispatch(Event& event) override;
    void Expose(Event& event) override;
    void Resize(Event& event) override;
    void HorizontalScroll(Event& event) override;
    void VerticalScroll(Event& event) override;
    void Destroy() override;

    // ---- Device protocol ----
    Graphics* kitGraphics() const override { return _oGraphics; }
    Window* pointerWindow() override { return this; }
    int deviceType() const override { return _nDeviceTyp; }
    BoundingBox canvasArea() const override;
    void draw(ObjectShape& object) override;
    bool keepsToolbarInCanvas() const override { return true; }
    void setBackground(COLORREF color) override;

private:
    void releaseKit();
    // The greater of canvas and visible size in each direction, as the clip rectangle.
    void clipToCanvasAndView(SIZE visible);
    // The parts of the visible area beyond the canvas filled with the background colour.
    void eraseOutsideCanvas(SIZE visible);
    COLORREF _nBackground = 0;
    bool _lBackgroundSet = false;
};
