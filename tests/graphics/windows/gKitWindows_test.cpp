// The kit's further windows: the MDI frame and its kit children, the scroll window, the split and tab
// windows and the colour table window, each with its repaint and sizing protocol.
#include "graphics/windows/gColorWindow.h"
#include "graphics/windows/gScrollWindow.h"
#include "graphics/windows/gShellWindow.h"
#include "graphics/windows/gSplitWindow.h"
#include "graphics/windows/gTabWindow.h"
#include "graphics/windows/gChildAppWindow.h"
#include "graphics/windows/gDataWindow.h"
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/testDevices.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/gui/formLayout.h"
#include "platform/gui/timerClock.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/winapi.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

void pump()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

QImage& surfaceOf(Window& w) { return surfaceWidgetOf(w)->surface(); }

// Pixel of a window's surface at canvas point (x, y), y up.
QRgb canvasPixel(Window& w, int x, int y)
{
    QImage& s = surfaceOf(w);
    return s.pixel(x, s.height() - 1 - y) & 0xFFFFFFu;
}

// Fills its canvas in four colours: left/right halves red/green below, blue/yellow above; counts paints.
template <class Base>
class Quarters : public Base {
public:
    using Base::Base;
    int paints = 0;
    void paint() override
    {
        ++paints;
        Graphics& g = *this->_oGraphics;
        const LONG w = g.getDeviceWidth(), h = g.getDeviceHeight();
        const Color colours[4] = {Color(255, 0, 0), Color(0, 255, 0), Color(0, 0, 255), Color(255, 255, 0)};
        for (int i = 0; i < 4; ++i) {
            g.setFillColor(colours[i]).setLineColor(colours[i]);
            g.paintRectangle((i % 2) * (w / 2), (i / 2) * (h / 2), w / 2 + 1, h / 2 + 1, 1);
        }
    }
};

// The messages a window received, in order.
class Messages {
public:
    explicit Messages(HWND watched) : _watched(watched)
    {
        SetMessageSpy([this](HWND h, const Event& e, bool) {
            if (h == _watched)
                seen.push_back(e);
        });
    }
    ~Messages() { SetMessageSpy(nullptr); }
    int count(UINT message) const
    {
        int n = 0;
        for (const Event& e : seen)
            n += e.uMsg == message ? 1 : 0;
        return n;
    }
    std::vector<Event> seen;

private:
    HWND _watched;
};

class KitWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { TimerClock::UseManual(true); }
    void TearDown() override
    {
        SetMessageSpy(nullptr);
        TimerClock::UseManual(false);
    }
};

// ---------------------------------------------------------------------------------------------
// MDI frame

// A frame that paints its client area and notes what reaches it.
class Desk : public Quarters<GShellWindow> {
public:
    Desk() : Quarters<GShellWindow>(nullptr) {}
    int erases = 0;
    int ticks = 0;
    UINT interval = 0;
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == WM_ERASEBKGND)
            ++erases;
        return Quarters<GShellWindow>::Dispatch(e);
    }
    void timerEvent(UINT ms) override
    {
        ++ticks;
        interval = ms;
    }
};

TEST_F(KitWindowsTest, TheFrameClientPaintsOnceAndIsThenRestoredFromTheBackingBitmap)
{
    Desk desk;
    desk.Size(SIZE{600, 400});
    desk.Show();
    pump();
    ASSERT_EQ(desk.paints, 1);
    EXPECT_EQ(desk._oGraphics->_nBackgrColor, RGB(192, 192, 192));
    ASSERT_NE(desk.ClientHandle(), nullptr);
    EXPECT_EQ(GetObjectByHandle(desk.ClientHandle()), nullptr);
    EXPECT_EQ(GetParent(desk.ClientHandle()), desk.Handle());
    // The client shows what the frame painted.
    QWidget* client = widgetFromHwnd(desk.ClientHandle());
    const QImage shown = client->grab().toImage();
    EXPECT_EQ(shown.pixel(5, shown.height() - 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(shown.pixel(shown.width() - 5, 5) & 0xFFFFFFu, 0xFFFF00u);

    // A second paint of the client copies from the backing bitmap.
    const QImage painted = surfaceOf(desk).copy();
    surfaceOf(desk).fill(Qt::black);
    desk.InvalidateClient();
    pump();
    EXPECT_EQ(desk.paints, 1);
    EXPECT_EQ(surfaceOf(desk), painted);
    EXPECT_EQ(desk.erases, 0); // the client never erases

    // While the border is dragged the client's paint neither paints nor validates, and its erase
    // reaches the frame; after the drag the frame repaints once and the pending paint is served.
    Event sizing(WM_SIZING, 0, 0);
    desk.Dispatch(sizing);
    surfaceWidgetOf(desk)->resize(640, 420);
    pump();
    EXPECT_EQ(desk.paints, 1);
    EXPECT_GE(desk.erases, 1);
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    desk.Dispatch(exit);
    pump();
    EXPECT_EQ(desk.paints, 2);
    EXPECT_FALSE(desk.resizeAktiv());
    EXPECT_EQ(canvasPixel(desk, 630, 410), 0xFFFF00u);

    // Timer 1 runs with its interval until stopped; another timer id is ignored.
    desk.setTimer(250);
    TimerClock::Advance(1000);
    pump();
    EXPECT_EQ(desk.ticks, 4);
    EXPECT_EQ(desk.interval, 250u);
    Event other(WM_TIMER, 2, 0);
    desk.Dispatch(other);
    desk.setTimer(0);
    TimerClock::Advance(1000);
    pump();
    EXPECT_EQ(desk.ticks, 4);
    desk.Destroy();
    EXPECT_EQ(desk._oGraphics, nullptr);
    desk.Destroy(); // again: nothing left to free
}

// A kit child that notes the sizing messages it gets.
class Sheet : public Quarters<GChildAppWindow> {
public:
    using Quarters<GChildAppWindow>::Quarters;
    std::vector<UINT> sizing;
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == WM_SIZING || e.uMsg == WM_EXITSIZEMOVE)
            sizing.push_back(e.uMsg);
        return Quarters<GChildAppWindow>::Dispatch(e);
    }
};

