// Window records: events reach the right methods, messages, timers, geometry, surfaces.
#include "tests/common/guardTime.h"
#include "tests/common/realInput.h"
#include "tests/common/showWatch.h"
#include "tests/common/wholeWindow.h"
#include "platform/gdi/windowSurface_qt.h"
#include "platform/gui/controls.h"
#include "platform/gui/timerClock.h"
#include "platform/gui/window.h"
#include "platform/gui/window_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

void pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Records every event method call as a short text.
class Recorder : public TopAppWindow
{
  public:
    std::vector<std::string> log;
    bool allowClose = true;

    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg >= WM_USER)
            log.push_back("user " + std::to_string(e.uMsg - WM_USER) + "/" + std::to_string(e.wParam) + "/" +
                          std::to_string(e.lParam));
        if (e.uMsg == WM_TIMER)
            log.push_back("timer " + std::to_string(e.wParam) + " at " +
                          std::to_string(TimerClock::Now() - start));
        if (e.uMsg == WM_SYSCOMMAND)
            log.push_back("syscommand " + std::to_string(e.wParam));
        return Window::Dispatch(e) + (e.uMsg == WM_USER + 7 ? 42 : 0);
    }
    void Expose(Event& e) override
    {
        const RECT r = e.ExposedArea();
        log.push_back("expose " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    }
    void Resize(Event& e) override
    {
        log.push_back("resize " + std::to_string(e.Size().cx) + "x" + std::to_string(e.Size().cy));
    }
    bool QueryClose(Event&) override
    {
        log.push_back("queryclose");
        return allowClose;
    }
    void Close(Event&) override { log.push_back("close"); }
    void MouseMove(Event& e) override
    {
        log.push_back("mousemove " + std::to_string(e.Position().x) + "," + std::to_string(e.Position().y) +
                      " canvas " + std::to_string(e.CanvasPosition().x) + "," +
                      std::to_string(e.CanvasPosition().y));
    }
    void MouseButtonDown(Event& e) override
    {
        log.push_back("buttondown " + std::to_string(e.KeyState() & MK_LBUTTON));
    }

    bool has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
    std::uint64_t start = TimerClock::Now();
};

class WindowTest : public ::testing::Test
{
  protected:
    void SetUp() override { TimerClock::UseManual(true); }
    void TearDown() override { TimerClock::UseManual(false); }
};

TEST_F(WindowTest, ShowResizeAndCloseReachTheirMethods)
{
    Recorder w;
    w.Size(SIZE{300, 200});
    w.Show();
    pump();
    const RECT canvas = w.CanvasArea();
    const std::string fullExpose =
        "expose " + std::to_string(canvas.right) + "x" + std::to_string(canvas.bottom);
    EXPECT_TRUE(w.has(fullExpose));
    // Several exposes requested before the loop runs arrive as one.
    w.log.clear();
    w.Repaint();
    w.Repaint();
    pump();
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), fullExpose), 1);

    w.log.clear();
    w.Size(SIZE{w.Size().cx + 40, w.Size().cy});
    pump();
    const RECT bigger = w.CanvasArea();
    EXPECT_EQ(bigger.right, canvas.right + 40);
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.front(), "resize " + std::to_string(bigger.right) + "x" + std::to_string(bigger.bottom));
    EXPECT_TRUE(w.has("expose " + std::to_string(bigger.right) + "x" + std::to_string(bigger.bottom)));

    // A refused close keeps the window; the caption's close goes through the same path.
    w.log.clear();
    w.allowClose = false;
    EXPECT_FALSE(w.EndWindow());
    QWidget* widget = widgetFromHwnd(w.Handle());
    widget->close();
    EXPECT_TRUE(w.IsValid());
    EXPECT_EQ(w.log, (std::vector<std::string>{"queryclose", "queryclose"}));

    // While the close box is off, nobody is even asked.
    w.log.clear();
    w.allowClose = true;
    w.EnableCloseBox(false);
    EXPECT_FALSE(w.EndWindow());
    EXPECT_TRUE(w.log.empty());
    w.EnableCloseBox(true);
    EXPECT_TRUE(w.EndWindow());
    EXPECT_EQ(w.log, (std::vector<std::string>{"queryclose", "close"}));
    EXPECT_FALSE(w.IsValid());
    EXPECT_EQ(w.Handle(), nullptr);
}

