// GTransPushButton: a push button that paints itself over its owner's painted background, so that it
// looks transparent on windows with gradient backgrounds. Its form, caption layout and images are the
// shaped button face (buttonFace.h); it adds the pressed, focused and disabled looks, the frame of each
// look, the caption colour with an optional shadow, its own caption font and the hand cursor.
//
// Background: on a graphics-kit window on the screen it copies the owner's backing bitmap under the
// button at every paint and repaints when the owner announces a new background (HINTERGRUNDNEU); on
// any other owner it has the owner repaint the area under it and copies the owner's surface there.
// A click runs the owner's command named by the button's label; Enter runs it too, on key up.
#pragma once

#include "classlib/buttonFace.h"

#include <optional>
#include <string>

class GTransPushButton : public PushButton, public PaintNewTarget, public PushButtonFace<GTransPushButton> {
public:
    GTransPushButton(Window* owner, int id, POINT origin, SIZE size, std::optional<std::string> text = {},
                     std::optional<std::string> event = {}, std::optional<int> form = {});
    // A button of the owner's dialog layout.
    GTransPushButton(Window* owner, int id, std::optional<std::string> text = {},
                     std::optional<std::string> event = {}, std::optional<int> form = {});
    ~GTransPushButton() override;

    void Expose(Event& event) override;
    LRESULT Dispatch(Event& event) override;
    void Caption(const std::string& text) override;
    std::string Caption() const override { return PushButton::Caption(); }
    void Destroy() override;

    // Paints the whole button on its background.
    void paintNew() override;
    // Draws one outline of the form in a system colour, solid or dotted, inset from the edge.
    void paintPart(HDC dc, int sysColor, bool dotted, int inset);
    // Has the owner repaint its background under the button.
    void paintClear();
    // Copies the owner's backing bitmap under the button into the button.
    void paintRefresh();
    void setStretch(std::optional<bool> stretch = {}, std::optional<bool> fitForm = {},
                    std::optional<bool> imageInside = {});
    void setShadow(std::optional<bool> shadow);
    // The background is always the clear brush; assigning one changes nothing.
    HBRUSH background() const { return GetStockObject(NULL_BRUSH); }
    HBRUSH background(HBRUSH) const { return GetStockObject(NULL_BRUSH); }
    // The picture on the face (sets BS_BITMAP or BS_ICON); the button does not own its bitmaps.
    void setImage(const ButtonImage& image);
    // The caption colour (none: the disabled grey is used).
    void textColor(std::optional<COLORREF> color);
    // The platform's text colour setter, seen by the painting as well.
    void TextColor(COLORREF color)
    {
        Control::TextColor(color);
        textColor(color);
    }
    std::optional<COLORREF> textColor() const { return _nTextColor; }

    bool isPressed() const { return _lPressed; }
    bool hasFocusLook() const { return _lFocus; }
    bool isGraphicsOwner() const { return _lGraphicsOwner; }
    bool shadow() const { return _lShadow; }
    HFONT captionFont() const { return _pCaptionFont; }
    // The owner's area that paintClear invalidates (owner client coordinates).
    RECT clearArea() const;

private:
    void init(std::optional<std::string> text, std::optional<std::string> event, std::optional<int> form);
    void repaintRequest();
    void copyOwnerSurface(HDC dc);
    void releaseCaptionFont();

    bool _lGraphicsOwner = false;
    bool _lPressed = false;
    bool _lFocus = false;
    bool _lShadow = false;
    HFONT _pCaptionFont = nullptr;
    bool _lOwnFont = false;
    std::optional<COLORREF> _nTextColor;
};

// The button's position in its owner's client area (top left, y downward) and its size.
RECT controlRectInOwner(const Window& control);
