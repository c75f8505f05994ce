/*
 * Works out the pixel rows that a button form covers and builds the button's face from them:
 * window regions, clips, outlines, caption layout and transparent image drawing. formSpans is the
 * shared base: createFormRegion, drawFormOutline and both clip builders turn its per-row spans
 * into GDI regions or pixels. faceSetForm must run first, because it fixes the stored form and
 * corner that the clip, caption and image functions later take as arguments. Image painting goes
 * from placeFaceImage, which picks the destination and source rectangles, to drawKeyed, which
 * copies pixels one at a time. buttonStateMessage keeps the caller's pressed and focus flags.
 */
#include "classlib/buttonFace.h"

#include <algorithm>
#include <cmath>

namespace {

// Key placeholder used when a mask is given; the key is compared only when there is no mask, and
// no 24-bit colour equals it anyway.
constexpr int kTransparentKeyNone = -1;

// Half of a pixel difference made whole: truncated toward zero, everywhere on the face.
int half(int value) { return value / 2; }

// Span of row y in a rounded rectangle whose corners are quarter ellipses of cw x ch, measured at
// the pixel centre y + 0.5. Example: t = 0, cw = ch = 10, y = 0 gives a = bb = 5, dy = 4.5, q =
// 0.9, dx = 5 x (1 - 0.436) = 2.82, so the inset is 3 and the span is [l + 3, r - 3).
std::pair<int, int> roundRectRow(int y, int l, int t, int r, int b, int cw, int ch)
{
    const double a = cw / 2.0;
    const double bb = ch / 2.0;
    const double yc = y + 0.5;
    double dy = 0.0;
    if (yc < t + bb)
        dy = (t + bb) - yc;
    else if (yc > b - bb)
        dy = yc - (b - bb);
    double dx = 0.0;
    // dy stays 0 outside the two corner bands, so middle rows keep the full width; bb > 0 keeps
    // the division defined.
    if (dy > 0.0 && bb > 0.0) {
        const double q = std::min(dy / bb, 1.0);
        dx = a * (1.0 - std::sqrt(1.0 - q * q));
    }
    const int inset = static_cast<int>(std::lround(dx));
    return {l + inset, r - inset};
}

// Span of row y in the ellipse inscribed in the box, at the pixel centre. Example: box 0..10 both
// ways, y = 0 gives q = -0.9, h = 2.18, span [3, 7). A box with no width or height gives the empty
// span {l, l}.
std::pair<int, int> ellipseRow(int y, int l, int t, int r, int b)
{
    const double cx = (l + r) / 2.0;
    const double cy = (t + b) / 2.0;
    const double a = (r - l) / 2.0;
    const double bb = (b - t) / 2.0;
    if (a <= 0.0 || bb <= 0.0)
        return {l, l};
    const double q = (y + 0.5 - cy) / bb;
    if (std::fabs(q) >= 1.0)
        return {static_cast<int>(cx), static_cast<int>(cx)};
    const double h = a * std::sqrt(1.0 - q * q);
    return {static_cast<int>(std::lround(cx - h)), static_cast<int>(std::lround(cx + h))};
}

bool inside(const FormSpans& s, int x, int y) { return s.contains(x, y); }

// Keeps only the RGB bytes, so colours compare equal whatever the top byte of the COLORREF holds.
COLORREF keyless(COLORREF c) { return c & 0xFFFFFF; }

} // namespace

bool FormSpans::contains(int x, int y) const
{
    // Row index relative to the first row: rows above top or past the last row are outside, and
    // each span is half-open.
    const int i = y - top;
    if (i < 0 || i >= static_cast<int>(rows.size()))
        return false;
    return x >= rows[static_cast<std::size_t>(i)].first && x < rows[static_cast<std::size_t>(i)].second;
}

// One span per row y in [t, b), so b <= t gives no rows. A rounded rectangle is used only when
// both corner sizes are positive, and each is clamped to the box. Any other form code, or a
// rounded rectangle with no corner, gives the full row [l, r).
FormSpans formSpans(int form, int l, int t, int r, int b, int cornerW, int cornerH)
{
    FormSpans s;
    s.top = t;
    for (int y = t; y < b; ++y) {
        if (form == FORM_ROUNDRECT && cornerW > 0 && cornerH > 0)
            s.rows.push_back(roundRectRow(y, l, t, r, b, std::min(cornerW, r - l), std::min(cornerH, b - t)));
        else if (form == FORM_ELLIPSE)
            s.rows.push_back(ellipseRow(y, l, t, r, b));
        else
            s.rows.emplace_back(l, r);
    }
    return s;
}