TEST_F(KitWindowsTest, KitChildrenInTheFrameRedrawAfterTheFrameWasMaximisedOrSized)
{
    Desk desk;
    desk.Size(SIZE{700, 500});
    Sheet a(&desk);
    Sheet b(&desk);
    ChildAppWindow plain(&desk);
    a.Size(SIZE{200, 150});
    b.Size(SIZE{220, 160});
    b.Origin(POINT{300, 200});
    desk.Show();
    a.Show();
    b.Show();
    plain.Show();
    pump();
    ASSERT_EQ(desk.GetAllChildren(), (std::vector<Window*>{&a, &b, &plain}));
    ASSERT_EQ(a.paints, 1);
    ASSERT_EQ(b.paints, 1);
    EXPECT_EQ(b.Size().cx, 220);
    EXPECT_EQ(b.Origin().x, 300);

    // A child maximised inside the frame fills the client area and paints for its new size; restored
    // it paints again for its old size.
    a.Maximize();
    pump();
    EXPECT_TRUE(a.IsZoomed());
    EXPECT_FALSE(b.IsZoomed());
    const RECT frameCanvas = desk.CanvasArea();
    EXPECT_GE(a.CanvasArea().right, frameCanvas.right - 20);
    EXPECT_EQ(a.paints, 2);
    EXPECT_EQ(canvasPixel(a, a.CanvasArea().right - 3, 3), 0x00FF00u);

    // A border drag of the frame: only the maximised kit child hears of it.
    a.sizing.clear();
    b.sizing.clear();
    Event sizing(WM_SIZING, 0, 0);
    desk.Dispatch(sizing);
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    desk.Dispatch(exit);
    EXPECT_EQ(a.sizing, (std::vector<UINT>{WM_SIZING, WM_EXITSIZEMOVE}));
    EXPECT_TRUE(b.sizing.empty());
    pump();

    // The frame maximised: every kit child gets WM_SIZING then WM_EXITSIZEMOVE, maximised or not;
    // a child whose size stayed repaints from its backing bitmap without painting.
    a.sizing.clear();
    const int bPaints = b.paints;
    const QImage bPainted = surfaceOf(b).copy();
    surfaceOf(b).fill(Qt::black);
    Event maximise(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    desk.Dispatch(maximise);
    pump();
    EXPECT_EQ(a.sizing, (std::vector<UINT>{WM_SIZING, WM_EXITSIZEMOVE}));
    EXPECT_EQ(b.sizing, (std::vector<UINT>{WM_SIZING, WM_EXITSIZEMOVE}));
    EXPECT_EQ(b.paints, bPaints);
    EXPECT_EQ(surfaceOf(b), bPainted);
    // Another system command does nothing of the kind.
    b.sizing.clear();
    Event minimise(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    desk.Dispatch(minimise);
    EXPECT_TRUE(b.sizing.empty());

    a.Restore();
    pump();
    EXPECT_FALSE(a.IsZoomed());
    EXPECT_EQ(a.paints, 3);
    EXPECT_EQ(a.CanvasArea().right, a.lastWidth());
    pixeltest::artifact(widgetOf(desk)->grab().toImage(), "kit_shell_window", 1);

    // A child destroyed leaves the frame's list.
    plain.Destroy();
    pump();
    EXPECT_EQ(desk.GetAllChildren(), (std::vector<Window*>{&a, &b}));
}

// A frame with a toolbar of its own: the full redraw repaints it once when it is flat and shown.
TEST_F(KitWindowsTest, TheFrameRepaintsAFlatVisibleToolbarAfterAFullRedraw)
{
    class BarDesk : public Desk {
    public:
        GraphicsToolbar bar;
        const GraphicsToolbar* toolbar() const override { return &bar; }
    };
    struct Case {
        bool flat, visible;
        int repaints;
    };
    for (const Case k : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        BarDesk desk;
        int repaints = 0;
        desk.bar = GraphicsToolbar{&desk, 0, k.flat, k.visible, [&repaints] { ++repaints; }};
        desk.Size(SIZE{300, 200});
        desk.Show();
        pump();
        ASSERT_EQ(desk.paints, 1);
        repaints = 0;
        desk.paintNew();
        EXPECT_EQ(desk.paints, 2);
        EXPECT_EQ(repaints, k.repaints) << k.flat << k.visible;
        // A copy from the backing bitmap is no full redraw: the toolbar is left alone.
        desk.internRefresh();
        EXPECT_EQ(repaints, k.repaints);
        desk.Destroy();
    }
}

// ---------------------------------------------------------------------------------------------
// Scroll window

class Canvas : public Quarters<GScrollWindow> {
public:
    Canvas(Window* owner, double w, double h) : Quarters<GScrollWindow>(owner, w, h) {}
};

// The window's view at (x, y) shows the canvas at (x + offset X, y + offset Y): compared with the
// backing bitmap on a few points.
void expectViewShowsCanvas(Canvas& w)
{
    QImage* bmp = gdiBitmapImage(w._oGraphics->_pRefreshBmp);
    ASSERT_NE(bmp, nullptr);
    const SIZE view = w.visibleSize();
    const SIZE v{std::min(view.cx, w._nCanvasWidth), std::min(view.cy, w._nCanvasHeight)};
    const LONG ox = w._oGraphics->_nScrollOffsX, oy = w._oGraphics->_nScrollOffsY;
    for (const POINT p : {POINT{0, 0}, POINT{v.cx - 1, v.cy - 1}, POINT{v.cx / 2, v.cy / 3}, POINT{7, v.cy - 9}}) {
        const QRgb canvas = bmp->pixel(p.x + ox, bmp->height() - 1 - (p.y + oy)) & 0xFFFFFFu;
        EXPECT_EQ(canvasPixel(w, p.x, p.y), canvas) << p.x << "/" << p.y << " offsets " << ox << "/" << oy;
    }
}

void scrollTo(QScrollBar* bar, int position)
{
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
}

TEST_F(KitWindowsTest, ScrollingMovesTheViewOverTheCanvasWithoutPainting)
{
    Canvas w(nullptr, 2000, 1500);
    w.Size(SIZE{820, 620});
    w.Show();
    pump();
    ASSERT_EQ(w.paints, 1);
    ASSERT_NE(w._oHScrollBar, nullptr);
    ASSERT_NE(w._oVScrollBar, nullptr);
    EXPECT_EQ(w._oHScrollBar->ThumbPosition(), 0);
    EXPECT_EQ(w._oVScrollBar->ThumbPosition(), 100);
    QScrollBar* hBar = surfaceWidgetOf(w)->scrollBar(Qt::Horizontal);
    QScrollBar* vBar = surfaceWidgetOf(w)->scrollBar(Qt::Vertical);
    ASSERT_TRUE(hBar && vBar);
    const SIZE v = w.visibleSize();
    EXPECT_EQ(v.cx, surfaceOf(w).width());
    // The lower-left part of the canvas: red.
    EXPECT_EQ(canvasPixel(w, 3, 3), 0xFF0000u);

    struct Step {
        QScrollBar* bar;
        int thumb;
        LONG offX, offY;
    };
    const LONG rx = 2000 - v.cx, ry = 1500 - v.cy;
    for (const Step s : {Step{hBar, 50, whole(rx * 50 / 100.0), 0}, Step{vBar, 0, whole(rx * 50 / 100.0), ry},
                         Step{hBar, 100, rx, ry}, Step{vBar, 30, rx, whole(ry * 70 / 100.0)}}) {
        scrollTo(s.bar, s.thumb);
        EXPECT_EQ(w._oGraphics->_nScrollOffsX, s.offX) << s.thumb;
        EXPECT_EQ(w._oGraphics->_nScrollOffsY, s.offY) << s.thumb;
        expectViewShowsCanvas(w);
    }
    EXPECT_EQ(w._nHScrollPos, 100);
    EXPECT_EQ(w._nVScrollPos, 70);
    EXPECT_EQ(w.paints, 1);
    // Upper right of the canvas in view: yellow.
    EXPECT_EQ(canvasPixel(w, v.cx - 2, v.cy - 2), 0xFFFF00u);
    pixeltest::artifact(widgetOf(w)->grab().toImage(), "kit_scroll_window", 1);

    // Page steps go through the same arithmetic; one line left or up is the bar's alone, and a
    // position already handled changes nothing.
    hBar->triggerAction(QAbstractSlider::SliderPageStepSub); // 100 -> 90
    EXPECT_EQ(w._oGraphics->_nScrollOffsX, whole(rx * 90 / 100.0));
    hBar->triggerAction(QAbstractSlider::SliderSingleStepSub); // 90 -> 89, not handled
    EXPECT_EQ(hBar->value(), 89);
    EXPECT_EQ(w._oGraphics->_nScrollOffsX, whole(rx * 90 / 100.0));
    Event same(WM_HSCROLL, SB_THUMBPOSITION, 0);
    same.nScrollPos = 90;
    const QImage before = surfaceOf(w).copy();
    surfaceOf(w).fill(Qt::black);
    w.Dispatch(same);
    EXPECT_EQ(surfaceOf(w).pixel(0, 0) & 0xFFFFFFu, 0u); // nothing copied
    surfaceOf(w) = before;

    // An expose restores just the exposed area from the scrolled view, without painting.
    const QImage view = surfaceOf(w).copy();
    surfaceOf(w).fill(Qt::black);
    RECT part{0, 0, 40, 30};
    InvalidateRect(w.Handle(), &part, TRUE);
    pump();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(surfaceOf(w).pixel(5, 5), view.pixel(5, 5));
    EXPECT_EQ(surfaceOf(w).pixel(100, 100) & 0xFFFFFFu, 0u);
}

// The view shows the canvas from its lower-left corner after the first paint and again after an
// expose that copies it back from the backing bitmap: for a canvas larger than the view and for one
// less than half the view's height (the window's DC is mapped by the view, the canvas by its own size).
TEST_F(KitWindowsTest, ExposeRestoresACanvasSmallerOrLargerThanTheView)
{
    struct Case {
        const char* name;
        double width, height;
    };
    for (const Case k : {Case{"small", 300, 100}, Case{"large", 700, 500}}) {
        Canvas w(nullptr, k.width, k.height);
        w.Size(SIZE{420, 320});
        w.Show();
        pump();
        ASSERT_EQ(w.paints, 1) << k.name;
        const SIZE v = w.visibleSize();
        ASSERT_GT(v.cy, 2 * 100) << k.name;
        const LONG shownW = std::min<LONG>(v.cx, LONG(k.width)), shownH = std::min<LONG>(v.cy, LONG(k.height));
        const QRgb background = gdiPixelOf(w._oGraphics->_nBackgrColor) & 0xFFFFFFu;
        const auto expectPicture = [&](const std::string& when) {
            SCOPED_TRACE(std::string(k.name) + ", " + when);
            // Red lower left; upper right of what is shown: yellow (small canvas, all of it) or the
            // lower-left part's upper right (large canvas, still yellow: beyond both halves).
            EXPECT_EQ(canvasPixel(w, 3, 3), 0xFF0000u);
            EXPECT_EQ(canvasPixel(w, shownW - 4, shownH - 4), 0xFFFF00u);
            EXPECT_EQ(canvasPixel(w, 3, shownH - 4), 0x0000FFu);
            EXPECT_EQ(canvasPixel(w, shownW - 4, 3), 0x00FF00u);
            expectViewShowsCanvas(w);
            // Above a low canvas the first paint erases with the window's background (an expose
            // copies the canvas alone; the platform keeps what lies beyond it).
            if (shownH < v.cy && when == "painted") {
                EXPECT_EQ(canvasPixel(w, 3, v.cy - 3), background);
            }
        };
        expectPicture("painted");
        surfaceOf(w).fill(Qt::black);
        InvalidateRect(w.Handle(), nullptr, TRUE);
        pump();
        EXPECT_EQ(w.paints, 1) << k.name;
        expectPicture("exposed");
        pixeltest::artifact(widgetOf(w)->grab().toImage(), k.width < 400 ? "kit_scroll_small_exposed" : "kit_scroll_large_exposed", 1);
    }
}

TEST_F(KitWindowsTest, ScrollBarsFollowTheWindowAndTheCanvasSize)
{
    Canvas w(nullptr, 700, 500);
    w.Size(SIZE{400, 300});
    w.Show();
    pump();
    ASSERT_TRUE(w._oHScrollBar && w._oVScrollBar);
    scrollTo(surfaceWidgetOf(w)->scrollBar(Qt::Horizontal), 100);
    ASSERT_EQ(w._oGraphics->_nScrollOffsX, 700 - w.visibleSize().cx);

    // Grown while scrolled to the right: the next expose clamps the offset and puts the thumb at 100.
    w.Size(SIZE{500, 300});
    pump();
    ASSERT_NE(w._oHScrollBar, nullptr);
    EXPECT_EQ(w._oGraphics->_nScrollOffsX, 700 - w.visibleSize().cx);
    EXPECT_EQ(w._oHScrollBar->ThumbPosition(), 100);
    expectViewShowsCanvas(w);

    // Grown until the canvas fits across: no horizontal bar, offset 0.
    w.Size(SIZE{760, 300});
    pump();
    EXPECT_EQ(w._oHScrollBar, nullptr);
    EXPECT_EQ(surfaceWidgetOf(w)->scrollBar(Qt::Horizontal), nullptr);
    EXPECT_EQ(w._oGraphics->_nScrollOffsX, 0);
    EXPECT_NE(w._oVScrollBar, nullptr);
    EXPECT_EQ(w.paints, 1);

    // paintNew with the same or no size keeps bars and offsets; a new width resets them and makes a
    // new backing bitmap.
    scrollTo(surfaceWidgetOf(w)->scrollBar(Qt::Vertical), 0);
    const LONG offY = w._oGraphics->_nScrollOffsY;
    ASSERT_GT(offY, 0);
    w.paintNew(700, 500);
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(w._oGraphics->_nScrollOffsY, offY);
    expectViewShowsCanvas(w);
    w.paintNew(1500, std::nullopt);
    EXPECT_EQ(w.paints, 3);
    EXPECT_EQ(w._nCanvasWidth, 1500);
    EXPECT_EQ(w._oGraphics->_nWidth, 1500);
    ASSERT_NE(gdiBitmapImage(w._oGraphics->_pRefreshBmp), nullptr);
    EXPECT_EQ(gdiBitmapImage(w._oGraphics->_pRefreshBmp)->width(), 1500);
    ASSERT_TRUE(w._oHScrollBar && w._oVScrollBar);
    EXPECT_EQ(w._oHScrollBar->ThumbPosition(), 0);
    EXPECT_EQ(w._oVScrollBar->ThumbPosition(), 100);
    EXPECT_EQ(w._oGraphics->_nScrollOffsX, 0);
    EXPECT_EQ(w._oGraphics->_nScrollOffsY, 0);
    EXPECT_EQ(w._nHScrollPos, 0);
    EXPECT_EQ(w._nVScrollPos, 0);
    // Sizes that are not greater than 0 are ignored.
    w.paintNew(-5, 0);
    EXPECT_EQ(w._nCanvasWidth, 1500);
    EXPECT_EQ(w._nCanvasHeight, 500);
}

TEST_F(KitWindowsTest, ACanvasSmallerThanTheViewKeepsItsPictureAndTheRestIsErased)
{
    Canvas w(nullptr, 120, 80);
    w._oGraphics->setBackgroundColor(Color(10, 20, 30));
    w.Size(SIZE{300, 200});
    w.Show();
    pump();
    ASSERT_EQ(w.paints, 1);
    EXPECT_EQ(w._oHScrollBar, nullptr);
    EXPECT_EQ(w._oVScrollBar, nullptr);
    // The picture stays where the canvas is (lower left); beyond it, the background.
    EXPECT_EQ(canvasPixel(w, 5, 5), 0xFF0000u);
    EXPECT_EQ(canvasPixel(w, 115, 75), 0xFFFF00u);
    EXPECT_EQ(canvasPixel(w, 200, 5), 0x0A141Eu);
    EXPECT_EQ(canvasPixel(w, 5, 150), 0x0A141Eu);
    // An expose with a bar over a direction without range (cannot divide by zero) only copies.
    w._oHScrollBar = w.EnableHorizontalScroll(true);
    w.Repaint();
    pump();
    EXPECT_EQ(w._oGraphics->_nScrollOffsX, 0);
    EXPECT_EQ(w.paints, 1);
}

TEST_F(KitWindowsTest, ASizingDragOfTheScrollWindowShowsAgainOnceAtItsEnd)
{
    Canvas w(nullptr, 900, 700);
    w.Size(SIZE{400, 300});
    w.Show();
    pump();
    Event sizing(WM_SIZING, 0, 0);
    w.Dispatch(sizing);
    surfaceOf(w).fill(Qt::black);
    w.Repaint();
    pump();
    EXPECT_EQ(surfaceOf(w).pixel(3, surfaceOf(w).height() - 4) & 0xFFFFFFu, 0u); // nothing while sizing
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    w.Dispatch(exit);
    pump();
    EXPECT_EQ(canvasPixel(w, 3, 3), 0xFF0000u);
    EXPECT_EQ(w.paints, 1);
    w.Destroy();
    EXPECT_EQ(w._oGraphics, nullptr);
    EXPECT_EQ(w._oHScrollBar, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Split window

const char* const kPageForm = R"(form GKITPAGE_VO
caption "Page"
font "MS Shell Dlg" 8
size 0 0 150 80
control 101 FixedText FTXTNOTE "Seite" 10 10 100 12
)";

class FormPage : public GDataWindow {
public:
    FormPage(Window* owner) : GDataWindow(owner, "GKITPAGE_VO") {}
    int paints = 0;
    void paint() override
    {
        ++paints;
        _oGraphics->setFillColor(Color(0, 160, 0)).setLineColor(Color(0, 160, 0));
        _oGraphics->paintRectangle(0, 0, _oGraphics->_oDim.cx, _oGraphics->_oDim.cy, 1);
    }
};

QSplitterHandle* firstBar(Window& split, Qt::Orientation orientation)
{
    for (QSplitter* s : widgetOf(split)->findChildren<QSplitter*>())
        if (s->orientation() == orientation && s->count() > 1)
            return s->handle(1);
    return nullptr;
}

void dragBar(QSplitterHandle* bar, int dx, int dy = 0)
{
    const QPointF start(bar->width() / 2.0, bar->height() / 2.0);
    const QPointF end = start + QPointF(dx, dy);
    QMouseEvent press(QEvent::MouseButtonPress, start, bar->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    QMouseEvent move(QEvent::MouseMove, end, bar->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, bar->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &release);
}

TEST_F(KitWindowsTest, SplitWindowLaysOutOnceAfterADragAndRepaintsItsKitPanes)
{
    RegisterLayoutText("GKITPAGE_VO", kPageForm);
    GSplitWindow split(nullptr);
    EXPECT_EQ(split.Alignment(), 2);
    split.Size(SIZE{600, 300});
    split.Layout(SIZE{3, 1});
    Quarters<GChildAppWindow> left(&split);
    Quarters<GChildAppWindow> middle(&split);
    FormPage form(&split);
    split.SetPaneClient(&left, 1);
    split.SetPaneClient(&middle, 2);
    split.SetPaneClient(&form, 3);
    split.Show();
    pump();
    EXPECT_EQ(split._nPaneCount, 3);
    ASSERT_EQ(left.paints, 1);
    ASSERT_EQ(middle.paints, 1);
    EXPECT_TRUE(form.IsVisible());
    const SIZE leftSize = left.Size();

    // The border dragged: nothing is laid out until the drag ends; then one WM_SIZE to itself and one
    // repaint of each kit pane (for its new size).
    Messages spy(split.Handle());
    Event sizing(WM_SIZING, 0, 0);
    split.Dispatch(sizing);
    surfaceWidgetOf(split)->resize(750, 320);
    pump();
    EXPECT_EQ(left.Size().cx, leftSize.cx);
    EXPECT_EQ(left.paints, 1);
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    split.Dispatch(exit);
    pump();
    EXPECT_EQ(spy.count(WM_SIZE), 1);
    ASSERT_FALSE(spy.seen.empty());
    EXPECT_EQ(spy.seen.front().wParam, SIZE_RESTORED);
    EXPECT_EQ(spy.seen.front().lParam, 0);
    EXPECT_GT(left.Size().cx, leftSize.cx);
    EXPECT_EQ(left.paints, 2);
    EXPECT_EQ(middle.paints, 2);
    // A move without sizing does nothing.
    split.Dispatch(exit);
    pump();
    EXPECT_EQ(spy.count(WM_SIZE), 1);

    // A split bar moved and let go: the panes take their new sizes once, at the release, and each
    // kit pane (the form too) repaints once.
    QSplitterHandle* bar = firstBar(split, Qt::Horizontal);
    ASSERT_NE(bar, nullptr);
    const LONG before = left.Size().cx;
    const int formPaints = form.paints;
    const QImage formPicture = surfaceOf(form).copy();
    surfaceOf(form).fill(Qt::black);
    spy.seen.clear();
    dragBar(bar, 60);
    EXPECT_EQ(spy.count(WM_LBUTTONUP), 1);
    EXPECT_EQ(spy.seen.back().wParam, 99u);
    EXPECT_EQ(spy.seen.back().lParam, 99);
    pump();
    EXPECT_EQ(left.Size().cx, before + 60);
    EXPECT_EQ(left.paints, 3);
    EXPECT_EQ(middle.paints, 3);
    // The form kept its size: it shows its picture again from its backing bitmap.
    EXPECT_EQ(form.paints, formPaints);
    EXPECT_EQ(surfaceOf(form), formPicture);
    EXPECT_EQ(canvasPixel(left, left.CanvasArea().right - 2, 2), 0x00FF00u);
    pixeltest::artifact(widgetOf(split)->grab().toImage(), "kit_split_window", 1);

    // Any other button-up reaches only the platform.
    Event up(WM_LBUTTONUP, 1, 1);
    split.Dispatch(up);
    pump();
    EXPECT_EQ(left.paints, 3);
}

TEST_F(KitWindowsTest, SplitWindowPaneCountIsTheLayoutAfterShow)
{
    struct Case {
        SIZE layout;
        int panes;
    };
    for (const Case c : {Case{SIZE{2, 2}, 4}, Case{SIZE{1, 3}, 3}}) {
        GSplitWindow split(nullptr, false, true, 2);
        split.Layout(c.layout);
        EXPECT_EQ(split._nPaneCount, 0);
        split.Show();
        EXPECT_EQ(split._nPaneCount, c.panes);
        EXPECT_EQ(split.GetPaneClient(c.panes + 1), nullptr);
    }
}

TEST_F(KitWindowsTest, SplitWindowDragFlagsGovernTheirOwnBars)
{
    // A 2 x 2 split with one flag off: the bars between columns follow the horizontal flag, the bars
    // between rows the vertical one; a bar that may not be dragged keeps its place.
    struct Case {
        bool horizontal, vertical;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::string("horizontal ") + (c.horizontal ? "on" : "off") + ", vertical " +
                     (c.vertical ? "on" : "off"));
        GSplitWindow split(nullptr, c.horizontal, c.vertical, 2);
        split.Size(SIZE{400, 300});
        split.Layout(SIZE{2, 2});
        split.Show();
        pump();
        QSplitterHandle* columnBar = firstBar(split, Qt::Horizontal);
        QSplitterHandle* rowBar = firstBar(split, Qt::Vertical);
        ASSERT_NE(columnBar, nullptr);
        ASSERT_NE(rowBar, nullptr);
        const QList<int> columns = columnBar->splitter()->sizes();
        const QList<int> rowSizes = rowBar->splitter()->sizes();
        dragBar(columnBar, 40);
        pump();
        dragBar(rowBar, 0, 30);
        pump();
        const int columnMoved = columnBar->splitter()->sizes().front() - columns.front();
        const int rowMoved = rowBar->splitter()->sizes().front() - rowSizes.front();
        EXPECT_EQ(columnMoved, c.horizontal ? 40 : 0);
        EXPECT_EQ(rowMoved, c.vertical ? 30 : 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Tab window

TEST_F(KitWindowsTest, ASelectedTabShowsItsPageFittedIntoTheDisplayArea)
{
    RegisterLayoutText("GKITPAGE_VO", kPageForm);
    GTabWindow tabs(nullptr);
    tabs.Size(SIZE{400, 300});
    ASSERT_NE(tabs._oTabControl, nullptr);
    EXPECT_EQ(tabs._oTabControl->ControlID(), 100);
    EXPECT_EQ(tabs._oTabControl->NameSym(), "TABCONTROL");
    FormPage first(&tabs);
    FormPage second(&tabs);
    Quarters<GChildAppWindow> third(&tabs);
    tabs._oTabControl->AppendTab("ONE", "One", &first);
    tabs._oTabControl->AppendTab("TWO", "Two", &second);
    tabs._oTabControl->AppendTab("THREE", "Three", &third);
    tabs.Show();
    pump();
    // The tab control fills the window.
    RECT tc{};
    GetWindowRect(tabs._oTabControl->Handle(), &tc);
    EXPECT_EQ(tc.right - tc.left, tabs.CanvasArea().right);
    EXPECT_TRUE(first.IsVisible());
    EXPECT_FALSE(second.IsVisible());

    // Choosing tab two: the page lies at (left - 1, top) of the display area, one pixel lower than
    // it, and repaints itself.
    const int paints = second.paints;
    widgetOf(*tabs._oTabControl)->findChild<QTabBar*>()->setCurrentIndex(1);
    pump();
    EXPECT_EQ(tabs._oTabControl->SelectedTab(), "TWO");
    EXPECT_TRUE(second.IsVisible());
    EXPECT_FALSE(first.IsVisible());
    RECT display{};
    GetWindowRect(tabs._oTabControl->Handle(), &display);
    SendMessage(tabs._oTabControl->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    ASSERT_GT(display.top, tc.top); // the tabs take room at the top
    RECT page{};
    GetWindowRect(second.Handle(), &page);
    EXPECT_EQ(page.left, display.left - 1);
    EXPECT_EQ(page.top, display.top);
    EXPECT_EQ(page.right - page.left, display.right - display.left);
    EXPECT_EQ(page.bottom - page.top, display.bottom - display.top - 1);
    EXPECT_GT(second.paints, paints);
    EXPECT_EQ(canvasPixel(second, 3, 3), 0x00A000u);
    pixeltest::artifact(widgetOf(tabs)->grab().toImage(), "kit_tab_window", 1);
    // Maximised or restored, the window fits its form page again.
    SetWindowPos(second.Handle(), nullptr, 40, 50, 100, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    Event maximise(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    tabs.Dispatch(maximise);
    RECT refit{};
    GetWindowRect(second.Handle(), &refit);
    EXPECT_EQ(refit.left, display.left - 1);
    EXPECT_EQ(refit.bottom - refit.top, display.bottom - display.top - 1);

    // A kit page that is not a form window is shown in the display area and painted.
    tabs._oTabControl->SelectTab("THREE");
    pump();
    EXPECT_TRUE(third.IsVisible());
    EXPECT_GE(third.paints, 1);
    RECT area{};
    GetWindowRect(third.Handle(), &area);
    EXPECT_EQ(area.top, display.top);

    // A drag of the border: nothing is laid out until its end; then the control fills the window
    // again and the form page is fitted anew.
    tabs._oTabControl->SelectTab("ONE");
    pump();
    const LONG widthBefore = tc.right - tc.left;
    Event sizing(WM_SIZING, 0, 0);
    tabs.Dispatch(sizing);
    surfaceWidgetOf(tabs)->resize(460, 330);
    pump();
    GetWindowRect(tabs._oTabControl->Handle(), &tc);
    EXPECT_EQ(tc.right - tc.left, widthBefore);
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    tabs.Dispatch(exit);
    pump();
    GetWindowRect(tabs._oTabControl->Handle(), &tc);
    EXPECT_EQ(tc.right - tc.left, 460);
    display = tc;
    SendMessage(tabs._oTabControl->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    GetWindowRect(first.Handle(), &page);
    EXPECT_EQ(page.left, display.left - 1);
    EXPECT_EQ(page.right - page.left, display.right - display.left);
    EXPECT_EQ(page.bottom - page.top, display.bottom - display.top - 1);
    tabs.Destroy();
    EXPECT_EQ(tabs._oTabControl, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Colour table window

class Palette : public GColorWindow {
public:
    using GColorWindow::GColorWindow;
    std::vector<int> changes;
    int colorChanged(int number) override
    {
        changes.push_back(number);
        return number;
    }
};

Event leftUp(int x, int y)
{
    Event e(WM_LBUTTONUP, 0, 0);
    e.canvasPoint = POINT{x, y};
    return e;
}

TEST_F(KitWindowsTest, ColourWindowShowsTheWholeTableAndPicksWithTheLeftButton)
{
    GNCOLORNUMBER = 16;
    Palette w(nullptr);
    EXPECT_EQ(w.Caption(), "Color Window - Current color number is 16");
    EXPECT_EQ(w.Size().cx, 512);
    w.Show();
    pump();
    const auto& table = gaFarbTabelle();
    ASSERT_EQ(table.size(), 411u);
    ASSERT_EQ(w._aCells.size(), 411u);
    const RECT client = w.CanvasArea();
    const LONG W = client.right, H = client.bottom;
    // 20 columns, 21 rows; the first cell at the upper left, the 21st starts the second row.
    EXPECT_EQ(w._aCells[0].left, 0);
    EXPECT_EQ(w._aCells[0].top, H - 1);
    EXPECT_EQ(w._aCells[20].left, 0);
    EXPECT_EQ(w._aCells[20].top, w._aCells[0].top - (w._aCells[0].height - 1));
    EXPECT_EQ(w._aCells[19].left + w._aCells[19].width, W);
    EXPECT_EQ(w._aCells[400].left, 0);
    EXPECT_EQ(w._aCells[410].left, w._aCells[409].left + w._aCells[409].width - 1);
    // The current-colour field takes the rest of the last row.
    EXPECT_EQ(w._nCurrentX, w._aCells[410].left + w._aCells[410].width - 1);
    EXPECT_EQ(w._nCurrentY, w._aCells[400].top);
    EXPECT_EQ(w._nCurrentWidth, W - w._nCurrentX - 1);
    // A few cells show their colour (inside the outline, beside the number).
    for (const int k : {1, 7, 15, 16, 100, 255, 400, 411}) {
        const ColorCell& c = w._aCells[k - 1];
        const ColorEntry& e = table[k - 1];
        EXPECT_EQ(canvasPixel(w, c.left + 2, c.top - 2), qRgb(e.red, e.green, e.blue) & 0xFFFFFFu) << k;
        EXPECT_EQ(canvasPixel(w, c.left, c.top), 0u) << "outline of " << k;
    }
    const ColorEntry& black = table[15];
    EXPECT_EQ(canvasPixel(w, w._nCurrentX + 2, w._nCurrentY - 2), qRgb(black.red, black.green, black.blue) & 0xFFFFFFu);
    pixeltest::artifact(surfaceOf(w), "kit_color_window", 1);

    // Cell 5 picked: number, caption, only the field redrawn in colour 5, the hook called once.
    const ColorCell& five = w._aCells[4];
    const ColorCell& one = w._aCells[0];
    surfaceOf(w).fill(Qt::black);
    Event click = leftUp(five.left + 3, five.top - 3);
    w.Dispatch(click);
    EXPECT_EQ(GNCOLORNUMBER, 5);
    EXPECT_EQ(w.Caption(), "Color Window - Current color number is 5");
    EXPECT_EQ(w.changes, std::vector<int>{5});
    const ColorEntry& e5 = table[4];
    EXPECT_EQ(canvasPixel(w, w._nCurrentX + 2, w._nCurrentY - 2), qRgb(e5.red, e5.green, e5.blue) & 0xFFFFFFu);
    EXPECT_EQ(canvasPixel(w, one.left + 2, one.top - 2), 0u); // the grid was not drawn again
    // The same cell again, the field, another button: nothing.
    w.Dispatch(click);
    Event inField = leftUp(w._nCurrentX + 5, w._nCurrentY - 5);
    w.Dispatch(inField);
    Event right(WM_RBUTTONUP, 0, 0);
    right.canvasPoint = POINT{one.left + 3, one.top - 3};
    w.Dispatch(right);
    EXPECT_EQ(w.changes, std::vector<int>{5});
    EXPECT_EQ(GNCOLORNUMBER, 5);

    // Shared borders belong to the lower number: between 1 and 2 across, between 1 and 21 down.
    Event border12 = leftUp(w._aCells[1].left, one.top - 3);
    w.Dispatch(border12);
    EXPECT_EQ(GNCOLORNUMBER, 1);
    Event toTwo = leftUp(w._aCells[1].left + 1, one.top - 3);
    w.Dispatch(toTwo);
    EXPECT_EQ(GNCOLORNUMBER, 2);
    Event border121 = leftUp(one.left + 3, w._aCells[20].top);
    w.Dispatch(border121);
    EXPECT_EQ(GNCOLORNUMBER, 1);
    EXPECT_EQ(w.changes, (std::vector<int>{5, 1, 2, 1}));

    // A new window takes over the current number; drawing on another context rebuilds the cells
    // for that canvas.
    Palette other(nullptr);
    EXPECT_EQ(other.Caption(), "Color Window - Current color number is 1");
    TestMemoryDevice memory(300, 210);
    Graphics g(&memory);
    w.paint(&g);
    ASSERT_EQ(w._aCells.size(), 411u);
    EXPECT_EQ(w._aCells[0].top, 209);
    EXPECT_EQ(w._aCells[19].left + w._aCells[19].width, 300);
    const ColorEntry& e7 = table[6];
    EXPECT_EQ(pixeltest::at(memory.image(), w._aCells[6].left + 2, w._aCells[6].top - 2),
              RGB(e7.red, e7.green, e7.blue));
    w.Destroy();
    EXPECT_TRUE(w._aCells.empty());
}

// The pixels of the current-colour field that differ from its fill.
int fieldPixelsNotFilled(GColorWindow& w, int code)
{
    const ColorEntry& e = gaFarbTabelle()[static_cast<std::size_t>(code) - 1];
    const QRgb fill = qRgb(e.red, e.green, e.blue) & 0xFFFFFFu;
    int other = 0;
    for (LONG x = w._nCurrentX + 1; x < w._nCurrentX + w._nCurrentWidth; ++x)
        for (LONG y = w._nCurrentY - w._nCurrentHeight + 1; y < w._nCurrentY; ++y)
            other += canvasPixel(w, x, y) != fill ? 1 : 0;
    return other;
}

TEST_F(KitWindowsTest, ANarrowCurrentColourFieldIsFilledWithoutItsText)
{
    GNCOLORNUMBER = 3;
    {
        Palette w(nullptr);
        w.Show();
        pump();
        EXPECT_GT(fieldPixelsNotFilled(w, 3), 0); // nine cells wide: the text fits
    }
    // A table of 419 colours leaves room for one cell only.
    auto& table = gaFarbTabelle();
    const std::vector<ColorEntry> standard = table;
    table.insert(table.end(), standard.begin(), standard.begin() + 8);
    Palette w(nullptr);
    w.Show();
    pump();
    EXPECT_EQ(w._aCells.size(), 419u);
    EXPECT_LT(w._nCurrentWidth, w._oGraphics->getStringWidth("Current Color"));
    EXPECT_EQ(fieldPixelsNotFilled(w, 3), 0);
    table = standard;
}

} // namespace
