// Pictures compared byte for byte with an independent renderer written in Python with numpy
// (fractal_reference.py): the default picture, Julia pictures, every escape measure, every colouring
// of escaped and inside points with their options and shaping curves. Each picture is kept as a PNG
// under the build's test-artifacts/fractal.
#include "fractalTestUtil.h"
#include "tests/common/eventWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace fractaltest;

namespace {

struct RefCase
{
    std::string name;
    int w, h;
    std::vector<std::pair<int, double>> set; // elements set; all others none (defaults)
    Color line{0, 0, 0};
    Color background{255, 255, 255};
};

std::vector<RefCase> referenceCases()
{
    std::vector<RefCase> cases;
    cases.push_back({"default", 64, 48, {}});
    cases.push_back(
        {"julia", 64, 48, {{1, 1.2}, {2, -1.2}, {3, 1.6}, {4, -1.6}, {9, -0.8}, {10, 0.156}, {5, 100}}});
    cases.push_back({"julia_real_only", 64, 48, {{1, 1.5}, {2, -1.5}, {3, 1.8}, {4, -1.8}, {9, -1.0}}});
    // Every escape measure, on a window where escape and inside points both occur.
    for (int measure = 1; measure <= 14; ++measure)
        cases.push_back(
            {"measure_" + std::to_string(measure), 64, 48, {{22, double(measure)}, {11, 6}, {14, 7}}});
    // Escaped colourings with their options and curves (inside points black, so both show).
    for (int colouring = 0; colouring <= 7; ++colouring)
        cases.push_back({"escaped_" + std::to_string(colouring), 64, 48, {{11, double(colouring)}, {14, 1}}});
    for (int options = 1; options <= 7; ++options)
        cases.push_back({"escaped_3_options_" + std::to_string(options),
                         64,
                         48,
                         {{12, double(options)}, {14, 1}},
                         Color(40, 160, 90)});
    for (int curve : {0, 2, 3, 4})
        cases.push_back({"escaped_curve_" + std::to_string(curve),
                         64,
                         48,
                         {{13, double(curve)}, {12, 4}, {14, 1}},
                         Color(20, 60, 200)});
    cases.push_back({"escaped_4_coloured_line", 64, 48, {{11, 4}, {12, 5}}, Color(200, 200, 0)});
    cases.push_back({"escaped_5_background", 64, 48, {{11, 5}, {12, 6}}, Color(0, 0, 0), Color(90, 30, 160)});
    // Inside colourings with options and curves (escaped points not drawn).
    for (int colouring = 0; colouring <= 7; ++colouring)
        cases.push_back({"inside_" + std::to_string(colouring),
                         64,
                         48,
                         {{14, double(colouring)}, {11, 0}},
                         Color(30, 70, 220),
                         Color(250, 240, 100)});
    for (int options = 1; options <= 7; ++options)
        cases.push_back({"inside_5_options_" + std::to_string(options),
                         64,
                         48,
                         {{14, 5}, {15, double(options)}, {11, 1}},
                         Color(0, 0, 0),
                         Color(120, 200, 240)});
    for (int curve : {0, 2, 3, 4})
        cases.push_back({"inside_curve_" + std::to_string(curve),
                         64,
                         48,
                         {{14, 3}, {15, 4}, {16, double(curve)}, {11, 1}},
                         Color(230, 120, 20)});
    // Other factors of the cross term, a held-back threshold, a bound of 0, few iterations.
    cases.push_back({"cross_factor", 64, 48, {{8, -1.5}, {11, 7}, {14, 6}}});
    cases.push_back({"threshold", 64, 48, {{6, 1}, {11, 6}}});
    cases.push_back({"bound_zero", 64, 48, {{7, 0}, {14, 7}}});
    cases.push_back({"bound_zero_palette", 64, 48, {{7, 0}, {14, 6}}});
    cases.push_back({"few_iterations", 64, 48, {{5, 2}, {11, 7}, {14, 7}}});
    cases.push_back({"window_reversed", 40, 30, {{1, -0.5}, {2, 0.9}, {3, -0.9}, {4, 0.2}, {11, 6}}});
    return cases;
}

QJsonValue jsonOf(const ArrayValue& v)
{
    if (const double* d = std::get_if<double>(&v.v))
        return *d;
    return QJsonValue::Null;
}

bool ciRun()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

} // namespace