HRGN createFormRegion(int form, int l, int t, int r, int b, int cornerW, int cornerH)
{
    // Starts from an empty region and ORs in one rectangle one pixel high for each non-empty row,
    // deleting each temporary row region after it is combined.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const FormSpans s = formSpans(form, l, t, r, b, cornerW, cornerH);
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const auto [x0, x1] = s.rows[i];
        if (x1 <= x0)
            continue;
        const int y = s.top + static_cast<int>(i);
        HRGN row = CreateRectRgn(x0, y, x1, y + 1);
        CombineRgn(region, region, row, RGN_OR);
        DeleteObject(row);
    }
    return region;
}

void drawFormOutline(HDC dc, int form, int l, int t, int r, int b, int cornerW, int cornerH, COLORREF color,
                     int penWidth, bool dotted, const std::optional<COLORREF>& fill)
{
    const FormSpans s = formSpans(form, l, t, r, b, cornerW, cornerH);
    // The fill is painted before the outline, so the outline pixels land on top of it.
    if (fill.has_value()) {
        HBRUSH brush = CreateSolidBrush(*fill);
        for (std::size_t i = 0; i < s.rows.size(); ++i) {
            const RECT row{s.rows[i].first, s.top + static_cast<LONG>(i), s.rows[i].second, s.top + static_cast<LONG>(i) + 1};
            if (row.right > row.left)
                FillRect(dc, &row, brush);
        }
        DeleteObject(brush);
    }
    // A pen width of zero or less is drawn as one pixel.
    const int width = std::max(penWidth, 1);
    // A pixel of the form belongs to the outline when a pixel within the pen width outside it is
    // not part of the form.
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const int y = s.top + static_cast<int>(i);
        for (int x = s.rows[i].first; x < s.rows[i].second; ++x) {
            bool edge = false;
            for (int d = 1; d <= width && !edge; ++d)
                edge = !inside(s, x - d, y) || !inside(s, x + d, y) || !inside(s, x, y - d) || !inside(s, x, y + d);
            if (!edge)
                continue;
            // Dotted drops every pixel whose x + y is odd, which leaves a checkerboard on the
            // outline at any pen width.
            if (dotted && ((x + y) & 1) != 0)
                continue;
            SetPixel(dc, x, y, color);
        }
    }
}

// For an ellipse across length, the distance from the box edge to the ellipse's 45-degree point,
// (length - length / sqrt 2) / 2. Example: 100 gives 14.64.
double ellipseInset(double length) { return (length - std::sqrt(length * length / 2.0)) / 2.0; }

// The corner is stretched into a x b by the ratio of width to corner. Example: width 100, corner
// 20 gives ratio 0.8, a = 25, b = 16, horizontal 3.66, vertical 2.34. When the width does not
// exceed the corner but the height does, the ratio becomes height / (height - corner), above 1.
// Corner 0 gives both insets 0.
void roundRectInsets(int width, int height, int corner, double& horizontal, double& vertical)
{
    float ratio = 1.0f;
    if (width > corner && width > 0)
        ratio = static_cast<float>(width - corner) / static_cast<float>(width);
    else if (height > corner && height > 0)
        ratio = 1.0f / (static_cast<float>(height - corner) / static_cast<float>(height));
    const double a = corner / static_cast<double>(ratio);
    const double b = corner * static_cast<double>(ratio);
    horizontal = (a - std::sqrt(a * a / 2.0)) / 2.0;
    vertical = (b - std::sqrt(b * b / 2.0)) / 2.0;
}

