// The kit's further windows on a real X server (graphics_kit_windows_xvfb): each window shown, used
// with the mouse as a person would (pick a colour, page a scroll bar, drag a split bar, click a tab,
// maximise a child in the frame) and taken from the screen into a picture under the build folder.
#include "graphics/windows/gColorWindow.h"
#include "graphics/windows/gScrollWindow.h"
#include "graphics/windows/gShellWindow.h"
#include "graphics/windows/gSplitWindow.h"
#include "graphics/windows/gTabWindow.h"
#include "graphics/windows/gChildAppWindow.h"
#include "graphics/windows/gDataWindow.h"
#include "tests/common/guardTime.h"
#include "tests/common/realInput.h"
#include "tests/common/wholeWindow.h"
#include "tests/graphics/pixelTools.h"
#include "platform/gui/formLayout.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/winapi.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Handles messages until the condition holds (at most the guard time; a loaded machine draws
// slowly).
bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, wholeWin::kGuardMs); }

// Every message that the clicks and keys sent so far set off has been handled, and what the X
// server was asked before is done.
void handled() { EXPECT_TRUE(xInputHandled()); }

// The window framed by the window manager (where one frames windows: tests/graphics/
// withWindowManager.sh) and placed where it was asked to be, with everything that asked of the
// window manager and of the X server done.
void settled(Window& w)
{
    if (std::getenv("MVK_WINDOW_MANAGER") != nullptr)
        EXPECT_TRUE(wholeWin::waitForFrame(widgetOf(w))) << "no frame from the window manager";
    else
        handled();
}

