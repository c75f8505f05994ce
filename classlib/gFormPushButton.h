// GFormPushButton: the opaque sibling of the transparent push button: the same shaped, owner-drawn
// button with the hand cursor, pressed and focus looks, the Enter key and the images, but its face is
// filled with a brush of its own (by default the system's button face colour), its frame is a raised
// bevel of wide pens and its caption uses the control's font, without a shadow. Outside its form the
// owner shows.
#pragma once

#include "classlib/buttonFace.h"

#include <optional>
#include <string>

class GFormPushButton : public PushButton, public PaintNewTarget, public PushButtonFace<GFormPushButton> {
public:
    GFormPushButton(Window* owner, int id, POINT origin, SIZE size, std::optional<std::string> text = {},
                    std::optional<std::string> event = {}, std::optional<int> form = {});
    // A button of the owner's dialog layout.
    GFormPushButton(Window* owner, int id, std::optional<std::string> text = {},
                    std::optional<std::string> event = {}, std::optional<int> form = {});
    ~GFormPushButton() override;

    void Expose(Event& event) override;
    LRESULT Dispatch(Event& event) override;
    void Caption(const std::string& text) override;
    std::string Caption() const override { return PushButton::Caption(); }
    void Destroy() override;

    void paintNew() override;
    // One outline of the form: system colour, optionally filled with the face brush, solid or dotted,
    // inset on all sides, shifted up and left, of a pen width.
    void paintPart(HDC dc, int sysColor, bool fill, bool dotted, int inset, int shift, int penWidth);
    // Each switch is on only when given as TRUE.
    void setStretch(std::optional<bool> stretch = {}, std::optional<bool> fitForm = {},
                    std::optional<bool> imageInside = {});
    // A face of that colour; none: the exact system button face colour.
    void setBackColor(std::optional<COLORREF> color = {});
    // The face brush; a new brush (owned from then on) replaces it, null changes nothing.
    HBRUSH background() const { return _oBackBrush; }
    void background(HBRUSH brush);
    COLORREF backColor() const { return _nBackColor; }
    void setImage(const ButtonImage& image);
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

private:
    void init(std::optional<std::string> text, std::optional<std::string> event, std::optional<int> form);
    void replaceBrush(HBRUSH brush, COLORREF color);

    bool _lPressed = false;
    bool _lFocus = false;
    HBRUSH _oBackBrush = nullptr;
    COLORREF _nBackColor = 0;
    std::optional<COLORREF> _nTextColor;
};