void faceSetForm(Control& control, std::optional<int> code, int& form, int& corner)
{
    int c = code.value_or(0);
    // Codes other than 0, 1, 2, 5 and 6 fall back to the rounded rectangle.
    if (c != 5 && c != 0 && c != 2 && c != 1 && c != 6)
        c = 0;
    SIZE size = control.Size();
    if (c == 0) {
        corner = 10;
    } else if (c == 6) {
        corner = static_cast<int>(std::min(size.cx, size.cy));
        c = 0;
    } else if (c == 2) {
        POINT origin = control.Origin();
        if (size.cx > size.cy) {
            origin.x += half(size.cx - size.cy);
            size = SIZE{size.cy, size.cy};
        } else if (size.cx < size.cy) {
            origin.y += half(size.cy - size.cx);
            size = SIZE{size.cx, size.cx};
        }
        control.Size(size);
        control.Origin(origin);
        c = 1;
    }
    form = c;
    const int W = static_cast<int>(size.cx);
    const int H = static_cast<int>(size.cy);
    // W and H are the size after squaring; the rounded and elliptic shapes are given a box one
    // pixel larger each way than the rectangular one.
    if (form == FORM_ROUNDRECT)
        control.SetShape(Window::ShapeRoundRect, RECT{0, 0, W + 1, H + 1}, corner, corner);
    else if (form == FORM_ELLIPSE)
        control.SetShape(Window::ShapeEllipse, RECT{0, 0, W + 1, H + 1});
    else
        control.SetShape(Window::ShapeRectangle, RECT{0, 0, W, H});
}

// The image clip is the form inset by 4 at the top left and by 3 at the right and bottom, with the
// corner reduced by 8; a corner of 8 or less leaves formSpans a plain rectangle.
HRGN createImageClip(int form, int W, int H, int corner)
{
    if (form == FORM_ROUNDRECT)
        return createFormRegion(form, 4, 4, W - 3, H - 3, corner - 8, corner - 8);
    if (form == FORM_ELLIPSE)
        return createFormRegion(form, 4, 4, W - 3, H - 3, 0, 0);
    return CreateRectRgn(4, 4, W - 4, H - 4);
}

// Like the image clip, but inset by 3 and 2 with the corner reduced by 6.
HRGN createCaptionClip(int form, int W, int H, int corner)
{
    if (form == FORM_ROUNDRECT)
        return createFormRegion(form, 3, 3, W - 2, H - 2, corner - 6, corner - 6);
    if (form == FORM_ELLIPSE)
        return createFormRegion(form, 3, 3, W - 2, H - 2, 0, 0);
    return CreateRectRgn(3, 3, W - 3, H - 3);
}