TEST_F(WindowTest, SentMessagesRunAtOncePostedOnesLaterInOrder)
{
    Recorder w;
    const HWND h = w.Handle();
    EXPECT_TRUE(PostMessage(h, WM_USER, 1, 10));
    EXPECT_TRUE(PostMessage(h, WM_USER, 2, 20));
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 144, 0), 42);
    EXPECT_EQ(w.log, (std::vector<std::string>{"user 7/144/0"}));
    pump();
    EXPECT_EQ(w.log, (std::vector<std::string>{"user 7/144/0", "user 0/1/10", "user 0/2/20"}));

    // Messages to a handle that names no window go nowhere.
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    // A message posted to a window that is destroyed before it arrives is dropped.
    PostMessage(h, WM_USER, 3, 0);
    w.Destroy();
    pump();
    EXPECT_FALSE(w.has("user 0/3/0"));
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, TimersTickOnTheManualClock)
{
    Recorder w;
    const int before = TimerClock::ActiveTimers();
    EXPECT_EQ(SetTimer(w.Handle(), 1, 333, nullptr), 1u);
    EXPECT_EQ(SetTimer(w.Handle(), 2, 500, nullptr), 2u);
    EXPECT_EQ(TimerClock::Advance(1000), 5);
    EXPECT_EQ(w.log, (std::vector<std::string>{"timer 1 at 333", "timer 2 at 500", "timer 1 at 666",
                                               "timer 1 at 999", "timer 2 at 1000"}));
    // Setting an id again replaces its interval, from now on.
    w.log.clear();
    SetTimer(w.Handle(), 1, 100, nullptr);
    EXPECT_TRUE(KillTimer(w.Handle(), 2));
    EXPECT_FALSE(KillTimer(w.Handle(), 2));
    TimerClock::Advance(250);
    EXPECT_EQ(w.log, (std::vector<std::string>{"timer 1 at 1100", "timer 1 at 1200"}));
    // A destroyed window's timers end with it.
    w.Destroy();
    EXPECT_EQ(TimerClock::ActiveTimers(), before);
    EXPECT_EQ(TimerClock::Advance(1000), 0);
    // Windowless timers run their callback.
    static int calls = 0;
    const std::uintptr_t id = SetTimer(
        nullptr, 0, 50, [](HWND, UINT msg, std::uintptr_t, DWORD) { calls += msg == WM_TIMER ? 1 : 0; });
    EXPECT_NE(id, 0u);
    TimerClock::Advance(120);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(WindowTest, TimersRunOnRealTimeOutsideTheManualClock)
{
    TimerClock::UseManual(false);
    Recorder w;
    SetTimer(w.Handle(), 5, 10, nullptr);
    // The timer goes on ticking by itself: a second tick comes, however long a busy machine takes.
    const auto ticks = [&] {
        return std::count_if(w.log.begin(), w.log.end(), [](const std::string& s) { return s.rfind("timer 5", 0) == 0; });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks() >= 2; }, wholeWin::kGuardMs)) << ticks() << " ticks";
    KillTimer(w.Handle(), 5);
}

