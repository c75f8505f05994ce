// The parameter array (checks, defaults written back, the Julia constant), the pixel orders, the
// zoom memory and the automatic zoom, areas too small to divide, renders on a screen device.
#include "fractalTestUtil.h"
#include "platform/gdi/windowSurface_qt.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <set>
#include <utility>

using namespace fractaltest;

namespace {

std::vector<std::optional<double>> valuesOf(const Array& a)
{
    std::vector<std::optional<double>> out;
    for (const ArrayValue& v : *a) {
        const double* d = std::get_if<double>(&v.v);
        out.push_back(d ? std::optional<double>(*d) : std::nullopt);
    }
    return out;
}

const std::vector<std::optional<double>> kDefaults = {
    1.1, -1.1, 0.5, -1.5, 64, 65, 4.0, 2.0, std::nullopt, std::nullopt, 3, 0, 1, 5, 0, 1, 0, 0, 0, 5, 0, 0};

QImage render(int w, int h, const Array& a)
{
    Canvas c(w, h);
    c.graphics.paintFractal(0, 0, w, h, 0, a);
    return c.device.image().copy();
}

// A screen device whose DC is a window DC over a surface image, with the surface hooks recording
// the window's change notices.
class HookedWindowDevice : public GraphicsDevice {
public:
    HookedWindowDevice(int w, int h)
    {
        surface = QImage(w, h, QImage::Format_RGB32);
        surface.fill(0xff808080u);
        saved_ = gdiWindowSurfaceHooks();
        WindowSurfaceHooks hooks;
        hooks.surface = [](HWND) -> QImage* { return &surface; };
        hooks.changed = [](HWND, const RECT* r) {
            if (r)
                notified |= QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
        };
        gdiSetWindowSurfaceHooks(hooks);
        notified = QRect();
        dc_ = GetDC(reinterpret_cast<HWND>(this));
        setUpwardMapping(dc_, w, h);
    }
    ~HookedWindowDevice() override
    {
        ReleaseDC(reinterpret_cast<HWND>(this), dc_);
        gdiSetWindowSurfaceHooks(saved_);
    }
    int deviceType() const override { return 0; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, surface.width(), surface.height()); }
    void draw(ObjectShape& o) override { o.drawWith(dc_); }
    // The surface's pixels that are drawn (no longer grey) and lie outside every area notified.
    static int unnotifiedPixels()
    {
        int n = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                n += surface.pixel(x, y) != 0xff808080u && !notified.contains(x, y);
        return n;
    }
    static inline QImage surface;
    static inline QRect notified;

private:
    WindowSurfaceHooks saved_;
    HDC dc_ = nullptr;
};

} // namespace

TEST(FractalParameters, EmptyOrNoArrayGivesTheDefaultPictureAndArray)
{
    Array empty = params({});
    const QImage a = render(40, 30, empty);
    EXPECT_EQ(valuesOf(empty), kDefaults);
    const QImage none = render(40, 30, nullptr);
    EXPECT_EQ(a, none);
    // The picture is the Mandelbrot set: the centre of the window (-0.5, 0) is inside (white).
    EXPECT_EQ(a.pixel(20, 15) & 0xffffffu, 0xffffffu);
    EXPECT_NE(a.pixel(0, 0) & 0xffffffu, 0xffffffu);
}

