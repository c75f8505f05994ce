/*
 * Makes a split window whose kit pane clients repaint after layout changes. The constructor fills
 * in missing drag flags and alignment, and installs a mouse-up extension. After a split bar drag,
 * that extension sends the owning GSplitWindow a WM_LBUTTONUP marked 99/99. Dispatch repaints kit
 * panes without data windows at the end of a border drag, and all kit panes on the marker. Resize
 * is ignored during a drag. Show counts the panes and shows the data window clients.
 */
#include "graphics/windows/gSplitWindow.h"

#include "graphics/windows/gWindowBase.h"
#include "platform/gui/formWindow.h"

namespace {
// The marker a split view sends its kit owner after a split bar was dragged: WM_LBUTTONUP, 99, 99.
constexpr WPARAM kSplitBarDragged = 99;

bool isDataWindow(Window* w) { return dynamic_cast<DataWindow*>(w) != nullptr; }
} // namespace

GSplitWindow::GSplitWindow(Window* owner, std::optional<bool> horizontalDrag, std::optional<bool> verticalDrag,
                           std::optional<int> alignment)
    : SplitWindow(owner, horizontalDrag.value_or(true), verticalDrag.value_or(true), alignment.value_or(2))
{
    // Only an owner that is a GSplitWindow with a window handle gets the marker. SendMessage
    // delivers it before the extension returns.
    SetSplitViewMouseUpExtension([](SplitView& view, Event&) {
        if (auto* owner = dynamic_cast<GSplitWindow*>(view.Owner()); owner != nullptr && owner->Handle())
            SendMessage(owner->Handle(), WM_LBUTTONUP, kSplitBarDragged, static_cast<LPARAM>(kSplitBarDragged));
    });
}

void GSplitWindow::repaintKitPanes(bool withDataWindows)
{
    for (int pane = 1; pane <= _nPaneCount; ++pane) {
        Window* client = GetPaneClient(pane);
        if (client && gwindow::answersPaintNew(client) && (withDataWindows || !isDataWindow(client)))
            client->Repaint();
    }
}

LRESULT GSplitWindow::Dispatch(Event& event)
{
    const LRESULT result = SplitWindow::Dispatch(event);
    if (gwindow::resizeEnded(*this, event, _lResizeAktiv))
        repaintKitPanes(false);
    else if (event.uMsg == WM_LBUTTONUP && event.wParam == kSplitBarDragged &&
             event.lParam == static_cast<LPARAM>(kSplitBarDragged))
        repaintKitPanes(true);
    return result;
}

void GSplitWindow::Resize(Event& event)
{
    // While the border is dragged the panes keep their layout; the layout is done once when the
    // drag ends.
    if (_lResizeAktiv)
        return;
    SplitWindow::Resize(event);
}

void GSplitWindow::Show()
{
    SplitWindow::Show();
    const SIZE layout = Layout();
    // The pane count is the layout's columns times its rows, so 2 x 3 gives panes 1 to 6.
    _nPaneCount = static_cast<std::uint16_t>(layout.cx * layout.cy);
    for (int pane = 1; pane <= _nPaneCount; ++pane)
        if (Window* client = GetPaneClient(pane); client && isDataWindow(client))
            client->Show();
}
