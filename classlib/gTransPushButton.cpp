/*
 * Implements a transparent owner-drawn push button. init fixes whether the owner is a graphics-kit
 * screen window. Expose puts a background into the button first: paintRefresh copies from the
 * kit's backing bitmap, and copyOwnerSurface copies from the owner's live surface. Then paintNew
 * draws the image, frames and caption, clipped to the button's form. State changes go through
 * repaintRequest, which has a plain owner repaint the area under the button before the button
 * repaints. The caption font starts as a stock font, is replaced by an owned copy on WM_SETFONT,
 * and is released in Destroy and the destructor.
 */
#include "classlib/gTransPushButton.h"

#include "classlib/controlExtensions.h"
#include "classlib/gCurHand.h"
#include "classlib/sysColors.h"
#include "graphics/graphics.h"
#include "graphics/windows/gWindowBase.h"
#include "platform/gui/winapi.h"

RECT controlRectInOwner(const Window& control)
{
    RECT r{};
    // The rectangle is zero-initialised and filled from the platform's window rectangle of the
    // control's handle.
    GetWindowRect(control.Handle(), &r);
    return r;
}

GTransPushButton::GTransPushButton(Window* owner, int id, POINT origin, SIZE size, std::optional<std::string> text,
                                   std::optional<std::string> event, std::optional<int> form)
    : PushButton(owner, id, origin, size, std::string())
{
    init(std::move(text), std::move(event), form);
}

GTransPushButton::GTransPushButton(Window* owner, int id, std::optional<std::string> text,
                                   std::optional<std::string> event, std::optional<int> form)
    : PushButton(owner, id)
{
    init(std::move(text), std::move(event), form);
}

void GTransPushButton::init(std::optional<std::string> text, std::optional<std::string> event, std::optional<int> form)
{
    installControlExtensions();
    SetOwnerDraw(true);
    SetStyle(BS_NOTIFY | BS_OWNERDRAW | WS_TABSTOP | WS_CHILD, true);
    SetExStyle(WS_EX_TRANSPARENT, true);
    // Decided once here: a later change of owner graphics is not seen.
    _lGraphicsOwner = kitScreenGraphics(Owner()) != nullptr;
    GCurHand::apply(*this);
    _pCaptionFont = GetStockObject(DEFAULT_GUI_FONT);
    if (_pCaptionFont == nullptr)
        _pCaptionFont = GetStockObject(SYSTEM_FONT);
    COLORREF color = GetSysColor(COLOR_BTNTEXT);
    if (GetRValue(color) < 1)
        color = (color & 0xFFFF00) | 1;
    _nTextColor = color;
    const std::string caption = text.value_or(std::string());
    // A label is attached only when an event is given and the owner has a command of that name.
    // Otherwise the button has none.
    if (event.has_value() && Owner() != nullptr && Owner()->Commands().Has(*event))
        SetHyperLabel(HyperLabel{*event, caption, {}, {}});
    // The base setter avoids repaintRequest, which does nothing useful before the window is ready.
    PushButton::Caption(caption);
    setForm(form);
}

GTransPushButton::~GTransPushButton() { releaseCaptionFont(); }

void GTransPushButton::releaseCaptionFont()
{
    if (_lOwnFont && _pCaptionFont != nullptr)
        DeleteObject(_pCaptionFont);
    _lOwnFont = false;
    _pCaptionFont = nullptr;
}

void GTransPushButton::Destroy()
{
    releaseCaptionFont();
    PushButton::Destroy();
}

void GTransPushButton::setStretch(std::optional<bool> stretch, std::optional<bool> fitForm, std::optional<bool> imageInside)
{
    // Stretch and fit-form are on unless explicitly false; image-inside is on only when explicitly
    // true. setStretch() thus gives true, true, false.
    _lStretch = !(stretch.has_value() && !*stretch);
    _lFitForm = !(fitForm.has_value() && !*fitForm);
    _lImageInside = imageInside.has_value() && *imageInside;
}

void GTransPushButton::setShadow(std::optional<bool> shadow) { _lShadow = shadow.has_value() && *shadow; }

void GTransPushButton::setImage(const ButtonImage& image)
{
    _oImage = image;
    setButtonImageStyle(*this, image);
    repaintRequest();
}

void GTransPushButton::textColor(std::optional<COLORREF> color)
{
    _nTextColor = color;
    repaintRequest();
}

