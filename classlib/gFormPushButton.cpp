/*
 * Paints an owner-drawn push button in a chosen form with its own brush, text color, optional
 * bitmap or icon, and a frame set by flat style, pressed and focus state. Both constructors go
 * through init, which sets styles, the hand cursor and the starting colors. Dispatch keeps the
 * pressed and focus flags current; Expose runs paintNew, which draws face, frame, image and
 * caption in that order, each clipped to a region of the form. The class owns _oBackBrush.
 */
#include "classlib/gFormPushButton.h"

#include "classlib/controlExtensions.h"
#include "classlib/gCurHand.h"
#include "classlib/sysColors.h"

namespace {

// A color whose red byte is 0 gets red 1 with green and blue kept: 0x000000 becomes 0x000001.
COLORREF withRedAtLeastOne(COLORREF color) { return GetRValue(color) < 1 ? ((color & 0xFFFF00) | 1) : color; }

} // namespace

GFormPushButton::GFormPushButton(Window* owner, int id, POINT origin, SIZE size, std::optional<std::string> text,
                                 std::optional<std::string> event, std::optional<int> form)
    : PushButton(owner, id, origin, size, std::string())
{
    init(std::move(text), std::move(event), form);
}

GFormPushButton::GFormPushButton(Window* owner, int id, std::optional<std::string> text,
                                 std::optional<std::string> event, std::optional<int> form)
    : PushButton(owner, id)
{
    init(std::move(text), std::move(event), form);
}

void GFormPushButton::init(std::optional<std::string> text, std::optional<std::string> event, std::optional<int> form)
{
    installControlExtensions();
    SetOwnerDraw(true);
    SetStyle(BS_NOTIFY | BS_OWNERDRAW | WS_TABSTOP | WS_CHILD, true);
    SetExStyle(WS_EX_TRANSPARENT, true);
    GCurHand::apply(*this);
    _nTextColor = withRedAtLeastOne(GetSysColor(COLOR_BTNTEXT));
    const COLORREF face = withRedAtLeastOne(GetSysColor(COLOR_BTNFACE));
    replaceBrush(CreateSolidBrush(face), face);
    const std::string caption = text.value_or(std::string());
    // The hyper label is attached only when the owner exists and knows the event as a command;
    // otherwise the button has just its caption.
    if (event.has_value() && Owner() != nullptr && Owner()->Commands().Has(*event))
        SetHyperLabel(HyperLabel{*event, caption, {}, {}});
    // The base Caption sets the text without the repaint this class's Caption adds.
    PushButton::Caption(caption);
    setForm(form);
}

GFormPushButton::~GFormPushButton()
{
    if (_oBackBrush != nullptr)
        DeleteObject(_oBackBrush);
    // Nulling the handle here and in Destroy means whichever runs second finds nothing to delete.
    _oBackBrush = nullptr;
}

void GFormPushButton::Destroy()
{
    if (_oBackBrush != nullptr)
        DeleteObject(_oBackBrush);
    _oBackBrush = nullptr;
    PushButton::Destroy();
}

void GFormPushButton::replaceBrush(HBRUSH brush, COLORREF color)
{
    // Passing the brush already held keeps it alive; any other old brush is deleted, and the new
    // one is owned from here on.
    if (_oBackBrush != nullptr && _oBackBrush != brush)
        DeleteObject(_oBackBrush);
    _oBackBrush = brush;
    _nBackColor = color;
}

void GFormPushButton::setBackColor(std::optional<COLORREF> color)
{
    const COLORREF c = color.value_or(GetSysColor(COLOR_BTNFACE));
    replaceBrush(CreateSolidBrush(c), c);
    Repaint();
}

void GFormPushButton::background(HBRUSH brush)
{
    if (brush == nullptr)
        return;
    LOGBRUSH lb{};
    COLORREF color = _nBackColor;
    // The color comes from the brush when the platform describes it; otherwise the previous color
    // stays, while the caller's brush is still taken over.
    if (GetObjectA(brush, sizeof(lb), &lb) != 0)
        color = lb.lbColor;
    replaceBrush(brush, color);
    Repaint();
}

void GFormPushButton::setStretch(std::optional<bool> stretch, std::optional<bool> fitForm, std::optional<bool> imageInside)
{
    // Each option counts only when given and true.
    _lStretch = stretch.has_value() && *stretch;
    _lFitForm = fitForm.has_value() && *fitForm;
    _lImageInside = imageInside.has_value() && *imageInside;
}

void GFormPushButton::setImage(const ButtonImage& image)
{
    _oImage = image;
    setButtonImageStyle(*this, image);
    Repaint();
}

void GFormPushButton::textColor(std::optional<COLORREF> color)
{
    // An empty color makes paintNew draw the caption in the gray-text color.
    _nTextColor = color;
    Repaint();
}

void GFormPushButton::Caption(const std::string& text)
{
    PushButton::Caption(text);
    Repaint();
}

void GFormPushButton::Expose(Event& event)
{
    paintNew();
    PushButton::Expose(event);
}

