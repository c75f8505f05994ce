// Pixel checks of the further draw objects on memory canvases and screen windows: erased and saved
// areas, Bezier curves, gradient areas and text on a ring.
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using pixeltest::at;
using pixeltest::box;
using pixeltest::count;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(160, 0, 0); // colour code 4 of the standard table

struct Memory {
    explicit Memory(int w = 100, int h = 100) : device(w, h), g(&device) {}
    TestMemoryDevice device;
    Graphics g;
    QImage& image() { return device.image(); }
};

// Image rows of a box given in canvas pixels with y upward.
QRect upward(const QImage& img, int x, int y, int w, int h) { return QRect(x, img.height() - y - h, w, h); }

// ---- Erased areas ----

TEST(EraseArea, FillsTheAreaLessItsFarEdgesWithTheBackground)
{
    const struct {
        double x, y, w, h;
        int align;
        QRect filled; // canvas pixels, y upward
    } cases[] = {
        {20, 30, 10, 10, 0, QRect(20, 31, 9, 9)},
        {20, 30, 10, 10, 10, QRect(15, 26, 9, 9)},
        {20, 30, 10, 4, 2, QRect(20, 27, 9, 3)},
        {20, 30, 1, 1, 0, QRect()},
    };
    for (const auto& c : cases) {
        Memory m;
        m.g.setBackgroundColor(4);
        m.g.setRasterMode(R2_XORPEN); // not used by the erase
        m.g.paintEraseArea(c.x, c.y, c.w, c.h, c.align);
        const QRect want = c.filled.isNull() ? QRect() : upward(m.image(), c.filled.x(), c.filled.y(), c.filled.width(), c.filled.height());
        EXPECT_EQ(box(m.image(), kRed), want) << c.x << "," << c.y << " align " << c.align;
        EXPECT_EQ(count(m.image(), kRed), want.width() * want.height());
    }
}

TEST(EraseArea, ErasesTheWindowAndItsBackingBitmap)
{
    TestWindowDevice window(100, 80);
    Graphics g(&window);
    g.setBackgroundColor(4);
    g.paintEraseArea(10, 10, 20, 20);
    EXPECT_EQ(count(window.surface(), kRed), 19 * 19);
    ASSERT_NE(backingImage(g), nullptr);
    EXPECT_EQ(count(*backingImage(g), kRed), 19 * 19);
}

// ---- Saved areas ----

TEST(SavedArea, PaintsTheSavedPixelsBackHereAndElsewhere)
{
    TestWindowDevice window(120, 100);
    Graphics g(&window);
    g.setBackgroundColor(15);
    g.paintEraseCanvas();
    g.setFillColor(4);
    g.paintRectangle(15, 12, 20, 10, 1);
    const QImage before = window.surface().copy();

    g.setSaveArea(10, 10, 50, 20);
    g.setFillColor(2);
    g.paintRectangle(0, 0, 120, 60, 1); // covers the saved area
    g.paintSavedArea(10, 10, 50, 20);
    const QRect area = upward(before, 10, 11, 50, 19);
    EXPECT_EQ(window.surface().copy(area), before.copy(area));
    EXPECT_EQ(backingImage(g)->copy(area), before.copy(area));

    // The same pixels at another place.
    g.paintSavedArea(60, 70, 50, 20);
    EXPECT_EQ(window.surface().copy(upward(before, 60, 71, 50, 19)), before.copy(area));

    // A second save replaces the first (an area without red).
    g.setSaveArea(0, 35, 50, 20);
    g.paintSavedArea(60, 70, 50, 20);
    EXPECT_EQ(count(window.surface().copy(upward(before, 60, 71, 50, 19)), kRed), 0);
}

