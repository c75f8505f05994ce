// The shaped button face shared by the self-painting push buttons: form codes and the window region
// they give the control, the clips and outlines of each form, the insets inscribed into a form, the
// caption layout, and the drawing of a bitmap or icon with a transparent key colour.
//
// Coordinates are pixels of the button's client area, from the top left, y downward; W and H are the
// control's current size.
#pragma once

#include "graphics/windows/gWindowBase.h"
#include "platform/gdi/gdi.h"
#include "platform/gui/controls.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Stored forms: 0 rounded rectangle, 1 ellipse, any other value (5) rectangle.
constexpr int FORM_ROUNDRECT = 0;
constexpr int FORM_ELLIPSE = 1;
constexpr int FORM_CIRCLE = 2;
constexpr int FORM_RECTANGLE = 5;
constexpr int FORM_CAPSULE = 6;

// Button window styles the faces read.
constexpr DWORD BS_OWNERDRAW = 0x0000000B;
constexpr DWORD BS_ICON = 0x00000040;
constexpr DWORD BS_BITMAP = 0x00000080;
constexpr DWORD BS_MULTILINE = 0x00002000;
constexpr DWORD BS_NOTIFY = 0x00004000;
constexpr DWORD BS_FLAT = 0x00008000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_CHILD = 0x40000000;

// Messages the self-painting controls answer besides the kit's HINTERGRUNDNEU and AUSWAHLNEU
// (gWindowBase.h).
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr WPARAM VK_RETURN = 13;

// The picture of a button: a bitmap whose top-left pixel is the transparent key colour, or an icon
// (colour and mask bitmaps: where the mask is white the face shows through). Null handles draw nothing.
struct ButtonImage {
    enum Kind { None, Bitmap, Icon };
    Kind kind = None;
    HBITMAP hBitmap = nullptr; // bitmap, or the icon's colour bitmap
    HBITMAP hMask = nullptr;   // the icon's mask bitmap
};
// Sets the button's BS_BITMAP / BS_ICON style bits to the kind of its picture.
void setButtonImageStyle(Window& button, const ButtonImage& image);

// The press and focus state of a self-painting push button for one message: a mouse press or
// release, the Enter key down or up while the button has the focus (Enter released runs the owner's
// command of the button's name), focus gained or lost. TRUE when the button must be drawn again,
// also after a new text, size, place, enable state or background (HINTERGRUNDNEU).
bool buttonStateMessage(PushButton& button, const Event& e, bool& pressed, bool& focus);

// The pixel rows of a form in the box [l, r) x [t, b): for each row from t, the span [x0, x1).
struct FormSpans {
    int top = 0;
    std::vector<std::pair<int, int>> rows;
    bool contains(int x, int y) const;
};
FormSpans formSpans(int form, int l, int t, int r, int b, int cornerW, int cornerH);
// A region of the form's pixels (the caller deletes it).
HRGN createFormRegion(int form, int l, int t, int r, int b, int cornerW, int cornerH);
// Draws the form's outline with a pen of the width (inner rings of the form's box), or only every
// other pixel of a one-pixel outline (dotted). With fill the inside is filled first.
void drawFormOutline(HDC dc, int form, int l, int t, int r, int b, int cornerW, int cornerH, COLORREF color,
                     int penWidth, bool dotted, const std::optional<COLORREF>& fill = std::nullopt);

// Insets inscribed into a form: the ellipse's 45-degree points, and the rounded rectangle's.
double ellipseInset(double length);
void roundRectInsets(int width, int height, int corner, double& horizontal, double& vertical);

// What SETFORM does, for both button classes: the form code (a missing one is 0) gives the stored
// form and corner, squares the control for a circle (keeping its centre) and sets its window region.
void faceSetForm(Control& control, std::optional<int> code, int& form, int& corner);

// The inner image clip and the caption clip of a form.
HRGN createImageClip(int form, int W, int H, int corner);
HRGN createCaptionClip(int form, int W, int H, int corner);

// Caption layout: the drawing rectangle of the caption (margins by form and BS_MULTILINE, centred
// vertically, one pixel right and down when pressed), and the drawing of the caption into it
// (centred; word-wrapped when multi-line; "&" shown as it is). The DC's font is used.
RECT captionRect(HDC dc, const std::string& caption, int form, int W, int H, int corner, bool multiLine, bool pressed);
void drawCaption(HDC dc, const std::string& caption, const RECT& rect, bool multiLine);

// Image painters, the one routine under both buttons' paintBmp and paintIcon (PushButtonFace below):
// the placement rules (stretched into the face, optionally fitted into the form, or centred at its
// own size and cut equally when larger) with the margin, and the transparent drawing.
void paintFaceBitmap(HDC dc, const ButtonImage& image, int margin, int form, int W, int H, int corner, bool stretch,
                     bool fitForm);
void paintFaceIcon(HDC dc, const ButtonImage& image, int margin, int form, int W, int H, int corner, bool stretch,
                   bool fitForm);

// The placement of an image of bw x bh: destination and source rectangles (for tests as well).
struct ImagePlacement {
    RECT dest{};
    POINT srcOrigin{};
    SIZE srcSize{};
};
ImagePlacement placeFaceImage(int bw, int bh, int margin, int form, int W, int H, int corner, bool stretch, bool fitForm);

// What the self-painting push buttons keep of their face and the methods that are the same on each:
// the form and its corner (setForm), the picture with the switches that place it, and the image
// painters. Button is the control class deriving from it; the face has the control's size.
template <class Button> class PushButtonFace {
public:
    void setForm(std::optional<int> form) { faceSetForm(button(), form, _nForm, _nCorner); }
    // The button's bitmap or icon drawn on the device context with the margin, placed by the button's
    // form, size and stretch switches; a button without a picture of that kind draws nothing.
    void paintBmp(HDC dc, int margin) { paintImage(paintFaceBitmap, dc, margin); }
    void paintIcon(HDC dc, int margin) { paintImage(paintFaceIcon, dc, margin); }

    int form() const { return _nForm; }
    int corner() const { return _nCorner; }
    bool stretch() const { return _lStretch; }
    bool fitForm() const { return _lFitForm; }
    bool imageInside() const { return _lImageInside; }

protected:
    PushButtonFace() = default;
    ~PushButtonFace() = default;

    int _nForm = 0;
    int _nCorner = 0;
    bool _lStretch = true;
    bool _lFitForm = true;
    bool _lImageInside = true;
    ButtonImage _oImage;

private:
    using Painter = void (*)(HDC, const ButtonImage&, int, int, int, int, int, bool, bool);

    Button& button() { return static_cast<Button&>(*this); }
    void paintImage(Painter painter, HDC dc, int margin)
    {
        const SIZE size = button().Size();
        painter(dc, _oImage, margin, _nForm, static_cast<int>(size.cx), static_cast<int>(size.cy), _nCorner, _lStretch,
                _lFitForm);
    }
};