namespace {

SIZE textSize(HDC dc, const std::string& text)
{
    SIZE s{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    // When the extent reports no height, the font's height from the text metrics is used, so a
    // line still takes vertical space.
    if (s.cy == 0) {
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        s.cy = tm.tmHeight;
    }
    return s;
}

// The lines of a caption in a width: single line as it is; multi-line broken at words.
std::vector<std::string> captionLines(HDC dc, const std::string& caption, int width, bool multiLine)
{
    if (!multiLine)
        return {caption};
    std::vector<std::string> lines;
    std::string current;
    std::size_t pos = 0;
    // Using <= lets the text after the last separator be handled, so an empty caption gives one
    // empty line. Words split at spaces and newlines; repeated spaces give empty words, and those
    // spaces are kept.
    while (pos <= caption.size()) {
        std::size_t end = caption.find_first_of(" \n", pos);
        if (end == std::string::npos)
            end = caption.size();
        const std::string word = caption.substr(pos, end - pos);
        const std::string trial = current.empty() ? word : current + " " + word;
        // A word joins the current line when it fits or the line is empty, so a word wider than
        // the width gets a line of its own unbroken. Example: "OK Cancel", too wide together,
        // gives "OK" and "Cancel".
        if (!current.empty() && textSize(dc, trial).cx > width) {
            lines.push_back(current);
            current = word;
        } else {
            current = trial;
        }
        if (end < caption.size() && caption[end] == '\n') {
            lines.push_back(current);
            current.clear();
        }
        pos = end + 1;
    }
    lines.push_back(current);
    return lines;
}

} // namespace

RECT captionRect(HDC dc, const std::string& caption, int form, int W, int H, int corner, bool multiLine, bool pressed)
{
    // Only the horizontal margin shapes the caption: the text is centred vertically on the face.
    int mX = 2;
    // Only multi-line captions take the form's inscribed inset, plus one pixel; single-line
    // captions keep a margin of 2.
    if (multiLine) {
        if (form == FORM_ELLIPSE) {
            mX = 1 + static_cast<int>(ellipseInset(W));
        } else if (form == FORM_ROUNDRECT) {
            double h = 0;
            double v = 0;
            roundRectInsets(W, H, corner, h, v);
            mX = 1 + static_cast<int>(h);
        }
    }
    const std::vector<std::string> lines = captionLines(dc, caption, W - 2 * mX, multiLine);
    // Every line counts at the height measured for the whole caption, the same height drawCaption
    // steps by. Example: H = 30 with two lines of 13 gives h = 26, top = 2.
    const int h = static_cast<int>(lines.size()) * static_cast<int>(textSize(dc, caption).cy);
    const int top = H / 2 - h / 2;
    RECT r{mX, top, W - mX, top + h};
    if (pressed)
        OffsetRect(&r, 1, 1);
    return r;
}

void drawCaption(HDC dc, const std::string& caption, const RECT& rect, bool multiLine)
{
    // Lines are broken again at the rect's width, which matches the width captionRect broke at
    // (pressing only moves the rect), so the line count fits the rect's height.
    const std::vector<std::string> lines = captionLines(dc, caption, rect.right - rect.left, multiLine);
    const int lineHeight = static_cast<int>(textSize(dc, caption).cy);
    // Top-left alignment makes each x, y the corner of its line; the old alignment is restored
    // afterwards.
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    int y = rect.top;
    for (const std::string& line : lines) {
        const int w = static_cast<int>(textSize(dc, line).cx);
        const int x = rect.left + ((rect.right - rect.left) - w) / 2;
        TextOutA(dc, x, y, line.c_str(), static_cast<int>(line.size()));
        y += lineHeight;
    }
    SetTextAlign(dc, oldAlign);
}

ImagePlacement placeFaceImage(int bw, int bh, int margin, int form, int W, int H, int corner, bool stretch, bool fitForm)
{
    int mX = margin;
    int mY = margin;
    ImagePlacement p;
    // Stretched, the image fills the face inside the margin, which moves by the form's inset less
    // 2 when fitted to an ellipse or rounded rectangle, and the whole source is used.
    if (stretch) {
        if (fitForm) {
            if (form == FORM_ELLIPSE) {
                mX = mX - 2 + static_cast<int>(ellipseInset(W));
                mY = mY - 2 + static_cast<int>(ellipseInset(H));
            } else if (form == FORM_ROUNDRECT) {
                double h = 0;
                double v = 0;
                roundRectInsets(W, H, corner, h, v);
                mX = mX - 2 + static_cast<int>(h);
                mY = mY - 2 + static_cast<int>(v);
            }
        }
        p.dest = RECT{mX, mY, W - mX, H - mY};
        p.srcOrigin = POINT{0, 0};
        p.srcSize = SIZE{bw, bh};
        return p;
    }
    // Not stretched, dx is half the spare width. When dx is negative the image is larger than the
    // face: the destination takes the full inner width and the source starts at -dx. Example: W =
    // 100, margin 4, bw = 120 gives dx = -14, w = 92 and source x 14, cutting 14 pixels from each
    // side. half truncates, so an odd excess cuts one pixel more on the right.
    const int dx = half(W - 2 * mX - bw);
    const int dy = half(H - 2 * mY - bh);
    const int w = std::min(W - 2 * mX, bw);
    const int h = std::min(H - 2 * mY, bh);
    p.dest = RECT{mX + std::max(dx, 0), mY + std::max(dy, 0), mX + std::max(dx, 0) + w, mY + std::max(dy, 0) + h};
    p.srcOrigin = POINT{std::max(-dx, 0), std::max(-dy, 0)};
    p.srcSize = SIZE{w, h};
    return p;
}

namespace {

// Draws the source pixels into the destination (stretched by nearest pixel); a pixel is left out
// when it has the key colour (bitmaps) or when the mask is white there (icons).
void drawKeyed(HDC dc, HBITMAP bitmap, HBITMAP mask, const ImagePlacement& p)
{
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ oldSrc = SelectObject(src, bitmap);
    HDC maskDc = nullptr;
    HGDIOBJ oldMask = nullptr;
    if (mask != nullptr) {
        maskDc = CreateCompatibleDC(dc);
        oldMask = SelectObject(maskDc, mask);
    }
    // Without a mask, the transparent key is the source's top-left pixel.
    const long key = mask == nullptr ? static_cast<long>(keyless(GetPixel(src, 0, 0))) : kTransparentKeyNone;
    const int dw = p.dest.right - p.dest.left;
    const int dh = p.dest.bottom - p.dest.top;
    if (dw > 0 && dh > 0 && p.srcSize.cx > 0 && p.srcSize.cy > 0) {
        for (int y = 0; y < dh; ++y) {
            // Nearest-pixel mapping into the source rectangle; the 64-bit product keeps y times
            // the source height from overflowing.
            const int sy = p.srcOrigin.y + static_cast<int>(static_cast<long long>(y) * p.srcSize.cy / dh);
            for (int x = 0; x < dw; ++x) {
                const int sx = p.srcOrigin.x + static_cast<int>(static_cast<long long>(x) * p.srcSize.cx / dw);
                if (maskDc != nullptr && keyless(GetPixel(maskDc, sx, sy)) == RGB(255, 255, 255))
                    continue;
                const COLORREF c = keyless(GetPixel(src, sx, sy));
                if (mask == nullptr && static_cast<long>(c) == key)
                    continue;
                SetPixel(dc, p.dest.left + x, p.dest.top + y, c);
            }
        }
    }
    // Selected objects are restored before each DC is deleted.
    if (maskDc != nullptr) {
        SelectObject(maskDc, oldMask);
        DeleteDC(maskDc);
    }
    SelectObject(src, oldSrc);
    DeleteDC(src);
}

SIZE bitmapSize(HBITMAP bitmap)
{
    BITMAP bm;
    // A null handle or a failed query gives 0 x 0, which both painters take as nothing to draw.
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof(bm), &bm) == 0)
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

} // namespace