TEST(SavedArea, OtherDevicesKeepNothingAndOversizedAreasAreClamped)
{
    Memory m;
    m.g.setSaveArea(0, 0, 50, 50);
    EXPECT_EQ(m.g._pSaveMemDc, nullptr);
    const QImage before = m.image().copy();
    m.g.paintSavedArea(0, 0, 50, 50);
    EXPECT_EQ(m.image(), before);

    TestWindowDevice window(120, 100);
    Graphics g(&window);
    BITMAP bm;
    for (double size : {1e9, -50.0}) {
        g.setSaveArea(0, 0, size, size);
        ASSERT_NE(g._pSaveMemDc, nullptr);
        ASSERT_EQ(GetObjectA(g.savedBitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_LE(bm.bmWidth, 120) << size;
        EXPECT_LE(bm.bmHeight, 100) << size;
        g.paintSavedArea(0, 0, size, size); // no crash, nothing beyond the saved bitmap
    }
}

// ---- Bezier curves ----

using Rows = std::vector<std::vector<double>>;

// The rows as the kit's array of {x, y} arrays.
Array arrayOf(const Rows& rows)
{
    auto out = std::make_shared<std::vector<ArrayValue>>(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto row = std::make_shared<std::vector<ArrayValue>>(rows[i].size());
        for (std::size_t k = 0; k < rows[i].size(); ++k)
            (*row)[k].v = rows[i][k];
        (*out)[i].v = row;
    }
    return out;
}

QImage bezier(const Rows& rows, bool smooth, int fill, int fillCode = 32)
{
    Memory m;
    m.g.setFillColor(4);
    m.g.setFillHatch(fillCode);
    const Array points = arrayOf(rows);
    m.g.paintBezier(points, smooth, fill);
    // The caller's rows are never changed, smoothing or not.
    EXPECT_EQ(arrayOf(rows)->size(), points->size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t k = 0; k < rows[i].size(); ++k)
            EXPECT_EQ(arrayElement(std::get<Array>((*points)[i].v), k + 1).numberOr(-1), rows[i][k]);
    return m.image().copy();
}

TEST(Bezier, UsesWholeSegmentsOnly)
{
    const Rows seven = {{10, 10}, {10, 60}, {40, 60}, {40, 10}, {40, -40}, {80, 40}, {90, 90}};
    const QImage none(100, 100, QImage::Format_RGB32);
    QImage blank = none;
    blank.fill(0xffffffffu);
    EXPECT_EQ(bezier(Rows(seven.begin(), seven.begin() + 3), false, 0), blank);
    const QImage one = bezier(Rows(seven.begin(), seven.begin() + 4), false, 0);
    EXPECT_NE(one, blank);
    EXPECT_EQ(bezier(Rows(seven.begin(), seven.begin() + 5), false, 0), one);
    EXPECT_EQ(bezier(Rows(seven.begin(), seven.begin() + 6), false, 0), one);
    const QImage two = bezier(seven, false, 0);
    EXPECT_NE(two, one);
    EXPECT_GT(count(two, 0), count(one, 0));
    pixeltest::artifact(two, "bezier-two-segments");
}

TEST(Bezier, CurveFollowsItsControlPointsInOrder)
{
    // One segment whose control points pull it up on the left and down on the right: the curve
    // passes the points of the cubic with these controls in this order, and not the points of the
    // curve with the two controls exchanged.
    const Rows rows = {{10, 50}, {20, 95}, {80, 5}, {90, 50}};
    const QImage img = bezier(rows, false, 0);
    auto point = [&](double t, int first, int second) {
        const double u = 1 - t;
        const double x = u * u * u * rows[0][0] + 3 * u * u * t * rows[first][0] + 3 * u * t * t * rows[second][0] +
                         t * t * t * rows[3][0];
        const double y = u * u * u * rows[0][1] + 3 * u * u * t * rows[first][1] + 3 * u * t * t * rows[second][1] +
                         t * t * t * rows[3][1];
        return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    };
    // Ink within one pixel of (x, y), canvas pixels with y upward.
    auto inkNear = [&](QPoint p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(img, p.x() + dx, p.y() + dy) != kWhite)
                    return true;
        return false;
    };
    for (double t : {0.2, 0.35, 0.65, 0.8}) {
        EXPECT_TRUE(inkNear(point(t, 1, 2))) << "on the curve at t = " << t;
        EXPECT_FALSE(inkNear(point(t, 2, 1))) << "on the curve with exchanged controls at t = " << t;
    }
}

TEST(Bezier, SmoothingMirrorsControlPointsThroughTheJoints)
{
    const Rows seven = {{10, 10}, {10, 60}, {40, 60}, {40, 30}, {70, 70}, {80, 40}, {90, 90}};
    // P5 becomes 2 P4 - P3 = (40, 0); P2 stays while the curve is open.
    Rows mirrored = seven;
    mirrored[4] = {40, 0};
    EXPECT_EQ(bezier(seven, true, 0), bezier(mirrored, false, 0));
    EXPECT_NE(bezier(seven, true, 0), bezier(seven, false, 0));

    // A closed curve: P2 becomes 2 P1 - P(n-1) as well; four rows change only then.
    const Rows open4 = {{10, 10}, {10, 60}, {80, 60}, {80, 20}};
    EXPECT_EQ(bezier(open4, true, 0), bezier(open4, false, 0));
    const Rows closed4 = {{50, 10}, {10, 80}, {90, 80}, {50, 10}};
    Rows closedMirrored = closed4;
    closedMirrored[1] = {10, -60};
    EXPECT_EQ(bezier(closed4, true, 0), bezier(closedMirrored, false, 0));
}

TEST(Bezier, FillsThroughAPathUnlessTheFillCodeIs160)
{
    // An open arch: filling closes it with a straight line from its end to its start.
    const Rows arch = {{10, 10}, {10, 90}, {90, 90}, {90, 10}};
    const QImage filled = bezier(arch, false, 1);
    pixeltest::artifact(filled, "bezier-filled");
    EXPECT_EQ(at(filled, 50, 40), kRed);
    EXPECT_EQ(at(filled, 50, 12), kRed);  // just above the closing line
    EXPECT_EQ(at(filled, 50, 5), kWhite); // below it
    EXPECT_EQ(at(filled, 50, 10), RGB(0, 0, 0)); // the closing line is outlined with the pen
    EXPECT_EQ(bezier(arch, false, 1, 160), bezier(arch, false, 0));
    EXPECT_EQ(bezier(arch, false, 2), bezier(arch, false, 0)); // any other fill switch: stroke only
    // A hatch on the fill colour, and the transparent hatch.
    const QImage hatched = bezier(arch, false, 1, 4);
    EXPECT_GT(count(hatched, kRed), 500);
    EXPECT_GT(count(hatched, RGB(0, 0, 0)), 300);
    EXPECT_EQ(count(bezier(arch, false, 1, 132), kRed), 0);
}

// ---- Gradient areas ----

int red(const QImage& img, int x, int yUp) { return GetRValue(at(img, x, yUp)); }

// White to black over a 60 x 200 canvas, one area over the whole canvas.
QImage gradient(std::optional<double> intensity, int direction, QRect area = QRect(0, 0, 60, 200), int w = 60,
                int h = 200)
{
    Memory m(w, h);
    m.g.setBackgroundColor(15);
    m.g.setGradientColor(16);
    m.g.paintGradientArea(area.x(), area.y(), area.width(), area.height(), intensity, 0, direction);
    return m.image().copy();
}

TEST(GradientArea, IntensitySetsHowFarTheColourTravels)
{
    // Intensity 10: the stretch is 1, band i is i / 200 of the way; 20: done at band 20; the
    // default 6 reaches only 199 / 520 of the way.
    const QImage i10 = gradient(10, 1), i20 = gradient(20, 1), i6 = gradient({}, 1);
    pixeltest::artifact(i10, "gradient-area-10", 2);
    EXPECT_EQ(red(i10, 30, 100), 127);
    EXPECT_EQ(red(i10, 30, 199), 1);
    EXPECT_EQ(red(i20, 30, 10), 127);
    EXPECT_EQ(red(i20, 30, 20), 0);
    EXPECT_EQ(red(i20, 30, 199), 0);
    EXPECT_EQ(red(i6, 30, 199), 157);
    // Out-of-range intensities are limited; below 0.1 the area is erased.
    EXPECT_EQ(gradient(25, 1), i20);
    QImage erased = gradient(0.05, 1);
    EXPECT_EQ(erased, gradient(-3, 1));
    EXPECT_EQ(count(erased, kWhite), 60 * 200);
}

TEST(GradientArea, AreasShowTheirPartOfTheCanvasWideGradient)
{
    const QImage whole = gradient(10, 1);
    // Two areas side by side, and an area in the upper half, show what one area over all shows.
    Memory m(60, 200);
    m.g.setBackgroundColor(15);
    m.g.setGradientColor(16);
    m.g.paintGradientArea(0, 0, 30, 200, 10, 0, 1);
    m.g.paintGradientArea(30, 0, 30, 200, 10, 0, 1);
    EXPECT_EQ(m.image().copy(0, 0, 60, 199), whole.copy(0, 0, 60, 199));
    const QImage upper = gradient(10, 1, QRect(10, 120, 40, 50));
    EXPECT_EQ(red(upper, 30, 140), red(whole, 30, 140));
    EXPECT_EQ(red(upper, 30, 100), 255); // outside the area
    // An area wholly above the canvas in the direction of the bands paints nothing.
    EXPECT_EQ(count(gradient(10, 1, QRect(0, 250, 60, 20)), kWhite), 60 * 200);

    // From the top edge the ramp runs downward; from the left and right it runs across.
    const QImage top = gradient(10, 0);
    EXPECT_GT(red(top, 30, 190), red(top, 30, 20));
    const QImage left = gradient(10, 3, QRect(0, 0, 200, 60), 200, 60);
    EXPECT_LT(red(left, 150, 30), red(left, 20, 30));
    const QImage right = gradient(10, 2, QRect(0, 0, 200, 60), 200, 60);
    EXPECT_LT(red(right, 20, 30), red(right, 150, 30));
    // Direction 7 runs from the right edge too, but over as many bands as the canvas is high
    // (60): the end colour at the 60th column from the right, nothing painted beyond it.
    const QImage seven = gradient(10, 7, QRect(0, 0, 200, 60), 200, 60);
    pixeltest::artifact(seven, "gradient-area-direction-7", 2);
    EXPECT_EQ(red(seven, 140, 30), 0);
    EXPECT_EQ(red(seven, 139, 30), 255);
    EXPECT_GT(red(right, 140, 30), 100);
}

TEST(GradientArea, SharesItsRampWithTheGradientCanvas)
{
    // Over the whole canvas from the bottom, the area and the canvas gradient go through the same
    // colours, band by band.
    Memory m(60, 200);
    m.g.setBackgroundColor(15);
    m.g.setGradientColor(Color(10, 120, 200));
    m.g.paintGradientCanvas(7.5, 1);
    std::vector<QRgb> canvasColours;
    for (int y = 199; y >= 0; --y)
        canvasColours.push_back(m.image().pixel(30, y));
    m.g.paintGradientArea(0, 0, 60, 200, 7.5, 0, 1);
    std::vector<QRgb> areaColours;
    for (int y = 198; y >= 0; --y)
        areaColours.push_back(m.image().pixel(30, y));
    // The canvas paints band i on row i - 1, the area on row i.
    EXPECT_EQ(std::vector<QRgb>(areaColours.begin(), areaColours.end()),
              std::vector<QRgb>(canvasColours.begin(), canvasColours.end() - 1));
}

TEST(GradientArea, BlackAndWhiteRunsFromWhiteAndKeepsTheBackground)
{
    Memory m(60, 200);
    m.g.setBackgroundColor(4);
    m.g.setGradientColor(16);
    m.g.setBlackAndWhite(true);
    const COLORREF background = m.g._nBackgrColor;
    m.g.paintGradientArea(0, 0, 60, 200, 20, 0, 1);
    EXPECT_EQ(m.g._nBackgrColor, background);
    // Intensity 5 whatever was asked: stretch 3, so row 100 is 100 / 600 of the way from white.
    EXPECT_EQ(red(m.image(), 30, 100), 255 - 43);
}

// ---- Text on a ring ----

QImage ring(double x, double y, double radius, double start, int placement, int direction, const std::string& text,
            int align)
{
    Memory m(300, 300);
    m.g.setStringColor(16);
    m.g.setStringFont(FontArg("DejaVu Sans"), 0.0, 16.0, 0.0, 2.0);
    m.g.paintStringRing(x, y, radius, start, placement, direction, text, align);
    return m.image().copy();
}

TEST(StringRing, PlacesTheTextAlongTheCircle)
{
    // Beginning straight below the centre and running counter-clockwise: ink below the centre,
    // to the right of it, on the circle.
    const QImage below = ring(150, 150, 80, 0, 0, 3, "WWWW", 10);
    pixeltest::artifact(below, "ring-below", 2);
    const QRect ink = pixeltest::boxNot(below, kWhite);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 145);
    EXPECT_GT(ink.top(), 150 + 40); // image rows: below the centre
    EXPECT_LE(ink.bottom(), 150 + 82);

    // Any direction but 3 with start 180: over the top, inside the circle.
    const QImage over = ring(150, 150, 80, 180, 2, 1, "WWWW", 10);
    const QRect overInk = pixeltest::boxNot(over, kWhite);
    ASSERT_FALSE(overInk.isNull());
    EXPECT_LT(overInk.bottom(), 150);
    EXPECT_GT(overInk.top(), 150 - 80 - 10); // baselines inside, glyph tops may reach past
    EXPECT_LT(overInk.left(), 150);
    EXPECT_GT(overInk.right(), 150);
}