// What the screen shows of a window's widget (its client area).
QImage onScreen(Window& w)
{
    QWidget* widget = widgetOf(w);
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// Puts a window well inside the screen (its lower-left origin would keep a resized window's top
// above the screen's edge).
void placeOnScreen(Window& w) { SetWindowPos(w.Handle(), nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }

QRgb rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

// The screen picture of the window once it shows the colour at (x, y) (or when waiting is over).
QImage shotShowing(Window& w, int x, int y, QRgb colour)
{
    QImage shot;
    waitFor([&] {
        shot = onScreen(w);
        return x < shot.width() && y < shot.height() && rgb(shot, x, y) == colour;
    });
    return shot;
}

void click(QWidget* target, QPoint at)
{
    const QPointF p(at);
    QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

template <class Base>
class Quarters : public Base {
public:
    using Base::Base;
    void paint() override
    {
        Graphics& g = *this->_oGraphics;
        const LONG w = g.getDeviceWidth(), h = g.getDeviceHeight();
        const Color colours[4] = {Color(255, 0, 0), Color(0, 255, 0), Color(0, 0, 255), Color(255, 255, 0)};
        for (int i = 0; i < 4; ++i) {
            g.setFillColor(colours[i]).setLineColor(colours[i]);
            g.paintRectangle((i % 2) * (w / 2), (i / 2) * (h / 2), w / 2 + 1, h / 2 + 1, 1);
        }
        g.setStringFont(FontArg(32.0), 8.0, 16.0, 2.0, 0.0, 0.0);
        g.paintString(w / 2, h / 2, "Kit", 10);
    }
};

class GreenForm : public GDataWindow {
public:
    explicit GreenForm(Window* owner) : GDataWindow(owner, "GKITSCREEN_VO") {}
    void paint() override
    {
        _oGraphics->setFillColor(Color(0, 160, 0)).setLineColor(Color(0, 160, 0));
        _oGraphics->paintRectangle(0, 0, _oGraphics->_oDim.cx, _oGraphics->_oDim.cy, 1);
    }
};

class KitWindowsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (ctest -R graphics_kit_windows_xvfb)";
    }
};

TEST_F(KitWindowsOnScreen, EachWindowAsAPersonUsesIt)
{
    // Colour table: pick colour 5 with the mouse.
    GNCOLORNUMBER = 16;
    GColorWindow colours(nullptr);
    placeOnScreen(colours);
    colours.Show();
    ASSERT_TRUE(waitFor([&] { return colours._aCells.size() == 411; }));
    settled(colours);
    const ColorCell five = colours._aCells.at(4);
    const int h = colours.CanvasArea().bottom;
    click(widgetOf(colours), QPoint(five.left + 4, h - 1 - (five.top - 4)));
    handled();
    EXPECT_EQ(GNCOLORNUMBER, 5);
    EXPECT_EQ(colours.Caption(), "Color Window - Current color number is 5");
    const ColorEntry& e5 = gaFarbTabelle()[4];
    QImage shot = shotShowing(colours, colours._nCurrentX + 3, h - 1 - (colours._nCurrentY - 3),
                              qRgb(e5.red, e5.green, e5.blue) & 0xFFFFFFu);
    pixeltest::artifact(shot, "kit_xvfb_color_window", 1);
    EXPECT_EQ(rgb(shot, colours._nCurrentX + 3, h - 1 - (colours._nCurrentY - 3)),
              qRgb(e5.red, e5.green, e5.blue) & 0xFFFFFFu);
    const ColorEntry& e1 = gaFarbTabelle()[0];
    EXPECT_EQ(rgb(shot, 3, 3), qRgb(e1.red, e1.green, e1.blue) & 0xFFFFFFu);

    // Scroll window: page right on the bar, then grow the window.
    Quarters<GScrollWindow> scroll(nullptr, 1600, 1200);
    scroll.Size(SIZE{500, 400});
    placeOnScreen(scroll);
    scroll.Show();
    ASSERT_TRUE(waitFor([&] { return scroll._lPainted && scroll._oHScrollBar != nullptr; }));
    settled(scroll);
    QScrollBar* hBar = surfaceWidgetOf(scroll)->scrollBar(Qt::Horizontal);
    ASSERT_NE(hBar, nullptr);
    for (int i = 0; i < 6; ++i)
        click(hBar, QPoint(hBar->width() - 30, hBar->height() / 2)); // the channel right of the thumb
    handled();
    EXPECT_EQ(scroll._nHScrollPos, 60);
    const SIZE v = scroll.visibleSize();
    EXPECT_EQ(scroll._oGraphics->_nScrollOffsX, whole((1600 - v.cx) * 60 / 100.0));
    shot = shotShowing(scroll, v.cx - 3, v.cy - 3, 0x00FF00u);
    pixeltest::artifact(shot, "kit_xvfb_scroll_window", 1);
    EXPECT_EQ(rgb(shot, v.cx - 3, v.cy - 3), 0x00FF00u); // lower right quarter in view
    scroll.Size(SIZE{900, 700});
    placeOnScreen(scroll);
    EXPECT_TRUE(waitFor([&] { return scroll.visibleSize().cx > 800; }));
    shot = shotShowing(scroll, 3, scroll.visibleSize().cy - 3, 0xFF0000u);
    pixeltest::artifact(shot, "kit_xvfb_scroll_window_grown", 1);
    EXPECT_EQ(rgb(shot, 3, scroll.visibleSize().cy - 3), 0xFF0000u);

    // Split window: drag the bar between the two panes.
    GSplitWindow split(nullptr);
    split.Size(SIZE{600, 300});
    split.Layout(SIZE{2, 1});
    Quarters<GChildAppWindow> left(&split);
    Quarters<GChildAppWindow> right(&split);
    split.SetPaneClient(&left, 1);
    split.SetPaneClient(&right, 2);
    placeOnScreen(split);
    split.Show();
    waitFor([&] { return left.lastWidth() > 0 && right.lastWidth() > 0; });
    settled(split);
    const LONG leftWidth = left.Size().cx;
    QSplitterHandle* bar = nullptr;
    for (QSplitter* s : widgetOf(split)->findChildren<QSplitter*>())
        if (s->orientation() == Qt::Horizontal && s->count() > 1)
            bar = s->handle(1);
    ASSERT_NE(bar, nullptr);
    const QPointF start(bar->width() / 2.0, bar->height() / 2.0), end = start + QPointF(-120, 0);
    QMouseEvent press(QEvent::MouseButtonPress, start, bar->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent move(QEvent::MouseMove, end, bar->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, bar->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
    waitFor([&] { return left.lastWidth() == left.CanvasArea().right; });
    EXPECT_EQ(left.Size().cx, leftWidth - 120);
    shot = shotShowing(split, left.Size().cx - 3, split.CanvasArea().bottom - 3, 0x00FF00u);
    pixeltest::artifact(shot, "kit_xvfb_split_window", 1);
    EXPECT_EQ(rgb(shot, left.Size().cx - 3, shot.height() - 3), 0x00FF00u);

    // Tab window: click the second tab.
    RegisterLayoutText("GKITSCREEN_VO", R"(form GKITSCREEN_VO
caption "Page"
font "MS Shell Dlg" 8
size 0 0 150 80
control 101 FixedText FTXTNOTE "Second page" 10 10 100 12
)");
    GTabWindow tabs(nullptr);
    tabs.Size(SIZE{420, 300});
    Quarters<GChildAppWindow> first(&tabs);
    GreenForm second(&tabs);
    tabs._oTabControl->AppendTab("ONE", "First", &first);
    tabs._oTabControl->AppendTab("TWO", "Second", &second);
    placeOnScreen(tabs);
    tabs.Show();
    waitFor([&] { return first.lastWidth() > 0; });
    settled(tabs);
    QTabBar* tabBar = widgetOf(*tabs._oTabControl)->findChild<QTabBar*>();
    ASSERT_NE(tabBar, nullptr);
    click(tabBar, tabBar->tabRect(1).center());
    handled();
    EXPECT_EQ(tabs._oTabControl->SelectedTab(), "TWO");
    shot = shotShowing(tabs, tabs.CanvasArea().right / 2, tabs.CanvasArea().bottom - 10, 0x00A000u);
    pixeltest::artifact(shot, "kit_xvfb_tab_window", 1);
    EXPECT_EQ(rgb(shot, shot.width() / 2, shot.height() - 10), 0x00A000u);

    // MDI frame: a kit child maximised inside it, then the frame maximised.
    // The frame carries the program's icon and a caption; its child a caption of its own, and in
    // its caption bar the frame's icon (never the toolkit's logo).
    Quarters<GShellWindow> desk(nullptr);
    desk.Size(SIZE{640, 480});
    desk.Caption("Kit desk");
    {
        std::ifstream f(MVK_SOURCE_DIR "/resources/art/ICOAPP_VO.bmp", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(desk.SetIconData(bytes));
    }
    Quarters<GChildAppWindow> child(&desk);
    child.Size(SIZE{240, 180});
    child.Caption("Quarters");
    placeOnScreen(desk);
    desk.Show();
    child.Show();
    waitFor([&] { return desk.lastWidth() > 0 && child.lastWidth() > 0; });
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(widgetOf(child)->parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->windowTitle(), QStringLiteral("Quarters"));
        EXPECT_EQ(sub->windowIcon().pixmap(16, 16).toImage(), widgetOf(desk)->windowIcon().pixmap(16, 16).toImage());
    }
    shot = shotShowing(desk, desk.CanvasArea().right - 5, 5, 0xFFFF00u);
    pixeltest::artifact(shot, "kit_xvfb_shell_window", 1);
    EXPECT_EQ(rgb(shot, shot.width() - 5, 5), 0xFFFF00u);
    child.Maximize();
    waitFor([&] { return child.IsZoomed() && child.lastWidth() > 400; });
    EXPECT_TRUE(child.IsZoomed());
    shot = shotShowing(desk, desk.CanvasArea().right - 5, desk.CanvasArea().bottom - 5, 0x00FF00u);
    pixeltest::artifact(shot, "kit_xvfb_shell_child_maximised", 1);
    EXPECT_EQ(rgb(shot, shot.width() - 5, shot.height() - 5), 0x00FF00u);
    // The frame grown (as a border drag would): the maximised child follows and redraws.
    desk.Size(SIZE{900, 650});
    placeOnScreen(desk);
    Event sizing(WM_SIZING, 0, 0);
    desk.Dispatch(sizing);
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    desk.Dispatch(exit);
    waitFor([&] { return child.lastWidth() > 800; });
    shot = shotShowing(desk, desk.CanvasArea().right - 5, desk.CanvasArea().bottom - 5, 0x00FF00u);
    pixeltest::artifact(shot, "kit_xvfb_shell_frame_grown", 1);
    EXPECT_GT(shot.width(), 800);
    EXPECT_EQ(rgb(shot, shot.width() - 5, shot.height() - 5), 0x00FF00u);
    const RECT inside = child.CanvasArea();
    EXPECT_GT(inside.right, 800);
    // Restored, the child is back at its own size in the upper left of the client area.
    child.Restore();
    EXPECT_TRUE(waitFor([&] { return !child.IsZoomed() && child.Size().cx == 240; }));
    EXPECT_EQ(child.Size().cx, 240);
    handled();
    shot = onScreen(desk);
    pixeltest::artifact(shot, "kit_xvfb_shell_child_restored", 1);
}

} // namespace
