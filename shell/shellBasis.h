// Window bases of the shell's own windows while the graphics kit's window bases are not at hand:
// ShellTopWindow stands in for GTOPAPPWINDOW (the shell) and ShellDialogWindow for GDIALOGWINDOW
// (the colour dialog). Each keeps a drawing context _oGraphics bound to the window's surface and
// calls the subclass's paint() from paintNew() while the window is visible and not iconic.
// When the kit's bases arrive, WinShell and DlgFarben_vo derive from them instead.
#pragma once

#include "graphics/graphics.h"
#include "platform/gui/formWindow.h"
#include "platform/gui/window.h"

#include <memory>

// A drawing device on a window's surface: the kit's upward canvas over the client area.
class ShellWindowDevice : public GraphicsDevice {
public:
    explicit ShellWindowDevice(Window* window) : _pWindow(window) {}
    ~ShellWindowDevice() override;
    int deviceType() const override { return 0; }
    BoundingBox canvasArea() const override;
    void draw(ObjectShape& object) override;
    // Takes the window DC for a paint (with the upward mapping) and gives it back.
    void beginPaint();
    void endPaint();

private:
    Window* _pWindow;
    HDC _hDc = nullptr;
};

class ShellTopWindow : public TopAppWindow {
public:
    explicit ShellTopWindow(Window* owner = nullptr) : TopAppWindow(owner) {}
    ~ShellTopWindow() override;

    // Draws the window through paint(), only when it is visible and not iconic.
    void paintNew();
    virtual void paint() {}
    void Expose(Event& event) override;

    // The drawing context of the paint running now (null outside paint()).
    Graphics* _oGraphics = nullptr;
    int _nDeviceTyp = 0;

private:
    std::unique_ptr<ShellWindowDevice> _pDevice;
};

class ShellDialogWindow : public DialogWindow {
public:
    ShellDialogWindow(Window* owner, const std::string& layout, bool modal) : DialogWindow(owner, layout, modal) {}
    ~ShellDialogWindow() override;

    void paintNew();
    virtual void paint() {}
    void Expose(Event& event) override;

    Graphics* _oGraphics = nullptr;
    int _nDeviceTyp = 0;
    bool _lTransparent = true;

private:
    std::unique_ptr<ShellWindowDevice> _pDevice;
};