TEST(StringRing, EveryGlyphLiesAlongTheCircle)
{
    // Hyphens far apart around the lower part of the ring: each is a short bar above its baseline,
    // so its long axis shows the baseline's direction and its centre the side the glyph stands on.
    // Every bar lies tangent to the circle and just inside it (direction 3: the glyphs stand on
    // the circle with their tops towards the centre).
    const double R = 110;
    Memory m(300, 300);
    m.g.setStringColor(16);
    m.g.setStringFont(FontArg("DejaVu Sans"), 0.0, 40.0, 0.0, 2.0);
    std::string text;
    for (int i = 0; i < 9; ++i)
        text += "- ";
    m.g.paintStringRing(150, 150, R, 0, 2, 3, text, 10);
    const QImage img = m.image().copy();
    pixeltest::artifact(img, "ring-hyphens", 2);
    // The bars as groups of touching ink pixels, weighted by their darkness.
    std::vector<int> seen(static_cast<std::size_t>(img.width() * img.height()), 0);
    int bars = 0;
    for (int y0 = 0; y0 < img.height(); ++y0)
        for (int x0 = 0; x0 < img.width(); ++x0) {
            auto dark = [&](int x, int y) { return 255 - qGreen(img.pixel(x, y)); };
            if (seen[y0 * img.width() + x0] || dark(x0, y0) < 40)
                continue;
            double w = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
            std::vector<QPoint> todo{QPoint(x0, y0)};
            seen[y0 * img.width() + x0] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.back();
                todo.pop_back();
                const double d = dark(p.x(), p.y());
                const double u = p.x() - 150.0, v = (img.height() - 1 - p.y()) - 150.0;
                w += d, sx += d * u, sy += d * v, sxx += d * u * u, syy += d * v * v, sxy += d * u * v;
                for (const QPoint q : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)})
                    if (img.rect().contains(q) && !seen[q.y() * img.width() + q.x()] && dark(q.x(), q.y()) >= 40) {
                        seen[q.y() * img.width() + q.x()] = 1;
                        todo.push_back(q);
                    }
            }
            ++bars;
            const double mx = sx / w, my = sy / w;
            const double vxx = sxx / w - mx * mx, vyy = syy / w - my * my, vxy = sxy / w - mx * my;
            const double axis = 0.5 * std::atan2(2 * vxy, vxx - vyy) * 180 / M_PI;
            const double polar = std::atan2(my, mx) * 180 / M_PI;
            double off = std::fmod(std::abs(axis - (polar + 90)), 180.0);
            off = std::min(off, 180 - off);
            SCOPED_TRACE(polar);
            EXPECT_LT(off, 4) << "the bar lies tangent to the circle";
            EXPECT_LT(std::hypot(mx, my), R - 4) << "inside the circle: the glyph's top towards the centre";
            EXPECT_GT(std::hypot(mx, my), R - 25);
        }
    EXPECT_EQ(bars, 9);

    // A readable ring for a person to look at: a text beginning below and running counter-clockwise,
    // and one over the top running clockwise.
    Memory look(300, 300);
    look.g.setStringColor(16);
    look.g.setStringFont(FontArg("DejaVu Sans"), 0.0, 16.0, 0.0, 2.0);
    look.g.paintStringRing(150, 150, 110, 0, 2, 3, "Morvaskel writes along the ring", 10);
    look.g.paintStringRing(150, 150, 110, 180, 2, 1, "and over the top", 10);
    pixeltest::artifact(look.image(), "ring-text", 2);
}