TEST_F(WindowTest, OriginAndSizeUseTheLowerLeftCornerWithYUpward)
{
    TopAppWindow top;
    top.Size(SIZE{500, 400});
    top.Show();
    pump();
    const int canvasH = top.CanvasArea().bottom;
    ChildAppWindow child(&top);
    child.Size(SIZE{100, 50});
    child.Origin(POINT{10, 20});
    QWidget* cw = widgetFromHwnd(child.Handle());
    EXPECT_EQ(cw->geometry(), QRect(10, canvasH - 20 - 50, 100, 50));
    EXPECT_EQ(child.Origin().x, 10);
    EXPECT_EQ(child.Origin().y, 20);
    // A new size keeps the lower-left corner.
    child.Size(SIZE{120, 80});
    EXPECT_EQ(child.Origin().y, 20);
    EXPECT_EQ(cw->geometry().bottom(), canvasH - 20 - 1);

    // A top-level window is placed on the screen, y upward from the bottom of the screen; its outer
    // size counts the frame already before it is shown.
    TopAppWindow hidden;
    hidden.Size(SIZE{300, 200});
    EXPECT_EQ(hidden.Size().cx, 300);
    EXPECT_EQ(hidden.Size().cy, 200);
    EXPECT_LT(hidden.CanvasArea().bottom, 200);
    hidden.Origin(POINT{5, 6});
    hidden.Show();
    pump();
    EXPECT_EQ(hidden.Origin().y, 6);
    EXPECT_EQ(hidden.Size().cy, 200);
    const int screenH = QGuiApplication::primaryScreen()->geometry().height();
    top.Origin(POINT{30, 40});
    pump();
    const QRect frame = widgetFromHwnd(top.Handle())->frameGeometry();
    EXPECT_EQ(frame.x(), 30);
    EXPECT_EQ(screenH - frame.y() - frame.height(), 40);
    EXPECT_EQ(top.Size().cx, frame.width());
    EXPECT_EQ(top.Origin().y, 40);
}

TEST_F(WindowTest, WindowStateAndVisibility)
{
    Recorder w;
    EXPECT_FALSE(w.IsVisible());
    w.Show();
    w.Caption("Morvaskel");
    EXPECT_EQ(w.Caption(), "Morvaskel");
    EXPECT_TRUE(w.IsVisible());
    w.Disable();
    EXPECT_FALSE(w.IsEnabled());
    w.Enable();
    EXPECT_TRUE(w.IsEnabled());
    w.Minimize();
    pump();
    EXPECT_TRUE(w.IsIconic());
    EXPECT_TRUE(w.has("syscommand " + std::to_string(SC_MINIMIZE)));
    w.Restore();
    pump();
    EXPECT_FALSE(w.IsIconic());
    EXPECT_TRUE(w.has("syscommand " + std::to_string(SC_RESTORE)));
    // A busy window cannot be minimised.
    w.EnableMinBox(false);
    w.Minimize();
    pump();
    EXPECT_FALSE(w.IsIconic());
    w.Hide();
    EXPECT_FALSE(w.IsVisible());
}

TEST_F(WindowTest, MouseEventsCarryClientAndCanvasPositions)
{
    Recorder w;
    w.Show();
    pump();
    const int h = w.CanvasArea().bottom;
    QWidget* widget = widgetFromHwnd(w.Handle());
    QTest::mouseMove(widget, QPoint(15, 25));
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(15, 25));
    EXPECT_TRUE(w.has("mousemove 15,25 canvas 15," + std::to_string(h - 1 - 25)));
    EXPECT_TRUE(w.has("buttondown 1"));
}

TEST_F(WindowTest, ChildWalkAndHandles)
{
    TopAppWindow top;
    ChildAppWindow a(&top);
    ChildAppWindow b(&top);
    ChildAppWindow c(&top);
    EXPECT_EQ(GetWindow(top.Handle(), GW_CHILD), a.Handle());
    EXPECT_EQ(GetWindow(a.Handle(), GW_HWNDNEXT), b.Handle());
    EXPECT_EQ(GetWindow(b.Handle(), GW_HWNDNEXT), c.Handle());
    EXPECT_EQ(GetWindow(c.Handle(), GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetParent(b.Handle()), top.Handle());
    EXPECT_EQ(GetObjectByHandle(b.Handle()), &b);
    // Destroying the owner takes the children's handles with it; the objects stay usable.
    top.Destroy();
    EXPECT_FALSE(b.IsValid());
    EXPECT_FALSE(IsWindow(b.Handle()));
    b.Show();
    EXPECT_EQ(b.Size().cx, 0);
}

TEST_F(WindowTest, TheSurfaceIsWhatTheWindowShows)
{
    TopAppWindow w;
    w.Show();
    pump();
    const WindowSurfaceHooks& hooks = gdiWindowSurfaceHooks();
    ASSERT_NE(hooks.surface, nullptr);
    QImage* surface = hooks.surface(w.Handle());
    ASSERT_NE(surface, nullptr);
    const RECT canvas = w.CanvasArea();
    EXPECT_EQ(surface->size(), QSize(canvas.right, canvas.bottom));
    EXPECT_EQ(surface->devicePixelRatio(), 1.0);
    surface->fill(QColor(10, 20, 30));
    const RECT area{0, 0, 5, 5};
    hooks.changed(w.Handle(), &area);
    hooks.changed(w.Handle(), nullptr);
    const QImage shown = widgetFromHwnd(w.Handle())->grab().toImage();
    EXPECT_EQ(shown.pixelColor(3, 3), QColor(10, 20, 30));
    EXPECT_EQ(hooks.surface(nullptr), nullptr);
    w.Destroy();
}

TEST_F(WindowTest, DeleteOnDestroyReleasesTheObject)
{
    static bool deleted = false;
    struct Owned : TopAppWindow
    {
        ~Owned() override { deleted = true; }
    };
    auto* w = new Owned;
    w->SetDeleteOnDestroy(true);
    w->Show();
    EXPECT_TRUE(w->EndWindow());
    EXPECT_FALSE(deleted);
    pump();
    EXPECT_TRUE(deleted);
    // Deleted by its owner before the event loop comes round: deleted once.
    deleted = false;
    auto* early = new Owned;
    early->SetDeleteOnDestroy(true);
    early->EndWindow();
    delete early;
    EXPECT_TRUE(deleted);
    pump();
}

} // namespace

