/*
 * Draws an etched group frame and caption on the owner's surface while the platform control
 * shrinks to a one-pixel carrier. init records the given size as the frame size and picks a stock
 * caption font. A WM_SETFONT message swaps that font for an owned copy, which releaseCaptionFont
 * deletes. A caption change first has the owner repaint the 30-pixel caption strip and then
 * repaints the box, so the old text is cleared before the new one is drawn.
 */
#include "classlib/gTransGroupBox.h"

#include "classlib/buttonFace.h"
#include "classlib/controlExtensions.h"
#include "classlib/gTransPushButton.h"
#include "classlib/sysColors.h"
#include "foundation/systemFunc.h"
#include "platform/sys/sound.h"

GTransGroupBox::GTransGroupBox(Window* owner, int id, POINT origin, SIZE size, const std::string& caption)
    : GroupBox(owner, id, origin, size, std::string())
{
    init();
    // The base setter is used rather than this class's override, so no owner repaint is requested
    // during construction. An empty caption is never set.
    if (!caption.empty())
        GroupBox::Caption(caption);
}

GTransGroupBox::GTransGroupBox(Window* owner, int id) : GroupBox(owner, id) { init(); }

void GTransGroupBox::init()
{
    installControlExtensions();
    const SIZE size = Size();
    // The frame size is taken before the control shrinks to 1 x 1. paintNew draws with these
    // values from then on.
    _nWidth = static_cast<int>(size.cx);
    _nHeight = static_cast<int>(size.cy);
    POINT origin = Origin();
    origin.y += _nHeight - 1;
    Size(SIZE{1, 1});
    Origin(origin);
    SetStyle(BS_OWNERDRAW | WS_CHILD, true);
    SetOwnerDraw(true);
    // Stock fonts are not owned: _lOwnFont stays false, so releaseCaptionFont never deletes them.
    _pCaptionFont = GetStockObject(DEFAULT_GUI_FONT);
    if (_pCaptionFont == nullptr)
        _pCaptionFont = GetStockObject(SYSTEM_FONT);
}

GTransGroupBox::~GTransGroupBox() { releaseCaptionFont(); }

void GTransGroupBox::releaseCaptionFont()
{
    if (_lOwnFont && _pCaptionFont != nullptr)
        DeleteObject(_pCaptionFont);
    _lOwnFont = false;
    // Clearing the handle makes a second call (Destroy and then the destructor) do nothing.
    _pCaptionFont = nullptr;
}

void GTransGroupBox::Destroy()
{
    releaseCaptionFont();
    GroupBox::Destroy();
}

void GTransGroupBox::textColor(std::optional<COLORREF> color)
{
    _nTextColor = color;
    Repaint();
}

POINT GTransGroupBox::topLeftInOwner() const
{
    const RECT r = controlRectInOwner(*this);
    return POINT{r.left, r.top};
}

void GTransGroupBox::Caption(const std::string& text)
{
    // The old caption goes with the owner's fresh background before the new one is drawn.
    paintClear();
    Repaint();
    GroupBox::Caption(text);
}

RECT GTransGroupBox::clearArea() const
{
    const POINT p = topLeftInOwner();
    // The strip is the frame's width and 30 pixels high, from the box's top-left corner.
    return RECT{p.x, p.y, p.x + _nWidth, p.y + 30};
}

void GTransGroupBox::paintClear()
{
    if (Owner() == nullptr || !IsValid())
        return;
    const RECT area = clearArea();
    // Erasing (TRUE) makes the owner paint its background over the strip.
    InvalidateRect(Owner()->Handle(), &area, TRUE);
}

void GTransGroupBox::Expose(Event& event)
{
    // The carrier pixel shows the owner's background beneath it.
    if (Owner() != nullptr) {
        HDC own = GetDC(Handle());
        HDC ownerDc = GetDC(Owner()->Handle());
        const POINT p = topLeftInOwner();
        if (own != nullptr && ownerDc != nullptr)
            BitBlt(own, 0, 0, 1, 1, ownerDc, p.x, p.y, SRCCOPY);
        ReleaseDC(Owner()->Handle(), ownerDc);
        ReleaseDC(Handle(), own);
    }
    paintNew();
    GroupBox::Expose(event);
}