TEST(FractalParameters, InvalidElementsTakeTheirDefaultWhichIsWrittenBack)
{
    struct Case
    {
        const char* what;
        Array in;
        std::vector<std::pair<int, std::optional<double>>> expect; // element -> value after the render
    };
    auto text = [](Array a, int e) {
        (*a)[static_cast<std::size_t>(e - 1)].v = std::string("x");
        return a;
    };
    const std::vector<Case> cases = {
        {"iterations 300", paramsWith({{5, 300}}), {{5, 64}, {6, 65}}},
        {"iterations 1", paramsWith({{5, 1}}), {{5, 64}}},
        {"divisor above the iterations", paramsWith({{5, 64}, {6, 100}}), {{6, 65}}},
        {"divisor kept", paramsWith({{5, 40}, {6, 3}}), {{5, 40}, {6, 3}}},
        {"divisor checked against the checked iterations",
         paramsWith({{5, 999}, {6, 64}}),
         {{5, 64}, {6, 64}}},
        {"fractional count kept as given", paramsWith({{5, 64.5}}), {{5, 64.5}, {6, 66}}},
        {"plane value out of range", paramsWith({{1, 3.5}, {3, -3}}), {{1, 1.1}, {3, -3}}},
        {"reversed window kept", paramsWith({{1, -1}, {2, 1}}), {{1, -1}, {2, 1}}},
        {"bound and factor", paramsWith({{7, 6.5}, {8, -6}}), {{7, 4.0}, {8, -6}}},
        {"codes out of range",
         paramsWith({{11, 8}, {13, -1}, {17, 5}, {20, 1}, {21, 2}, {22, 15}}),
         {{11, 3}, {13, 1}, {17, 0}, {20, 5}, {21, 0}, {22, 0}}},
        {"code made whole first", paramsWith({{17, 3.6}, {22, 14.4}}), {{17, 3.6}, {22, 14.4}}},
        {"not a number", text(paramsWith({}), 5), {{5, 64}}},
        {"julia real part alone", paramsWith({{9, 0.3}}), {{9, 0.3}, {10, std::nullopt}}},
        {"julia imaginary part out of range", paramsWith({{9, 0.3}, {10, 7}}), {{9, 0.3}, {10, 0.0}}},
        {"julia real part a text", text(paramsWith({{10, 0.5}}), 9), {{9, std::nullopt}, {10, 0.5}}},
        {"julia real part out of range", paramsWith({{9, 5}}), {{9, 0.0}, {10, std::nullopt}}},
    };
    for (const Case& c : cases) {
        render(20, 16, c.in);
        for (const auto& [e, v] : c.expect)
            EXPECT_EQ(numberAt(c.in, e), v) << c.what << ", element " << e;
    }
}

TEST(FractalParameters, ShortArraysAreLengthenedLongOnesKeepTheirTail)
{
    Array five = params({1.0, -1.0, 1.0, -1.0, 32});
    render(10, 10, five);
    ASSERT_EQ(five->size(), kFractalParameterCount);
    auto expected = kDefaults;
    expected[0] = 1.0;
    expected[1] = -1.0;
    expected[2] = 1.0;
    expected[3] = -1.0;
    expected[4] = 32;
    expected[5] = 33;
    EXPECT_EQ(valuesOf(five), expected);

    Array thirty = paramsWith({});
    thirty->resize(30);
    for (std::size_t i = 22; i < 30; ++i)
        (*thirty)[i].v = 100.0 + static_cast<double>(i);
    render(10, 10, thirty);
    ASSERT_EQ(thirty->size(), 30u);
    for (std::size_t i = 22; i < 30; ++i)
        EXPECT_EQ(numberAt(thirty, static_cast<int>(i) + 1), 100.0 + static_cast<double>(i));
}

TEST(FractalParameters, JuliaConstantAndOrderedWindowChooseThePicture)
{
    // c = 0.3 + 0i with element 10 missing, and with element 10 = 7 (which becomes 0): one picture.
    EXPECT_EQ(render(40, 30, paramsWith({{9, 0.3}})), render(40, 30, paramsWith({{9, 0.3}, {10, 7}})));
    EXPECT_NE(render(40, 30, paramsWith({{9, 0.3}})), render(40, 30, paramsWith({})));
    // A text as the real component, with 0.5 as the imaginary one, is the Julia set of c = 0 + 0.5i.
    Array text = paramsWith({{10, 0.5}});
    (*text)[8].v = std::string("0.3");
    EXPECT_EQ(render(40, 30, text), render(40, 30, paramsWith({{9, 0.0}, {10, 0.5}})));
    // Edges given the wrong way round draw the same picture.
    EXPECT_EQ(render(40, 30, paramsWith({{1, -1}, {2, 1}, {3, -1.5}, {4, 0.5}})),
              render(40, 30, paramsWith({{1, 1}, {2, -1}, {3, 0.5}, {4, -1.5}})));
}

