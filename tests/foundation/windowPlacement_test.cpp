// Window placement on real windows (offscreen, a 1280 x 1024 screen), caption close box, text size.
#include "foundation/windowPlacement.h"
#include "platform/gui/application.h"
#include "platform/gui/handle_qt.h"
#include "platform/gui/formWindow.h"
#include "platform/gui/menu.h"
#include "platform/gui/screen.h"
#include "platform/gui/winapi.h"
#include "platform/gui/window.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(PlaceInArea, KeepsTheWindowInside)
{
    // Each case gives the wanted origin and size, and what placeInArea should return for an 800 x
    // 600 area.
    struct Case {
        int x, y, w, h;
        bool fromTop;
        // Fields used as x, y, width, height, not as corners: right holds the width and bottom the
        // height.
        RECT expected; // x, y, width, height
    };
    // A 30 x 20 window grows to 100 x 100. A window at 700, 550 that would end at 1000, 750 moves
    // back to 500, 400. A width of 1000 shrinks to 800 at x 0. With fromTop, y 10 becomes 600 - 10
    // - 200 = 390. Negative origins are clamped to 0.
    const Case cases[] = {
        {50, 50, 30, 20, false, {50, 50, 100, 100}},
        {700, 550, 300, 200, false, {500, 400, 300, 200}},
        {10, 10, 1000, 200, false, {0, 10, 800, 200}},
        {10, 10, 300, 200, true, {10, 390, 300, 200}},
        {-20, -5, 300, 200, false, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        RECT r = placeInArea(800, 600, c.x, c.y, c.w, c.h, c.fromTop);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(WindowPlacement, TopLevelWindowOnTheScreenWithYUpward)
{
    // The expected numbers below depend on the offscreen screen being exactly 1280 x 1024.
    ASSERT_EQ(getMonitorWidth(), 1280);
    ASSERT_EQ(getMonitorHeight(), 1024);
    HWND w = CreatePlaceholderWindow(nullptr, "w", 200, 150);
    fenAufFenPositionieren(w, 50, 100, 400, 300);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_EQ(r.left, 50);
    // 1024 - 100 - 300 = 624.
    EXPECT_EQ(r.top, 1024 - 100 - 300); // origin is the lower-left corner

    // The 10 x 10 size grows to the 100 x 100 minimum, so the window ends at 1280 - 100 on the
    // right and at the top edge.
    fenAufFenPositionieren(w, 5000, 5000, 10, 10); // pulled back inside
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 1280 - 100);
    EXPECT_EQ(r.top, 0);

    fenZentrieren(w);
    GetWindowRect(w, &r);
    // Centring uses the 100 x 100 size that is now current: 640 - 50, 512 - 50.
    EXPECT_EQ(r.left, 640 - 50);
    EXPECT_EQ(r.top, 512 - 50);
    DestroyPlaceholderWindow(w);
}

TEST(WindowPlacement, ChildWindowInItsOwnersCanvas)
{
    HWND owner = CreatePlaceholderWindow(nullptr, "owner", 600, 400);
    HWND child = CreatePlaceholderWindow(owner, "", 100, 100);
    fenAufFenPositionieren(child, 20, 30, 200, 150);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 20);
    // A child is measured in its owner's 400-high canvas, with y going up: 400 - 30 - 150 = 220.
    EXPECT_EQ(r.top, 400 - 30 - 150);
    fenAufFenZentrieren(child); // on the owner's outer size
    RECT o;
    GetWindowRect(owner, &o);
    GetWindowRect(child, &r);
    // The child is 200 wide after the call at 503, hence half the owner's width minus 100.
    EXPECT_EQ(r.left, (o.right - o.left) / 2 - 100);
    DestroyPlaceholderWindow(owner);
}

TEST(WindowPlacement, BusyWindowRefusesToClose)
{
    HWND w = CreatePlaceholderWindow(nullptr, "busy", 200, 150);
    QWidget* widget = widgetFromHwnd(w);
    // Without this, a close that succeeds would delete the widget before DestroyPlaceholderWindow
    // gets to it.
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    disableCaptionExit(w);
    EXPECT_FALSE(widget->close());
    EXPECT_TRUE(widget->isVisible());
    enableCaptionExit(w);
    EXPECT_TRUE(widget->close());
    DestroyPlaceholderWindow(w);
}

TEST(WindowPlacement, TextSize)
{
    HWND w = CreatePlaceholderWindow(nullptr, "t", 200, 150);
    EXPECT_EQ(getTextSize(w, "").cx, 0);
    SIZE s = getTextSize(w, "Morvaskel");
    EXPECT_GT(s.cx, 0);
    EXPECT_GT(s.cy, 0);
    EXPECT_EQ(getTextSize(nullptr, "x").cx, 0);
    DestroyPlaceholderWindow(w);
}

TEST(WindowPlacement, ShowIconicAndMinimiseRefusal)
{
    HWND w = CreatePlaceholderWindow(nullptr, "s", 200, 150);
    EXPECT_TRUE(IsWindowVisible(w));
    // ShowWindow returns whether the window was visible before the call, not after. That is why it
    // is true here and false at 546.
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_FALSE(ShowWindow(w, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(w));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    EXPECT_TRUE(IsWindowVisible(w));

    // A busy window without its minimise box comes back from a minimise request.
    SetWindowStyleBits(w, WS_MINIMIZEBOX, FALSE);
    ShowWindow(w, SW_MINIMIZE);
    // Runs the queued events, so the refusal of the minimise takes effect before IsIconic is
    // asked.
    ApplicationExec(EXECWHILEEVENT);
    EXPECT_FALSE(IsIconic(w));
    SetWindowStyleBits(w, WS_MINIMIZEBOX, TRUE);
    EXPECT_EQ(GetWindowStyleBits(w) & (WS_SYSMENU | WS_MINIMIZEBOX), WS_SYSMENU | WS_MINIMIZEBOX);
    DestroyPlaceholderWindow(w);
    EXPECT_FALSE(IsWindowVisible(nullptr));
}

// A stored origin comes back where it was, also when the primary screen is not the left one and the
// screens differ in height; dialogs of the main window are centred in its canvas, below its menu.
TEST(WindowPlacement, StoredOriginsComeBackOnSeveralScreensAndInTheOwnersCanvas)
{
    // The first screen lies to the right of a shorter one. The total width is 2560, and the first
    // screen alone is 1280.
    SetScreenConfiguration({RECT{1280, 0, 2560, 1024}, RECT{0, 0, 1280, 800}});
    EXPECT_EQ(getMonitorWidth(), 2560);
    EXPECT_EQ(getFirstMonitorWidth(), 1280);
    TopAppWindow w;
    w.Size(SIZE{400, 300});
    fenAufFenPositionieren(w.Handle(), 100, 50, 400, 300);
    EXPECT_EQ(w.Origin().x, 100);
    EXPECT_EQ(w.Origin().y, 50);
    // An empty list returns to the single default screen for the rest of the test.
    SetScreenConfiguration({});

    TopAppWindow shell;
    shell.Size(SIZE{600, 400});
    Menu menu;
    // The menu bar takes space at the top of the shell, so the dialog's origin is measured in the
    // canvas below it.
    menu.AppendItem(1, HyperLabel{"DATEI", "Datei", "", ""});
    SetWindowMenu(shell, &menu);
    shell.Show();
    DialogWindow dialog(&shell, "", false);
    dialog.Size(SIZE{200, 100});
    fenAufFenPositionieren(dialog.Handle(), 30, 40, 200, 100);
    EXPECT_EQ(dialog.Origin().x, 30);
    EXPECT_EQ(dialog.Origin().y, 40);
    // The menu is declared after the shell, so it is destroyed first. Detaching it here keeps the
    // shell from holding a destroyed menu.
    SetWindowMenu(shell, nullptr);
}
