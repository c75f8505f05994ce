// GTransFixedIcon: an icon shown over its owner's painted background without a rectangle of its own.
// The platform control is only a carrier of 1 x 1 pixel at the top-left corner of the icon's place; the
// icon (named by the control's label caption: a picture resource of the program; without one the
// question-mark icon) is drawn on the owner's surface at the system icon size, and the owner's
// background shows wherever the icon is transparent (its top-left pixel's colour).
#pragma once

#include "graphics/windows/gWindowBase.h"
#include "platform/gui/controls.h"

class GTransFixedIcon : public FixedIcon, public PaintNewTarget {
public:
    GTransFixedIcon(Window* owner, int id, POINT origin, SIZE size);
    GTransFixedIcon(Window* owner, int id);

    void Expose(Event& event) override;
    LRESULT Dispatch(Event& event) override;
    // Draws the icon.
    void paintNew() override;

    int iconWidth() const { return _nIconWidth; }
    int iconHeight() const { return _nIconHeight; }

private:
    void init();
    int _nIconWidth = 32;
    int _nIconHeight = 32;
};