void paintFaceBitmap(HDC dc, const ButtonImage& image, int margin, int form, int W, int H, int corner, bool stretch,
                     bool fitForm)
{
    if (image.kind != ButtonImage::Bitmap || image.hBitmap == nullptr)
        return;
    const SIZE s = bitmapSize(image.hBitmap);
    if (s.cx <= 0 || s.cy <= 0)
        return;
    drawKeyed(dc, image.hBitmap, nullptr,
              placeFaceImage(static_cast<int>(s.cx), static_cast<int>(s.cy), margin, form, W, H, corner, stretch, fitForm));
}

void paintFaceIcon(HDC dc, const ButtonImage& image, int margin, int form, int W, int H, int corner, bool stretch,
                   bool fitForm)
{
    if (image.kind != ButtonImage::Icon || image.hBitmap == nullptr || image.hMask == nullptr)
        return;
    // An icon's placement uses the mask bitmap's size, not the colour bitmap's.
    const SIZE s = bitmapSize(image.hMask);
    if (s.cx <= 0 || s.cy <= 0)
        return;
    drawKeyed(dc, image.hBitmap, image.hMask,
              placeFaceImage(static_cast<int>(s.cx), static_cast<int>(s.cy), margin, form, W, H, corner, stretch, fitForm));
}

void setButtonImageStyle(Window& button, const ButtonImage& image)
{
    // Both image bits are cleared first; a picture of kind None leaves them both clear.
    button.SetStyle(BS_BITMAP | BS_ICON, false);
    if (image.kind == ButtonImage::Bitmap)
        button.SetStyle(BS_BITMAP, true);
    else if (image.kind == ButtonImage::Icon)
        button.SetStyle(BS_ICON, true);
}

// True means the button must be redrawn. A mouse press also asks for the focus, though the focus
// flag itself changes only on WM_SETFOCUS and WM_KILLFOCUS. Enter counts only while that flag is
// set. Other keys and messages return false and leave both flags unchanged.
bool buttonStateMessage(PushButton& button, const Event& e, bool& pressed, bool& focus)
{
    switch (e.uMsg) {
    case WM_LBUTTONUP:
        pressed = false;
        return true;
    case WM_LBUTTONDOWN:
        pressed = true;
        button.SetFocus();
        return true;
    case WM_KEYUP:
        if (!focus || e.wParam != VK_RETURN)
            return false;
        if (Window* owner = button.Owner(); owner != nullptr) {
            const std::string name = button.NameSym();
            // The command runs only when the button has an owner, a non-empty name, and a command
            // of that name registered with the owner.
            if (!name.empty() && owner->Commands().Has(name))
                owner->Commands().Call(name);
        }
        pressed = false;
        return true;
    case WM_KEYDOWN:
        if (!focus || e.wParam != VK_RETURN)
            return false;
        pressed = true;
        return true;
    case WM_SETFOCUS:
        focus = true;
        return true;
    case WM_KILLFOCUS:
        focus = false;
        return true;
    case WM_SETTEXT:
    case WM_SIZE:
    case WM_MOVE:
    case WM_ENABLE:
        return true;
    case WM_USER:
        return e.wParam == HINTERGRUNDNEU;
    default:
        return false;
    }
}
