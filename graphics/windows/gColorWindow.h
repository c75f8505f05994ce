// GCOLORWINDOW: the kit's colour table as a grid of numbered cells; a left click picks a colour
// number. The picked number is shared by all colour windows (GNCOLORNUMBER, 16 at start), shown in
// the caption and in the current-colour field after the last cell, and handed to colorChanged(),
// which a subclass overrides to act on the choice.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/windows/gChildAppWindow.h"

#include <cstdint>
#include <vector>

// The current colour number of all colour windows.
extern std::uint16_t GNCOLORNUMBER;

// One colour cell in canvas pixels: top is its highest row (y upward).
struct ColorCell {
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;
};

class GColorWindow : public GChildAppWindow {
public:
    explicit GColorWindow(Window* owner);

    bool _lCurrentOnly = false;     // the next paint draws only the current-colour field
    std::vector<ColorCell> _aCells; // in colour-number order; rebuilt by every full paint
    LONG _nCurrentWidth = 0;        // the field is painted one pixel wider and higher
    LONG _nCurrentHeight = 0;
    LONG _nCurrentX = 0;
    LONG _nCurrentY = 0;

    void paint() override { paint(nullptr); }
    // Draws on the given drawing context (a printer, a memory canvas), or on the window's own.
    void paint(Graphics* graphics);
    void MouseButtonUp(Event& event) override;
    // The hook: called once after every change of the current colour by a click.
    virtual int colorChanged(int number) { return number; }
    void Destroy() override;

private:
    void paintCurrent(Graphics& g);
    void showCaption();
};