void GTransPushButton::Caption(const std::string& text)
{
    PushButton::Caption(text);
    repaintRequest();
}

void GTransPushButton::Expose(Event& event)
{
    HDC dc = GetDC(Handle());
    if (dc != nullptr) {
        Graphics* graphics = _lGraphicsOwner ? kitScreenGraphics(Owner()) : nullptr;
        // The backing bitmap is used only when the kit has a refresh memory DC. Any other case
        // copies the owner's surface.
        if (graphics != nullptr && graphics->_pRefreshMemDc != nullptr)
            paintRefresh();
        else
            copyOwnerSurface(dc); // also a kit window that has no backing bitmap yet
        ReleaseDC(Handle(), dc);
    }
    paintNew();
    PushButton::Expose(event);
}

void GTransPushButton::copyOwnerSurface(HDC dc)
{
    if (Owner() == nullptr)
        return;
    const RECT r = controlRectInOwner(*this);
    HDC ownerDc = GetDC(Owner()->Handle());
    if (ownerDc == nullptr)
        return;
    // Copies the owner's pixels at the button's place into the button, at its full width and
    // height.
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, ownerDc, r.left, r.top, SRCCOPY);
    ReleaseDC(Owner()->Handle(), ownerDc);
}

void GTransPushButton::paintRefresh()
{
    Graphics* graphics = kitScreenGraphics(Owner());
    if (graphics == nullptr || graphics->_pRefreshMemDc == nullptr)
        return;
    HDC dc = GetDC(Handle());
    if (dc == nullptr)
        return;
    const int W = static_cast<int>(Size().cx);
    const int H = static_cast<int>(Size().cy);
    // Shaped forms clip a region one pixel larger on every side, with a corner one pixel wider, so
    // the copy covers the form's edge.
    HRGN clip = _nForm == FORM_ROUNDRECT ? createFormRegion(FORM_ROUNDRECT, -1, -1, W + 2, H + 2, _nCorner + 1, _nCorner + 1)
                : _nForm == FORM_ELLIPSE ? createFormRegion(FORM_ELLIPSE, -1, -1, W + 2, H + 2, 0, 0)
                                         : CreateRectRgn(0, 0, W, H);
    SelectClipRgn(dc, clip);
    // The backing bitmap holds the canvas as the window shows it; its context counts y upward, so the
    // area under the button is taken in the bitmap's own pixels and the context's mapping is put back
    // as it was.
    HDC mem = graphics->_pRefreshMemDc;
    const int mode = GetMapMode(mem);
    POINT windowOrg{};
    POINT viewportOrg{};
    SIZE windowExt{};
    SIZE viewportExt{};
    GetWindowOrgEx(mem, &windowOrg);
    GetViewportOrgEx(mem, &viewportOrg);
    GetWindowExtEx(mem, &windowExt);
    GetViewportExtEx(mem, &viewportExt);
    // Maps the bitmap's DC one to one with zero origins, so the control's left and top address its
    // pixels directly.
    SetMapMode(mem, MM_TEXT);
    SetWindowOrgEx(mem, 0, 0, nullptr);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    const RECT r = controlRectInOwner(*this);
    BitBlt(dc, 0, 0, W, H, mem, r.left, r.top, SRCCOPY);
    // The mode is restored before the extents because GDI accepts extents only in the isotropic
    // and anisotropic modes.
    SetMapMode(mem, mode);
    SetWindowOrgEx(mem, windowOrg.x, windowOrg.y, nullptr);
    SetWindowExtEx(mem, windowExt.cx, windowExt.cy, nullptr);
    SetViewportOrgEx(mem, viewportOrg.x, viewportOrg.y, nullptr);
    SetViewportExtEx(mem, viewportExt.cx, viewportExt.cy, nullptr);
    SelectClipRgn(dc, nullptr);
    ReleaseDC(Handle(), dc);
    // The clip can be deleted after the DC is released, since selecting a clip region uses a copy
    // of it.
    DeleteObject(clip);
}

RECT GTransPushButton::clearArea() const
{
    const RECT r = controlRectInOwner(*this);
    if (_nForm == FORM_ROUNDRECT || _nForm == FORM_ELLIPSE)
        return RECT{r.left - 2, r.top - 2, r.right + 1, r.bottom + 1};
    return r;
}

