// Self-painting controls over a painted background: pixel checks of the transparent push button and
// group box grabbed from their owner, their messages, and AUSWAHLNEU of check boxes.
#include "classlib/controlExtensions.h"
#include "classlib/gTransGroupBox.h"
#include "classlib/gTransPushButton.h"
#include "classlib/sysColors.h"
#include "graphics/windows/gChildAppWindow.h"

#include "platform/gui/application.h"
#include "platform/gui/window_qt.h"
#include "platform/sys/sound.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A window that paints a gradient of horizontal bands as its background.
class GradientOwner : public TopAppWindow {
public:
    GradientOwner()
    {
        Size(SIZE{400, 300});
        Commands().Add("BUTHILFE", [this] { ++helpCalls; });
    }
    static COLORREF rowColor(int y) { return RGB(20, static_cast<BYTE>((y * 3) % 256), 200); }
    void Expose(Event&) override
    {
        HDC dc = GetDC(Handle());
        const RECT client = CanvasArea();
        for (LONG y = 0; y < client.bottom; ++y) {
            HBRUSH brush = CreateSolidBrush(rowColor(static_cast<int>(y)));
            const RECT row{0, y, client.right, y + 1};
            FillRect(dc, &row, brush);
            DeleteObject(brush);
        }
        ReleaseDC(Handle(), dc);
    }
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == WM_USER && e.wParam == AUSWAHLNEU)
            auswahl.push_back(reinterpret_cast<HWND>(e.lParam));
        return TopAppWindow::Dispatch(e);
    }
    int helpCalls = 0;
    std::vector<HWND> auswahl;
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        ApplicationExec(EXECWHILEEVENT);
}

// The owner's client area as it shows on the screen, children included.
QImage grabClient(const Window& owner)
{
    WindowWidget* w = surfaceWidgetOf(owner);
    return w->grab(w->clientRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

COLORREF pixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

class TransparentControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetToneSink([this](DWORD frequency, DWORD) { tones.push_back(frequency); });
        SetSoundSink([](const std::string&) { return true; });
    }
    void TearDown() override
    {
        SetToneSink(nullptr);
        SetSoundSink(nullptr);
    }
    std::vector<DWORD> tones;
};

