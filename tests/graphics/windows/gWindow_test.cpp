// The graphic window bases: first expose paints, same-size exposes restore from the backing bitmap,
// small canvases are not painted, drags paint once, timer 1 ticks, children hear HINTERGRUNDNEU;
// the transparent form windows show their painted background through their texts.
#include "graphics/windows/gChildAppWindow.h"
#include "graphics/windows/gDataWindow.h"
#include "graphics/windows/gDialogWindow.h"
#include "graphics/windows/gTopAppWindow.h"
#include "platform/gui/application.h"
#include "platform/gui/controlBackground.h"
#include "platform/gui/timerClock.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/gui/window_qt.h"
#include "platform/gdi/bitmapPixels.h"
#include "tests/graphics/testDevices.h"

#include <QApplication>
#include <QLabel>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

void pump()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

QImage& surfaceOf(Window& w) { return surfaceWidgetOf(w)->surface(); }

// Paints its canvas red with a blue box at 10/10 (y up), and counts its paints.
template <class Base>
class Painter : public Base {
public:
    using Base::Base;
    int paints = 0;
    int ticks = 0;
    UINT lastInterval = 0;
    void paint() override
    {
        ++paints;
        this->_oGraphics->setFillColor(Color(255, 0, 0)).setLineColor(Color(255, 0, 0));
        this->_oGraphics->paintRectangle(0, 0, this->_oGraphics->_oDim.cx, this->_oGraphics->_oDim.cy, 1);
        this->_oGraphics->setFillColor(Color(0, 0, 255)).setLineColor(Color(0, 0, 255));
        this->_oGraphics->paintRectangle(10, 10, 20, 20, 1);
    }
    void timerEvent(UINT ms) override
    {
        ++ticks;
        lastInterval = ms;
    }
};

// A self-painting child: counts the HINTERGRUNDNEU messages it gets.
class SelfPainting : public ChildAppWindow, public PaintNewTarget {
public:
    explicit SelfPainting(Window* owner) : ChildAppWindow(owner) {}
    int notes = 0;
    void paintNew() override {}
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == WM_USER && e.wParam == gwindow::HINTERGRUNDNEU)
            ++notes;
        return ChildAppWindow::Dispatch(e);
    }
};

class GWindowTest : public ::testing::Test {
protected:
    void SetUp() override { TimerClock::UseManual(true); }
    void TearDown() override { TimerClock::UseManual(false); }
};

// Pixel of the surface at canvas point (x, y), y up.
QRgb canvasPixel(Window& w, int x, int y)
{
    QImage& s = surfaceOf(w);
    return s.pixel(x, s.height() - 1 - y) & 0xFFFFFFu;
}

TEST_F(GWindowTest, FirstExposePaintsAndSameSizeExposesRestoreFromTheBackingBitmap)
{
    Painter<GTopAppWindow> w(nullptr);
    w.Size(SIZE{200, 150});
    w.Show();
    pump();
    ASSERT_EQ(w.paints, 1);
    const RECT client = w.CanvasArea();
    EXPECT_EQ(w.lastWidth(), client.right);
    EXPECT_EQ(w.lastHeight(), client.bottom);
    EXPECT_EQ(canvasPixel(w, 15, 15), 0x0000FFu);
    EXPECT_EQ(canvasPixel(w, 50, 50), 0xFF0000u);
    // Spoil the surface behind the kit's back, then expose: restored by copying, without paint().
    const QImage painted = surfaceOf(w).copy();
    surfaceOf(w).fill(Qt::green);
    w.Repaint();
    pump();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(surfaceOf(w), painted);
    // Part of the window: only that area comes back.
    surfaceOf(w).fill(Qt::green);
    RECT part{0, 0, 30, 20};
    InvalidateRect(w.Handle(), &part, TRUE);
    pump();
    EXPECT_EQ(w.paints, 1);
    EXPECT_EQ(surfaceOf(w).pixel(5, 5) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(surfaceOf(w).pixel(100, 100) & 0xFFFFFFu, 0x00FF00u);
    // paintNew paints again at once.
    w.paintNew();
    EXPECT_EQ(w.paints, 2);
    // What the class library's controls ask of their owner.
    EXPECT_EQ(kitScreenGraphics(&w), w._oGraphics);
    EXPECT_EQ(kitTransparentFormGraphics(&w), nullptr);
}

// Paints a box, then changes the background colour in the middle of its paint.
class ColourChanger : public GChildAppWindow {
public:
    using GChildAppWindow::GChildAppWindow;
    void paint() override
    {
        _oGraphics->setFillColor(Color(0, 0, 255)).setLineColor(Color(0, 0, 255)).paintRectangle(0, 0, 20, 20, 1);
        _oGraphics->setBackgroundColor(Color(0, 255, 0));
        _oGraphics->setFillColor(Color(255, 0, 0)).setLineColor(Color(255, 0, 0)).paintRectangle(30, 0, 20, 20, 1);
    }
};

TEST_F(GWindowTest, ABackgroundColourChangedWhilePaintingKeepsWhatWasPainted)
{
    ColourChanger w(nullptr);
    w.Size(SIZE{120, 90});
    w.Show();
    pump();
    QImage& s = surfaceOf(w);
    EXPECT_EQ(canvasPixel(w, 5, 5), 0x0000FFu);
    EXPECT_EQ(canvasPixel(w, 35, 5), 0xFF0000u);
    QImage* b = gdiBitmapImage(w._oGraphics->_pRefreshBmp);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pixel(5, b->height() - 6) & 0xFFFFFFu, s.pixel(5, s.height() - 6) & 0xFFFFFFu);
    // The next full repaint starts from the new colour.
    w.paintNew();
    EXPECT_EQ(canvasPixel(w, 100, 80), 0x00FF00u);
}

