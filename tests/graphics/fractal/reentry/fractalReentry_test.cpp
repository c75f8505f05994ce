// Interruptible fractal renders on a real window and a real event loop: a newer render started from
// a message the older one hands on stops the older one, which draws nothing more and runs neither its
// zoom nor its frame; the window closed, resized or the application asked to quit in the middle of a
// render end that render cleanly. Run under the sanitizers too (its own program for that).
#include "../../testDevices.h"
#include "graphics/fractal/objectFractal.h"
#include "graphics/windows/gTopAppWindow.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/gui/application.h"

#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void pump()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

Array paramsWith(std::initializer_list<std::pair<int, double>> set)
{
    auto a = std::make_shared<std::vector<ArrayValue>>(kFractalParameterCount);
    for (const auto& [e, v] : set)
        (*a)[static_cast<std::size_t>(e - 1)].v = v;
    return a;
}

// The older render: every pixel black, automatic zoom with its frame.
Array olderParams()
{
    return paramsWith({{11, 1}, {14, 1}, {18, 1}, {21, 1}});
}
// The newer render: palette colours everywhere, no zoom.
Array newerParams()
{
    return paramsWith({{11, 6}, {14, 6}});
}

constexpr int kW = 80, kH = 60;

// A kit window whose paint() runs the newer render (when asked to).
class FractalWindow : public GTopAppWindow
{
  public:
    FractalWindow() : GTopAppWindow(nullptr) {}
    bool renderOnPaint = false;
    void paint() override
    {
        if (renderOnPaint)
            _oGraphics->paintFractal(0, 0, kW, kH, 0, newerParams(), true);
    }
};

// Runs f when the k-th pass of the message queue from now handles it (each pass hands on what was
// posted before it began, so the chain advances one hop per pass).
void afterPasses(int k, std::function<void()> f)
{
    if (k <= 1) {
        QTimer::singleShot(0, std::move(f));
        return;
    }
    QTimer::singleShot(0, [k, f = std::move(f)]() mutable { afterPasses(k - 1, std::move(f)); });
}

// The render's area (lower-left kW x kH) of the context's backing bitmap.
QImage backing(const Graphics& g)
{
    const QImage* img = gdiBitmapImage(g._pRefreshBmp);
    if (!img || img->width() < kW || img->height() < kH)
        return QImage();
    return img->copy(0, img->height() - kH, kW, kH).convertToFormat(QImage::Format_RGB32);
}

// The newer render's picture alone, drawn on a memory canvas of the same size.
QImage newerAlone()
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(0xff123456u);
    struct Device : GraphicsDevice
    {
        HDC dc;
        int deviceType() const override { return 2; }
        BoundingBox canvasArea() const override { return BoundingBox(0, 0, kW, kH); }
        void draw(ObjectShape& o) override { o.drawWith(nullptr); }
        HDC bitmapDc() const override { return dc; }
    } device;
    device.dc = gdiCreateDcForImage(&image);
    SetMapMode(device.dc, MM_ANISOTROPIC);
    SetWindowExtEx(device.dc, kW, -kH, nullptr);
    SetViewportOrgEx(device.dc, 0, kH - 1, nullptr);
    SetViewportExtEx(device.dc, kW, kH, nullptr);
    {
        Graphics g(&device);
        g.paintFractal(0, 0, kW, kH, 0, newerParams());
    }
    DeleteDC(device.dc);
    return image;
}

bool slotsFree()
{
    for (const FractalSlot& s : fractalSlots())
        if (s.device != nullptr || s.render != nullptr)
            return false;
    return true;
}

class FractalReentry : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ObjectFractal::setPumpInterval(std::chrono::microseconds(0));
        window = std::make_unique<FractalWindow>();
        window->Size(SIZE{kW + 40, kH + 40});
        window->Show();
        pump();
        ASSERT_NE(window->_oGraphics, nullptr);
    }
    void TearDown() override
    {
        ObjectFractal::setPumpInterval(std::chrono::microseconds(1000));
        window.reset();
        pump();
    }
    std::unique_ptr<FractalWindow> window;
};

} // namespace

TEST_F(FractalReentry, NewerRenderFromTheMessagesStopsTheOlderOne)
{
    Graphics* g = window->_oGraphics;
    g->_r4Top = 0.0f;
    bool nestedRan = false;
    afterPasses(200, [&] {
        window->renderOnPaint = true;
        window->paintNew(); // a repaint that renders anew, inside the older render's message handling
        nestedRan = true;
    });
    g->paintFractal(0, 0, kW, kH, 0, olderParams(), true);
    ASSERT_TRUE(nestedRan);
    // Nothing of the older render survives the newer one, not even a pixel or the zoom frame.
    EXPECT_EQ(backing(*g), newerAlone());
    // The older render computed no zoom window (the newer one has zoom mode 0).
    EXPECT_EQ(g->_r4Top, 0.0f);
    EXPECT_TRUE(slotsFree());
}

TEST_F(FractalReentry, WithTheUsualPumpIntervalTheFirstPixelAlreadyLooks)
{
    ObjectFractal::setPumpInterval(std::chrono::microseconds(1000));
    Graphics* g = window->_oGraphics;
    afterPasses(1, [&] {
        window->renderOnPaint = true;
        window->paintNew();
    });
    g->paintFractal(0, 0, kW, kH, 0, olderParams(), true);
    EXPECT_EQ(backing(*g), newerAlone());
    EXPECT_TRUE(slotsFree());
}