namespace {

TEST_F(WindowTest, AResizeTheLayerDidNotAskForIsADragThatEndsWhenItRests)
{
    Recorder w;
    w.Size(SIZE{300, 200});
    w.Show();
    pump();
    struct Drag : Recorder
    {
        int sizing = 0;
        int exits = 0;
        LRESULT Dispatch(Event& e) override
        {
            sizing += e.uMsg == WM_SIZING ? 1 : 0;
            exits += e.uMsg == WM_EXITSIZEMOVE ? 1 : 0;
            return Recorder::Dispatch(e);
        }
    } d;
    d.Size(SIZE{300, 200});
    d.Show();
    pump();
    // The layer's own size change is no drag.
    d.Size(SIZE{320, 200});
    pump();
    EXPECT_EQ(d.sizing, 0);
    // The window system resizing the window (the user's drag) is one.
    QWindow* handle = widgetFromHwnd(d.Handle())->windowHandle();
    ASSERT_NE(handle, nullptr);
    handle->resize(handle->width() + 30, handle->height() + 10);
    pump();
    handle->resize(handle->width() + 30, handle->height() + 10);
    pump();
    EXPECT_GE(d.sizing, 1);
    EXPECT_EQ(d.exits, 0);
    TimerClock::Advance(250);
    EXPECT_EQ(d.exits, 1);
    TimerClock::Advance(1000);
    EXPECT_EQ(d.exits, 1);

    // A move alone: the layer's own move is none, the window system's move is a drag without sizing.
    const int sizingBefore = d.sizing;
    d.Origin(POINT{40, 300});
    pump();
    TimerClock::Advance(250);
    EXPECT_EQ(d.exits, 1);
    handle->setPosition(handle->position() + QPoint(25, 15));
    pump();
    EXPECT_EQ(d.exits, 1);
    TimerClock::Advance(250);
    EXPECT_EQ(d.exits, 2);
    EXPECT_EQ(d.sizing, sizingBefore);
}

TEST_F(WindowTest, SpyShapeAndBackground)
{
    Recorder w;
    std::vector<std::string> seen;
    SetMessageSpy([&](HWND h, const Event& e, bool posted) {
        EXPECT_EQ(h, w.Handle());
        seen.push_back((posted ? "post " : "send ") + std::to_string(e.uMsg - WM_USER) + "/" +
                       std::to_string(e.wParam));
    });
    PostMessage(w.Handle(), WM_USER, 225, 0);
    SendMessage(w.Handle(), WM_USER, 144, 0);
    SetMessageSpy(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"post 0/225", "send 0/144"}));

    w.Background(RGB(0, 0, 255));
    EXPECT_EQ(gdiWindowSurfaceHooks().surface(w.Handle())->pixelColor(0, 0), QColor(0, 0, 255));
    w.Size(SIZE{200, 100});
    QWidget* widget = widgetFromHwnd(w.Handle());
    w.SetShape(Window::ShapeEllipse, RECT{0, 0, 100, 50});
    EXPECT_FALSE(widget->mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(widget->mask().contains(QPoint(50, 25)));
    w.SetShape(Window::ShapeRoundRect, RECT{0, 0, 100, 50}, 20, 20);
    EXPECT_FALSE(widget->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(widget->mask().contains(QPoint(10, 25)));
    w.SetShape(Window::ShapeNone);
    EXPECT_TRUE(widget->mask().isEmpty());
    w.SetPointer(IDC_HAND);
    EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);

    // The busy pointer lasts as long as its scope and gives back the window's own pointer, or none.
    {
        BusyPointerScope busy(&w);
        EXPECT_EQ(widget->cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
    w.SetPointer(0);
    {
        BusyPointerScope busy(&w);
        EXPECT_EQ(widget->cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
    BusyPointerScope none(nullptr);
}

} // namespace

namespace {

TEST_F(WindowTest, OnlyTopLevelWindowsAreActivated)
{
    struct Counting : ChildAppWindow
    {
        using ChildAppWindow::ChildAppWindow;
        int activations = 0;
        void Activate(Event&) override { ++activations; }
    };
    struct Top : TopAppWindow
    {
        int activations = 0;
        void Activate(Event&) override { ++activations; }
    } top;
    Counting child(&top);
    top.Show();
    child.Show();
    QWidget* w = widgetFromHwnd(top.Handle());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs));
    pump();
    EXPECT_GE(top.activations, 1);
    EXPECT_EQ(child.activations, 0);
}

// A window that gives a panel of its own the keyboard whenever it becomes active (as the shell does
// with the tools window), the panel with two fields, and another window to be active meanwhile.
struct KeyboardPanel
{
    struct Top : TopAppWindow
    {
        Window* panel = nullptr;
        void Activate(Event&) override
        {
            if (panel != nullptr)
                panel->SetFocus();
        }
    } top;
    ChildAppWindow panel{&top};
    SingleLineEdit a{&panel, 1, POINT{10, 10}, SIZE{100, 24}};
    SingleLineEdit b{&panel, 2, POINT{10, 50}, SIZE{100, 24}};
    TopAppWindow other;

    KeyboardPanel()
    {
        panel.Size(SIZE{300, 100});
        top.panel = &panel;
        top.Size(SIZE{400, 200});
        top.Show();
        panel.Show();
        other.Show();
    }
    // Makes the window active, as the window manager does, and lets the events run.
    static void activate(Window& window)
    {
        QWidget* w = widgetFromHwnd(window.Handle());
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs));
        pump();
    }
    // A click into a field while another window is active focuses it before the activation comes.
    static void clickWhileInactive(SingleLineEdit& field)
    {
        widgetFromHwnd(field.Handle())->setFocus(Qt::MouseFocusReason);
    }
    // Who has the keyboard: "a", "b", "panel", "top" or "none".
    std::string keyboard() const
    {
        const QWidget* f = QApplication::focusWidget();
        if (f == nullptr)
            return "none";
        for (const auto& [window, name] : {std::pair<const Window*, const char*>{&a, "a"}, {&b, "b"},
                                           {&panel, "panel"}, {&top, "top"}})
            if (f == widgetFromHwnd(window->Handle()))
                return name;
        return f->metaObject()->className();
    }
};

