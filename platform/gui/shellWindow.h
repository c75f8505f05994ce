// The MDI frame window of the gui layer: a top-level window whose client area is the MDI client
// window, in which its MDI child windows live.
//
// - Child application windows made with the frame as owner (ChildAppWindow(&shell)) become MDI
//   children: framed, movable and maximisable inside the client area (IsZoomed, Maximize, Restore).
//   GetAllChildren lists them from the first made to the last.
// - The client area has a window handle (ClientHandle) but no window object: GetObjectByHandle gives
//   null for it, GetParent gives the frame. It shows the frame's surface, so what the frame draws
//   through its window DC is what the client shows.
// - The client's messages go to its window procedure: the client class's own (ClientClassProc) until
//   SetClientWindowProc puts another in its place. The layer sends the client WM_ERASEBKGND and then
//   WM_PAINT when it is first shown, when its size changes and after InvalidateClient; a WM_PAINT whose
//   procedure did not validate the client (ValidateRect) stays pending and comes again after the
//   frame's next WM_EXITSIZEMOVE.
#pragma once

#include "platform/gui/window.h"

#include <vector>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

class ShellWindow : public Window
{
  public:
    explicit ShellWindow(Window* owner = nullptr);
    ~ShellWindow() override;

    // The MDI client window (null once the frame is destroyed).
    HWND ClientHandle() const;
    // The MDI child windows, in the order they were made.
    std::vector<Window*> GetAllChildren() const;
    // The client's window procedure: proc in place of the one it has (null: the class's own again).
    void SetClientWindowProc(WNDPROC proc);
    // The window procedure of the MDI client's window class: erases with the frame's background on
    // WM_ERASEBKGND and validates on WM_PAINT; 0 for every message.
    static LRESULT ClientClassProc(HWND client, UINT message, WPARAM wParam, LPARAM lParam);
    // Marks the whole client to be painted again (WM_ERASEBKGND with erase, then WM_PAINT, from the
    // event loop).
    void InvalidateClient(bool erase = true);

    LRESULT Dispatch(Event& event) override;

    struct Client; // the layer's part of the MDI client

  private:
    std::unique_ptr<Client> _pClient;
};

// Calls a window procedure.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Validates a window's pending paint (an MDI client's WM_PAINT is then done); other windows of the
// layer repaint from their surfaces and have nothing to validate.
BOOL ValidateRect(HWND hwnd, const RECT* area);