TEST_F(FractalReentry, WindowClosedDuringTheRenderEndsItCleanly)
{
    Graphics* g = window->_oGraphics;
    afterPasses(300, [&] { window->Destroy(); });
    g->paintFractal(0, 0, kW, kH, 0, olderParams(), true);
    EXPECT_EQ(window->_oGraphics, nullptr);
    EXPECT_TRUE(slotsFree());
    // A render on another window afterwards is not disturbed.
    FractalWindow other;
    other.Size(SIZE{kW + 40, kH + 40});
    other.Show();
    pump();
    other._oGraphics->paintFractal(0, 0, kW, kH, 0, newerParams(), true);
    EXPECT_EQ(backing(*other._oGraphics), newerAlone());
}

TEST_F(FractalReentry, ResizeDuringTheRenderGoesOnInTheNewBackingBitmap)
{
    Graphics* g = window->_oGraphics;
    const LONG oldWidth = g->refreshWidth();
    afterPasses(100, [&] { window->Size(SIZE{kW + 120, kH + 90}); });
    g->paintFractal(0, 0, kW, kH, 0, newerParams(), true);
    pump();
    ASSERT_GT(g->refreshWidth(), oldWidth) << "the resize gave the window a new backing bitmap";
    // The rows drawn after the resize are in the new bitmap: its top row of the area is the newer
    // picture's top row.
    const QImage now = backing(*g);
    const QImage want = newerAlone();
    for (int x = 0; x < kW; ++x)
        EXPECT_EQ(now.pixel(x, now.height() - kH), want.pixel(x, 0)) << x;
    EXPECT_TRUE(slotsFree());
}

TEST_F(FractalReentry, QuitDuringTheRenderStopsItAndTheEventLoopEnds)
{
    int argc = 0;
    // A screen device outside the window system, so that only the quit request can stop the render.
    TestWindowDevice device(kW, kH);
    Graphics g(&device);
    // The real window first: the application's quit closes the windows it has.
    for (bool realWindow : {true, false}) {
        SCOPED_TRACE(realWindow ? "on a window" : "on a bare screen device");
        App app(argc, nullptr);
        Graphics* target = realWindow ? window->_oGraphics : &g;
        bool rendered = false;
        QTimer::singleShot(0, [&] {
            afterPasses(50, [&] { app.Quit(); });
            target->paintFractal(0, 0, kW, kH, 0, olderParams(), true);
            rendered = true;
        });
        // The loop runs the render, which is asked to quit in its middle: it stops, and the loop ends.
        app.Exec();
        EXPECT_TRUE(rendered);
        EXPECT_FALSE(ApplicationQuitRequested());
        EXPECT_TRUE(slotsFree());
    }
    // Stopped early: the top row was never drawn (the surface keeps its grey).
    EXPECT_EQ(device.surface().pixel(kW - 1, 0) & 0xffffffu, 0x808080u);
    EXPECT_EQ(device.surface().pixel(0, kH - 1) & 0xffffffu, 0u);
}

// Renders on different windows do not stop each other; with 50 renders running (each started from
// the messages the one before hands on), a 51st on yet another window draws without a slot.
TEST_F(FractalReentry, FiftyRunningRendersFillTheTableAndTheNextDrawsUnregistered)
{
    constexpr int kDevices = kFractalSlotCount + 1;
    std::vector<std::unique_ptr<TestWindowDevice>> devices;
    std::vector<std::unique_ptr<Graphics>> contexts;
    for (int k = 0; k < kDevices; ++k) {
        devices.push_back(std::make_unique<TestWindowDevice>(6, 4));
        contexts.push_back(std::make_unique<Graphics>(devices.back().get()));
    }
    bool tableFullAtTheLast = false, lastRegistered = true;
    std::function<void(int)> startOn = [&](int k) {
        if (k + 1 < kDevices)
            afterPasses(1, [&, k] { startOn(k + 1); });
        if (k + 1 == kDevices) {
            // Seen from inside the last render: every row taken, none by this device.
            afterPasses(1, [&] {
                tableFullAtTheLast = true;
                lastRegistered = false;
                for (const FractalSlot& s : fractalSlots()) {
                    tableFullAtTheLast = tableFullAtTheLast && s.device != nullptr;
                    lastRegistered = lastRegistered || s.device == contexts.back()->deviceIdentity();
                }
            });
        }
        contexts[static_cast<std::size_t>(k)]->paintFractal(0, 0, 6, 4, 0, paramsWith({{11, 1}, {14, 1}}),
                                                            true);
    };
    startOn(0);
    EXPECT_TRUE(tableFullAtTheLast);
    EXPECT_FALSE(lastRegistered);
    EXPECT_TRUE(slotsFree());
    // Every render drew its whole picture (all black), none was stopped by another window's render.
    for (int k = 0; k < kDevices; ++k)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(devices[static_cast<std::size_t>(k)]->surface().pixel(x, y) & 0xffffffu, 0u) << k;
}