void GTransPushButton::paintClear()
{
    if (Owner() == nullptr)
        return;
    const RECT area = clearArea();
    InvalidateRect(Owner()->Handle(), &area, TRUE);
}

void GTransPushButton::repaintRequest()
{
    if (!IsValid())
        return;
    if (!_lGraphicsOwner)
        paintClear();
    // The button paints after the owner: its own expose follows the owner's in the queue.
    Repaint();
}

void GTransPushButton::paintPart(HDC dc, int sysColor, bool dotted, int n)
{
    const int W = static_cast<int>(Size().cx);
    const int H = static_cast<int>(Size().cy);
    // Each outline is inset n pixels on every side and its corner shrinks by 2n. A corner of 10 at
    // inset 4 becomes 2.
    drawFormOutline(dc, _nForm, n, n, W - n, H - n, _nCorner - 2 * n, _nCorner - 2 * n, GetSysColor(sysColor), 1, dotted);
}

void GTransPushButton::paintNew()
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

    HRGN faceClip = _nForm == FORM_ROUNDRECT ? createFormRegion(FORM_ROUNDRECT, -1, -1, W + 2, H + 2, c + 1, c + 1)
                    : _nForm == FORM_ELLIPSE ? createFormRegion(FORM_ELLIPSE, -1, -1, W + 2, H + 2, 0, 0)
                                             : CreateRectRgn(0, 0, W, H);
    SelectClipRgn(dc, faceClip);
    // A bitmap that is not inside the frame is painted first, at inset 2, so the frames draw over
    // it.
    if ((style & BS_BITMAP) != 0 && !_lImageInside && _oImage.kind == ButtonImage::Bitmap)
        paintBmp(dc, 2);

    // Pressed or focused reverses the bevel: dark outside, highlight inside. A flat button has
    // only the outer line.
    if (_lPressed || _lFocus) {
        paintPart(dc, COLOR_3DDKSHADOW, false, 0);
        if (!flat)
            paintPart(dc, COLOR_3DHILIGHT, false, 1);
    } else {
        paintPart(dc, COLOR_3DHILIGHT, false, 0);
        if (!flat)
            paintPart(dc, COLOR_3DDKSHADOW, false, 1);
    }
    // The dotted focus outline sits at inset 4, or 3 for a flat button.
    if (_lFocus)
        paintPart(dc, COLOR_3DDKSHADOW, true, flat ? 3 : 4);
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
        HGDIOBJ oldFont = _pCaptionFont != nullptr ? SelectObject(dc, _pCaptionFont) : nullptr;
        const bool enabled = IsEnabled();
        COLORREF color = GetSysColor(COLOR_GRAYTEXT);
        if (enabled && _nTextColor.has_value())
            color = _lShadow ? (*_nTextColor ^ 0xFFFFFF) : *_nTextColor;
        const COLORREF oldColor = SetTextColor(dc, color);
        RECT rect = captionRect(dc, caption, _nForm, W, H, c, multiLine, _lPressed);
        drawCaption(dc, caption, rect, multiLine);
        if (enabled && _lShadow && _nTextColor.has_value()) {
            // The second pass, in the true colour, lies one pixel right and down of the shadow.
            OffsetRect(&rect, 1, 1);
            SetTextColor(dc, *_nTextColor);
            drawCaption(dc, caption, rect, multiLine);
        }
        SetTextColor(dc, oldColor);
        if (oldFont != nullptr)
            SelectObject(dc, oldFont);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    SetROP2(dc, oldRop);
    SetBkMode(dc, oldBkMode);
    ReleaseDC(Handle(), dc);
}

LRESULT GTransPushButton::Dispatch(Event& e)
{
    // Repaints only when the message changed the pressed or focus state.
    if (buttonStateMessage(*this, e, _lPressed, _lFocus))
        repaintRequest();
    switch (e.uMsg) {
    case WM_SETFONT: {
        releaseCaptionFont();
        LOGFONT lf = getLogFontStruct(CurrentFont());
        lf.lfQuality = NONANTIALIASED_QUALITY;
        _pCaptionFont = CreateFontIndirectA(&lf);
        _lOwnFont = _pCaptionFont != nullptr;
        break;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, so the platform does not fill over the copied owner
        // background.
        return 1;
    default:
        break;
    }
    return PushButton::Dispatch(e);
}
