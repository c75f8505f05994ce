// Services of the kit that the further drawing features build on: the integer part, the random
// source, the device identity, the "no clip" state, colours in parameter arrays and PolyPolyline.
#include "graphics/graphics.h"
#include "graphics/graphicsUtil.h"
#include "graphics/kitRandom.h"
#include "pixelTools.h"
#include "testDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pixeltest;

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
} // namespace

TEST(KitNumbers, IntegerPartTowardZero)
{
    const struct {
        double n, expected;
    } cases[] = {{2.7, 2}, {-2.7, -2}, {-0.5, 0}, {0.5, 0}, {5, 5}, {-5, -5}, {1e15 + 0.5, 1e15}};
    for (const auto& c : cases)
        EXPECT_EQ(gInteg(c.n), c.expected) << c.n;
    EXPECT_FALSE(std::signbit(gInteg(0.25)));
}

TEST(KitRandomSource, InjectedSequenceThenRealGeneratorAgain)
{
    std::vector<double> seq{0.25, 0.5, 1.5};
    std::size_t i = 0;
    KitRandom::setSource([&] { return seq[i++ % seq.size()]; });
    EXPECT_EQ(KitRandom::next(), 0.25);
    EXPECT_EQ(KitRandom::next(), 0.5);
    EXPECT_EQ(KitRandom::next(), 0.0); // out of range: never handed on
    KitRandom::setSource({});
    KitRandom::seedFromClock();
    double lo = 1, hi = 0;
    for (int k = 0; k < 10000; ++k) {
        const double v = KitRandom::next();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
    EXPECT_EQ(i, 3u); // the injected source is no longer asked
}

TEST(DeviceIdentity, SameDeviceSameIdentity)
{
    TestMemoryDevice a(20, 20), b(20, 20);
    Graphics g1(&a), g2(&a, 10, 10), g3(&b);
    EXPECT_EQ(g1.deviceIdentity(), g2.deviceIdentity());
    EXPECT_NE(g1.deviceIdentity(), g3.deviceIdentity());
    EXPECT_NE(g1.deviceIdentity(), nullptr);
}

TEST(ClipState, NoClipUntilSetAndRestoredAsNoClip)
{
    for (int type : {2, 0}) {
        std::unique_ptr<GraphicsDevice> dev;
        if (type == 2)
            dev = std::make_unique<TestMemoryDevice>(60, 40);
        else
            dev = std::make_unique<TestWindowDevice>(60, 40);
        Graphics g(dev.get());
        EXPECT_FALSE(g.saveClip().set);
        // A feature that clips for a while and puts the saved state back leaves no clip behind.
        g.paintSpotArea(10, 10, 20, 10);
        EXPECT_FALSE(g.saveClip().set) << type;
        g.setFillColor(12.0);
        g.setLineColor(12.0);
        g.paintRectangle(0, 0, 59, 39, 1);
        auto img = [&]() -> const QImage& {
            return type == 2 ? static_cast<TestMemoryDevice*>(dev.get())->image() : *backingImage(g);
        };
        EXPECT_EQ(at(img(), 0, 0), kRed) << type;
        EXPECT_EQ(at(img(), 59, 39), kRed) << type;

        // A clip that was set is saved and put back as the same rectangle.
        g.setClipRegion(5, 5, 10, 10);
        const Graphics::ClipState saved = g.saveClip();
        EXPECT_TRUE(saved.set);
        g.clearClipRegion();
        EXPECT_FALSE(g.saveClip().set);
        EXPECT_EQ(g._nClipWidth, 0u);
        g.restoreClip(saved);
        EXPECT_TRUE(g.saveClip().set);
        EXPECT_EQ(g._nClipX, 5u);
        EXPECT_EQ(g._nClipWidth, 10u);
        g.setFillColor(16.0);
        g.setLineColor(16.0);
        g.paintRectangle(0, 0, 59, 39, 1);
        EXPECT_EQ(at(img(), 0, 0), kRed) << type;
        EXPECT_EQ(at(img(), 10, 10), kBlack) << type;
    }
}

TEST(ArrayColors, CodesObjectsAndDefaultsWrittenBack)
{
    TestMemoryDevice dev(4, 4);
    Graphics g(&dev); // fills the colour table
    Array a = std::make_shared<std::vector<ArrayValue>>(
        std::vector<ArrayValue>{ArrayValue(12.0), ArrayValue(ArrayColor{1, 2, 3}), ArrayValue("x")});
    EXPECT_EQ(arrayColorOr(a, 1, 16.0), Graphics::changeNum2Rgb(12));
    EXPECT_EQ(arrayColorOr(a, 2, 16.0), RGB(1, 2, 3));
    EXPECT_EQ(arrayColorOr(a, 3, ArrayColor{9, 8, 7}), RGB(9, 8, 7));
    EXPECT_EQ(std::get<ArrayColor>((*a)[2].v), (ArrayColor{9, 8, 7}));
    EXPECT_EQ(arrayColorOr(a, 5, 15.0), kWhite);
    EXPECT_EQ((*a)[4].numberOr(0), 15.0);
    EXPECT_EQ(colorValueRgb(ArrayValue(99999.0)), kBlack); // outside the table
    EXPECT_EQ(arrayColorOf(RGB(10, 20, 30)), (ArrayColor{10, 20, 30}));
}

TEST(PolyPolyline, EachLineOnItsOwnAndShortCountsRefused)
{
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    HDC dc = gdiCreateDcForImage(&img);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 19, 9, nullptr);
    const POINT pts[] = {{0, 0}, {5, 0}, {5, 4}, {10, 2}, {15, 2}};
    const DWORD counts[] = {3, 2};
    EXPECT_TRUE(PolyPolyline(dc, pts, counts, 2));
    // Three segments, end points left out, no joining line between the two polylines.
    EXPECT_EQ(count(img, kRed), 5 + 4 + 5);
    EXPECT_EQ(gdiColorOf(img.pixel(5, 3)), kRed);
    EXPECT_EQ(gdiColorOf(img.pixel(5, 4)), kWhite);
    EXPECT_EQ(gdiColorOf(img.pixel(7, 3)), kWhite);
    EXPECT_EQ(gdiColorOf(img.pixel(14, 2)), kRed);
    POINT cur;
    MoveToEx(dc, 0, 0, &cur);
    EXPECT_EQ(cur.x, 19); // the current position is not moved

    img.fill(0xffffffffu);
    const DWORD bad[] = {2, 1};
    EXPECT_FALSE(PolyPolyline(dc, pts, bad, 2));
    EXPECT_EQ(count(img, kRed), 0);
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteDC(dc);
}