TEST(FractalReference, PicturesMatchTheIndependentRendererByteForByte)
{
    const std::string python = MVK_SYSTEM_PYTHON3;
    const bool havePython =
        !python.empty() && QProcess::execute(QString::fromStdString(python), {"-c", "import numpy"}) == 0;
    if (!havePython) {
        if (ciRun())
            FAIL() << "the reference renderer needs /usr/bin/python3 with numpy (python3-numpy)";
        GTEST_SKIP() << "no /usr/bin/python3 with numpy: reference renderer not run";
    }

    const auto cases = referenceCases();
    std::vector<std::unique_ptr<Canvas>> canvases;
    QJsonArray input;
    QJsonArray table;
    if (gaFarbTabelle().empty())
        SETCOLORARRAY();
    for (const ColorEntry& e : gaFarbTabelle())
        table.append(QJsonArray{e.red, e.green, e.blue});
    for (const RefCase& c : cases) {
        auto canvas = std::make_unique<Canvas>(c.w, c.h);
        canvas->graphics.setLineColor(c.line).setBackgroundColor(c.background);
        Array a = paramsWith({});
        for (const auto& [e, v] : c.set)
            (*a)[static_cast<std::size_t>(e - 1)].v = v;
        canvas->graphics.paintFractal(0, 0, c.w, c.h, 0, a);
        QJsonArray written;
        for (std::size_t i = 0; i < kFractalParameterCount; ++i)
            written.append(jsonOf((*a)[i]));
        QJsonObject o;
        o["w"] = c.w;
        o["h"] = c.h;
        o["params"] = written;
        o["line"] = static_cast<double>(canvas->graphics._nLineColor);
        o["background"] = static_cast<double>(canvas->graphics._nBackgrColor);
        o["table"] = table;
        input.append(o);
        keepArtifact(canvas->device.image(), c.name);
        canvases.push_back(std::move(canvas));
    }

    QTemporaryDir dir;
    const QString in = dir.filePath("cases.json"), out = dir.filePath("pixels.json");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    }
    QProcess p;
    p.start(QString::fromStdString(python),
            {QStringLiteral(MVK_SOURCE_DIR "/tests/graphics/fractal/fractal_reference.py"), in, out});
    ASSERT_TRUE(p.waitForFinished(kEventWaitMs)) << "the reference program did not end";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray expected = QJsonDocument::fromJson(f.readAll()).array();
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(cases.size()));

    for (std::size_t k = 0; k < cases.size(); ++k) {
        const RefCase& c = cases[k];
        const QJsonArray pixels = expected[static_cast<qsizetype>(k)].toArray();
        ASSERT_EQ(pixels.size(), c.w * c.h) << c.name;
        int mismatches = 0, drawn = 0;
        std::string first;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const long long want = static_cast<long long>(pixels[y * c.w + x].toDouble());
                const long long got = canvases[k]->at(x, y);
                drawn += got >= 0;
                if (want != got && mismatches++ == 0)
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): ours " +
                            std::to_string(got) + ", reference " + std::to_string(want);
            }
        }
        EXPECT_EQ(mismatches, 0) << c.name << ": first at " << first;
        // Each case draws something, except colourings that draw nothing by definition.
        if (c.name != "escaped_0" && c.name != "inside_0") {
            EXPECT_GT(drawn, 0) << c.name;
        }
    }
}

