// GTABWINDOW: a child window filled by a tab control whose pages are windows, typically kit form
// windows (GDataWindow). The selected form page is fitted into the tab control's display area, and
// kit pages repaint themselves after sizing, maximising, restoring, activation and tab changes.
//
//   GTabWindow tabs(owner);
//   auto* page = new MyForm(&tabs);                 // a GDataWindow
//   tabs._oTabControl->AppendTab("PAGE1", "First", page);
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "platform/gui/tabControl.h"

class GTabWindow : public ChildAppWindow {
public:
    explicit GTabWindow(Window* owner);
    ~GTabWindow() override;

    bool _lResizeAktiv = false;            // from WM_SIZING until WM_EXITSIZEMOVE
    TabControl* _oTabControl = nullptr;    // id 100; owned

    // Fits the selected page into the tab control's display area and has it repaint itself.
    void gDataWinTab();

    LRESULT Dispatch(Event& event) override;
    void Expose(Event& event) override;
    void Resize(Event& event) override;
    void Show() override;
    void TabSelect(Event& event) override;
    void Destroy() override;

private:
    Window* selectedPage() const { return _oTabControl ? _oTabControl->SelectedTabPage() : nullptr; }
};