void GTransGroupBox::paintNew()
{
    if (Owner() == nullptr || !IsValid())
        return;
    HDC dc = GetDC(Owner()->Handle());
    if (dc == nullptr)
        return;
    const POINT p = topLeftInOwner();
    POINT oldOrigin{};
    SetViewportOrgEx(dc, p.x, p.y, &oldOrigin);
    const std::string caption = Caption();

    const int oldBkMode = SetBkMode(dc, TRANSPARENT);
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    HGDIOBJ oldFont = _pCaptionFont != nullptr ? SelectObject(dc, _pCaptionFont) : nullptr;

    SIZE extent{};
    GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    // An empty caption measures zero high. The font's height is used instead, so the top line
    // keeps the same place with or without text.
    if (extent.cy == 0) {
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        extent.cy = tm.tmHeight;
    }
    const int w = static_cast<int>(extent.cx);
    // The top line sits at half the text height: with a 16-pixel font m = 8, the highlight runs at
    // y = 9 and the shadow at y = 8.
    const int m = static_cast<int>(extent.cy) / 2;
    const int x0 = 10;
    const int g = 4;
    const int W = _nWidth;
    const int H = _nHeight;

    auto frame = [&](int sysColor, int shift) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(sysColor));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        const int y = m + 1 - shift;
        MoveToEx(dc, 1 - shift, y, nullptr);
        if (!caption.empty()) {
            // Leaves a gap of g pixels on each side of the caption. For w = 40 the line stops at x
            // = 6 and resumes at x = 54.
            LineTo(dc, x0 - g, y);
            MoveToEx(dc, x0 + w + g, y, nullptr);
        }
        LineTo(dc, W - shift, y);
        LineTo(dc, W - shift, H + 1 - shift);
        LineTo(dc, 1 - shift, H + 1 - shift);
        LineTo(dc, 1 - shift, y);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    };
    // The shadow pass is drawn one pixel up and left of the highlight pass, which gives the etched
    // look.
    frame(COLOR_3DHILIGHT, 0);
    frame(COLOR_BTNSHADOW, 1);

    // Without a colour of its own, the caption uses the system's button text colour.
    const COLORREF oldColor = SetTextColor(dc, _nTextColor.value_or(GetSysColor(COLOR_BTNTEXT)));
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    if (!caption.empty())
        TextOutA(dc, x0, 0, caption.c_str(), static_cast<int>(caption.size()));

    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldColor);
    if (oldFont != nullptr)
        SelectObject(dc, oldFont);
    SetROP2(dc, oldRop);
    SetBkMode(dc, oldBkMode);
    SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    ReleaseDC(Owner()->Handle(), dc);
}

LRESULT GTransGroupBox::Dispatch(Event& e)
{
    switch (e.uMsg) {
    case WM_SETTEXT:
        paintClear();
        Repaint();
        break;
    case WM_SETFONT: {
        // The old font goes first, since only one owned font is held at a time.
        releaseCaptionFont();
        LOGFONT lf = getLogFontStruct(CurrentFont());
        // The owned copy of the control's current font has antialiasing turned off. The message
        // still reaches the base class afterwards.
        lf.lfQuality = NONANTIALIASED_QUALITY;
        _pCaptionFont = CreateFontIndirectA(&lf);
        _lOwnFont = _pCaptionFont != nullptr;
        break;
    }
    case WM_SIZE:
    case WM_MOVE:
    case WM_ENABLE:
        Repaint();
        break;
    case WM_USER:
        if (e.wParam == HINTERGRUNDNEU) {
            Beep(500, 2 * 1000 / 18);
            Repaint();
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    default:
        break;
    }
    return GroupBox::Dispatch(e);
}