// The visiting sequences of the orders, and that every order visits every pixel exactly once.
TEST(FractalPixelOrders, VisitingSequences)
{
    auto visits = [](int order, long w, long h, std::function<double()> random = {}) {
        FractalPixelOrder o(order, w, h, std::move(random));
        std::vector<std::pair<long, long>> seq;
        for (long i = 0; i < h; ++i)
            for (long j = 0; j < w;) {
                long r, c;
                if (!o.pixel(i, j, r, c))
                    continue;
                ++j;
                seq.emplace_back(r, c);
            }
        return seq;
    };
    const std::vector<std::pair<long, long>> spiral = {{1, 2}, {2, 2}, {2, 3}, {1, 3}, {0, 3}, {0, 2},
                                                       {0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(visits(3, 4, 3), spiral);
    auto rowsOf = [&](long h) {
        std::vector<long> rows;
        for (const auto& [r, c] : visits(2, 1, h))
            rows.push_back(r);
        return rows;
    };
    EXPECT_EQ(rowsOf(10), (std::vector<long>{0, 8, 2, 6, 4, 5, 3, 7, 1, 9}));
    EXPECT_EQ(rowsOf(9), (std::vector<long>{0, 8, 2, 6, 4, 5, 3, 7, 1}));
    EXPECT_EQ(visits(1, 2, 2), (std::vector<std::pair<long, long>>{{1, 0}, {1, 1}, {0, 0}, {0, 1}}));

    // Order 4: with the start row drawn as 0.99 every time, rows come from the top down per column.
    const auto topDown = visits(4, 2, 3, [] { return 0.99; });
    EXPECT_EQ(topDown, (std::vector<std::pair<long, long>>{{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}));

    unsigned seed = 7;
    auto lcg = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) & 0xffff) / 65536.0;
    };
    for (int order = 0; order <= 4; ++order)
        for (auto [w, h] : {std::pair<long, long>{2, 2}, {7, 4}, {4, 9}, {31, 2}, {2, 17}}) {
            const auto seq = visits(order, w, h, lcg);
            const std::set<std::pair<long, long>> distinct(seq.begin(), seq.end());
            EXPECT_EQ(seq.size(), static_cast<std::size_t>(w * h)) << order << " " << w << "x" << h;
            EXPECT_EQ(distinct.size(), static_cast<std::size_t>(w * h)) << order << " " << w << "x" << h;
            for (const auto& [r, c] : seq)
                EXPECT_TRUE(r >= 0 && r < h && c >= 0 && c < w);
        }
}

// Every order draws the same picture (the colours do not depend on the order, apart from rainbows).
TEST(FractalPixelOrders, EveryOrderDrawsTheSamePicture)
{
    const QImage base = render(33, 20, paramsWith({{11, 6}}));
    for (int order = 1; order <= 4; ++order)
        EXPECT_EQ(render(33, 20, paramsWith({{11, 6}, {17, double(order)}})), base) << order;
}

TEST(FractalZoom, ModesUseTheStoredWindows)
{
    Canvas c(40, 30);
    Graphics& g = c.graphics;
    const QImage callers = render(40, 30, paramsWith({}));
    // A new context has no stored window: modes 2, 3 and 4 draw the caller's window.
    for (int mode : {2, 4}) {
        Canvas fresh(40, 30);
        fresh.graphics.paintFractal(0, 0, 40, 30, 0, paramsWith({{18, double(mode)}}));
        EXPECT_EQ(fresh.device.image(), callers) << mode;
    }
    // Every render records its window; mode 4 draws it again whatever the caller passes.
    g.paintFractal(0, 0, 40, 30, 0, paramsWith({{1, 0.5}, {2, -0.3}, {3, 0.1}, {4, -0.9}}));
    EXPECT_FLOAT_EQ(g._r4TopV, 0.5f);
    EXPECT_FLOAT_EQ(g._r4LeftV, -0.9f);
    const QImage first = c.device.image().copy();
    c.device.image().fill(kUntouched);
    g.paintFractal(0, 0, 40, 30, 0, paramsWith({{18, 4}}));
    EXPECT_EQ(c.device.image(), first);
    // A window whose top edge is exactly 0 is not remembered: mode 4 then draws the caller's window.
    g.paintFractal(0, 0, 40, 30, 0, paramsWith({{1, 0.0}, {2, -1}}));
    EXPECT_EQ(g._r4TopV, 0.0f);
    c.device.image().fill(kUntouched);
    g.paintFractal(0, 0, 40, 30, 0, paramsWith({{18, 4}}));
    EXPECT_EQ(c.device.image(), callers);
}