TEST(StringRing, AlignmentNamesAPlaceOfTheBoundingSquare)
{
    // Upper left (100, 250) of a 100-pixel square: the centre is (150, 200).
    EXPECT_EQ(ring(100, 250, 50, 90, 2, 3, "ring", 2), ring(150, 200, 50, 90, 2, 3, "ring", 10));
}

TEST(StringRing, DrawsNothingForAnEmptyTextOrACharacterWiderThanTheRadius)
{
    QImage blank(300, 300, QImage::Format_RGB32);
    blank.fill(0xffffffffu);
    EXPECT_EQ(ring(150, 150, 80, 0, 2, 3, "", 10), blank);
    EXPECT_EQ(ring(150, 150, 5, 0, 2, 3, "aWa", 10), blank);
    EXPECT_EQ(ring(150, 150, 0, 0, 2, 3, " ", 10), blank);
    // 250 characters on a large ring draw their first 200 only.
    EXPECT_EQ(ring(150, 150, 140, 0, 0, 3, std::string(200, '.') + std::string(50, 'W'), 10),
              ring(150, 150, 140, 0, 0, 3, std::string(200, '.'), 10));
}

} // namespace

// ---- Control frames ----

namespace {

// The figure around a control at (100, 50) of 80 x 20 pixels on a 300 x 200 window.
QImage controlFrame(int form, int fill, Graphics** keep = nullptr)
{
    static std::unique_ptr<TestWindowDevice> window;
    static std::unique_ptr<Graphics> g;
    window = std::make_unique<TestWindowDevice>(300, 200);
    g = std::make_unique<Graphics>(window.get());
    g->setBackgroundColor(15);
    g->paintEraseCanvas();
    g->setFillColor(4);
    g->setWorldSystem(2.0, 3.0);
    g->setWorldOrigin(7, 9);
    g->paintControl(POINT{100, 50}, SIZE{80, 20}, form, fill);
    if (keep)
        *keep = g.get();
    return window->surface().copy();
}

} // namespace