TEST_F(GWindowTest, CanvasesOfTenPixelsOrLessAreNotPainted)
{
    struct Case {
        int w, h;
        int paints;
    };
    for (const Case c : {Case{10, 200, 0}, Case{200, 10, 0}, Case{11, 11, 1}}) {
        Painter<GChildAppWindow> w(nullptr);
        w.Show();
        pump();
        const int before = w.paints;
        surfaceWidgetOf(w)->setFixedSize(c.w, c.h);
        pump();
        EXPECT_EQ(w.paints - before, c.paints) << c.w << "x" << c.h;
    }
}

TEST_F(GWindowTest, ADragPaintsOnceAtItsEndAndRestoreRepaints)
{
    Painter<GTopAppWindow> w(nullptr);
    w.Size(SIZE{200, 150});
    w.Show();
    pump();
    ASSERT_EQ(w.paints, 1);
    Event sizing(WM_SIZING, 0, 0);
    w.Dispatch(sizing);
    EXPECT_TRUE(w.isSizing());
    surfaceWidgetOf(w)->resize(220, 170);
    pump();
    EXPECT_EQ(w.paints, 1); // nothing while the drag runs
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    w.Dispatch(exit);
    pump();
    EXPECT_EQ(w.paints, 2);
    EXPECT_FALSE(w.isSizing());
    // A move alone (no WM_SIZING) paints nothing.
    w.Dispatch(exit);
    pump();
    EXPECT_EQ(w.paints, 2);
    // Restore and maximise only copy back (the size is unchanged).
    Event restore(WM_SYSCOMMAND, SC_RESTORE, 0);
    w.Dispatch(restore);
    pump();
    EXPECT_EQ(w.paints, 2);
}

TEST_F(GWindowTest, TimerOneTicksUntilStopped)
{
    Painter<GChildAppWindow> w(nullptr);
    w.Show();
    pump();
    w.setTimer(333);
    TimerClock::Advance(1000);
    pump();
    EXPECT_EQ(w.ticks, 3);
    EXPECT_EQ(w.lastInterval, 333u);
    // A WM_TIMER of another id does not tick.
    Event other(WM_TIMER, 2, 0);
    w.Dispatch(other);
    EXPECT_EQ(w.ticks, 3);
    w.setTimer(0);
    TimerClock::Advance(1000);
    pump();
    EXPECT_EQ(w.ticks, 3);
    w.setTimer(100);
    w.Destroy();
    EXPECT_EQ(w._oGraphics, nullptr);
    EXPECT_EQ(w.timerInterval(), 0u);
    TimerClock::Advance(1000);
    pump();
    EXPECT_EQ(w.ticks, 3);
}