TEST(FractalZoom, ScoreSegmentsAndCentre)
{
    FractalSettings s;
    s.zoomDivisor = 5;
    // w = 100: segments end at 20, 40, 60, 80 and 99; a best segment ending at 40 centres at 30.
    FractalZoomScore score(s, 100);
    EXPECT_EQ(score.segment(), 20);
    for (long c = 0; c < 100; ++c)
        score.visit(0, c, (c > 20 && c <= 40) ? static_cast<int>(c) : 1, true);
    ASSERT_TRUE(score.centreSet());
    EXPECT_EQ(score.centreX(), 30.0f);
    EXPECT_EQ(score.centreY(), 0.0f);
    // Walking backwards, the centre lies half a segment to the right of the end.
    FractalZoomScore back(s, 100);
    back.visit(0, 50, 1, false);
    back.visit(0, 45, 3, false);
    back.visit(0, 40, 9, false);
    EXPECT_EQ(back.centreX(), 50.0f);
}

TEST(FractalZoom, AutomaticZoomWindowAndFrame)
{
    // All points inside: no score, the zoom window is the middle with half the width.
    Canvas c(100, 80);
    Graphics& g = c.graphics;
    g.paintFractal(0, 0, 100, 80, 0, paramsWith({{1, 0.2}, {2, -0.2}, {3, 0.0}, {4, -0.4}, {18, 1}}));
    // Centre pixel (50, 40) on the plane: x = -0.4 + 0.4 * 50 / 99, y = -0.2 + 0.4 * 40 / 79.
    EXPECT_NEAR(g._r4Left, -0.4f + 0.4f * 50 / 99 - 0.1f, 1e-5);
    EXPECT_NEAR(g._r4Right, -0.4f + 0.4f * 50 / 99 + 0.1f, 1e-5);
    EXPECT_NEAR(g._r4Bottom, -0.2f + 0.4f * 40 / 79 - 0.1f, 1e-5);
    EXPECT_NEAR(g._r4Top, -0.2f + 0.4f * 40 / 79 + 0.1f, 1e-5);
    // Mode 3 renders zoom in step by step, keeping the proportions (divisor 4: a quarter each way).
    Canvas z(80, 60);
    float height = 2.2f, width = 2.0f;
    for (int step = 0; step < 4; ++step) {
        z.graphics.paintFractal(0, 0, 80, 60, 0, paramsWith({{18, 3}, {20, 4}, {19, 2}}));
        const float th = z.graphics._r4Top - z.graphics._r4Bottom,
                    tw = z.graphics._r4Right - z.graphics._r4Left;
        EXPECT_NEAR(tw, width / 4, width * 1e-3) << step;
        EXPECT_NEAR(th, height / 4, height * 0.02) << step;
        EXPECT_GE(z.graphics._r4Left, z.graphics._r4LeftV - 1e-6f);
        EXPECT_LE(z.graphics._r4Right, z.graphics._r4RightV + 1e-6f);
        height = th;
        width = tw;
    }
    // The frame: a dotted black rectangle round the zoom box with element 21 = 1, nothing without.
    auto blackPixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) & 0xffffffu) == 0;
        return n;
    };
    Canvas framed(100, 80), plain(100, 80);
    const auto inside =
        std::initializer_list<std::pair<int, double>>{{1, 0.2}, {2, -0.2}, {3, 0.0}, {4, -0.4}, {18, 1}};
    Array withFrame = paramsWith(inside);
    (*withFrame)[20].v = 1.0;
    framed.graphics.paintFractal(0, 0, 100, 80, 0, withFrame);
    plain.graphics.paintFractal(0, 0, 100, 80, 0, paramsWith(inside));
    EXPECT_EQ(blackPixels(plain.device.image()), 0);
    EXPECT_GT(blackPixels(framed.device.image()), 50);
    // The box of 50 x 40 pixels round the middle: every black pixel on its outline.
    const QImage& img = framed.device.image();
    std::string stray;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Rectangle (25, 20, 75, 60) covers columns 25 to 74 and, y up, rows 21 to 60.
            const bool onOutline =
                (x >= 25 && x <= 74 && (y == 21 || y == 60)) || (y >= 21 && y <= 60 && (x == 25 || x == 74));
            if ((img.pixel(x, 79 - y) & 0xffffffu) == 0 && !onOutline)
                stray += std::to_string(x) + "," + std::to_string(y) + " ";
        }
    }
    EXPECT_EQ(stray, "");
    EXPECT_EQ(framed.at(50, 40), 0xffffff);
    keepArtifact(framed.device.image(), "zoom_frame");
}