// A control of the panel that the user clicked while the window was inactive keeps the keys, since
// the click put the focus there before the activation came; a panel without such a control takes
// the keyboard itself.
TEST_F(WindowTest, TheKeyboardGivenToAWindowStaysWithTheControlOfItThatHasIt)
{
    KeyboardPanel k;
    k.activate(k.top);
    EXPECT_EQ(k.keyboard(), "panel"); // no control had it
    for (SingleLineEdit* clicked : {&k.b, &k.a}) {
        k.activate(k.other);
        k.clickWhileInactive(*clicked);
        EXPECT_FALSE(clicked->HasFocus());
        k.activate(k.top);
        EXPECT_TRUE(clicked->HasFocus()) << clicked->ControlID();
    }
    k.panel.SetFocus(); // while a control of the panel has the keyboard
    EXPECT_TRUE(k.a.HasFocus());
}

// A control hidden or disabled after its click, while the window was inactive, neither keeps the
// keyboard nor is given it when the window becomes active, whether the panel is given the keyboard
// in the activation or before it. Hidden, the field still holds the window's focus and the panel
// takes the keyboard itself; disabled, the field has passed it on to the next field at once, which
// keeps it.
TEST_F(WindowTest, AHiddenOrDisabledControlDoesNotKeepTheKeyboardWhenItsWindowBecomesActive)
{
    KeyboardPanel k;
    const struct {
        const char* what;
        void (Window::*off)();
        void (Window::*on)();
        const char* keyboard;
    } cases[] = {{"hidden", &Window::Hide, &Window::Show, "panel"},
                 {"disabled", &Window::Disable, &Window::Enable, "b"}};
    for (const auto& c : cases) {
        for (bool inTheActivation : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (inTheActivation ? ", in the activation" : ", before it"));
            k.activate(k.other);
            k.clickWhileInactive(k.a);
            (k.a.*c.off)();
            k.top.panel = inTheActivation ? &k.panel : nullptr;
            if (!inTheActivation)
                k.panel.SetFocus();
            k.activate(k.top);
            EXPECT_FALSE(k.a.HasFocus());
            EXPECT_EQ(k.keyboard(), c.keyboard);
            (k.a.*c.on)();
        }
    }
}

} // namespace

