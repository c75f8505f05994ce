// Arc, Chord and Pie of the drawing layer: counter-clockwise on the screen from the start ray to the
// end ray in the text mapping and in the kit's upward mapping, on circles and on wide and tall
// ellipses; the same figures played back from a metafile, and rendered from that metafile by an
// independent reader (emf2svg-conv, then rsvg-convert).
#include "platform/gdi/emfDcSink.h"
#include "platform/gdi/emfWriter.h"
#include "platform/gdi/gdi_qt.h"
#include "pixelTools.h"
#include "tests/common/eventWait.h"
#include "testDevices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 260; // canvas, device pixels
constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

enum class Mapping { Text, Upward };
enum class Figure { Arc, Chord, Pie };

// A figure between two visible directions (degrees counter-clockwise from three o'clock on the
// screen) on an ellipse of w x h device pixels centred on the canvas.
struct ArcCase {
    int w, h;
    double from, to;
};

std::string describe(const ArcCase& c, Mapping m, Figure f)
{
    static const char* figures[] = {"arc", "chord", "pie"};
    return std::string(figures[static_cast<int>(f)]) + "_" + std::to_string(c.w) + "x" + std::to_string(c.h) + "_" +
           std::to_string(static_cast<int>(c.from)) + "_" + std::to_string(static_cast<int>(c.to)) +
           (m == Mapping::Text ? "_text" : "_upward");
}

// The device box of the case and its centre (pixel indices: the ellipse runs through the centres
// of the box's outer pixels).
struct Geometry {
    int l, t, r, b;
    double cx, cy, a, bb;
};

Geometry geometryOf(const ArcCase& c)
{
    Geometry g;
    g.l = kSize / 2 - c.w / 2;
    g.t = kSize / 2 - c.h / 2;
    g.r = g.l + c.w;
    g.b = g.t + c.h;
    g.cx = g.l + (c.w - 1) / 2.0;
    g.cy = g.t + (c.h - 1) / 2.0;
    g.a = c.w / 2.0;
    g.bb = c.h / 2.0;
    return g;
}

// A device point as the logical point of the mapping.
POINT logical(Mapping m, double x, double y)
{
    const LONG lx = std::lround(x), ly = std::lround(y);
    return m == Mapping::Text ? POINT{lx, ly} : POINT{lx, kSize - 1 - ly};
}

// Calls fn(box corners, start ray point, end ray point) in logical units of the mapping.
template <class F> void withLogicalFigure(const ArcCase& c, Mapping m, F&& fn)
{
    const Geometry g = geometryOf(c);
    const POINT tl = logical(m, g.l, g.t), br = logical(m, g.r, g.b);
    const double f = c.from * kPi / 180, t = c.to * kPi / 180;
    const POINT s = logical(m, g.cx + 1000 * std::cos(f), g.cy - 1000 * std::sin(f));
    const POINT e = logical(m, g.cx + 1000 * std::cos(t), g.cy - 1000 * std::sin(t));
    fn(tl, br, s, e);
}

void setMapping(HDC dc, Mapping m)
{
    if (m == Mapping::Upward)
        setUpwardMapping(dc, kSize, kSize);
}