TEST(ControlFrame, FiguresAroundTheControlInPixels)
{
    const double s45 = std::sqrt(0.5);
    // Rounded rectangle: m = 10, centred on (140, 60), whole(80 - 10 + 10 / s45) wide.
    const QImage rounded = controlFrame(0, 0);
    pixeltest::artifact(rounded, "control-frame-rounded", 2);
    const QRect r = pixeltest::boxNot(rounded, kWhite);
    EXPECT_NEAR(r.width(), whole(80 - 10 + 10 / s45), 1);
    EXPECT_NEAR(r.height(), whole(20 - 10 + 10 / s45), 1);
    EXPECT_NEAR(r.center().x(), 140, 1);
    EXPECT_NEAR(200 - 1 - r.center().y(), 60, 1);

    // Ellipse through the corners and circle: half axes 40 / s45 and 10 / s45.
    const QRect e = pixeltest::boxNot(controlFrame(1, 0), kWhite);
    EXPECT_NEAR(e.width(), 2 * whole(40 / s45), 2);
    EXPECT_NEAR(e.height(), 2 * whole(10 / s45), 2);
    const QRect c = pixeltest::boxNot(controlFrame(2, 0), kWhite);
    EXPECT_NEAR(c.width(), 2 * whole(40 / s45), 2);
    EXPECT_NEAR(c.height(), c.width(), 2);

    // Stars: the long radius 80 cos 30 straight above the centre; filled when fill is 1.
    const QImage star = controlFrame(3, 1);
    pixeltest::artifact(star, "control-frame-star6", 2);
    const QRect s = pixeltest::boxNot(star, kWhite);
    EXPECT_NEAR(s.top(), 200 - 1 - (60 + 69), 1);
    EXPECT_EQ(at(star, 140, 60), kRed);
    EXPECT_EQ(at(controlFrame(4, 0), 140, 60), kWhite);
    EXPECT_GT(count(controlFrame(4, 1), kRed), count(star, kRed) / 2);
}

TEST(ControlFrame, LeavesTheWorldSystemAndOtherDevicesAlone)
{
    for (int form : {0, 3, 7}) {
        Graphics* g = nullptr;
        controlFrame(form, 1, &g);
        EXPECT_EQ(g->_fFactorX, 2.0);
        EXPECT_EQ(g->_fFactorY, 3.0);
        EXPECT_EQ(g->_nOriginX, 7);
        EXPECT_EQ(g->_nOffsetY, 9);
    }
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(0xffffffffu);
    EXPECT_EQ(count(controlFrame(7, 1), kRed), 0);
    Memory m(300, 200);
    m.g.setFillColor(4);
    m.g.paintControl(POINT{100, 50}, SIZE{80, 20}, 1, 1);
    EXPECT_EQ(m.image(), blank);
}