namespace {

TEST_F(WindowTest, DrawingOnTheSurfaceAsksForNoExpose)
{
    Recorder w;
    w.Show();
    pump();
    w.log.clear();
    // What the window draws is shown by the paint event alone; no expose comes back from it, so a
    // window that draws in Expose never loops.
    QImage* surface = gdiWindowSurfaceHooks().surface(w.Handle());
    surface->fill(Qt::red);
    gdiWindowSurfaceHooks().changed(w.Handle(), nullptr);
    widgetFromHwnd(w.Handle())->repaint();
    pump();
    EXPECT_TRUE(w.log.empty());
    // Showing the window again exposes it.
    w.Hide();
    w.Show();
    pump();
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.back().rfind("expose", 0), 0u);
}

} // namespace

#include "platform/gui/winapi.h"

namespace {


TEST_F(WindowTest, SetWindowPosShowsHidesAndStacksWithOrWithoutActivation)
{
    TopAppWindow work;
    work.Size(SIZE{300, 200});
    work.Show();
    QWidget* active = widgetFromHwnd(work.Handle());
    active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(active, wholeWin::kGuardMs));

    struct Case
    {
        const char* what;
        std::function<void(HWND)> show;
        bool withoutActivation;
    };
    const Case cases[] = {
        {"SetWindowPos 0x51", [](HWND h) { SetWindowPos(h, HWND_TOP, 10, 20, 0, 0, 0x51); }, true},
        {"SW_SHOWNOACTIVATE", [](HWND h) { ShowWindow(h, SW_SHOWNOACTIVATE); }, true},
        {"SW_SHOWNA", [](HWND h) { ShowWindow(h, SW_SHOWNA); }, true},
        {"SetWindowPos show", [](HWND h) { SetWindowPos(h, HWND_TOP, 10, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW); }, false},
    };
    for (const Case& c : cases) {
        TopAppWindow box;
        box.Size(SIZE{120, 80});
        QWidget* w = widgetFromHwnd(box.Handle());
        ShowWatch watch;
        w->installEventFilter(&watch);
        c.show(box.Handle());
        pump();
        EXPECT_TRUE(box.IsVisible()) << c.what;
        EXPECT_EQ(watch.log, std::vector<bool>{c.withoutActivation}) << c.what;
        // Only the show itself goes without activation; the window keeps no lasting mark.
        EXPECT_FALSE(w->testAttribute(Qt::WA_ShowWithoutActivating)) << c.what;
        if (QGuiApplication::platformName() != "offscreen") { // offscreen activates every window it shows
            if (c.withoutActivation) {
                // Every activation the window system reports for the show has come once it has
                // handled what was asked of it before now.
                ASSERT_TRUE(xInputHandled());
                EXPECT_EQ(QApplication::activeWindow(), active) << c.what;
            } else {
                EXPECT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs)) << c.what;
            }
        }
        active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(active, wholeWin::kGuardMs));
    }

    // Place, size and visibility: SWP_HIDEWINDOW hides, SWP_NOMOVE / SWP_NOSIZE keep.
    TopAppWindow box;
    SetWindowPos(box.Handle(), HWND_TOP, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RECT before{};
    GetWindowRect(box.Handle(), &before);
    EXPECT_EQ(before.left, 30);
    EXPECT_EQ(before.top, 40);
    SetWindowPos(box.Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
    EXPECT_FALSE(box.IsVisible());
    RECT after{};
    GetWindowRect(box.Handle(), &after);
    EXPECT_EQ(after.left, 30);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    // Window order among siblings: the top, the bottom, right below a sibling; SWP_NOZORDER keeps it.
    ChildAppWindow a(&work), b(&work), c(&work);
    QWidget* parent = widgetFromHwnd(a.Handle())->parentWidget();
    ASSERT_NE(parent, nullptr);
    auto order = [&] {
        std::string s;
        for (QObject* o : parent->children()) {
            if (o == widgetFromHwnd(a.Handle()))
                s += 'a';
            else if (o == widgetFromHwnd(b.Handle()))
                s += 'b';
            else if (o == widgetFromHwnd(c.Handle()))
                s += 'c';
        }
        return s; // bottom first
    };
    ASSERT_EQ(order(), "abc");
    SetWindowPos(a.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), "bca");
    SetWindowPos(c.Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), "cba");
    SetWindowPos(a.Handle(), b.Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), "cab");
    SetWindowPos(c.Handle(), HWND_TOP, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(order(), "cab");
}

} // namespace

