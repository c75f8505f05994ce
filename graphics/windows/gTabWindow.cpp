/*
 * Makes a child window that holds a tab control filling its client area, and keeps the selected
 * page placed and painted. gDataWinTab fits the selected page into the control's display area and
 * sends it WM_EXITSIZEMOVE. Dispatch, Resize, TabSelect and the restore/maximise commands call
 * gDataWinTab for a GDataWindow page, and repaint or update pages that answer paintNew. Expose and
 * Resize do nothing during a sizing drag.
 */
#include "graphics/windows/gTabWindow.h"

#include "graphics/windows/gDataWindow.h"
#include "platform/gui/winapi.h"

namespace {
bool isKitFormWindow(Window* w) { return dynamic_cast<GDataWindow*>(w) != nullptr; }
bool isDataWindow(Window* w) { return dynamic_cast<DataWindow*>(w) != nullptr; }
} // namespace

GTabWindow::GTabWindow(Window* owner) : ChildAppWindow(owner, true)
{
    // The control starts at 1 x 1; OA_FILL_CLIENT then stretches it over the client area.
    _oTabControl = new TabControl(this, 100, POINT{0, 0}, SIZE{1, 1}, WS_CHILD);
    _oTabControl->SetHyperLabel(HyperLabel{"TABCONTROL", "", "", ""});
    _oTabControl->Show();
    _oTabControl->OwnerAlignment(OA_FILL_CLIENT);
    _lResizeAktiv = false;
}

GTabWindow::~GTabWindow()
{
    delete _oTabControl;
    _oTabControl = nullptr;
}

void GTabWindow::gDataWinTab()
{
    Window* page = selectedPage();
    if (page == nullptr || page->Handle() == nullptr)
        return;
    RECT r{};
    GetWindowRect(_oTabControl->Handle(), &r);
    // TCM_ADJUSTRECT with FALSE turns the control's window rectangle into its display area below
    // the tabs.
    SendMessage(_oTabControl->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    // The rectangle of a child window is already in the client coordinates of its parent, the window
    // that holds the pages (FormSurface), so nothing is left to map.
    SetWindowPos(page->Handle(), nullptr, r.left - 1, r.top, r.right - r.left, r.bottom - r.top - 1,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The page is placed one pixel further left and one pixel shorter than that area. It then gets
    // WM_EXITSIZEMOVE as if its own drag had ended.
    SendMessage(page->Handle(), WM_EXITSIZEMOVE, 0, 0);
}

LRESULT GTabWindow::Dispatch(Event& event)
{
    const LRESULT result = ChildAppWindow::Dispatch(event);
    // At the end of a sizing drag, a GDataWindow page is placed again; any other page leads to a
    // repaint of this window.
    if (gwindow::resizeEnded(*this, event, _lResizeAktiv)) {
        if (isKitFormWindow(selectedPage()))
            gDataWinTab();
        else
            Repaint();
        return result;
    }
    switch (event.uMsg) {
    case WM_NCACTIVATE:
        // A nonzero wParam means the window is being activated.
        if (event.wParam != 0 && gwindow::answersPaintNew(selectedPage()))
            Update();
        break;
    case WM_SYSCOMMAND:
        if (event.wParam == SC_MAXIMIZE || event.wParam == SC_RESTORE) {
            Window* page = selectedPage();
            if (gwindow::answersPaintNew(page)) {
                if (isKitFormWindow(page))
                    gDataWinTab();
                else
                    page->Repaint();
            }
        }
        break;
    default:
        break;
    }
    return result;
}

void GTabWindow::Expose(Event& event)
{
    if (_lResizeAktiv)
        return;
    ChildAppWindow::Expose(event);
    Window* page = selectedPage();
    if (IsVisible() && gwindow::answersPaintNew(page))
        page->Repaint();
}

void GTabWindow::Resize(Event& event)
{
    if (_lResizeAktiv)
        return;
    ChildAppWindow::Resize(event);
    if (!IsVisible())
        return;
    Window* page = selectedPage();
    // Our library's version code is 28: a restored window leaves its kit page where the tab control
    // put it.
    if (gwindow::answersPaintNew(page)) {
        // A kit page is placed again only when the window is maximised and the page is a
        // GDataWindow. Other data windows are placed only when maximised.
        if (IsZoomed() && isKitFormWindow(page))
            gDataWinTab();
    } else if (IsZoomed() && isDataWindow(page)) {
        gDataWinTab();
    }
}

void GTabWindow::TabSelect(Event& event)
{
    ChildAppWindow::TabSelect(event);
    if (isKitFormWindow(selectedPage()))
        gDataWinTab();
}

void GTabWindow::Show()
{
    ChildAppWindow::Show();
    if (gwindow::answersPaintNew(selectedPage()))
        Update();
}

void GTabWindow::Destroy()
{
    if (_oTabControl) {
        // The control is deleted and nulled here, so the destructor's delete then acts on a null
        // pointer, which does nothing.
        _oTabControl->Destroy();
        delete _oTabControl;
        _oTabControl = nullptr;
    }
    ChildAppWindow::Destroy();
}
