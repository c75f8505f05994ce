/*
 * Draws an icon straight onto its owner's surface while the platform control shrinks to a
 * one-pixel carrier. init takes the icon size from the system metrics and shrinks the control.
 * Expose fills the carrier pixel from the owner and then calls paintNew. paintNew draws either the
 * picture resource named by the label caption, with its top-left colour as the transparent key, or
 * the built-in question-mark drawing. Dispatch repaints after a move, an enable change or the
 * owner's HINTERGRUNDNEU notice.
 */
#include "classlib/gTransFixedIcon.h"

#include "classlib/buttonFace.h"
#include "classlib/controlExtensions.h"
#include "classlib/gTransPushButton.h"
#include "foundation/resources.h"
#include "platform/gdi/pictureLoader.h"
#include "platform/gui/winapi.h"

namespace {

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;

class NamedPicture : public ResourcePicture {
public:
    explicit NamedPicture(const std::string& name) : ResourcePicture(name.c_str()) {}
};

// Keeps the low 24 bits of an ARGB pixel and drops alpha; 0x00FF8000 gives RGB(255, 128, 0).
COLORREF colorOf(std::uint32_t argb)
{
    return RGB(static_cast<BYTE>((argb >> 16) & 0xFF), static_cast<BYTE>((argb >> 8) & 0xFF), static_cast<BYTE>(argb & 0xFF));
}

// The question-mark icon: a white disc with a blue ring and a blue question mark.
void drawQuestionIcon(HDC dc, int w, int h)
{
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 70, 200));
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Ellipse(dc, 1, 1, w - 1, h - 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    // A negative height asks for the character height. For h = 32 that is -(64 / 3) = -21, so the
    // glyph fills about two thirds of the icon.
    HFONT font = CreateFontA(-(h * 2 / 3), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, RGB(0, 70, 200));
    SIZE s{};
    GetTextExtentPoint32A(dc, "?", 1, &s);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    // Centres the glyph by its measured extent rather than by the font size.
    TextOutA(dc, (w - static_cast<int>(s.cx)) / 2, (h - static_cast<int>(s.cy)) / 2, "?", 1);
    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

} // namespace

GTransFixedIcon::GTransFixedIcon(Window* owner, int id, POINT origin, SIZE size) : FixedIcon(owner, id, origin, size)
{
    init();
}

GTransFixedIcon::GTransFixedIcon(Window* owner, int id) : FixedIcon(owner, id) { init(); }

void GTransFixedIcon::init()
{
    installControlExtensions();
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    // A metric of zero or less, which a failed call gives, falls back to 32 pixels.
    _nIconWidth = cx > 0 ? cx : 32;
    _nIconHeight = cy > 0 ? cy : 32;
    // The origin is read before the resize and written after it, so the y shift (height - 1, e.g.
    // 31 for a 32-pixel icon) is taken from the original origin.
    POINT origin = Origin();
    origin.y += _nIconHeight - 1;
    Size(SIZE{1, 1});
    Origin(origin);
    SetStyle(11 | 3 | WS_CHILD, true);
    SetOwnerDraw(true);
}

void GTransFixedIcon::Expose(Event& event)
{
    if (Owner() != nullptr) {
        HDC own = GetDC(Handle());
        HDC ownerDc = GetDC(Owner()->Handle());
        const RECT r = controlRectInOwner(*this);
        // Copies the one owner pixel at the carrier's place, so the carrier shows the background
        // beneath it.
        if (own != nullptr && ownerDc != nullptr)
            BitBlt(own, 0, 0, 1, 1, ownerDc, r.left, r.top, SRCCOPY);
        ReleaseDC(Owner()->Handle(), ownerDc);
        ReleaseDC(Handle(), own);
    }
    paintNew();
    FixedIcon::Expose(event);
}

void GTransFixedIcon::paintNew()
{
    if (Owner() == nullptr || !IsValid())
        return;
    HDC dc = GetDC(Owner()->Handle());
    if (dc == nullptr)
        return;
    const RECT r = controlRectInOwner(*this);
    POINT oldOrigin{};
    // Moves the owner DC's origin to the control's place, so the icon is drawn from (0, 0). The
    // old origin is put back before release.
    SetViewportOrgEx(dc, r.left, r.top, &oldOrigin);
    const std::string name = GetHyperLabel().Caption;
    if (name.empty()) {
        drawQuestionIcon(dc, _nIconWidth, _nIconHeight);
    } else {
        // The icon is read anew at every paint, so a new label shows with the next paint.
        const NamedPicture resource(name);
        LoadedPicture picture;
        if (resource.isValid() &&
            loadPictureData(reinterpret_cast<const std::uint8_t*>(resource.data().data()), resource.data().size(), picture) &&
            !picture.pixels.isNull()) {
            const PixelBuffer& p = picture.pixels;
            // The top-left pixel's colour, alpha masked off, is the transparent key. Pixels of
            // that colour are skipped, so the owner shows through them.
            const std::uint32_t key = p.pixel(0, 0) & 0xFFFFFF;
            for (int y = 0; y < _nIconHeight; ++y) {
                // Nearest-pixel scaling: a 64-pixel picture on a 32-pixel icon reads source row 2y
                // and column 2x.
                const int sy = y * p.height / _nIconHeight;
                for (int x = 0; x < _nIconWidth; ++x) {
                    const std::uint32_t v = p.pixel(x * p.width / _nIconWidth, sy) & 0xFFFFFF;
                    if (v != key)
                        SetPixel(dc, x, y, colorOf(v));
                }
            }
        }
    }
    SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    ReleaseDC(Owner()->Handle(), dc);
}

LRESULT GTransFixedIcon::Dispatch(Event& e)
{
    switch (e.uMsg) {
    case WM_MOVE:
    case WM_ENABLE:
        Repaint();
        break;
    case WM_USER:
        if (e.wParam == HINTERGRUNDNEU)
            Repaint();
        break;
    case WM_ERASEBKGND:
        // Reports the background as erased without passing the message on, so nothing is filled
        // under the carrier.
        return 1;
    default:
        break;
    }
    return FixedIcon::Dispatch(e);
}