// The figure drawn directly on a memory image: outlined with a black pen of the width (0: no pen),
// filled red.
QImage drawDirect(const ArcCase& c, Mapping m, Figure f, int penWidth)
{
    QImage img(kSize, kSize, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    HDC dc = gdiCreateDcForImage(&img);
    setMapping(dc, m);
    HPEN pen = penWidth > 0 ? CreatePen(PS_SOLID, penWidth, kBlack) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    withLogicalFigure(c, m, [&](POINT tl, POINT br, POINT s, POINT e) {
        if (f == Figure::Arc)
            Arc(dc, tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
        else if (f == Figure::Chord)
            Chord(dc, tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
        else
            Pie(dc, tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
    });
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    if (pen)
        DeleteObject(pen);
    DeleteObject(brush);
    DeleteDC(dc);
    return img;
}

// The same figure recorded as a metafile with our writer (same mapping, 1-pixel black pen, red
// brush), on a reference device of 0.25 mm pixels whose frame is the canvas.
std::vector<std::uint8_t> recordFigure(const ArcCase& c, Mapping m, Figure f)
{
    emf::WriterHeader h;
    h.device = SIZE{1000, 800};
    h.millimeters = SIZE{250, 200};
    h.micrometers = SIZE{250000, 200000};
    h.frame = RECT{0, 0, kSize * 25 - 1, kSize * 25 - 1};
    emf::Writer w(h);
    if (m == Mapping::Upward) {
        w.SetMapMode(MM_ANISOTROPIC);
        w.SetWindowOrgEx(0, 0);
        w.SetWindowExtEx(kSize, -kSize);
        w.SetViewportOrgEx(0, kSize - 1);
        w.SetViewportExtEx(kSize, kSize);
    }
    emf::Pen pen;
    pen.width = 1;
    pen.colour = kBlack;
    HGDIOBJ p = w.CreatePenIndirect(pen);
    HGDIOBJ oldPen = w.SelectObject(p);
    emf::Brush brush;
    brush.colour = kRed;
    HGDIOBJ b = w.CreateBrushIndirect(brush);
    HGDIOBJ oldBrush = w.SelectObject(b);
    withLogicalFigure(c, m, [&](POINT tl, POINT br, POINT s, POINT e) {
        if (f == Figure::Arc)
            w.Arc(tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
        else if (f == Figure::Chord)
            w.Chord(tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
        else
            w.Pie(tl.x, tl.y, br.x, br.y, s.x, s.y, e.x, e.y);
    });
    w.SelectObject(oldPen);
    w.SelectObject(oldBrush);
    w.DeleteObject(p);
    w.DeleteObject(b);
    return w.finish();
}

std::string artifactPath(const std::string& name)
{
    const QString dir = QStringLiteral(MVK_BINARY_DIR "/tests/graphics/artifacts/arcs");
    QDir().mkpath(dir);
    return (dir + QLatin1Char('/')).toStdString() + name;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

QImage playBack(const std::string& emfFile)
{
    QImage img(kSize, kSize, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    HDC dc = gdiCreateDcForImage(&img);
    HENHMETAFILE mf = GetEnhMetaFileA(emfFile.c_str());
    const RECT rect{0, 0, kSize, kSize};
    EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &rect));
    DeleteEnhMetaFile(mf);
    DeleteDC(dc);
    return img;
}

// Dark pixels (the outline, antialiased edges included), as points.
std::vector<QPoint> darkPixels(const QImage& img, int threshold = 100)
{
    std::vector<QPoint> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < threshold)
                out.emplace_back(x, y);
    return out;
}

// The largest distance from a pixel of one set to the nearest pixel of the other (both ways).
double outlineDistance(const std::vector<QPoint>& a, const std::vector<QPoint>& b)
{
    if (a.empty() || b.empty())
        return 1e9;
    const auto oneWay = [](const std::vector<QPoint>& from, const std::vector<QPoint>& to) {
        double worst = 0;
        for (const QPoint& p : from) {
            double best = 1e18;
            for (const QPoint& q : to)
                best = std::min(best, double((p.x() - q.x()) * (p.x() - q.x()) + (p.y() - q.y()) * (p.y() - q.y())));
            worst = std::max(worst, best);
        }
        return std::sqrt(worst);
    };
    return std::max(oneWay(a, b), oneWay(b, a));
}

// Where the ray of the visible direction meets the ellipse.
QPointF rayPoint(const Geometry& g, double degrees)
{
    const double t = degrees * kPi / 180, c = std::cos(t), s = std::sin(t);
    const double k = 1.0 / std::sqrt(c * c / (g.a * g.a) + s * s / (g.bb * g.bb));
    return QPointF(g.cx + k * c, g.cy - k * s);
}

// Parametric angle (radians) of the ray's point.
double parametric(const Geometry& g, double degrees)
{
    const double t = degrees * kPi / 180;
    return std::atan2(g.a * std::sin(t), g.bb * std::cos(t));
}

double sweepOf(double from, double to)
{
    double s = to - from;
    while (s <= 0)
        s += 2 * kPi;
    return s;
}

bool nearDark(const std::vector<QPoint>& dark, QPointF p, double radius)
{
    for (const QPoint& q : dark)
        if (std::hypot(q.x() - p.x(), q.y() - p.y()) <= radius)
            return true;
    return false;
}

const ArcCase kCases[] = {
    {120, 120, 0, 90},  {120, 120, 90, 0},  {120, 120, 30, 200},  {120, 120, 300, 45},
    {160, 80, 0, 90},   {160, 80, 90, 0},   {160, 80, 30, 200},   {160, 80, 300, 45},
    {60, 180, 0, 90},   {60, 180, 90, 0},   {60, 180, 30, 200},   {60, 180, 300, 45},
};

} // namespace

TEST(GdiArcs, EndOnTheRaysAndRunCounterClockwiseInBothMappings)
{
    for (const ArcCase& c : kCases) {
        const Geometry g = geometryOf(c);
        const double tol = 2.0 / std::min(g.a, g.bb) * 180 / kPi + 0.5; // degrees: about two pixels
        const double sweepDeg = sweepOf(c.from * kPi / 180, c.to * kPi / 180) * 180 / kPi;
        for (Mapping m : {Mapping::Text, Mapping::Upward}) {
            const std::string name = describe(c, m, Figure::Arc);
            const QImage img = drawDirect(c, m, Figure::Arc, 1);
            const std::vector<QPoint> dark = darkPixels(img);
            ASSERT_FALSE(dark.empty()) << name;
            // Every pixel lies between the start and the end direction, counter-clockwise.
            for (const QPoint& p : dark) {
                double alpha = std::atan2(-(p.y() - g.cy), p.x() - g.cx) * 180 / kPi - c.from;
                while (alpha < -tol)
                    alpha += 360;
                while (alpha >= 360 - tol)
                    alpha -= 360;
                ASSERT_LE(alpha, sweepDeg + tol) << name << " pixel " << p.x() << "," << p.y();
            }
            // It reaches both rays and passes the middle direction.
            EXPECT_TRUE(nearDark(dark, rayPoint(g, c.from), 2)) << name << " start";
            EXPECT_TRUE(nearDark(dark, rayPoint(g, c.from + sweepDeg), 2)) << name << " end";
            EXPECT_TRUE(nearDark(dark, rayPoint(g, c.from + sweepDeg / 2), 2)) << name << " middle";
        }
    }
}

TEST(GdiArcs, ChordAndPieAreasMatchTheEllipse)
{
    for (const ArcCase& c : kCases) {
        const Geometry g = geometryOf(c);
        const double d = sweepOf(parametric(g, c.from), parametric(g, c.to));
        const double pie = g.a * g.bb / 2 * d, chord = g.a * g.bb / 2 * (d - std::sin(d));
        for (Mapping m : {Mapping::Text, Mapping::Upward}) {
            const int pieArea = pixeltest::count(drawDirect(c, m, Figure::Pie, 0), kRed);
            const int chordArea = pixeltest::count(drawDirect(c, m, Figure::Chord, 0), kRed);
            EXPECT_NEAR(pieArea, pie, pie * 0.03 + 20) << describe(c, m, Figure::Pie);
            EXPECT_NEAR(chordArea, chord, chord * 0.03 + 20) << describe(c, m, Figure::Chord);
            // A middle point of the pie lies inside, the opposite one outside (unless it is the
            // larger part).
            const QImage img = drawDirect(c, m, Figure::Pie, 1);
            const double mid = c.from + d / 2 * 180 / kPi;
            const QPointF in = rayPoint(g, mid), out = rayPoint(g, mid + 180);
            const QPoint pin((in.x() + g.cx) / 2, (in.y() + g.cy) / 2), pout((out.x() + g.cx) / 2, (out.y() + g.cy) / 2);
            EXPECT_EQ(gdiColorOf(img.pixel(pin)), kRed) << describe(c, m, Figure::Pie);
            if (d < kPi * 0.9) {
                EXPECT_EQ(gdiColorOf(img.pixel(pout)), RGB(255, 255, 255)) << describe(c, m, Figure::Pie);
            }
        }
    }
    pixeltest::artifact(drawDirect({160, 80, 0, 45}, Mapping::Upward, Figure::Pie, 1), "pie_160x80_0_45_upward", 2);
    pixeltest::artifact(drawDirect({60, 180, 30, 200}, Mapping::Text, Figure::Chord, 3), "chord_60x180_30_200_pen3", 2);
}

TEST(GdiArcs, MetafilePlaybackDrawsTheSameFigures)
{
    for (const ArcCase& c : kCases)
        for (Mapping m : {Mapping::Text, Mapping::Upward})
            for (Figure f : {Figure::Arc, Figure::Chord, Figure::Pie}) {
                const std::string name = describe(c, m, f);
                const std::string file = artifactPath(name + ".emf");
                ASSERT_TRUE(writeFile(file, recordFigure(c, m, f)));
                const QImage played = playBack(file);
                const QImage direct = drawDirect(c, m, f, 1);
                EXPECT_LE(outlineDistance(darkPixels(played), darkPixels(direct)), 2.0) << name;
            }
}

// The independent reader's programs, or an empty path.
namespace {
QString program(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// The metafile through emf2svg-conv and rsvg-convert: its dark pixels in canvas pixels (the
// picture covers the drawing's bounds, placed by the translation of its outer group); false when a
// step fails.
bool renderIndependently(const std::string& emfFile, const QString& emf2svg, const QString& rsvg,
                         std::vector<QPoint>& dark)
{
    const QString svg = QString::fromStdString(emfFile + ".svg"), png = QString::fromStdString(emfFile + ".png");
    QProcess p1;
    p1.start(emf2svg, {QStringLiteral("-i"), QString::fromStdString(emfFile), QStringLiteral("-o"), svg});
    if (!p1.waitForFinished(kEventWaitMs) || p1.exitCode() != 0)
        return false;
    // The reader sizes its picture to the drawing's bounds and so cuts off the outermost column and
    // row of strokes; a picture a few pixels larger shows them (the drawing itself is unchanged).
    {
        QFile f(svg);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        for (const char* attribute : {"width", "height"}) {
            const QRegularExpression re(QLatin1String(attribute) + QStringLiteral(R"re(="([0-9.]+)")re"));
            const QRegularExpressionMatch m = re.match(text);
            if (m.hasMatch())
                text.replace(m.capturedStart(), m.capturedLength(),
                             QLatin1String(attribute) + QStringLiteral("=\"") + QString::number(m.captured(1).toDouble() + 4) + QStringLiteral("\""));
        }
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(text.toUtf8());
    }
    QProcess p2;
    p2.start(rsvg, {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), png, svg});
    if (!p2.waitForFinished(kEventWaitMs) || p2.exitCode() != 0)
        return false;
    QFile svgFile(svg);
    if (!svgFile.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(svgFile.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("translate\\((-?[0-9.]+), *(-?[0-9.]+)\\)")).match(text);
    const int dx = m.hasMatch() ? -std::lround(m.captured(1).toDouble()) : 0;
    const int dy = m.hasMatch() ? -std::lround(m.captured(2).toDouble()) : 0;
    const QImage img = QImage(png).convertToFormat(QImage::Format_RGB32);
    if (img.isNull())
        return false;
    dark = darkPixels(img, 200);
    for (QPoint& p : dark)
        p += QPoint(dx, dy);
    return true;
}
} // namespace

TEST(GdiArcs, IndependentReaderDrawsTheSameOutlines)
{
    const QString emf2svg = program("emf2svg-conv"), rsvg = program("rsvg-convert");
    if (emf2svg.isEmpty() || rsvg.isEmpty()) {
        if (inCi())
            FAIL() << "emf2svg-conv or rsvg-convert is missing (packages emf2svg and librsvg2-bin)";
        GTEST_SKIP() << "emf2svg-conv or rsvg-convert not installed";
    }
    // The reader ends its figures on the rays as we do, but it draws every figure of more than half
    // a turn as the smaller arc between the two ends, and it misplaces figures under a mapping with
    // a negative window extent (the kit's upward mapping): the comparison takes the text mapping
    // and figures of up to half a turn, where the reader follows the platform's rules.
    for (const ArcCase& c : kCases)
        for (Mapping m : {Mapping::Text})
            for (Figure f : {Figure::Arc, Figure::Pie}) {
                if (sweepOf(c.from * kPi / 180, c.to * kPi / 180) > kPi)
                    continue;
                const std::string name = describe(c, m, f);
                // A file of its own: CTest runs the playback test, which writes the same figures, at once.
                const std::string file = artifactPath(name + "_reader.emf");
                ASSERT_TRUE(writeFile(file, recordFigure(c, m, f)));
                std::vector<QPoint> theirs;
                ASSERT_TRUE(renderIndependently(file, emf2svg, rsvg, theirs)) << name;
                const QImage ours = drawDirect(c, m, f, 1);
                EXPECT_LE(outlineDistance(theirs, darkPixels(ours)), 2.0) << name;
            }
}

// ---- One bounding rule for every arc ----
//
// Arc, Chord and Pie drawn directly, recorded on a metafile DC or written as records (ArcTo too), on
// a downward and on an upward context, and played back: every path puts the figure on the same
// pixels, inside the box less its right column and bottom row.
namespace {

constexpr int kRuleW = 340, kRuleH = 280;

enum class Route { Direct, MetafileDc, Records };
enum class Shape { Arc, Chord, Pie, ArcTo };

// A box of device pixels (right and bottom excluded) and the figure from straight up (90 degrees)
// counter-clockwise to 60 degrees: round the left, the bottom and the right back to the top. The
// box is an odd number of pixels wide, so the curve starts on the pixel under the top ray.
struct RuleCase {
    int l, t, r, b;
};

// A device point as the logical point of the mapping.
POINT ruleLogical(Mapping m, int x, int y) { return m == Mapping::Text ? POINT{x, y} : POINT{x, kRuleH - 1 - y}; }

// Calls fn(corner, corner, start ray point, end ray point), logical units of the mapping.
template <class F> void withRuleFigure(const RuleCase& c, Mapping m, F&& fn)
{
    const int cx = (c.l + c.r - 1) / 2;
    const double cy = (c.t + c.b - 1) / 2.0;
    const double end = 60 * kPi / 180;
    fn(ruleLogical(m, c.l, c.t), ruleLogical(m, c.r, c.b), ruleLogical(m, cx, static_cast<int>(cy) - 1000),
       ruleLogical(m, cx + static_cast<int>(std::lround(1000 * std::cos(end))),
                   static_cast<int>(std::lround(cy - 1000 * std::sin(end)))));
}

// Black one-pixel pen, red brush.
void drawRuleFigure(HDC dc, const RuleCase& c, Mapping m, Shape s)
{
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    withRuleFigure(c, m, [&](POINT a, POINT b, POINT s0, POINT e) {
        if (s == Shape::Chord)
            Chord(dc, a.x, a.y, b.x, b.y, s0.x, s0.y, e.x, e.y);
        else if (s == Shape::Pie)
            Pie(dc, a.x, a.y, b.x, b.y, s0.x, s0.y, e.x, e.y);
        else
            Arc(dc, a.x, a.y, b.x, b.y, s0.x, s0.y, e.x, e.y);
    });
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

QImage blankRuleCanvas()
{
    QImage img(kRuleW, kRuleH, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    return img;
}

QImage ruleDirect(const RuleCase& c, Mapping m, Shape s)
{
    QImage img = blankRuleCanvas();
    HDC dc = gdiCreateDcForImage(&img);
    if (m == Mapping::Upward)
        setUpwardMapping(dc, kRuleW, kRuleH);
    drawRuleFigure(dc, c, m, s);
    DeleteDC(dc);
    return img;
}

// The metafile played over a canvas whose DC has the given mapping (the play box in its logical
// units).
QImage rulePlayed(HENHMETAFILE mf, Mapping target)
{
    QImage img = blankRuleCanvas();
    HDC dc = gdiCreateDcForImage(&img);
    RECT box{0, 0, kRuleW, kRuleH};
    if (target == Mapping::Upward) {
        setUpwardMapping(dc, kRuleW, kRuleH);
        box = RECT{0, kRuleH - 1, kRuleW, -1};
    }
    EXPECT_TRUE(PlayEnhMetaFile(dc, mf, &box));
    DeleteDC(dc);
    return img;
}

// Recorded on a metafile DC with the mapping: a reference device of 254 pixels per inch (0.1 mm a
// pixel), whose frame is the canvas, so that the picture plays back pixel for pixel.
HENHMETAFILE ruleRecorded(const RuleCase& c, Mapping m, Shape s, const std::string& file)
{
    QImage refImage = blankRuleCanvas();
    HDC ref = gdiCreateDcForImage(&refImage, 254, 254);
    const RECT frame{0, 0, kRuleW * 10, kRuleH * 10};
    HDC rec = CreateEnhMetaFileA(ref, file.c_str(), &frame, "Morvaskel\0arcs\0");
    if (m == Mapping::Upward)
        setUpwardMapping(rec, kRuleW, kRuleH);
    drawRuleFigure(rec, c, m, s);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    DeleteDC(ref);
    return mf;
}

// Written record by record, the way another program's metafile comes: ArcTo from the current
// position, which lies on the curve's start.
HENHMETAFILE ruleWritten(const RuleCase& c, Mapping m, Shape s, const std::string& file)
{
    emf::WriterHeader h;
    h.device = SIZE{1000, 800};
    h.millimeters = SIZE{100, 80};
    h.micrometers = SIZE{100000, 80000};
    h.frame = RECT{0, 0, kRuleW * 10, kRuleH * 10};
    emf::Writer w(h);
    if (m == Mapping::Upward) {
        w.SetMapMode(MM_ANISOTROPIC);
        w.SetWindowOrgEx(0, 0);
        w.SetWindowExtEx(kRuleW, -kRuleH);
        w.SetViewportOrgEx(0, kRuleH - 1);
        w.SetViewportExtEx(kRuleW, kRuleH);
    }
    emf::Pen pen;
    pen.width = 1;
    pen.colour = kBlack;
    emf::Brush brush;
    brush.colour = kRed;
    HGDIOBJ p = w.CreatePenIndirect(pen), b = w.CreateBrushIndirect(brush);
    HGDIOBJ oldPen = w.SelectObject(p), oldBrush = w.SelectObject(b);
    withRuleFigure(c, m, [&](POINT a, POINT z, POINT s0, POINT e) {
        switch (s) {
        case Shape::Arc: w.Arc(a.x, a.y, z.x, z.y, s0.x, s0.y, e.x, e.y); break;
        case Shape::Chord: w.Chord(a.x, a.y, z.x, z.y, s0.x, s0.y, e.x, e.y); break;
        case Shape::Pie: w.Pie(a.x, a.y, z.x, z.y, s0.x, s0.y, e.x, e.y); break;
        case Shape::ArcTo: {
            const POINT top = ruleLogical(m, (c.l + c.r - 1) / 2, c.t);
            w.MoveToEx(top.x, top.y);
            w.ArcTo(a.x, a.y, z.x, z.y, s0.x, s0.y, e.x, e.y);
            break;
        }
        }
    });
    w.SelectObject(oldPen);
    w.SelectObject(oldBrush);
    w.DeleteObject(p);
    w.DeleteObject(b);
    EXPECT_TRUE(writeFile(file, w.finish()));
    return GetEnhMetaFileA(file.c_str());
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

TEST(GdiArcs, EveryPathBoundsTheFigureAlike)
{
    const RuleCase cases[] = {
        {100, 50, 301, 250}, // 201 x 200 pixels
        {40, 30, 121, 91},   // 81 x 61
        {290, 200, 297, 205}, // 7 x 5: a small figure keeps its size too
    };
    const char* shapeNames[] = {"arc", "chord", "pie", "arcto"};
    for (const RuleCase& c : cases)
        for (Shape s : {Shape::Arc, Shape::Chord, Shape::Pie, Shape::ArcTo}) {
            // The reference: drawn directly on a downward context (ArcTo: the arc it ends with).
            const Shape drawn = s == Shape::ArcTo ? Shape::Arc : s;
            const QImage reference = ruleDirect(c, Mapping::Text, drawn);
            const std::string what = std::string(shapeNames[static_cast<int>(s)]) + " in the box (" +
                                     std::to_string(c.l) + "," + std::to_string(c.t) + ")-(" + std::to_string(c.r) +
                                     "," + std::to_string(c.b) + ")";
            if (&c == &cases[0])
                pixeltest::artifact(reference, ("rule_" + std::string(shapeNames[static_cast<int>(s)])).c_str(), 2);
            // The figure fills its box less the right column and the bottom row.
            EXPECT_EQ(pixeltest::boxNot(reference, RGB(255, 255, 255)), QRect(c.l, c.t, c.r - c.l, c.b - c.t)) << what;
            EXPECT_EQ(pixeltest::box(reference, kBlack), QRect(c.l, c.t, c.r - c.l, c.b - c.t)) << what;
            for (Mapping m : {Mapping::Text, Mapping::Upward}) {
                const std::string on = what + (m == Mapping::Text ? " on a downward context" : " on an upward context");
                const std::string stem = artifactPath("rule_" + std::string(shapeNames[static_cast<int>(s)]) + "_" +
                                                      std::to_string(c.r - c.l) + "x" + std::to_string(c.b - c.t) +
                                                      (m == Mapping::Text ? "_text" : "_upward"));
                std::vector<std::pair<std::string, QImage>> paths;
                if (s != Shape::ArcTo) {
                    paths.emplace_back("drawn directly", ruleDirect(c, m, s));
                    HENHMETAFILE mf = ruleRecorded(c, m, s, stem + "_dc.emf");
                    EXPECT_NE(mf, nullptr) << on;
                    paths.emplace_back("recorded on a metafile DC, played on a downward canvas", rulePlayed(mf, Mapping::Text));
                    paths.emplace_back("recorded on a metafile DC, played on an upward canvas", rulePlayed(mf, Mapping::Upward));
                    DeleteEnhMetaFile(mf);
                }
                HENHMETAFILE mf = ruleWritten(c, m, s, stem + "_records.emf");
                EXPECT_NE(mf, nullptr) << on;
                paths.emplace_back("written as records, played on a downward canvas", rulePlayed(mf, Mapping::Text));
                paths.emplace_back("written as records, played on an upward canvas", rulePlayed(mf, Mapping::Upward));
                DeleteEnhMetaFile(mf);
                for (const auto& [path, img] : paths)
                    EXPECT_EQ(differingPixels(img, reference), 0)
                        << on << ", " << path << ": ink in " << pixeltest::boxNot(img, RGB(255, 255, 255)).x() << ","
                        << pixeltest::boxNot(img, RGB(255, 255, 255)).y() << " "
                        << pixeltest::boxNot(img, RGB(255, 255, 255)).width() << "x"
                        << pixeltest::boxNot(img, RGB(255, 255, 255)).height();
            }
        }
}
