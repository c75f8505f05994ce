// The split window of the gui layer: a child application window whose client area is divided into
// panes (columns x rows) by split bars the user can drag; each pane holds one client window.
//
// - Layout(SIZE{columns, rows}) makes the panes; pane numbers run from 1, row by row from the top
//   left. SetPaneClient puts a window (made with the split window as owner) into a pane.
// - The panes are laid out over the client area by the split window's Resize (WM_SIZE); an override
//   that does not call the base keeps the old layout.
// - A split bar moves its panes when the mouse is let go over it (the panes keep their size while the
//   bar is dragged); then the split view's MouseButtonUp runs (see SetSplitViewMouseUpExtension).
#pragma once

#include "platform/gui/window.h"

#include <functional>
#include <memory>

class SplitWindow;

// The control of a split window that holds its panes and split bars.
class SplitView
{
  public:
    explicit SplitView(SplitWindow* owner) : _pOwner(owner) {}
    SplitWindow* Owner() const { return _pOwner; }
    // The mouse let go over a split bar, after the bar has moved its panes.
    void MouseButtonUp(Event& event);

  private:
    SplitWindow* _pOwner;
};

// What the program adds to every split view's MouseButtonUp (runs after the layer's own handling).
void SetSplitViewMouseUpExtension(std::function<void(SplitView& view, Event& event)> extension);

class SplitWindow : public ChildAppWindow
{
  public:
    // Split bars draggable horizontally (between columns) and vertically (between rows); the
    // alignment code is kept (the layer lays the panes out one way).
    SplitWindow(Window* owner, bool horizontalDrag, bool verticalDrag, int alignment);
    ~SplitWindow() override;

    void Layout(SIZE panes);
    SIZE Layout() const;
    void SetPaneClient(Window* client, int pane);
    // The window in the pane; null for an empty pane or a number outside the layout.
    Window* GetPaneClient(int pane) const;
    SplitView* GetSplitView() const { return _pView.get(); }
    int Alignment() const { return _nAlignment; }

    // Lays the panes out over the client area.
    void Resize(Event& event) override;

    struct Panes; // the layer's part

  private:
    std::unique_ptr<SplitView> _pView;
    std::unique_ptr<Panes> _pPanes;
    int _nAlignment = 0;
};
