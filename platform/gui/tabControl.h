// The tab control of the gui layer: a row of tabs over a display area. Its pages are windows of the
// control's owner (made with the owner as parent, the window that holds the pages: FormSurface); the
// control shows the page of the selected tab, hides the others and keeps the selected page on its
// display area while the control is moved or sized.
//
// A change of the selected tab (by the user or SelectTab) reaches the owner as WM_NOTIFY with the
// control's id in wParam and TCN_SELCHANGE in lParam (Window::TabSelect), after the new page is shown.
// TCM_ADJUSTRECT (wParam FALSE, lParam a RECT*) turns a rectangle of the control into the rectangle of
// its display area.
#pragma once

#include "platform/gui/controls.h"

#include <string>
#include <vector>

constexpr UINT TCM_ADJUSTRECT = 0x1328;
constexpr DWORD WS_CHILD = 0x40000000;
// Owner alignment under which a control's size follows its owner's client area.
constexpr int OA_FILL_CLIENT = 10;

class TabControl : public Control
{
  public:
    TabControl(Window* owner, int id, POINT origin, SIZE size, DWORD style);

    void AppendTab(const std::string& name, const std::string& caption, Window* page);
    // FALSE when there is no tab of that name.
    bool SelectTab(const std::string& name);
    std::string SelectedTab() const;
    Window* SelectedTabPage() const;
    int TabCount() const;
    // The window that holds the pages (the control's owner).
    Window* FormSurface() const { return Owner(); }
    // OA_FILL_CLIENT: the control takes the size of its owner's client area at each of the owner's
    // Resize; 0: its own size.
    void OwnerAlignment(int value);

    LRESULT Dispatch(Event& event) override;

    struct Tabs; // the layer's part

  private:
    std::shared_ptr<Tabs> _pTabs;
};