void GFormPushButton::paintPart(HDC dc, int sysColor, bool fill, bool dotted, int inset, int shift, int penWidth)
{
    const int W = static_cast<int>(Size().cx);
    const int H = static_cast<int>(Size().cy);
    // Negative insets push the outline past the edges, where the clip cuts it: W 80, H 30, inset
    // -2, shift 0 give -2, -2 to 82, 32, with corners 4 px wider.
    const int a = inset - shift;
    const int right = W - inset - shift;
    const int bottom = H - inset - shift;
    const std::optional<COLORREF> fillColor = fill ? std::optional<COLORREF>(_nBackColor) : std::nullopt;
    drawFormOutline(dc, _nForm, a, a, right, bottom, _nCorner - 2 * a, _nCorner - 2 * a, GetSysColor(sysColor),
                    dotted ? 1 : penWidth, dotted, fillColor);
}

void GFormPushButton::paintNew()
{
    HDC dc = GetDC(Handle());
    if (dc == nullptr)
        return;
    const std::string caption = Caption();
    const int oldBkMode = SetBkMode(dc, TRANSPARENT);
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    const DWORD style = GetStyle();
    const bool flat = (style & BS_FLAT) != 0;
    const bool multiLine = (style & BS_MULTILINE) != 0;
    const int W = static_cast<int>(Size().cx);
    const int H = static_cast<int>(Size().cy);
    const int c = _nCorner;

    // The rounded and elliptic clips span W + 1 by H + 1, the rectangle W by H.
    HRGN faceClip = _nForm == FORM_ROUNDRECT ? createFormRegion(FORM_ROUNDRECT, 0, 0, W + 1, H + 1, c, c)
                    : _nForm == FORM_ELLIPSE ? createFormRegion(FORM_ELLIPSE, 0, 0, W + 1, H + 1, 0, 0)
                                             : CreateRectRgn(0, 0, W, H);
    SelectClipRgn(dc, faceClip);
    paintPart(dc, COLOR_SCROLLBAR, true, false, 0, 1, 1);
    if ((style & BS_BITMAP) != 0 && !_lImageInside && _oImage.kind == ButtonImage::Bitmap)
        paintBmp(dc, 2);

    // Flat draws a 3 px dark edge plus an inner highlight when idle; pressed a 2 px dark edge;
    // focused highlight, shadow and dark edge; idle highlight and a shadow shifted by 2 px.
    if (flat) {
        paintPart(dc, COLOR_3DDKSHADOW, false, false, 0, 0, 3);
        if (!_lPressed && !_lFocus)
            paintPart(dc, COLOR_3DHILIGHT, false, false, 2, 0, 1);
    } else if (_lPressed) {
        paintPart(dc, COLOR_3DDKSHADOW, false, false, 0, 0, 2);
    } else if (_lFocus) {
        paintPart(dc, COLOR_3DHILIGHT, false, false, 0, 0, 5);
        paintPart(dc, COLOR_BTNSHADOW, false, false, -1, 1, 5);
        paintPart(dc, COLOR_3DDKSHADOW, false, false, 0, 0, 2);
    } else {
        paintPart(dc, COLOR_3DHILIGHT, false, false, -2, 0, 6);
        paintPart(dc, COLOR_BTNSHADOW, false, false, -4, 2, 6);
    }
    // The dotted focus mark sits 3 px in on flat buttons and 4 px otherwise.
    if (_lFocus)
        paintPart(dc, COLOR_3DDKSHADOW, false, true, flat ? 3 : 4, 0, 1);
    SelectClipRgn(dc, nullptr);
    DeleteObject(faceClip);

    if ((style & BS_BITMAP) != 0 && _lImageInside && _oImage.kind == ButtonImage::Bitmap) {
        HRGN clip = createImageClip(_nForm, W, H, c);
        SelectClipRgn(dc, clip);
        paintBmp(dc, 6);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    } else if ((style & BS_ICON) != 0 && _oImage.kind == ButtonImage::Icon) {
        HRGN clip = createImageClip(_nForm, W, H, c);
        SelectClipRgn(dc, clip);
        paintIcon(dc, 6);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }

    if (!caption.empty()) {
        HRGN clip = createCaptionClip(_nForm, W, H, c);
        SelectClipRgn(dc, clip);
        LOGFONT lf = getLogFontStruct(CurrentFont());
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
        const COLORREF color =
            (IsEnabled() && _nTextColor.has_value()) ? *_nTextColor : GetSysColor(COLOR_GRAYTEXT);
        const COLORREF oldColor = SetTextColor(dc, color);
        const RECT rect = captionRect(dc, caption, _nForm, W, H, c, multiLine, _lPressed);
        drawCaption(dc, caption, rect, multiLine);
        SetTextColor(dc, oldColor);
        if (oldFont != nullptr)
            SelectObject(dc, oldFont);
        if (font != nullptr)
            DeleteObject(font);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    SetROP2(dc, oldRop);
    SetBkMode(dc, oldBkMode);
    ReleaseDC(Handle(), dc);
}

LRESULT GFormPushButton::Dispatch(Event& e)
{
    // The state flags are updated through references, and a true result triggers a repaint before
    // the message goes on.
    if (buttonStateMessage(*this, e, _lPressed, _lFocus))
        Repaint();
    // Reporting the background as erased leaves the whole face to paintNew.
    if (e.uMsg == WM_ERASEBKGND)
        return 1;
    return PushButton::Dispatch(e);
}