// The worked colours: the default escaped points run from light red (255, 90, 90) at n = 1 to white,
// inside points are white; the snap of (200, 200, 0) is red.
TEST(FractalColours, DefaultPictureColoursAsWorkedOut)
{
    FractalSettings s;
    if (gaFarbTabelle().empty())
        SETCOLORARRAY();
    const auto& table = gaFarbTabelle();
    FractalColouring colouring(s, RGB(0, 0, 0), RGB(255, 255, 255), table);
    COLORREF c = 0;
    ASSERT_TRUE(colouring.colourOf(FractalPoint{1, 5.0f}, c));
    EXPECT_EQ(c, RGB(255, 90, 90));
    ASSERT_TRUE(colouring.colourOf(FractalPoint{64, 5.0f}, c));
    EXPECT_EQ(c, RGB(255, 255, 255));
    ASSERT_TRUE(colouring.colourOf(FractalPoint{65, 1.0f}, c));
    EXPECT_EQ(c, RGB(255, 255, 255));

    s.escapedOptions = 1; // towards black
    FractalColouring dark(s, RGB(0, 0, 0), RGB(255, 255, 255), table);
    ASSERT_TRUE(dark.colourOf(FractalPoint{64, 5.0f}, c));
    EXPECT_EQ(c, RGB(0, 0, 0));

    // (200, 200, 0) snaps to red; with the plain curve n = 1 of 64 lightens it by whole(255 / 64) = 4.
    s = FractalSettings{};
    s.escapedCurve = 3;
    FractalColouring snapped(s, RGB(200, 200, 0), RGB(255, 255, 255), table);
    ASSERT_TRUE(snapped.colourOf(FractalPoint{1, 5.0f}, c));
    EXPECT_EQ(c, RGB(255, 4, 4));

    // A bound of 0: an inside point's measure is 0 as well, and 0 / 0 counts as 0: the rainbow's
    // first band (blue), not the red that a not-a-number ratio would fall through to.
    s = FractalSettings{};
    s.bound = 0.0f;
    s.insideColouring = 7;
    FractalColouring zeroBound(s, 0, 0, table);
    ASSERT_TRUE(zeroBound.colourOf(FractalPoint{65, 0.0f}, c));
    EXPECT_EQ(c, RGB(0, 0, 255));

    // Inside palette colouring: m / B = 1 is the last entry, 0 the first.
    s = FractalSettings{};
    s.insideColouring = 6;
    FractalColouring pal(s, 0, 0, table);
    ASSERT_TRUE(pal.colourOf(FractalPoint{65, 4.0f}, c));
    const ColorEntry& last = table.back();
    EXPECT_EQ(c, RGB(last.red, last.green, last.blue));
    ASSERT_TRUE(pal.colourOf(FractalPoint{65, 0.0f}, c));
    EXPECT_EQ(c, RGB(table[0].red, table[0].green, table[0].blue));
}

// Measure 2 (y2 only) with the middle row on y = 0: zy stays 0 there, every pixel of it is inside.
// Measure 13: a step that makes |zx| below 0.001 stores x2 = 0.000001 and gives m = 6 + y2.
TEST(FractalFormulas, MeasureEdgeCases)
{
    FractalSettings s;
    s.top = 1.0f;
    s.bottom = -1.0f;
    s.measure = 2;
    EXPECT_EQ(fractalPlaneY(s, 1, 3), 0.0f);
    // Where the real iteration stays bounded (x up to 0.25). Beyond, zx overflows to infinity within
    // a dozen steps in 32 bits, and the next zy is infinity times 0: not a number, which ends the loop.
    for (long c = 0; c < 64; ++c) {
        const float x = fractalPlaneX(s, c, 64);
        const FractalPoint p = fractalIterate(s, x, 0.0f);
        if (x <= 0.25f)
            EXPECT_EQ(p.n, s.iterations + 1) << c;
        else
            EXPECT_TRUE(std::isnan(p.m)) << c;
    }

    s = FractalSettings{};
    s.measure = 13;
    s.bound = 5.0f;
    s.mandelbrot = false; // Julia c = 0: from 0.5 + 0.5i one step gives zx = 0, zy = 0.5
    const FractalPoint p = fractalIterate(s, 0.5f, 0.5f);
    EXPECT_EQ(p.n, 2);
    EXPECT_NEAR(p.m, 6.25f, 1e-5f);
}
