// GTransGroupBox: a group frame with a caption drawn over whatever its owner painted as background.
// The platform control stays only as a carrier of 1 x 1 pixel at the top-left corner of the rectangle
// it was given; the etched frame and the caption are drawn on the owner's surface at the box's place,
// so nothing of the box's own covers the background or catches the mouse. The frame keeps the size
// given at construction.
#pragma once

#include "graphics/windows/gWindowBase.h"
#include "platform/gdi/gdi.h"
#include "platform/gui/controls.h"

#include <optional>
#include <string>

class GTransGroupBox : public GroupBox, public PaintNewTarget {
public:
    GTransGroupBox(Window* owner, int id, POINT origin, SIZE size, const std::string& caption = {});
    // A box of the owner's dialog layout.
    GTransGroupBox(Window* owner, int id);
    ~GTransGroupBox() override;

    void Expose(Event& event) override;
    LRESULT Dispatch(Event& event) override;
    void Caption(const std::string& text) override;
    std::string Caption() const override { return GroupBox::Caption(); }
    void Destroy() override;

    // Draws the frame and the caption.
    void paintNew() override;
    // Has the owner repaint its background under the caption strip (30 pixels high).
    void paintClear();
    // The owner's area paintClear invalidates (owner client coordinates).
    RECT clearArea() const;

    // The caption colour (none: the system's button text colour).
    void textColor(std::optional<COLORREF> color);
    // The platform's text colour setter, seen by the painting as well.
    void TextColor(COLORREF color)
    {
        Control::TextColor(color);
        textColor(color);
    }
    int frameWidth() const { return _nWidth; }
    int frameHeight() const { return _nHeight; }
    HFONT captionFont() const { return _pCaptionFont; }

private:
    void init();
    void releaseCaptionFont();
    POINT topLeftInOwner() const;

    HFONT _pCaptionFont = nullptr;
    bool _lOwnFont = false;
    int _nWidth = 0;
    int _nHeight = 0;
    std::optional<COLORREF> _nTextColor;
};
