// The empty chart frame: tick lists, axes, ticks, arrow heads, grid, background, frame, labels and
// titles on memory canvases, the axes it refuses, and the context state it leaves.
#include "chartTestUtil.h"

using namespace charttest;
using pixeltest::at;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

Array described(std::initializer_list<std::pair<std::size_t, ArrayValue>> set)
{
    auto a = std::make_shared<std::vector<ArrayValue>>();
    for (const auto& [e, v] : set)
        arraySetElement(a, e, v);
    return a;
}

// Text is smoothed: its pixels are tints of the text colour. Reddish and bluish pixels.
bool reddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60; }
bool bluish(QRgb p) { return qBlue(p) > qGreen(p) + 60 && qBlue(p) > qRed(p) + 60; }

template <class Pred>
QRect boxWhere(const QImage& img, Pred pred)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y)))
                r = r.isNull() ? QRect(x, y, 1, 1) : r.united(QRect(x, y, 1, 1));
    return r;
}

std::vector<double> range(double from, double to, double step)
{
    std::vector<double> out;
    for (double v = from; v <= to + 1e-9; v += step)
        out.push_back(v);
    return out;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << "tick " << i;
}


// Ink of a text in a colour on white, as a grey matrix (0 white, 255 full ink) over a box.
using Ink = std::vector<std::vector<int>>;

Ink inkOf(const QImage& img, const QRect& r)
{
    Ink out(static_cast<std::size_t>(r.height()), std::vector<int>(static_cast<std::size_t>(r.width())));
    for (int y = 0; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            out[y][x] = 255 - qGreen(img.pixel(r.left() + x, r.top() + y)); // red and blue ink lack green
    return out;
}

// The ink turned a quarter counter-clockwise (as a person sees it), or clockwise.
Ink quarterTurn(const Ink& in, bool counterClockwise)
{
    const std::size_t h = in.size(), w = in.empty() ? 0 : in[0].size();
    Ink out(w, std::vector<int>(h));
    for (std::size_t y = 0; y < w; ++y)
        for (std::size_t x = 0; x < h; ++x)
            out[y][x] = counterClockwise ? in[x][w - 1 - y] : in[h - 1 - x][y];
    return out;
}

// Mean difference of two inks, the second sampled onto the first's size.
double difference(const Ink& a, const Ink& b)
{
    if (a.empty() || b.empty())
        return 1e9;
    double sum = 0;
    const std::size_t ah = a.size(), aw = a[0].size(), bh = b.size(), bw = b[0].size();
    for (std::size_t y = 0; y < ah; ++y)
        for (std::size_t x = 0; x < aw; ++x)
            sum += std::abs(a[y][x] - b[y * bh / ah][x * bw / aw]);
    return sum / static_cast<double>(ah * aw);
}

// Whether `turned` shows the text of `upright` reading from bottom to top: it matches the upright ink
// turned counter-clockwise clearly better than turned clockwise.
::testing::AssertionResult readsBottomToTop(const Ink& turned, const Ink& upright)
{
    const double ccw = difference(turned, quarterTurn(upright, true));
    const double cw = difference(turned, quarterTurn(upright, false));
    if (ccw < 0.7 * cw)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "difference to the text turned counter-clockwise " << ccw
                                         << ", turned clockwise " << cw;
}

} // namespace

