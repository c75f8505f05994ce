// GSHELLWINDOW: an MDI frame whose client area is a canvas of the graphics kit. The frame draws its
// content in paint() through _oGraphics; the client area shows it and, once drawn, is restored from
// the backing bitmap. Kit child windows inside the frame (MDI children that answer paintNew) redraw
// themselves after the frame was sized, maximised or restored.
//
//   class Desk : public GShellWindow {
//   public:
//       Desk() : GShellWindow(nullptr) {}
//       void paint() override { _oGraphics->paintGradientCanvas(); }
//   };
//
// Same protocol as the kit's child window base: paint(), paintNew(), setTimer()/timerEvent().
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/windows/gWindowBase.h"
#include "platform/gui/shellWindow.h"

class GShellWindow : public ShellWindow,
                     public GraphicsDevice,
                     public PaintNewTarget,
                     public KitWindow,
                     public KitRepaintState {
public:
    explicit GShellWindow(Window* owner);
    ~GShellWindow() override;

    // ---- Published fields ----
    Graphics* _oGraphics = nullptr; // the frame's drawing context; null after Destroy
    int _nDeviceTyp = 0;            // always 0 (screen window)
    // TRUE while the frame is being sized (from WM_SIZING until WM_EXITSIZEMOVE).
    bool resizeAktiv() const { return isSizing(); }

    // ---- The kit's protocol ----
    virtual void paint() {}
    void paintNew() override;
    // Serves a paint of the MDI client: a full redraw when there is no backing bitmap or the canvas
    // has another size, else the whole canvas copied from the backing bitmap.
    void internRefresh();
    virtual void setTimer(UINT milliseconds) { setTimerQuietly(Handle(), milliseconds); }
    virtual void timerEvent(UINT milliseconds) {}
    // The MDI client's window procedure.
    static LRESULT shellWinProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // ---- Platform overrides ----
    LRESULT Dispatch(Event& event) override;
    void Expose(Event& event) override;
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
    void releaseKit() { releaseState(_oGraphics, Handle()); }
    // The frame's kit children (MDI children that answer paintNew): WM_SIZING with their window
    // rectangle, or WM_EXITSIZEMOVE; onlyZoomed: maximised children only.
    void tellKitChildren(UINT message, bool onlyZoomed);
    COLORREF _nBackground = 0;
    bool _lBackgroundSet = false;
};