TEST_F(GWindowTest, SelfPaintingChildrenHearOfANewBackground)
{
    Painter<GTopAppWindow> w(nullptr);
    w.Size(SIZE{300, 200});
    auto inside = std::make_unique<SelfPainting>(&w);
    auto outside = std::make_unique<SelfPainting>(&w);
    auto hidden = std::make_unique<SelfPainting>(&w);
    inside->Origin(POINT{10, 10});
    inside->Size(SIZE{20, 20});
    outside->Origin(POINT{200, 150});
    outside->Size(SIZE{20, 20});
    hidden->Origin(POINT{10, 10});
    hidden->Size(SIZE{20, 20});
    inside->Show();
    outside->Show();
    w.Show();
    pump();
    hidden->Hide();
    const int i0 = inside->notes, o0 = outside->notes, h0 = hidden->notes;
    w.paintNew();
    EXPECT_EQ(inside->notes, i0 + 1);
    EXPECT_EQ(outside->notes, o0 + 1);
    EXPECT_EQ(hidden->notes, h0);
    // An expose of the lower-left corner: only the child there.
    const RECT client = w.CanvasArea();
    Event expose(WM_PAINT, 0, 0);
    expose.rcArea = RECT{0, client.bottom - 50, 50, client.bottom};
    w.Expose(expose);
    EXPECT_EQ(w.paints, 2);
    EXPECT_EQ(inside->notes, i0 + 2);
    EXPECT_EQ(outside->notes, o0 + 1);
    EXPECT_EQ(hidden->notes, h0);
}

const char* const kForm = R"(form GWINTEST_VO
caption "Test"
font "MS Shell Dlg" 8
size 0 0 200 120
control 101 FixedText FTXTHINWEIS "Hinweis" 10 10 100 12
control 102 CheckBox CBXWAHL "Wahl" 10 30 80 12
control 103 HorizontalSlider SLIDER "" 10 50 100 14
control 104 MultiLineEdit MLETEXT "" 10 70 100 30 readonly
)";

// Paints a green background.
template <class Base>
class FormPainter : public Base {
public:
    using Base::Base;
    int paints = 0;
    void paint() override
    {
        ++paints;
        this->_oGraphics->setFillColor(Color(0, 160, 0)).setLineColor(Color(0, 160, 0));
        this->_oGraphics->paintRectangle(0, 0, this->_oGraphics->_oDim.cx, this->_oGraphics->_oDim.cy, 1);
    }
};