#include "platform/gui/controls.h"

#include <QShortcut>

namespace {

TEST_F(WindowTest, FOneIsAHelpRequestThatClimbsTheOwnersToTheFirstWindowHandlingIt)
{
    struct Handler : TopAppWindow
    {
        int requests = 0;
        void HelpRequest(Event& e) override
        {
            EXPECT_EQ(e.uMsg, WM_HELP);
            ++requests;
        }
    } top;
    TopAppWindow middle(&top); // an owned window of its own that does not handle help
    ChildAppWindow inner(&middle);
    SingleLineEdit edit(&inner, 1, POINT{10, 10}, SIZE{100, 24});
    top.Show();
    middle.Show();
    inner.Show();
    QWidget* field = widgetFromHwnd(edit.Handle());
    QWidget* middleWidget = widgetFromHwnd(middle.Handle());

    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(top.requests, 1);
    QTest::keyClick(middleWidget, Qt::Key_F1);
    EXPECT_EQ(top.requests, 2);
    QTest::keyClick(field, Qt::Key_F1, Qt::ControlModifier); // only F1 itself asks for help
    QTest::keyClick(field, Qt::Key_F2);
    EXPECT_EQ(top.requests, 2);

    // A window that takes F1 as a shortcut of its own keeps it.
    int shortcuts = 0;
    auto* own = new QShortcut(QKeySequence(Qt::Key_F1), middleWidget);
    QObject::connect(own, &QShortcut::activated, [&] { ++shortcuts; });
    middleWidget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(middleWidget, wholeWin::kGuardMs));
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(top.requests, 2);
    delete own;

    // Without a handler up the chain the request ends quietly.
    TopAppWindow alone;
    alone.Show();
    QTest::keyClick(widgetFromHwnd(alone.Handle()), Qt::Key_F1);
    EXPECT_EQ(top.requests, 2);
}

} // namespace

