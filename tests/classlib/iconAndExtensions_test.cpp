// Transparent icon over its owner's background, and the enable/disable background restore of text
// controls on a transparent graphic data window.
#include "classlib/controlExtensions.h"
#include "classlib/gTransFixedIcon.h"
#include "classlib/gTransPushButton.h"

#include "graphics/windows/gDataWindow.h"
#include "platform/gui/application.h"
#include "platform/gui/window_qt.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class GreenOwner : public TopAppWindow {
public:
    // The owner is 300 by 200 and is filled with RGB(0, 128, 0) on every expose, so any pixel that
    // drawnPixels finds in another colour was painted by one of the icons.
    GreenOwner() { Size(SIZE{300, 200}); }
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

// Runs the event loop five times while events are pending, so messages queued while earlier ones
// are handled are also processed before pixels are read.
void settle()
{
    for (int i = 0; i < 5; ++i)
        ApplicationExec(EXECWHILEEVENT);
}

// Pixels of the owner's client area that are not the plain green, within a box.
int drawnPixels(const Window& owner, const RECT& box)
{
    // Only the client rect is grabbed, so box coordinates are client-area coordinates of the
    // owner.
    WindowWidget* w = surfaceWidgetOf(owner);
    const QImage image = w->grab(w->clientRect()).toImage();
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            n += image.pixel(x, y) != qRgb(0, 128, 0) ? 1 : 0;
    return n;
}

TEST(TransFixedIcon, DrawsOnTheOwnerAtIconSize)
{
    GreenOwner owner;
    GTransFixedIcon question(&owner, 1, POINT{20, 100}, SIZE{60, 60});
    GTransFixedIcon app(&owner, 2, POINT{100, 100}, SIZE{60, 60});
    app.SetHyperLabel(HyperLabel{"ICON", "ICOAPP_VO", {}, {}});
    GTransFixedIcon missing(&owner, 3, POINT{180, 100}, SIZE{60, 60});
    missing.SetHyperLabel(HyperLabel{"ICON", "KEINICON", {}, {}});
    // The control's own window is 1 by 1, while the test expects the icon to be drawn on the owner
    // over iconWidth by iconHeight.
    EXPECT_EQ(question.Size().cx, 1);
    EXPECT_EQ(question.Size().cy, 1);
    owner.Show();
    settle();
    // The background request goes to each icon only after the owner has been shown and painted
    // green, so each icon draws over a finished background.
    for (GTransFixedIcon* icon : {&question, &app, &missing})
        SendMessage(icon->Handle(), WM_USER, HINTERGRUNDNEU, 0);
    settle();
    const int w = question.iconWidth();
    const int h = question.iconHeight();
    const RECT q = controlRectInOwner(question);
    EXPECT_GT(drawnPixels(owner, RECT{q.left, q.top, q.left + w, q.top + h}), 0);
    EXPECT_EQ(drawnPixels(owner, RECT{q.left, q.top, q.left + 2, q.top + 2}), 0); // outside the disc
    // A strip from one pixel past the icon's width to 20 pixels past it must stay green, so the
    // drawing is bounded by iconWidth.
    EXPECT_EQ(drawnPixels(owner, RECT{q.left + w + 1, q.top, q.left + w + 20, q.top + h}), 0);
    const RECT a = controlRectInOwner(app);
    EXPECT_GT(drawnPixels(owner, RECT{a.left, a.top, a.left + w, a.top + h}), 0);
    const RECT m = controlRectInOwner(missing);
    EXPECT_EQ(drawnPixels(owner, RECT{m.left, m.top, m.left + w, m.top + h}), 0); // no fallback
    // Dispatched straight to the icon, the erase message must return 1.
    Event erase(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(question.Dispatch(erase), 1);
}

// A transparent graphic data window painting plain red.
class RedForm : public GDataWindow {
public:
    RedForm() : GDataWindow(nullptr, "KEIN_LAYOUT") { Size(SIZE{300, 200}); }
    void paint() override
    {
        _oGraphics->setBackgroundColor(ColorArg(Color{255, 0, 0}));
        _oGraphics->paintEraseCanvas();
    }
};

COLORREF surfacePixel(const Window& window, int x, int y)
{
    HDC dc = GetDC(window.Handle());
    // The mask keeps only the low three bytes, so the result compares equal to an RGB(...) value.
    const COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(window.Handle(), dc);
    return c;
}

// Paints black straight onto the window's surface, bypassing paint(), so red found there later can
// only come from a repaint or restore.
void scribble(const Window& window, const RECT& area)
{
    HDC dc = GetDC(window.Handle());
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    ReleaseDC(window.Handle(), dc);
}

TEST(ControlExtensions, EnablingATextRestoresTheBackgroundUnderIt)
{
    // The extensions are installed before the form and its controls are created.
    installControlExtensions();
    RedForm form;
    FixedText* text = new FixedText(&form, 11, POINT{20, 20}, SIZE{100, 20}, "Text");
    form.Adopt(std::unique_ptr<Window>(text));
    SingleLineEdit* edit = new SingleLineEdit(&form, 12, POINT{20, 80}, SIZE{100, 20}, "Edit");
    form.Adopt(std::unique_ptr<Window>(edit));
    form.Show();
    settle();
    // Painted after the first settle, so the red background is drawn before it is sampled.
    form.paintNew();
    settle();
    const RECT t = controlRectInOwner(*text);
    const RECT e = controlRectInOwner(*edit);
    // ASSERT stops the test if red never appeared, since every later check compares against it.
    ASSERT_EQ(surfacePixel(form, t.left + 5, t.top + 5), RGB(255, 0, 0));
    scribble(form, t);
    scribble(form, e);
    // Disabling on a transparent form is expected to repaint red under the fixed text but to leave
    // the edit's black.
    text->Disable();
    edit->Disable();
    settle();
    EXPECT_EQ(surfacePixel(form, t.left + 5, t.top + 5), RGB(255, 0, 0));
    EXPECT_EQ(surfacePixel(form, e.left + 5, e.top + 5), RGB(0, 0, 0)); // an edit gets no restore

    // A form that is not transparent gets none either.
    form.setTransparent(false);
    settle();
    scribble(form, t);
    // Enabling the text now leaves the black in place, because the form is no longer transparent.
    text->Enable();
    settle();
    EXPECT_EQ(surfacePixel(form, t.left + 5, t.top + 5), RGB(0, 0, 0));
}

} // namespace