// Sets its background colour in paint(), as the program's dialogs do, then paints over the canvas.
class ColouredForm : public FormPainter<GDialogWindow> {
public:
    using FormPainter<GDialogWindow>::FormPainter;
    COLORREF colour = RGB(153, 204, 153);
    void paint() override
    {
        _oGraphics->setBackgroundColor(Color(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        FormPainter<GDialogWindow>::paint();
    }
};

TEST_F(GWindowTest, ABackgroundSetInPaintReachesTheSlidersOfTheSameRepaint)
{
    RegisterLayoutText("GWINTEST_VO", kForm);
    ColouredForm d(nullptr, "GWINTEST_VO", false);
    d.postInit();
    d.Show();
    pump();
    ASSERT_EQ(d.paints, 1);
    QWidget* slider = widgetOf(*d.ControlByID(103));
    EXPECT_EQ(slider->palette().color(QPalette::Window).rgb() & 0xFFFFFFu, 0x99CC99u);
    // What paint() drew is not wiped by the colour change.
    EXPECT_EQ(surfaceOf(d).pixel(2, 2) & 0xFFFFFFu, 0x00A000u);
    d.colour = RGB(10, 20, 30);
    d.paintNew();
    EXPECT_EQ(slider->palette().color(QPalette::Window).rgb() & 0xFFFFFFu, 0x0A141Eu);
    EXPECT_EQ(surfaceOf(d).pixel(2, 2) & 0xFFFFFFu, 0x00A000u);
}

TEST_F(GWindowTest, FormWindowsShowTheirBackgroundThroughTexts)
{
    RegisterLayoutText("GWINTEST_VO", kForm);
    FormPainter<GDialogWindow> d(nullptr, "GWINTEST_VO", false);
    ASSERT_TRUE(d.LayoutError().empty()) << d.LayoutError();
    EXPECT_EQ(d._oGraphics->_nBackgrColor, RGB(255, 255, 255));
    d.postInit();
    d.Show();
    pump();
    ASSERT_EQ(d.paints, 1);
    Control* text = d.ControlByID(101);
    Control* check = d.ControlByID(102);
    Control* slider = d.ControlByID(103);
    Control* edit = d.ControlByID(104);
    ASSERT_TRUE(text && check && slider && edit);
    EXPECT_EQ(check->GetExStyle() & gwindow::WS_EX_TRANSPARENT, gwindow::WS_EX_TRANSPARENT);
    EXPECT_FALSE(ControlFillsBackground(*text));
    EXPECT_TRUE(ControlFillsBackground(*slider)); // the background colour
    // The text's widget shows the green surface where it has no glyphs (top-left corner pixel).
    QWidget* window = widgetOf(d);
    const QImage shot = window->grab().toImage();
    QWidget* label = widgetOf(*text);
    const QPoint corner = label->mapTo(window, QPoint(label->width() - 1, 0));
    EXPECT_EQ(shot.pixel(corner) & 0xFFFFFFu, 0x00A000u);

    d.setTransparent(true, false); // images and sliders back to the platform's colours
    EXPECT_FALSE(ControlFillsBackground(*text));
    EXPECT_TRUE(ControlFillsBackground(*slider));
    EXPECT_EQ(kitTransparentFormGraphics(&d), d._oGraphics);
    d.setTransparent(false, true); // every control opaque
    EXPECT_EQ(kitTransparentFormGraphics(&d), nullptr);
    EXPECT_EQ(kitScreenGraphics(&d), d._oGraphics);
    EXPECT_TRUE(ControlFillsBackground(*text));
    const QImage opaque = window->grab().toImage();
    EXPECT_NE(opaque.pixel(corner) & 0xFFFFFFu, 0x00A000u);
    d.setTransparent();
    EXPECT_TRUE(d._lTransparent);
    EXPECT_TRUE(d._lBackgroundColor);

    // WM_ERASEBKGND and WM_PAINT answer 1; activation repaints; focus flag follows activation.
    Event erase(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(d.Dispatch(erase), 1);
    Event deact(WM_ACTIVATE, WA_INACTIVE, 0);
    d.Dispatch(deact);
    EXPECT_FALSE(d._lHasFocus);
    Event act(WM_ACTIVATE, WA_ACTIVE, 0);
    d.Dispatch(act);
    EXPECT_TRUE(d._lHasFocus);
    // A pure move repaints a form window (copy from the backing, no paint()).
    Event exit(WM_EXITSIZEMOVE, 0, 0);
    d.Dispatch(exit);
    pump();
    EXPECT_EQ(d.paints, 1);
    d.Destroy();
    EXPECT_EQ(d._oGraphics, nullptr);
    EXPECT_EQ(d._pTransBrush, nullptr);
}

TEST_F(GWindowTest, DataWindowsStartLightGrey)
{
    RegisterLayoutText("GWINTEST_VO", kForm);
    FormPainter<GDataWindow> d(nullptr, "GWINTEST_VO");
    EXPECT_EQ(d._oGraphics->_nBackgrColor, RGB(192, 192, 192));
    EXPECT_EQ(d._nDeviceTyp, 0);
    d.postInit();
    d.Show();
    pump();
    EXPECT_EQ(d.paints, 1);
    EXPECT_EQ(surfaceOf(d).pixel(2, 2) & 0xFFFFFFu, 0x00A000u);
}

} // namespace

namespace {

// A canvas whose drawings of bitmaps show the busy pointer on a window of its own.
class PointerDevice : public TestMemoryDevice {
public:
    explicit PointerDevice(Window* w) : TestMemoryDevice(20, 20), window(w) {}
    Window* pointerWindow() override
    {
        ++asked;
        return window;
    }
    Window* window;
    int asked = 0;
};

} // namespace

TEST_F(GWindowTest, BitmapDrawingShowsTheBusyPointerAndPutsTheOldOneBack)
{
    ChildAppWindow owner(nullptr);
    owner.SetPointer(IDC_HAND);
    PointerDevice d(&owner);
    Graphics g(&d);
    PixelBuffer red(4, 4, 0xFFFF0000u);
    HBITMAP bmp = gdiBitmapFromPixels(red);
    g.paintBmpCanvas(ImageSource(bmp));
    DeleteObject(bmp);
    g.paintBmpCanvas(ImageSource("no such picture")); // no bitmap: the pointer still switches
    EXPECT_EQ(d.asked, 2);
    EXPECT_EQ(d.image().pixel(10, 10) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(widgetOf(owner)->cursor().shape(), Qt::PointingHandCursor);
}

namespace {
// Asks for a full repaint from inside its first paint (what a message handled during paint() may do).
template <class Base>
class AsksAgain : public Painter<Base> {
public:
    using Painter<Base>::Painter;
    void paint() override
    {
        Painter<Base>::paint();
        if (this->paints == 1)
            this->paintNew();
    }
};
} // namespace

TEST_F(GWindowTest, ARepaintAskedForDuringAnExposePaintIsNotLost)
{
    AsksAgain<GChildAppWindow> w(nullptr);
    w.Size(SIZE{120, 90});
    w.Show();
    pump();
    EXPECT_EQ(w.paints, 2);

    RegisterLayoutText("GWINTEST_VO", kForm);
    AsksAgain<GDialogWindow> d(nullptr, "GWINTEST_VO", false);
    d.Show();
    pump();
    EXPECT_EQ(d.paints, 2);
}

namespace {
// Paints as Painter does, then hands messages on three times (as a long drawing does between its
// columns), the action of the test running at the first; records the canvas of each paint and
// whether it was told that another full repaint is to follow.
class HandsMessagesOn : public Painter<GChildAppWindow> {
public:
    using Painter<GChildAppWindow>::Painter;
    std::function<void()> action;
    std::vector<SIZE> canvases;
    std::vector<bool> overtaken;
    void paint() override
    {
        Painter<GChildAppWindow>::paint();
        canvases.push_back(_oGraphics->_oDim);
        for (int i = 0; i < 3; ++i) {
            if (i == 0 && paints == 1 && action)
                action();
            ApplicationExec(EXECWHILEEVENT);
        }
        overtaken.push_back(repaintAskedMeanwhile());
    }
};
} // namespace

// A canvas that changes size while a full repaint hands messages on is painted again at once, at its
// new size, before paintNew returns; the paint that was overtaken knows it. An expose of the size
// being painted only restores from the backing bitmap.
TEST_F(GWindowTest, ACanvasResizedWhileAPaintHandsMessagesOnIsPaintedAgainAtOnce)
{
    struct Case {
        const char* what;
        bool resize;
        int paints;
    };
    for (const Case c : {Case{"resized", true, 2}, Case{"exposed at its size", false, 1}}) {
        HandsMessagesOn w(nullptr);
        w.Size(SIZE{160, 120});
        w.Show();
        pump();
        w.canvases.clear();
        w.overtaken.clear();
        w.paints = 0;
        w.action = [&w, c] {
            if (c.resize)
                w.Size(SIZE{220, 150});
            else
                w.Repaint();
        };
        w.paintNew();
        const RECT area = w.CanvasArea();
        const SIZE now{area.right - area.left, area.bottom - area.top};
        ASSERT_EQ(w.paints, c.paints) << c.what;
        EXPECT_EQ(w.canvases.back().cx, now.cx) << c.what;
        EXPECT_EQ(w.canvases.back().cy, now.cy) << c.what;
        EXPECT_EQ(w.overtaken.front(), c.resize) << c.what;
        EXPECT_FALSE(w.overtaken.back()) << c.what;
        EXPECT_EQ(w.lastWidth(), now.cx) << c.what;
        EXPECT_EQ(w.lastHeight(), now.cy) << c.what;
        EXPECT_FALSE(w.isPaintingInFull());
        // The canvas shows the last paint whole: red up to its top right corner, the blue box 10
        // pixels from its bottom left; so does its backing bitmap.
        EXPECT_EQ(canvasPixel(w, now.cx - 1, now.cy - 1), 0xFF0000u) << c.what;
        EXPECT_EQ(canvasPixel(w, 15, 15), 0x0000FFu) << c.what;
        QImage* b = gdiBitmapImage(w._oGraphics->_pRefreshBmp);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->size(), surfaceOf(w).size()) << c.what;
        pump();
        EXPECT_EQ(w.paints, c.paints) << c.what; // nothing follows afterwards
    }
}