// Under a window manager that frames its windows: a window placed before it is shown comes up with
// the outer size and the lower-left corner asked for, so what it reports when it closes brings it
// back to the same place at the next start (three starts in a row, nothing creeps).
TEST_F(WindowTest, APlacedWindowComesBackWhereItWasUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform and a window manager (ctest -R platform_placement_xvfb)";
    TimerClock::UseManual(false);
    SIZE size{500, 400};
    POINT origin{120, 300};
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        TopAppWindow w;
        w.Size(size);
        w.Origin(origin);
        w.Show();
        QWidget* top = widgetFromHwnd(w.Handle());
        // The window manager frames the window, and the window is placed again once its frame has
        // settled.
        EXPECT_TRUE(wholeWin::waitForFrame(top)) << "no window manager framed the window";
        EXPECT_NE(top->frameGeometry(), top->geometry()) << "no window manager framed the window";
        EXPECT_EQ(w.Size().cx, 500);
        EXPECT_EQ(w.Size().cy, 400);
        EXPECT_EQ(w.Origin().x, 120);
        EXPECT_EQ(w.Origin().y, 300);
        // What the program stores when the window closes.
        size = w.Size();
        origin = w.Origin();
        w.Destroy();
        ASSERT_TRUE(wholeWin::windowManagerCaughtUp()); // done with the window before the next start
    }
}

#include "platform/gui/shellWindow.h"

#include <QMdiSubWindow>

// Under a window manager that frames its windows: a client area asked for is the client area the
// window gets, also when an outer size was asked for before the frame was known (that outer size
// must not come back when the frame arrives and cut the frame off the client area), for a
// top-level window and for a child of an MDI frame.
TEST_F(WindowTest, TheCanvasSizeAskedForIsTheClientAreaUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform and a window manager (ctest -R platform_placement_xvfb)";
    TimerClock::UseManual(false);
    // Framed, placed again with the frame counted, and what that asked of the window manager done.
    auto settled = [](Window& w) {
        QWidget* top = widgetFromHwnd(w.Handle())->window();
        EXPECT_TRUE(wholeWin::waitForFrame(top)) << "no window manager framed the window";
        EXPECT_NE(top->frameGeometry(), top->geometry()) << "no window manager framed the window";
    };

    TopAppWindow top;
    top.Size(SIZE{500, 400}); // an outer size, waiting for the frame
    top.Origin(POINT{100, 200});
    top.CanvasSize(SIZE{320, 240});
    top.Show();
    settled(top);
    EXPECT_EQ(top.CanvasArea().right, 320);
    EXPECT_EQ(top.CanvasArea().bottom, 240);
    top.CanvasSize(SIZE{360, 260}); // once framed: the window manager grants the new size
    (void)QTest::qWaitFor([&] { return top.CanvasArea().right == 360 && top.CanvasArea().bottom == 260; },
                    wholeWin::kGuardMs);
    EXPECT_EQ(top.CanvasArea().right, 360);
    EXPECT_EQ(top.CanvasArea().bottom, 260);

    ShellWindow frame(nullptr);
    frame.Size(SIZE{900, 700});
    frame.Show();
    ChildAppWindow child(&frame);
    child.Size(SIZE{500, 400});
    child.CanvasSize(SIZE{300, 200}); // before the child is shown
    child.Show();
    settled(frame);
    EXPECT_EQ(child.CanvasArea().right, 300);
    EXPECT_EQ(child.CanvasArea().bottom, 200);
    child.CanvasSize(SIZE{340, 230});
    (void)QTest::qWaitFor([&] { return child.CanvasArea().right == 340 && child.CanvasArea().bottom == 230; },
                    wholeWin::kGuardMs);
    EXPECT_EQ(child.CanvasArea().right, 340);
    EXPECT_EQ(child.CanvasArea().bottom, 230);
}

namespace {

// A child of an MDI frame shows an icon in its caption bar: its own, else its frame's (the
// program's), and never the toolkit's logo, which Qt draws for a sub-window without any icon.
TEST(MdiChildIcon, TheCaptionShowsTheFramesIconOrNoneButNeverTheToolkitsLogo)
{
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    ShellWindow bare(nullptr);
    ChildAppWindow plain(&bare);
    auto* sub = qobject_cast<QMdiSubWindow*>(widgetOf(plain)->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_FALSE(sub->windowIcon().isNull());
    EXPECT_EQ(sub->windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8).alpha(), 0); // an empty place

    ShellWindow desk(nullptr);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    widgetOf(desk)->setWindowIcon(QIcon(red));
    ChildAppWindow child(&desk);
    auto* framed = qobject_cast<QMdiSubWindow*>(widgetOf(child)->parentWidget());
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
}

} // namespace
