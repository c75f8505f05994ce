// GSPLITWINDOW: a split window whose pane clients may be kit windows. While the user drags the
// window's border the panes keep their layout; at the end of the drag they are laid out once and
// every kit pane client (not a data window) repaints itself. After a split bar was dragged, every kit
// pane client repaints itself, data windows included.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "platform/gui/splitWindow.h"

#include <cstdint>
#include <optional>

class GSplitWindow : public SplitWindow {
public:
    // Missing drag flags are TRUE, a missing alignment is 2.
    explicit GSplitWindow(Window* owner, std::optional<bool> horizontalDrag = {}, std::optional<bool> verticalDrag = {},
                          std::optional<int> alignment = {});

    bool _lResizeAktiv = false;   // from WM_SIZING until WM_EXITSIZEMOVE
    std::uint16_t _nPaneCount = 0; // columns x rows, set by Show

    LRESULT Dispatch(Event& event) override;
    void Resize(Event& event) override;
    void Show() override;

private:
    // Repaints the pane clients that answer paintNew (data windows only if withDataWindows).
    void repaintKitPanes(bool withDataWindows);
};