TEST(ChartFrame, TickListsOfTheWorkedCases)
{
    struct Case {
        const char* name;
        Array description;
        std::vector<double> positions; // X tick positions relative to x0 (output mode 1)
    };
    const Case cases[] = {
        {"default", described({{56, 1.0}}), range(-100, 100, 20)},
        {"offsets -30 and 100", described({{1, -30.0}, {2, 100.0}, {5, 20.0}, {56, 1.0}}), range(-20, 100, 20)},
        {"aligned to the axis start", described({{1, -30.0}, {2, 100.0}, {5, 20.0}, {8, 2.0}, {56, 1.0}}),
         range(-30, 90, 20)},
        {"origin before the axis", described({{1, 10.0}, {2, 100.0}, {5, 20.0}, {56, 1.0}}), range(20, 100, 20)},
        {"reversed", described({{1, 100.0}, {2, -100.0}, {56, 1.0}}), {100, 80, 60, 40, 20, 0, -20, -40, -60, -80, -100}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas cv(600, 500);
        cv.g.paintChartEmpty(300, 250, k.description);
        const Array out = sub(k.description, 55);
        ASSERT_EQ(out->size(), 2u);
        expectNear(numbers(sub(out, 1)), k.positions);
    }
    // Values (mode 2) with the X axis hidden: one list, the Y values; reversed X values still rise.
    Canvas cv(600, 500);
    auto hidden = described({{20, 1.0}, {56, 2.0}});
    cv.g.paintChartEmpty(300, 250, hidden);
    ASSERT_EQ(sub(hidden, 55)->size(), 1u);
    expectNear(numbers(sub(sub(hidden, 55), 1)), range(-100, 100, 20));
    auto reversed = described({{1, 100.0}, {2, -100.0}, {56, 2.0}});
    cv.g.paintChartEmpty(300, 250, reversed);
    expectNear(numbers(sub(sub(reversed, 55), 1)), range(-100, 100, 20));
}

TEST(ChartFrame, DefaultFrameDrawsTwoAxesWithTicksAndNothingElse)
{
    Canvas cv(400, 300);
    // Labels off, so that only lines are drawn.
    cv.g.paintChartEmpty(200, 150, described({{9, 0.0}, {33, 0.0}}));
    const QImage& img = cv.image();
    for (int x = 100; x < 300; ++x)
        ASSERT_EQ(at(img, x, 150), kBlack) << "X axis at " << x;
    for (int y = 50; y < 250; ++y)
        ASSERT_EQ(at(img, 200, y), kBlack) << "Y axis at " << y;
    // X ticks below every 20 units, Y ticks left.
    for (int x = 100; x <= 300; x += 20) {
        EXPECT_EQ(at(img, x, 145), kBlack) << "X tick at " << x;
        if (x != 200) {
            EXPECT_EQ(at(img, x, 155), kWhite) << "nothing above the X axis at " << x;
        }
    }
    for (int y = 50; y <= 250; y += 20) {
        EXPECT_EQ(at(img, 195, y), kBlack) << "Y tick at " << y;
        if (y != 150) {
            EXPECT_EQ(at(img, 205, y), kWhite) << "nothing right of the Y axis at " << y;
        }
    }
    // Ticks end the axes at 100 and 300, 50 and 250 (image rows count downward).
    EXPECT_EQ(pixeltest::boxNot(img, kWhite), QRect(QPoint(100, 299 - 250), QPoint(300, 299 - 50)));
}

TEST(ChartFrame, BackgroundGridArrowsAndFrame)
{
    Canvas cv(400, 300);
    const COLORREF grid = RGB(0, 200, 0), back = RGB(250, 240, 200), frame = RGB(0, 0, 255);
    auto d = described({{9, 0.0},
                        {33, 0.0},
                        {23, 1.0},
                        {47, 3.0},
                        {48, ArrayColor{255, 0, 0}},
                        {52, 3.0},
                        {57, ArrayColor{0, 200, 0}},
                        {53, ArrayColor{250, 240, 200}},
                        {54, 1.0},
                        {51, 1.0},
                        {49, 2.0},
                        {50, ArrayColor{0, 0, 255}}});
    cv.g.paintChartEmpty(200, 150, d);
    const QImage& img = cv.image();
    EXPECT_EQ(at(img, 150, 100), back);
    EXPECT_EQ(at(img, 160, 100), grid) << "grid line at an X tick";
    EXPECT_EQ(at(img, 150, 110), grid) << "grid line at a Y tick";
    EXPECT_EQ(at(img, 200, 100), kBlack) << "the axis lies on the grid";
    // Arrow heads: X at the right end (colour 2 by default), Y at the bottom end in red.
    EXPECT_EQ(at(img, 306, 150), Graphics::changeNum2Rgb(2));
    EXPECT_EQ(at(img, 200, 44), RGB(255, 0, 0));
    // Frame rectangle, two pixels wide, around the plot area.
    EXPECT_EQ(at(img, 100, 200), frame);
    EXPECT_EQ(at(img, 101, 200), frame);
    // (the wide pen is centred on the rectangle's edges, as the platform draws it)
    const QRect fb = pixeltest::box(img, frame);
    EXPECT_NEAR(fb.left(), 100, 1);
    EXPECT_NEAR(fb.right(), 300, 1);
    EXPECT_NEAR(299 - fb.bottom(), 50, 1);
    EXPECT_NEAR(299 - fb.top(), 250, 1);
    EXPECT_EQ(at(img, 150, 250), frame);
}

TEST(ChartFrame, AxisThatCannotBeScaledIsNotDrawn)
{
    // Equal offsets or equal values: the axis is left out (no endless tick loop), the other stays.
    struct Case {
        const char* name;
        Array description;
    };
    const Case cases[] = {{"equal offsets", described({{1, 50.0}, {2, 50.0}, {9, 0.0}, {33, 0.0}, {56, 1.0}})},
                          {"equal values", described({{3, 7.0}, {4, 7.0}, {9, 0.0}, {33, 0.0}, {56, 1.0}})}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas cv(400, 300);
        cv.g.paintChartEmpty(200, 150, k.description);
        EXPECT_EQ(sub(k.description, 55)->size(), 1u) << "only the Y axis gives ticks";
        EXPECT_EQ(at(cv.image(), 200, 200), kBlack);
        EXPECT_EQ(at(cv.image(), 150, 145), kWhite);
    }
}

TEST(ChartFrame, LabelsAndTitlesStandOnTheirSides)
{
    struct Case {
        const char* name;
        Array description;
        // Expected box of the title, in canvas coordinates (y upward): which side of the axis.
        bool titleBelowX;
        bool labelsBelowX;
    };
    const Case cases[] = {
        {"defaults", described({{12, ArrayColor{200, 0, 0}}, {15, "Time"}, {18, ArrayColor{0, 0, 200}}, {33, 0.0}}),
         true, true},
        {"ticks above move the labels", described({{6, 1.0}, {9, 2.0}, {12, ArrayColor{200, 0, 0}}, {15, "Time"},
                                                   {18, ArrayColor{0, 0, 200}}, {33, 0.0}}),
         false, false},
        {"title opposite the labels", described({{12, ArrayColor{200, 0, 0}}, {15, "Time"}, {16, 1.0}, {17, 3.0},
                                                 {18, ArrayColor{0, 0, 200}}, {33, 0.0}}),
         false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas cv(400, 300);
        cv.g.paintChartEmpty(200, 150, k.description);
        const QImage& img = cv.image();
        const QRect lb = boxWhere(img, reddish), tb = boxWhere(img, bluish);
        ASSERT_FALSE(lb.isNull());
        ASSERT_FALSE(tb.isNull());
        const int axisRow = 300 - 1 - 150; // image row of the X axis
        if (k.labelsBelowX)
            EXPECT_GT(lb.top(), axisRow + 5);
        else
            EXPECT_LT(lb.bottom(), axisRow - 5);
        if (k.titleBelowX)
            EXPECT_GT(tb.top(), lb.bottom()) << "below the labels";
        else
            EXPECT_LT(tb.bottom(), axisRow);
    }
    // The default X title stands at the right end, ending there (reference point upper right).
    Canvas cv(400, 300);
    auto d = described({{15, "Time"}, {18, ArrayColor{0, 0, 200}}, {33, 0.0}});
    cv.g.paintChartEmpty(200, 150, d);
    const QRect tb = boxWhere(cv.image(), bluish);
    EXPECT_NEAR(tb.right(), 300, 3);
    // A Y title with a reversed Y axis goes to the bottom end, left of the axis.
    Canvas cy(400, 300);
    auto dy = described({{9, 0.0}, {25, 100.0}, {26, -100.0}, {39, "Speed"}, {42, ArrayColor{0, 0, 200}}});
    cy.g.paintChartEmpty(200, 150, dy);
    const QRect yb = boxWhere(cy.image(), bluish);
    EXPECT_LT(yb.right(), 200);
    EXPECT_GT(yb.bottom(), 300 - 1 - 150) << "in the lower half";
}

TEST(ChartFrame, YLabelsAndTitleStandLeftOfTheAxisAndReadBottomToTop)
{
    // Y axis from 0 to 300 over 300 pixels, ticks every 100 from the origin (value 150); the X axis
    // hidden, so that it strikes through no label. The label of the top tick (250, image row
    // 399 - 300) stands left of the tick marks, centred on its tick,
    // and reads from bottom to top; the labels across the axis (orientation 1) give the same text
    // upright to compare with.
    auto frame = [](double orientation, bool title) {
        auto d = described({{9, 0.0}, {20, 1.0}, {25, -150.0}, {26, 150.0}, {27, 0.0}, {28, 300.0}, {29, 100.0},
                            {34, orientation}, {36, ArrayColor{200, 0, 0}}, {37, ArrayDimension{14, 21}}});
        if (title) {
            arraySetElement(d, 33, 0.0);
            arraySetElement(d, 39, "Speed");
            arraySetElement(d, 41, 3.0);
            arraySetElement(d, 42, ArrayColor{0, 0, 200});
        }
        Canvas cv(400, 400);
        cv.g.paintChartEmpty(200, 200, d);
        return cv.image().copy();
    };
    const QImage along = frame(0, false), across = frame(1, false);
    pixeltest::artifact(along, "chart-y-labels", 2);
    // Left of the tick marks only the three labels (50, 150, 250): no line runs through them.
    const QImage links = along.copy(0, 0, 200 - 10, 400);
    EXPECT_TRUE(boxWhere(links, [](QRgb p) { return qGray(p) < 100 && !reddish(p); }).isNull())
        << "a line crosses the labels";
    EXPECT_GT(boxWhere(links, reddish).height(), 200) << "the labels from 50 to 250";
    const int tickRow = 399 - 300, tickEnd = 200 - 10;
    const QRect band(0, tickRow - 40, 200, 81);
    const QRect turned = boxWhere(along.copy(band), reddish).translated(band.topLeft());
    const QRect upright = boxWhere(across.copy(band), reddish).translated(band.topLeft());
    ASSERT_FALSE(turned.isNull());
    ASSERT_FALSE(upright.isNull());
    EXPECT_LE(turned.right(), tickEnd) << "left of the tick marks";
    EXPECT_GE(turned.right(), tickEnd - 30) << "close to them";
    EXPECT_NEAR(turned.center().y(), tickRow, 2) << "centred on the tick";
    EXPECT_GT(turned.height(), turned.width()) << "written along the axis";
    EXPECT_TRUE(readsBottomToTop(inkOf(along, turned), inkOf(across, upright)));

    // The Y title, centred along the axis, left of it, reads bottom to top like the labels; compared
    // with the same title on the X axis, which is upright.
    const QImage yTitle = frame(0, true);
    auto dx = described({{9, 0.0}, {33, 0.0}, {15, "Speed"}, {17, 3.0}, {18, ArrayColor{0, 0, 200}}});
    Canvas cx(400, 400);
    cx.g.paintChartEmpty(200, 200, dx);
    const QRect tb = boxWhere(yTitle, bluish), xb = boxWhere(cx.image(), bluish);
    ASSERT_FALSE(tb.isNull());
    ASSERT_FALSE(xb.isNull());
    EXPECT_LT(tb.right(), 200);
    EXPECT_NEAR(tb.center().y(), 199, 3);
    EXPECT_GT(tb.height(), tb.width());
    EXPECT_TRUE(readsBottomToTop(inkOf(yTitle, tb), inkOf(cx.image(), xb)));
}

TEST(ChartFrame, LabelGapLeavesOutTheLabelsNearTheOrigin)
{
    auto widthOfLabels = [&](double gap) {
        Canvas cv(400, 300);
        cv.g.paintChartEmpty(200, 150, described({{12, ArrayColor{200, 0, 0}}, {14, gap}, {33, 0.0}}));
        // Label pixels in the band of the three middle ticks (-20, 0, 20).
        int n = 0;
        const QImage& img = cv.image();
        for (int x = 172; x <= 228; ++x)
            for (int y = 100; y < 145; ++y)
                n += reddish(img.pixel(x, 299 - y));
        return n;
    };
    const int all = widthOfLabels(0), noOrigin = widthOfLabels(5), none = widthOfLabels(-25);
    EXPECT_GT(all, noOrigin);
    EXPECT_GT(noOrigin, 0);
    EXPECT_EQ(none, 0) << "gap 25 (given as -25) leaves out -20, 0 and 20";
}

TEST(ChartFrame, ContextStateComesBackAsItWas)
{
    Canvas cv(400, 300);
    Graphics& g = cv.g;
    g.setLineColor(ColorArg(Color(1, 2, 3)));
    g.setFillColor(ColorArg(Color(4, 5, 6)));
    g.setStringColor(ColorArg(Color(7, 8, 9)));
    g.setLineWidth(3);
    g.setStringFont(FontArg(32.0), 10.0, 10.0, 0.0, 0.0, 0.0);
    HFONT font = g._pFont;
    g.paintChartEmpty(200, 150,
                      described({{15, "T"}, {23, 1.0}, {51, 1.0}, {49, 4.0}, {52, 3.0}, {54, 1.0},
                                 {50, ArrayColor{0, 0, 255}}}));
    EXPECT_EQ(g._nLineColor, RGB(1, 2, 3));
    EXPECT_EQ(g._nFillColor, RGB(4, 5, 6));
    EXPECT_EQ(g._nTextColor, RGB(7, 8, 9));
    EXPECT_EQ(g._nLineWidth, 3);
    EXPECT_EQ(g._pFont, font);
}