TEST(FractalArea, TooSmallOrNegativeAreasDrawNothingAndAlignmentMovesTheArea)
{
    for (auto [w, h] : {std::pair<double, double>{1, 30}, {30, 1}, {0, 0}, {-20, 10}, {20, -10}}) {
        Canvas c(40, 40);
        Array a = paramsWith({{18, 1}});
        c.graphics.paintFractal(5, 5, w, h, 0, a);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(c.at(x, y), -1) << w << "x" << h;
        EXPECT_EQ(numberAt(a, 5), 64.0) << "the array is still checked";
        EXPECT_EQ(c.graphics._r4Top, 0.0f);
    }
    // Reference point in the centre (code 10): the 10 x 10 area lies from 15 to 24.
    Canvas c(40, 40);
    c.graphics.paintFractal(20, 20, 10, 10, 10, paramsWith({{14, 1}, {11, 1}}));
    EXPECT_EQ(c.at(15, 15), 0);
    EXPECT_EQ(c.at(24, 24), 0);
    EXPECT_EQ(c.at(14, 15), -1);
    EXPECT_EQ(c.at(25, 24), -1);
}

// Whenever an interruptible render on a window hands messages on, the window has been told of every
// pixel drawn so far (the notices are gathered while it draws, not held back past a look).
TEST(FractalDevices, WindowToldOfTheDrawnPixelsAtEveryLook)
{
    ObjectFractal::setPumpInterval(std::chrono::microseconds(0));
    HookedWindowDevice window(24, 18);
    Graphics g(&window);
    int looks = 0, unnotified = 0;
    QTimer probe; // runs whenever the render hands messages on
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++looks;
        unnotified += HookedWindowDevice::unnotifiedPixels();
    });
    probe.start(0);
    g.paintFractal(0, 0, 24, 18, 0, paramsWith({{11, 6}}), true);
    probe.stop();
    ObjectFractal::setPumpInterval(std::chrono::microseconds(1000));
    EXPECT_GT(looks, 10);
    EXPECT_EQ(unnotified, 0);
    EXPECT_EQ(HookedWindowDevice::unnotifiedPixels(), 0);
}

// On a screen device every pixel goes into the window and into its backing bitmap; an interruptible
// render on a memory canvas neither hands messages on nor takes a slot.
TEST(FractalDevices, ScreenRenderFillsWindowAndBackingBitmap)
{
    TestWindowDevice window(48, 36);
    Graphics g(&window);
    g.paintFractal(0, 0, 48, 36, 0, paramsWith({{11, 6}}), true);
    const QImage* backing = backingImage(g);
    ASSERT_NE(backing, nullptr);
    EXPECT_EQ(window.surface().convertToFormat(QImage::Format_RGB32),
              backing->convertToFormat(QImage::Format_RGB32));
    // The render gathers the window's change notices while it draws and leaves no batch behind.
    EXPECT_EQ(GdiSetBatchLimit(1), 1u);
    Canvas memory(48, 36);
    memory.graphics.paintFractal(0, 0, 48, 36, 0, paramsWith({{11, 6}}), true);
    EXPECT_EQ(memory.device.image(), window.surface());
    for (const FractalSlot& slot : fractalSlots())
        EXPECT_EQ(slot.device, nullptr);
}