TEST_F(TransparentControls, ButtonShowsTheBackgroundOutsideItsShapeAndInsideItsFrame)
{
    GradientOwner owner;
    GTransPushButton button(&owner, 101, POINT{40, 200}, SIZE{80, 30}, std::string("Hilfe"), std::string("BUTHILFE"));
    owner.Show();
    settle();
    SendMessage(button.Handle(), WM_USER, HINTERGRUNDNEU, 0);
    settle();
    EXPECT_FALSE(button.isGraphicsOwner());
    EXPECT_EQ(button.NameSym(), "BUTHILFE");
    const RECT r = controlRectInOwner(button);
    ASSERT_EQ(r.right - r.left, 80);
    const int l = r.left;
    const int t = r.top;
    QImage image = grabClient(owner);
    // Outside the rounded corner the owner shows through.
    EXPECT_EQ(pixelAt(image, l, t), GradientOwner::rowColor(t));
    EXPECT_EQ(pixelAt(image, l + 79, t + 29), GradientOwner::rowColor(t + 29));
    // The raised 3-D frame: highlight on the edge, dark shadow one pixel inside.
    EXPECT_EQ(pixelAt(image, l + 40, t), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(pixelAt(image, l + 40, t + 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixelAt(image, l, t + 15), GetSysColor(COLOR_3DHILIGHT));
    // Inside the frame, away from the caption, the background.
    EXPECT_EQ(pixelAt(image, l + 5, t + 15), GradientOwner::rowColor(t + 15));
    EXPECT_EQ(pixelAt(image, l + 40, t + 3), GradientOwner::rowColor(t + 3));

    // Focused: dark edge, highlight inside, dotted ring four pixels in.
    button.SetFocus();
    settle();
    EXPECT_TRUE(button.hasFocusLook());
    image = grabClient(owner);
    EXPECT_EQ(pixelAt(image, l + 40, t), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixelAt(image, l + 40, t + 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(pixelAt(image, l + 40, t + 4), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(pixelAt(image, l + 41, t + 4), GradientOwner::rowColor(t + 4));
    EXPECT_EQ(pixelAt(image, l + 40, t + 3), GradientOwner::rowColor(t + 3));
}

// A graphics-kit window whose painted gradient runs in horizontal bands.
class KitOwner : public GChildAppWindow {
public:
    KitOwner() : GChildAppWindow(nullptr) { Size(SIZE{400, 300}); }
    void paint() override
    {
        // Blue above, red below canvas height 115.
        _oGraphics->setBackgroundColor(ColorArg(Color{0, 0, 255}));
        _oGraphics->paintEraseCanvas();
        _oGraphics->setFillColor(ColorArg(Color{255, 0, 0}));
        _oGraphics->setLineColor(ColorArg(Color{255, 0, 0}));
        _oGraphics->paintRectangle(0, 0, 400, 115, 1);
    }
};

TEST_F(TransparentControls, ButtonOnAKitWindowTakesItsBackgroundFromTheBackingBitmap)
{
    KitOwner owner;
    GTransPushButton button(&owner, 101, POINT{40, 100}, SIZE{80, 30}, std::string("Hilfe"));
    EXPECT_TRUE(button.isGraphicsOwner());
    owner.Show();
    settle();
    owner.paintNew(); // repaints the gradient and sends HINTERGRUNDNEU to the button
    settle();
    const RECT r = controlRectInOwner(button);
    const QImage image = grabClient(owner);
    for (int y : {5, 12, 14, 15, 16, 20, 25}) {
        const int row = static_cast<int>(r.top) + y;
        EXPECT_EQ(pixelAt(image, static_cast<int>(r.left) + 5, row), pixelAt(image, static_cast<int>(r.left) - 3, row)) << y;
    }
    EXPECT_NE(pixelAt(image, static_cast<int>(r.left) + 5, static_cast<int>(r.top) + 5),
              pixelAt(image, static_cast<int>(r.left) + 5, static_cast<int>(r.top) + 25));
    EXPECT_EQ(pixelAt(image, static_cast<int>(r.left) + 40, static_cast<int>(r.top)), GetSysColor(COLOR_3DHILIGHT));
}

// Pixels of the button's area in the owner's picture that have exactly the colour.
int countColour(const QImage& image, const RECT& r, COLORREF color)
{
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            n += pixelAt(image, static_cast<int>(x), static_cast<int>(y)) == color ? 1 : 0;
    return n;
}

TEST_F(TransparentControls, ShadowedCaptionAndItsDisabledLook)
{
    GradientOwner owner;
    GTransPushButton button(&owner, 101, POINT{40, 200}, SIZE{120, 40}, std::string("HHHH"));
    button.setShadow(true);
    button.textColor(RGB(200, 0, 0));
    button.ChangeFont(Font("Arial", 14, true)); // the caption font becomes non-antialiased
    owner.Show();
    settle();
    SendMessage(button.Handle(), WM_USER, HINTERGRUNDNEU, 0);
    settle();
    const RECT r = controlRectInOwner(button);
    QImage image = grabClient(owner);
    EXPECT_GT(countColour(image, r, RGB(200, 0, 0)), 0);
    EXPECT_GT(countColour(image, r, RGB(200, 0, 0) ^ 0xFFFFFF), 0); // the complement peeks out
    button.Disable();
    settle();
    image = grabClient(owner);
    EXPECT_EQ(countColour(image, r, RGB(200, 0, 0)), 0);
    EXPECT_EQ(countColour(image, r, RGB(200, 0, 0) ^ 0xFFFFFF), 0);
    EXPECT_GT(countColour(image, r, GetSysColor(COLOR_GRAYTEXT)), 0);
}

TEST_F(TransparentControls, ButtonStatesAndKeys)
{
    GradientOwner owner;
    GTransPushButton button(&owner, 101, POINT{40, 200}, SIZE{80, 30}, std::string("Hilfe"), std::string("BUTHILFE"));
    GTransPushButton unbound(&owner, 102, POINT{140, 200}, SIZE{80, 30}, std::string("Nichts"), std::string("FEHLT"));
    owner.Show();
    settle();
    EXPECT_EQ(unbound.NameSym(), "");
    EXPECT_EQ(unbound.Caption(), "Nichts");

    Event erase(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(button.Dispatch(erase), 1);

    // Enter pressed and released while focused runs the owner's command once, on key up.
    Event setFocus(WM_SETFOCUS, 0, 0);
    button.Dispatch(setFocus);
    Event down(WM_KEYDOWN, VK_RETURN, 0);
    button.Dispatch(down);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(owner.helpCalls, 0);
    Event up(WM_KEYUP, VK_RETURN, 0);
    button.Dispatch(up);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(owner.helpCalls, 1);
    Event other(WM_KEYUP, 'A', 0);
    button.Dispatch(other);
    EXPECT_EQ(owner.helpCalls, 1);

    // The pressed look lasts until the mouse button is released.
    Event mouseDown(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    button.Dispatch(mouseDown);
    EXPECT_TRUE(button.isPressed());
    Event mouseUp(WM_LBUTTONUP, 0, 0);
    button.Dispatch(mouseUp);
    EXPECT_FALSE(button.isPressed());

    // The owner's area under a rounded button is invalidated 2 pixels larger left and top, 1 right and bottom.
    const RECT r = controlRectInOwner(button);
    const RECT a = button.clearArea();
    EXPECT_EQ(a.left, r.left - 2);
    EXPECT_EQ(a.top, r.top - 2);
    EXPECT_EQ(a.right, r.right + 1);
    EXPECT_EQ(a.bottom, r.bottom + 1);
}

TEST_F(TransparentControls, ButtonOptionsAndCaptionFont)
{
    GradientOwner owner;
    GTransPushButton button(&owner, 101, POINT{40, 200}, SIZE{80, 30}, std::string("Hilfe"));
    EXPECT_EQ(button.textColor(), RGB(1, 0, 0)); // pure black system text stored with red 1
    button.setStretch();
    EXPECT_TRUE(button.stretch());
    EXPECT_TRUE(button.fitForm());
    EXPECT_FALSE(button.imageInside());
    button.setStretch(false);
    EXPECT_FALSE(button.stretch());
    EXPECT_TRUE(button.fitForm());
    button.setShadow(std::nullopt);
    EXPECT_FALSE(button.shadow());
    button.setShadow(true);
    EXPECT_TRUE(button.shadow());
    EXPECT_EQ(button.background(), GetStockObject(NULL_BRUSH));
    EXPECT_EQ(button.captionFont(), GetStockObject(DEFAULT_GUI_FONT));
    button.ChangeFont(Font("Arial", 12, true));
    ASSERT_NE(button.captionFont(), nullptr);
    EXPECT_NE(button.captionFont(), GetStockObject(DEFAULT_GUI_FONT));
    LOGFONT lf{};
    ASSERT_NE(GetObjectA(button.captionFont(), sizeof(lf), &lf), 0);
    EXPECT_EQ(lf.lfQuality, NONANTIALIASED_QUALITY);
}

TEST_F(TransparentControls, GroupBoxDrawsItsFrameOnTheOwnersBackground)
{
    GradientOwner owner;
    GTransGroupBox box(&owner, 201, POINT{50, 80}, SIZE{200, 100}, "Gruppe");
    GTransGroupBox empty(&owner, 202, POINT{270, 80}, SIZE{100, 60});
    EXPECT_EQ(box.Size().cx, 1);
    EXPECT_EQ(box.Size().cy, 1);
    EXPECT_EQ(box.frameWidth(), 200);
    EXPECT_EQ(box.frameHeight(), 100);
    owner.Show();
    settle();
    SendMessage(box.Handle(), WM_USER, HINTERGRUNDNEU, 0);
    SendMessage(empty.Handle(), WM_USER, HINTERGRUNDNEU, 0);
    EXPECT_EQ(tones, (std::vector<DWORD>{500, 500}));
    settle();
    const RECT r = controlRectInOwner(box);
    const int gx = r.left;
    const int gy = r.top;
    const QImage image = grabClient(owner);
    const COLORREF light = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    // The top line's row: the first shadow pixel in column 3.
    int m = -1;
    for (int y = gy; y < gy + 40 && m < 0; ++y)
        if (pixelAt(image, gx + 3, y) == dark)
            m = y - gy;
    ASSERT_GT(m, 0);
    EXPECT_EQ(pixelAt(image, gx + 3, gy + m + 1), light);
    EXPECT_EQ(pixelAt(image, gx + 8, gy + m), GradientOwner::rowColor(gy + m)); // gap before the caption
    // Right edge one pixel outside the given rectangle, bottom two rows below it.
    EXPECT_EQ(pixelAt(image, gx + 200, gy + 50), light);
    EXPECT_EQ(pixelAt(image, gx + 199, gy + 50), dark);
    EXPECT_EQ(pixelAt(image, gx + 100, gy + 101), light);
    EXPECT_EQ(pixelAt(image, gx + 100, gy + 100), dark);
    EXPECT_EQ(pixelAt(image, gx + 100, gy + 50), GradientOwner::rowColor(gy + 50));
    EXPECT_EQ(pixelAt(image, gx, gy), GradientOwner::rowColor(gy)); // the carrier pixel shows the background

    // An empty caption: a closed top line.
    const RECT e = controlRectInOwner(empty);
    int me = -1;
    for (int y = static_cast<int>(e.top); y < e.top + 40 && me < 0; ++y)
        if (pixelAt(image, static_cast<int>(e.left) + 3, y) == dark)
            me = y - static_cast<int>(e.top);
    ASSERT_GT(me, 0);
    EXPECT_EQ(pixelAt(image, static_cast<int>(e.left) + 8, static_cast<int>(e.top) + me), dark);

    // A new caption invalidates a strip 30 pixels high and W wide at the box's corner.
    const RECT clear = box.clearArea();
    EXPECT_EQ(clear.right - clear.left, 200);
    EXPECT_EQ(clear.bottom - clear.top, 30);
    EXPECT_EQ(clear.left, gx);
    Event erase(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(box.Dispatch(erase), 1);
}

TEST_F(TransparentControls, CheckBoxAnnouncesANewStateOnceWhileVisible)
{
    installControlExtensions();
    GradientOwner owner;
    CheckBox box(&owner, 301, POINT{20, 20}, SIZE{120, 20}, "Wahl");
    RadioButton radio(&owner, 302, POINT{20, 50}, SIZE{120, 20}, "Knopf");
    // Hidden owner: nothing.
    box.Checked(true);
    EXPECT_TRUE(owner.auswahl.empty());
    owner.Show();
    settle();
    bool stateSeen = true;
    SetMessageSpy([&](HWND hwnd, const Event& m, bool) {
        if (hwnd == owner.Handle() && m.uMsg == WM_USER && m.wParam == AUSWAHLNEU)
            stateSeen = box.Checked();
    });
    box.Checked(false);
    SetMessageSpy(nullptr);
    ASSERT_EQ(owner.auswahl.size(), 1u);
    EXPECT_EQ(owner.auswahl[0], box.Handle());
    EXPECT_TRUE(stateSeen); // the owner learns of it before the state is applied
    EXPECT_FALSE(box.Checked());
    radio.Pressed(true);
    ASSERT_EQ(owner.auswahl.size(), 2u);
    EXPECT_EQ(owner.auswahl[1], radio.Handle());
    // Hidden control: nothing; other messages pass.
    box.Hide();
    box.Checked(true);
    SendMessage(box.Handle(), BM_GETCHECK, 0, 0);
    EXPECT_EQ(owner.auswahl.size(), 2u);
    EXPECT_TRUE(box.Checked());
}

TEST(ControlExtensions, LogFontRecordOfAFont)
{
    Font font("Arial", 10, true, true);
    font.lfEscapement = -1;
    const LOGFONT lf = getLogFontStruct(font);
    EXPECT_EQ(lf.lfHeight, font.lfHeight);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfEscapement, 0xFFFF); // taken as an unsigned 16-bit number
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    Font unnamed;
    EXPECT_EQ(getLogFontStruct(unnamed).lfFaceName[0], '\0');
    Font longName;
    longName.lfFaceName = std::string(40, 'x');
    EXPECT_EQ(std::string(getLogFontStruct(longName).lfFaceName).size(), 31u);
    EXPECT_EQ(fontHeight2(font), font.lfHeight);
    EXPECT_EQ(fontWidth2(font), font.lfWidth);
}

} // namespace
