// Shaped button face: form codes, regions, image placement and the transparent key colour; the form
// push button's face, bevel and form over its owner.
#include "classlib/buttonFace.h"
#include "classlib/gFormPushButton.h"
#include "classlib/gTransPushButton.h"
#include "classlib/sysColors.h"

#include "platform/gui/application.h"
#include "platform/gui/winapi.h"
#include "platform/gui/window_qt.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class Owner : public TopAppWindow {
public:
    Owner()
    {
        Size(SIZE{300, 200});
        Background(RGB(0, 128, 0));
    }
    void Expose(Event&) override
    {
        HDC dc = GetDC(Handle());
        HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
        const RECT all = CanvasArea();
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(Handle(), dc);
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        ApplicationExec(EXECWHILEEVENT);
}

COLORREF grabbedPixel(const Window& owner, int x, int y)
{
    WindowWidget* w = surfaceWidgetOf(owner);
    const QImage image = w->grab(w->clientRect()).toImage();
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

TEST(ButtonFace, FormCodes)
{
    Owner owner;
    struct Case {
        std::optional<int> code;
        int form;
        int corner;
    };
    for (const Case& c : {Case{3, 0, 10}, Case{4, 0, 10}, Case{7, 0, 10}, Case{-1, 0, 10}, Case{std::nullopt, 0, 10},
                          Case{1, 1, 10}, Case{5, 5, 10}}) {
        GTransPushButton b(&owner, 1, POINT{10, 10}, SIZE{80, 20});
        b.setForm(c.code);
        EXPECT_EQ(b.form(), c.form) << c.code.value_or(-99);
        EXPECT_EQ(b.corner(), c.corner);
    }
    GTransPushButton capsule(&owner, 2, POINT{10, 10}, SIZE{80, 20}, {}, {}, 6);
    EXPECT_EQ(capsule.form(), 0);
    EXPECT_EQ(capsule.corner(), 20);
    capsule.setForm(0);
    EXPECT_EQ(capsule.corner(), 10);

    GTransPushButton wide(&owner, 3, POINT{10, 10}, SIZE{80, 20}, {}, {}, 2);
    EXPECT_EQ(wide.form(), 1);
    EXPECT_EQ(wide.Size().cx, 20);
    EXPECT_EQ(wide.Size().cy, 20);
    EXPECT_EQ(wide.Origin().x, 40);
    EXPECT_EQ(wide.Origin().y, 10);
    GFormPushButton tall(&owner, 4, POINT{10, 10}, SIZE{20, 50}, {}, {}, 2);
    EXPECT_EQ(tall.Size().cx, 20);
    EXPECT_EQ(tall.Size().cy, 20);
    EXPECT_EQ(tall.Origin().x, 10);
    EXPECT_EQ(tall.Origin().y, 25);
    GFormPushButton square(&owner, 5, POINT{10, 10}, SIZE{30, 30}, {}, {}, 2);
    EXPECT_EQ(square.Origin().x, 10);
    EXPECT_EQ(square.Size().cx, 30);
}

TEST(ButtonFace, ImagePlacement)
{
    // Not stretched: a 100 x 10 bitmap on a 60 x 20 button with margin 2 is cut equally.
    const ImagePlacement p = placeFaceImage(100, 10, 2, FORM_RECTANGLE, 60, 20, 10, false, true);
    EXPECT_EQ(p.dest.left, 2);
    EXPECT_EQ(p.dest.top, 5);
    EXPECT_EQ(p.dest.right - p.dest.left, 56);
    EXPECT_EQ(p.dest.bottom - p.dest.top, 10);
    EXPECT_EQ(p.srcOrigin.x, 22);
    EXPECT_EQ(p.srcOrigin.y, 0);
    // Stretched on an ellipse: fitted inside the 45-degree points, or the whole box inside the margin.
    const ImagePlacement fit = placeFaceImage(10, 10, 6, FORM_ELLIPSE, 100, 60, 10, true, true);
    const int insetX = static_cast<int>(ellipseInset(100));
    EXPECT_EQ(fit.dest.left, 6 - 2 + insetX);
    EXPECT_EQ(fit.dest.right, 100 - (6 - 2 + insetX));
    const ImagePlacement box = placeFaceImage(10, 10, 6, FORM_ELLIPSE, 100, 60, 10, true, false);
    EXPECT_EQ(box.dest.left, 6);
    EXPECT_EQ(box.dest.bottom, 54);
    EXPECT_EQ(box.srcSize.cx, 10);
}

TEST(ButtonFace, KeyColourOfABitmapLetsTheFaceShow)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(40, 40, 1, 32, nullptr);
    HGDIOBJ oldTarget = SelectObject(mem, target);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    const RECT all{0, 0, 40, 40};
    FillRect(mem, &all, green);
    DeleteObject(green);

    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ oldSrc = SelectObject(src, picture);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            SetPixel(src, x, y, (x + y) % 3 == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    SelectObject(src, oldSrc);
    DeleteDC(src);

    ButtonImage image{ButtonImage::Bitmap, picture, nullptr};
    paintFaceBitmap(mem, image, 2, FORM_RECTANGLE, 40, 40, 10, true, true);
    int red = 0;
    int blue = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF c = GetPixel(mem, x, y) & 0xFFFFFF;
            red += c == RGB(255, 0, 0) ? 1 : 0;
            blue += c == RGB(0, 0, 255) ? 1 : 0;
        }
    EXPECT_EQ(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(GetPixel(mem, 0, 0) & 0xFFFFFF, RGB(0, 200, 0)); // the margin is untouched
    // A null handle draws nothing.
    paintFaceBitmap(mem, ButtonImage{ButtonImage::Bitmap, nullptr, nullptr}, 2, FORM_RECTANGLE, 40, 40, 10, true, true);
    SelectObject(mem, oldTarget);
    DeleteObject(picture);
    DeleteObject(target);
    DeleteDC(mem);
}

TEST(ButtonFace, CaptionLayout)
{
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(100, 60, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(mem, target);
    SelectObject(mem, GetStockObject(DEFAULT_GUI_FONT));
    // A single-line caption has margins 2 whatever the form; pressed moves it one pixel right and down.
    for (int form : {FORM_ROUNDRECT, FORM_ELLIPSE, FORM_RECTANGLE}) {
        const RECT r = captionRect(mem, "Abc", form, 100, 60, 10, false, false);
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.right, 98);
        const RECT p = captionRect(mem, "Abc", form, 100, 60, 10, false, true);
        EXPECT_EQ(p.left, r.left + 1);
        EXPECT_EQ(p.top, r.top + 1);
        EXPECT_EQ(p.bottom, r.bottom + 1);
    }
    // Centred vertically: top = H / 2 - h / 2.
    const RECT one = captionRect(mem, "Abc", FORM_RECTANGLE, 100, 60, 10, false, false);
    const int h = one.bottom - one.top;
    EXPECT_GT(h, 0);
    EXPECT_EQ(one.top, 30 - h / 2);
    // Multi-line on an ellipse: the margin is 1 + the inset at 45 degrees, and long captions wrap.
    const RECT multi = captionRect(mem, "ein zwei drei vier fuenf sechs", FORM_ELLIPSE, 100, 60, 10, true, false);
    EXPECT_EQ(multi.left, 1 + static_cast<int>(ellipseInset(100)));
    EXPECT_GT(multi.bottom - multi.top, h);
    SelectObject(mem, old);
    DeleteObject(target);
    DeleteDC(mem);
}

TEST(FormPushButton, FaceBevelAndForm)
{
    Owner owner;
    GFormPushButton button(&owner, 1, POINT{20, 100}, SIZE{80, 40});
    GFormPushButton circle(&owner, 2, POINT{150, 100}, SIZE{40, 40}, {}, {}, 2);
    owner.Show();
    settle();
    RECT r{};
    GetWindowRect(button.Handle(), &r);
    EXPECT_EQ(button.backColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(grabbedPixel(owner, r.left + 40, r.top + 20), GetSysColor(COLOR_BTNFACE));
    // The raised bevel: highlight at the top left, shadow at the bottom right.
    EXPECT_EQ(grabbedPixel(owner, r.left + 40, r.top + 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(grabbedPixel(owner, r.left + 40, r.bottom - 1), GetSysColor(COLOR_BTNSHADOW));

    button.setBackColor(RGB(10, 20, 30));
    settle();
    EXPECT_EQ(grabbedPixel(owner, r.left + 40, r.top + 20), RGB(10, 20, 30));
    button.setBackColor();
    settle();
    EXPECT_EQ(button.backColor(), GetSysColor(COLOR_BTNFACE));
    button.background(nullptr); // nothing changes
    EXPECT_NE(button.background(), nullptr);
    button.background(CreateSolidBrush(RGB(200, 0, 200)));
    settle();
    EXPECT_EQ(grabbedPixel(owner, r.left + 40, r.top + 20), RGB(200, 0, 200));

    // A circle shows the owner in its outside corners.
    RECT c{};
    GetWindowRect(circle.Handle(), &c);
    EXPECT_EQ(grabbedPixel(owner, c.left, c.top), RGB(0, 128, 0));
    EXPECT_EQ(grabbedPixel(owner, c.left + 20, c.top + 20), GetSysColor(COLOR_BTNFACE));

    button.setStretch();
    EXPECT_FALSE(button.stretch());
    EXPECT_FALSE(button.fitForm());
    EXPECT_FALSE(button.imageInside());
    Event erase(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(button.Dispatch(erase), 1);
}

// A white 60 x 20 memory canvas for one button's picture, and the box of the pixels painted on it.
struct Canvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(60, 20, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Canvas()
    {
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        const RECT all{0, 0, 60, 20};
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
    RECT inked() const
    {
        RECT r{60, 20, 0, 0};
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x)
                if (at(x, y) != RGB(255, 255, 255))
                    r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                             std::max<LONG>(r.bottom, y + 1)};
        return r;
    }
};

// A bitmap of w x h whose pixels all differ from the key colour of its top-left pixel, blue.
COLORREF pictureColour(int x, int y) { return x == 0 && y == 0 ? RGB(0, 0, 255) : RGB(2 * x + 1, 20 * y, 100); }
HBITMAP makePicture(int w, int h)
{
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP picture = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(src, picture);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(src, x, y, pictureColour(x, y));
    SelectObject(src, old);
    DeleteDC(src);
    return picture;
}

// PAINTBMP and PAINTICON of either push button: the picture lands where the button's own form,
// size and stretch switches put it, with the margin given.
template <class Button> void paintsItsOwnPicture()
{
    Owner owner;
    Button button(&owner, 1, POINT{10, 10}, SIZE{60, 20});
    HBITMAP wide = makePicture(100, 10);
    button.setImage(ButtonImage{ButtonImage::Bitmap, wide, nullptr});

    // Not stretched: a 100 x 10 bitmap on the 60 x 20 button, margin 2, is cut equally on both
    // sides and centred in height: it covers (2, 5) to (58, 15) and starts at its column 22.
    button.setForm(FORM_RECTANGLE);
    button.setStretch(false, false);
    {
        Canvas c;
        button.paintBmp(c.dc, 2);
        const RECT r = c.inked();
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.right, 58);
        EXPECT_EQ(r.bottom, 15);
        EXPECT_EQ(c.at(2, 5), pictureColour(22, 0));
        EXPECT_EQ(c.at(57, 14), pictureColour(77, 9));
        // The icon painter draws nothing for a bitmap.
        Canvas none;
        button.paintIcon(none.dc, 2);
        EXPECT_EQ(none.inked().right, 0);
    }
    // Stretched and fitted into an ellipse: the margins grow by the inset of the form.
    button.setForm(FORM_ELLIPSE);
    button.setStretch(true, true);
    {
        Canvas c;
        button.paintBmp(c.dc, 6);
        const RECT r = c.inked();
        EXPECT_EQ(r.left, 6 - 2 + 8); // the ellipse's inset of 60 is 8.8
        EXPECT_EQ(r.right, 60 - r.left);
        EXPECT_EQ(r.top, 6 - 2 + 2); // and of 20, 2.9
        EXPECT_EQ(r.bottom, 20 - r.top);
    }

    // An icon: drawn where its mask is black, centred at its own size with the margin 6.
    HBITMAP colour = makePicture(8, 8);
    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            SetPixel(maskDc, x, y, x < 4 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);
    button.setImage(ButtonImage{ButtonImage::Icon, colour, mask});
    button.setStretch(true, false); // stretched into the face inside the margin 3
    {
        Canvas c;
        button.paintIcon(c.dc, 3);
        const RECT r = c.inked();
        EXPECT_EQ(r.left, 3);
        EXPECT_EQ(r.top, 3);
        EXPECT_EQ(r.bottom, 17);
        EXPECT_EQ(r.right, 30); // the black half of the mask: 4 of 8 columns over 54 pixels
    }
    button.setStretch(false, false);
    {
        Canvas c;
        button.paintIcon(c.dc, 6);
        const RECT r = c.inked();
        EXPECT_EQ(r.left, 26); // 6 + (60 - 12 - 8) / 2
        EXPECT_EQ(r.right, 30); // the white half of the mask lets the face show
        EXPECT_EQ(r.top, 6);
        EXPECT_EQ(r.bottom, 14);
        EXPECT_EQ(c.at(27, 7), pictureColour(1, 1));
        Canvas none;
        button.paintBmp(none.dc, 6);
        EXPECT_EQ(none.inked().right, 0);
    }
    button.setImage(ButtonImage{});
    DeleteObject(wide);
    DeleteObject(colour);
    DeleteObject(mask);
}

// The column and row of the picture a face pixel shows (pictureColour backwards).
POINT picturePixelShown(COLORREF c) { return POINT{(GetRValue(c) - 1) / 2, GetGValue(c) / 20}; }

// paintBmp with one of the two stretch switches on: stretching without fitting fills the box inside
// the margin with the whole picture, squeezed; fitting alone changes nothing, the picture keeps its
// own size, centred and cut equally on both sides. The ellipse is a form whose fitting would move
// the picture.
template <class Button> void placesItsBitmapByEachSwitch()
{
    Owner owner;
    Button button(&owner, 1, POINT{10, 10}, SIZE{60, 20}, {}, {}, FORM_ELLIPSE);
    HBITMAP wide = makePicture(100, 10);
    button.setImage(ButtonImage{ButtonImage::Bitmap, wide, nullptr});
    struct Case {
        bool stretch;
        bool fitForm;
        RECT face;         // the pixels the picture covers
        POINT firstShown;  // the picture's column at the left edge and row at the top edge
        POINT lastShown;   // ... at the right and bottom edges
    };
    for (const Case& k : {Case{true, false, RECT{2, 2, 58, 18}, POINT{0, 0}, POINT{98, 9}},
                          Case{false, true, RECT{2, 5, 58, 15}, POINT{22, 0}, POINT{77, 9}}}) {
        SCOPED_TRACE(testing::Message() << "stretch " << k.stretch << ", fit " << k.fitForm);
        button.setStretch(k.stretch, k.fitForm);
        Canvas c;
        button.paintBmp(c.dc, 2);
        const RECT r = c.inked();
        EXPECT_EQ(r.left, k.face.left);
        EXPECT_EQ(r.top, k.face.top);
        EXPECT_EQ(r.right, k.face.right);
        EXPECT_EQ(r.bottom, k.face.bottom);
        // Read across the middle row and down the middle column: the picture reads left to right and
        // top to bottom, from the columns and rows given.
        const int midX = (r.left + r.right) / 2;
        const int midY = (r.top + r.bottom) / 2;
        EXPECT_EQ(picturePixelShown(c.at(r.left, midY)).x, k.firstShown.x);
        EXPECT_EQ(picturePixelShown(c.at(r.right - 1, midY)).x, k.lastShown.x);
        EXPECT_EQ(picturePixelShown(c.at(midX, r.top)).y, k.firstShown.y);
        EXPECT_EQ(picturePixelShown(c.at(midX, r.bottom - 1)).y, k.lastShown.y);
    }
    button.setImage(ButtonImage{});
    DeleteObject(wide);
}

TEST(ButtonFace, EachPushButtonPlacesItsBitmapByEachStretchSwitch)
{
    {
        SCOPED_TRACE("GTransPushButton");
        placesItsBitmapByEachSwitch<GTransPushButton>();
    }
    {
        SCOPED_TRACE("GFormPushButton");
        placesItsBitmapByEachSwitch<GFormPushButton>();
    }
}

TEST(ButtonFace, EachPushButtonPaintsItsOwnBitmapAndIcon)
{
    {
        SCOPED_TRACE("GTransPushButton");
        paintsItsOwnPicture<GTransPushButton>();
    }
    {
        SCOPED_TRACE("GFormPushButton");
        paintsItsOwnPicture<GFormPushButton>();
    }
}

} // namespace
