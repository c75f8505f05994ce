// The enhanced-metafile canvas and the recording device context under it: what the DC records
// plays back to the same pixels, the file's header read back by an independent parser, a failed
// close leaves no file, and one scene drawn on a memory canvas and into a metafile is rendered by
// independent readers (emf2svg with rsvg-convert, Inkscape) to the same picture.
#include "tests/common/eventWait.h"
#include "tests/common/require.h"
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/testDevices.h"

#include "foundation/programState.h"
#include "graphics/canvases/gEnhMetaFile.h"
#include "graphics/canvases/gMemory.h"
#include "platform/gdi/emfDcSink.h"
#include "platform/sys/files.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

std::string artifactDir()
{
    const std::string dir = std::string(MVK_BINARY_DIR) + "/test-artifacts/metafile";
    fs::create_directories(dir);
    return dir;
}

// Runs a program; its exit code (-1 when it could not run or did not end: a hang).
int run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(kEventWaitMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A metafile canvas that draws a given scene in paint().
class SceneCanvas : public GEnhMetaFile {
public:
    SceneCanvas(const std::string& file, std::optional<double> wMm, std::optional<double> hMm,
                std::optional<std::string> description, std::function<void(Graphics&)> scene)
        : GEnhMetaFile(file, wMm, hMm, std::move(description), false), _scene(std::move(scene))
    {
        paintNew();
    }
    void paint() override
    {
        ++paints;
        if (_scene)
            _scene(*_oGraphics);
    }
    int paints = 0;

private:
    std::function<void(Graphics&)> _scene;
};

// The header as the independent parser reads it.
QJsonObject parsedHeader(const std::string& file)
{
    QString out;
    const int rc = run(QStringLiteral(MVK_PYTHON3), {QStringLiteral(MVK_EMF_HEADER_PY), QString::fromStdString(file)}, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

std::vector<int> ints(const QJsonValue& v)
{
    std::vector<int> out;
    for (const QJsonValue& e : v.toArray())
        out.push_back(e.toInt());
    return out;
}

// ---- The recording DC ----

// The same drawing on any DC with the kit's upward mapping over a w x h canvas.
void drawSample(HDC dc, int w, int h)
{
    setUpwardMapping(dc, w, h);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT all{0, 0, w, h};
    FillRect(dc, &all, white);
    DeleteObject(white);

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
    HBRUSH yellow = CreateSolidBrush(RGB(230, 200, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, yellow);
    Rectangle(dc, 5, 5, 40, 30);
    Ellipse(dc, 50, 5, 90, 35);
    const POINT tri[] = {{10, 50}, {40, 90}, {5, 85}};
    Polygon(dc, tri, 3);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    const POINT line[] = {{50, 50}, {70, 90}, {95, 60}};
    Polyline(dc, line, 3);
    MoveToEx(dc, 0, 99, nullptr);
    LineTo(dc, 99, 99);
    SetPixelV(dc, 98, 2, RGB(255, 0, 0));

    // A closed Bezier curve filled through a path, with a hatch on an opaque background.
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 128, 0));
    SelectObject(dc, hatch);
    SetBkColor(dc, RGB(200, 255, 200));
    SetBkMode(dc, OPAQUE);
    const POINT curve[] = {{60, 110}, {60, 140}, {95, 140}, {95, 110}};
    BeginPath(dc);
    PolyBezier(dc, curve, 4);
    EndPath(dc);
    StrokeAndFillPath(dc);
    SetBkMode(dc, TRANSPARENT);

    // A clipped wide line.
    HRGN clip = CreateRectRgn(0, 0, 50, h);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    LOGBRUSH lb{BS_SOLID, RGB(160, 0, 160), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 5, &lb, 0, nullptr);
    SelectObject(dc, wide);
    MoveToEx(dc, 5, 120, nullptr);
    LineTo(dc, 95, 120);
    SelectClipRgn(dc, nullptr);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(wide);
    DeleteObject(yellow);
    DeleteObject(hatch);
}

TEST(MetafileDc, PlaysBackWhatWasDrawnOnIt)
{
    const int w = 100, h = 150;
    QImage direct(w, h, QImage::Format_RGB32);
    direct.fill(0xff808080u);
    HDC mem = gdiCreateDcForImage(&direct);
    drawSample(mem, w, h);
    DeleteDC(mem);

    // At 254 pixels per inch a pixel is 0.1 mm: the frame of the canvas is exact, and playing the
    // picture into a box of the canvas size puts every record on its own pixels.
    QImage refImage(w, h, QImage::Format_RGB32);
    HDC ref = gdiCreateDcForImage(&refImage, 254, 254);
    const std::string file = artifactDir() + "/sample.emf";
    const RECT frame{0, 0, w * 10, h * 10};
    HDC rec = CreateEnhMetaFileA(ref, file.c_str(), &frame, "Morvaskel\0sample\0");
    ASSERT_NE(rec, nullptr);
    drawSample(rec, w, h);
    // Nothing lands in pixels on a recording DC.
    EXPECT_EQ(GetPixel(rec, 10, 10), CLR_INVALID);
    HENHMETAFILE mf = CloseEnhMetaFile(rec);
    DeleteDC(ref);
    ASSERT_NE(mf, nullptr);

    QImage played(w, h, QImage::Format_RGB32);
    played.fill(0xff808080u);
    HDC out = gdiCreateDcForImage(&played);
    const RECT box{0, 0, w, h};
    EXPECT_TRUE(PlayEnhMetaFile(out, mf, &box));
    DeleteDC(out);
    DeleteEnhMetaFile(mf);
    pixeltest::artifact(direct, "metafile-sample-direct");
    pixeltest::artifact(played, "metafile-sample-played");

    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            differ += direct.pixel(x, y) != played.pixel(x, y);
    // The player draws the Bezier curve from its own flattening: a few edge pixels may differ.
    EXPECT_LE(differ, 40) << differ << " pixels differ";
    // Every part is there: the filled shapes, the hatch on its background, the clipped wide line.
    using pixeltest::at;
    EXPECT_EQ(at(played, 20, 20), RGB(230, 200, 0));
    EXPECT_EQ(at(played, 70, 20), RGB(230, 200, 0));
    EXPECT_EQ(at(played, 98, 2), RGB(255, 0, 0));
    EXPECT_GT(pixeltest::count(played, RGB(200, 255, 200)), 100);
    EXPECT_GT(pixeltest::count(played, RGB(0, 128, 0)), 50);
    EXPECT_EQ(at(played, 30, 120), RGB(160, 0, 160));
    EXPECT_EQ(at(played, 55, 120), RGB(255, 255, 255)); // clipped away
}

TEST(MetafileDc, AnswersTheReferenceDeviceAndRecordsNoPixels)
{
    QImage refImage(640, 480, QImage::Format_RGB32);
    HDC ref = gdiCreateDcForImage(&refImage, 120, 120);
    const std::string file = artifactDir() + "/caps.emf";
    HDC rec = CreateEnhMetaFileA(ref, file.c_str(), nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    for (int cap : {HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, HORZSIZE, VERTSIZE})
        EXPECT_EQ(GetDeviceCaps(rec, cap), GetDeviceCaps(ref, cap)) << cap;
    EXPECT_EQ(GetDeviceCaps(rec, HORZSIZE), 135); // 640 pixels at 120 per inch
    EXPECT_EQ(GetDeviceCaps(rec, TECHNOLOGY), DT_METAFILE);
    DeleteEnhMetaFile(CloseEnhMetaFile(rec));
    DeleteDC(ref);
    // No name, no recording.
    EXPECT_EQ(CreateEnhMetaFileA(nullptr, "", nullptr, nullptr), nullptr);
}

TEST(MetafileDc, FailedCloseLeavesNoFileBehind)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    fs::create_directory(dir + "/taken.emf"); // a folder where the file should go
    for (const std::string& file : {dir + "/missing/folder/x.emf", dir + "/taken.emf"}) {
        HDC rec = CreateEnhMetaFileA(nullptr, file.c_str(), nullptr, nullptr);
        ASSERT_NE(rec, nullptr);
        Rectangle(rec, 0, 0, 10, 10);
        const int dcs = gdiLiveDcCount();
        EXPECT_EQ(CloseEnhMetaFile(rec), nullptr) << file;
        EXPECT_EQ(gdiLiveDcCount(), dcs - 1);
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"taken.emf"});
    EXPECT_TRUE(fs::is_empty(dir + "/taken.emf"));

    // A canvas whose file cannot be written leaves nothing either.
    {
        SceneCanvas c(dir + "/missing/c.emf", 20, 20, {}, [](Graphics& g) { g.paintLine(0, 0, 10, 10); });
    }
    EXPECT_FALSE(fs::exists(dir + "/missing"));
}

// ---- The canvas ----

TEST(MetafileCanvas, HeaderReadBackByAnIndependentParser)
{
    MVK_REQUIRE(mvkHaveProgram(MVK_PYTHON3), "python3 (Debian's, for the header parser)");
    const std::string file = artifactDir() + "/header.emf";
    const auto scene = [](Graphics& g) {
        g.setFillColor(4);
        g.paintRectangle(10, 20, 30, 40, 1);
    };
    LONG w = 0, h = 0;
    {
        SceneCanvas c(file, 100, 80, std::string("Morvaskel tests;scene;two"), scene);
        w = c.canvasArea().Width();
        h = c.canvasArea().Height();
        EXPECT_EQ(c.paints, 1);
    }
    // The same rectangle on a memory canvas of the same size gives the bounds in device pixels.
    GMemory mem(2, w, h, false);
    mem._oGraphics->setBackgroundColor(15);
    mem._oGraphics->paintEraseCanvas();
    scene(*mem._oGraphics);
    const QRect drawn = pixeltest::boxNot(*gdiDcImage(mem.getMemoryDc()), RGB(255, 255, 255));

    const QJsonObject hd = parsedHeader(file);
    EXPECT_EQ(hd["signature"].toInt(), 0x464D4520);
    EXPECT_EQ(ints(hd["frame"]), (std::vector<int>{0, 0, 10000, 8000}));
    EXPECT_EQ(ints(hd["bounds"]), (std::vector<int>{drawn.left(), drawn.top(), drawn.right(), drawn.bottom()}));
    EXPECT_EQ(ints(hd["device"]), (std::vector<int>{w, h}));
    EXPECT_EQ(hd["records"].toInt(), hd["recordsCounted"].toInt());
    EXPECT_EQ(hd["bytes"].toInt(), hd["fileSize"].toInt());
    EXPECT_EQ(hd["lastType"].toInt(), 14);
    EXPECT_EQ(hd["description"].toArray(),
              (QJsonArray{"Sorvenda / Morvaskel tests", "scene;two", "", ""}));
}

TEST(MetafileCanvas, DefaultsWithoutASizeOrDescription)
{
    MVK_REQUIRE(mvkHaveProgram(MVK_PYTHON3), "python3 (Debian's, for the header parser)");
    const std::string file = artifactDir() + "/defaults.emf";
    {
        // A width without a height is no size: 500 x 500 pixels, the frame taken from the drawing.
        SceneCanvas c(file, 210, 0, {}, [](Graphics& g) {
            g.setFillColor(2);
            g.paintRectangle(100, 50, 300, 200, 1);
        });
        EXPECT_EQ(c.canvasArea().Width(), 500);
        EXPECT_EQ(c.canvasArea().Height(), 500);
        EXPECT_EQ(c._oGraphics->getDeviceWidth(), 500);
        EXPECT_EQ(c.deviceType(), 3);
    }
    const QJsonObject hd = parsedHeader(file);
    EXPECT_EQ(hd["description"].toArray(), (QJsonArray{"Sorvenda", "Enhanced Meta File", "", ""}));
    // The frame is the drawing's bounds in 0.01 mm at the device's 96 pixels per inch (the far
    // edges after the last pixel).
    const std::vector<int> b = ints(hd["bounds"]), frame = ints(hd["frame"]);
    ASSERT_EQ(b.size(), 4u);
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_EQ(b[0], 100);
    EXPECT_EQ(b[2] - b[0], 300);
    const double unit = 2540.0 / 96;
    EXPECT_NEAR(frame[0], b[0] * unit, 1);
    EXPECT_NEAR(frame[1], b[1] * unit, 1);
    EXPECT_NEAR(frame[2], (b[2] + 1) * unit, 1);
    EXPECT_NEAR(frame[3], (b[3] + 1) * unit, 1);
}

TEST(MetafileCanvas, DescriptionTexts)
{
    using namespace std::string_literals;
    const struct {
        std::string given, made;
    } cases[] = {
        {"Enhanced Meta File", "Sorvenda\0Enhanced Meta File\0\0"s},
        {"Tool;Title", "Sorvenda / Tool\0Title\0\0"s},
        {"a;b;c", "Sorvenda / a\0b;c\0\0"s},
        {";rest", "Sorvenda / \0rest\0\0"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GEnhMetaFile::descriptionText(c.given), c.made) << c.given;
}

// A draw object that counts its draws.
class Counter : public ObjectShape {
public:
    explicit Counter(Graphics* g) : ObjectShape(g) {}
    void draw() override { ++draws; }
    int draws = 0;
};

TEST(MetafileCanvas, SmallCanvasesListsAndRepeatedDestroy)
{
    QTemporaryDir tmp;
    const std::string file = tmp.path().toStdString() + "/tiny.emf";
    {
        // 2 x 2 mm is under 10 pixels: the file is made, paint() is not run.
        SceneCanvas c(file, 2, 2, {}, {});
        EXPECT_LE(c.canvasArea().Width(), 10);
        EXPECT_EQ(c.paints, 0);

        Counter a(c._oGraphics), b(c._oGraphics);
        c.draw(std::vector<ObjectShape*>{&a, nullptr, &b, &a});
        EXPECT_EQ(a.draws, 2);
        EXPECT_EQ(b.draws, 1);

        c.destroy();
        EXPECT_EQ(c._pMetafileDC, nullptr);
        EXPECT_EQ(c._oGraphics, nullptr);
        c.destroy();
    }
    EXPECT_TRUE(fs::exists(file));
}

TEST(MetafileCanvas, DefaultFileGoesToTheUserDataFolder)
{
    QTemporaryDir tmp;
    const std::string saved = state.gcUserPfad;
    state.gcUserPfad = tmp.path().toStdString() + "/";
    EXPECT_EQ(GEnhMetaFile::defaultFile(), state.gcUserPfad + "sorvkit.emf");
    {
        GEnhMetaFile c;
    }
    EXPECT_TRUE(fs::exists(state.gcUserPfad + "sorvkit.emf"));
    // Without the program's user folder: the user's data folder ($XDG_DATA_HOME, here one of the
    // test's own), its morvaskel folder made; never the program's folder.
    state.gcUserPfad.clear();
    QTemporaryDir data;
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string dataBefore = savedData != nullptr ? savedData : "";
    ::setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    ::unsetenv("APPDATA"); // the program's own choice of the folder, above XDG_DATA_HOME
    const std::string file = GEnhMetaFile::defaultFile();
    if (savedData != nullptr)
        ::setenv("XDG_DATA_HOME", dataBefore.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(file, data.path().toStdString() + "/morvaskel/sorvkit.emf");
    EXPECT_TRUE(fs::is_directory(data.path().toStdString() + "/morvaskel"));
    EXPECT_NE(file.rfind(GetModuleFolder(), 0), 0u);
    state.gcUserPfad = saved;
}

// ---- One scene, two devices, independent readers ----

// The scene: everything but text lies outside the box kTextBox (canvas pixels, y upward).
const QRect kTextBox(250, 150, 128, 152);

Array points(std::initializer_list<std::pair<double, double>> xy)
{
    auto out = std::make_shared<std::vector<ArrayValue>>(xy.size());
    std::size_t i = 0;
    for (const auto& [x, y] : xy) {
        auto row = std::make_shared<std::vector<ArrayValue>>(2);
        (*row)[0].v = x;
        (*row)[1].v = y;
        (*out)[i++].v = row;
    }
    return out;
}

void scene(Graphics& g)
{
    g.setBackgroundColor(15);
    g.paintEraseCanvas();
    g.setGradientColor(Color(0, 90, 160));
    g.paintGradientArea(0, 0, 240, 150, 10, 0, 1);
    g.setFillColor(4);
    g.setLineColor(16);
    g.paintRectangle(20, 170, 100, 60, 1);
    g.setLineColor(2);
    g.setLineWidth(3);
    g.paintLine(10, 280, 230, 250);
    g.setLineWidth(1);
    g.setLineColor(16);
    g.setFillColor(Color(230, 180, 0));
    g.paintBezier(points({{260, 20}, {260, 120}, {370, 120}, {370, 20}}), false, 1);
    g.setLineColor(Color(160, 0, 160));
    g.setLineWidth(2);
    g.paintBezier(points({{130, 170}, {150, 290}, {200, 170}, {230, 280}}), false, 0);
    g.setBackgroundColor(15);
    g.paintEraseArea(40, 40, 60, 30);
    g.setStringColor(16);
    g.setStringFont(FontArg("DejaVu Sans"), 0.0, 14.0, 0.0, 2.0);
    g.paintStringRing(314, 226, 60, 180, 2, 3, "Morvaskel ring");
}

// Whether colour p lies within 40 levels a channel of the blend of q and r that comes nearest to
// it (q == r: of q itself). Readers smooth the edges of shapes: an edge pixel mixes two colours.
bool nearBlend(QRgb p, QRgb q, QRgb r)
{
    const double pv[3] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
    const double qv[3] = {double(qRed(q)), double(qGreen(q)), double(qBlue(q))};
    const double rv[3] = {double(qRed(r)), double(qGreen(r)), double(qBlue(r))};
    double num = 0, den = 0;
    for (int k = 0; k < 3; ++k) {
        num += (pv[k] - qv[k]) * (rv[k] - qv[k]);
        den += (rv[k] - qv[k]) * (rv[k] - qv[k]);
    }
    const double t = den > 0 ? std::clamp(num / den, 0.0, 1.0) : 0.0;
    for (int k = 0; k < 3; ++k)
        if (std::abs(pv[k] - (qv[k] + t * (rv[k] - qv[k]))) > 40)
            return false;
    return true;
}

// The share of the pixels of a, outside the excluded box, that find no colour (or blend of two
// colours) of b within one pixel of their place; they are marked in diff.
double mismatch(const QImage& a, const QImage& b, const QRect& excludedTopDown, QImage* diff)
{
    long bad = 0, all = 0;
    *diff = a.copy();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (excludedTopDown.contains(x, y))
                continue;
            ++all;
            std::vector<QRgb> around;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (b.valid(x + dx, y + dy))
                        around.push_back(b.pixel(x + dx, y + dy));
            const QRgb p = a.pixel(x, y);
            bool near = false;
            for (std::size_t i = 0; i < around.size() && !near; ++i)
                for (std::size_t j = i; j < around.size() && !near; ++j)
                    near = nearBlend(p, around[i], around[j]);
            if (!near) {
                ++bad;
                diff->setPixel(x, y, 0xffff00ffu);
            }
        }
    return all ? double(bad) / all : 0.0;
}

class SceneRendering : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file_ = artifactDir() + "/scene.emf";
        {
            SceneCanvas c(file_, 100, 80, std::string("Morvaskel tests;scene"), scene);
            width_ = c.canvasArea().Width();
            height_ = c.canvasArea().Height();
        }
        GMemory mem(2, width_, height_, false);
        scene(*mem._oGraphics);
        memory_ = gdiDcImage(mem.getMemoryDc())->copy();
        memory_.save(QString::fromStdString(artifactDir() + "/scene-memory.png"));
    }

    // Compares a rendering with the memory canvas and leaves both and their difference behind.
    void compare(const std::string& png, const char* name)
    {
        QImage r(QString::fromStdString(png));
        ASSERT_FALSE(r.isNull()) << png;
        r = r.convertToFormat(QImage::Format_RGB32).scaled(memory_.size());
        const QRect text(kTextBox.left(), height_ - kTextBox.top() - kTextBox.height(), kTextBox.width(), kTextBox.height());
        QImage diffA, diffB;
        const double ab = mismatch(memory_, r, text, &diffA);
        const double ba = mismatch(r, memory_, text, &diffB);
        diffA.save(QString::fromStdString(artifactDir() + "/scene-" + name + "-diff-memory.png"));
        diffB.save(QString::fromStdString(artifactDir() + "/scene-" + name + "-diff-rendered.png"));
        EXPECT_LT(ab, 0.01) << name << ": memory pixels without a match in the rendering";
        EXPECT_LT(ba, 0.01) << name << ": rendered pixels without a match on the memory canvas";
    }

    static std::string file_;
    static LONG width_, height_;
    static QImage memory_;
};
std::string SceneRendering::file_;
LONG SceneRendering::width_ = 0;
LONG SceneRendering::height_ = 0;
QImage SceneRendering::memory_;

TEST_F(SceneRendering, Emf2svgAndRsvgShowTheMemoryCanvasPicture)
{
    MVK_REQUIRE(mvkHaveProgram(MVK_EMF2SVG), "emf2svg-conv");
    MVK_REQUIRE(mvkHaveProgram(MVK_RSVG), "rsvg-convert");
    const std::string svg = artifactDir() + "/scene-emf2svg.svg", png = artifactDir() + "/scene-emf2svg.png";
    fs::remove(png);
    QString out;
    ASSERT_EQ(run(MVK_EMF2SVG, {"-i", QString::fromStdString(file_), "-o", QString::fromStdString(svg)}, &out), 0)
        << out.toStdString();
    ASSERT_EQ(run(MVK_RSVG, {"-b", "white", "-w", QString::number(width_), "-h", QString::number(height_),
                             QString::fromStdString(svg), "-o", QString::fromStdString(png)}, &out), 0)
        << out.toStdString();
    compare(png, "emf2svg");
}

TEST_F(SceneRendering, InkscapeShowsTheMemoryCanvasPicture)
{
    MVK_REQUIRE(mvkHaveProgram(MVK_INKSCAPE), "inkscape");
    const std::string png = artifactDir() + "/scene-inkscape.png";
    fs::remove(png);
    QTemporaryDir home; // Inkscape keeps its preferences there
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.remove("DISPLAY");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(MVK_INKSCAPE, {QString::fromStdString(file_), "--export-type=png",
                           "--export-filename=" + QString::fromStdString(png), "--export-background=white",
                           "--export-background-opacity=1", "--export-width=" + QString::number(width_),
                           "--export-height=" + QString::number(height_)});
    ASSERT_TRUE(p.waitForFinished(kEventWaitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    compare(png, "inkscape");
}

// ---- Turned texts: the kit's screen, its playback and an independent reader ----

// A chart's Y labels (red) and title (blue) turned to 270 degrees, pie labels (black) along their
// sectors and a text on a ring (green), on the kit's upward mapping.
void textScene(Graphics& g)
{
    g.setBackgroundColor(15);
    g.paintEraseCanvas();
    const ArrayValue grey(ArrayColor{128, 128, 128});
    auto chart = std::make_shared<std::vector<ArrayValue>>();
    // X axis short and unlabelled; Y axis over 360 pixels, ticks every 80.
    for (const auto& [e, v] : std::initializer_list<std::pair<std::size_t, ArrayValue>>{
             {1, 0.0}, {2, 40.0}, {9, 0.0}, {22, grey}, {25, -180.0}, {26, 180.0}, {27, 0.0}, {28, 360.0},
             {29, 80.0}, {36, ArrayColor{200, 0, 0}}, {37, ArrayDimension{12, 18}}, {39, "Speed"}, {41, 3.0},
             {42, ArrayColor{0, 0, 200}}, {43, ArrayDimension{12, 18}}, {46, grey}})
        arraySetElement(chart, e, v);
    g.paintChartEmpty(90, 227, chart);
    auto sector = [](double value, const char* label, ArrayColor fill) {
        auto row = std::make_shared<std::vector<ArrayValue>>(3);
        (*row)[0].v = value;
        (*row)[1].v = std::string(label);
        (*row)[2].v = fill;
        return ArrayValue(row);
    };
    auto sectors = std::make_shared<std::vector<ArrayValue>>(std::vector<ArrayValue>{
        sector(1, "North", ArrayColor{255, 220, 150}), sector(2, "East", ArrayColor{180, 220, 255}),
        sector(3, "South", ArrayColor{200, 255, 200})});
    g.paintChartPie(400, 250, 150, sectors, 0, 16.0);
    g.setStringColor(Color(0, 160, 0));
    g.setStringFont(FontArg("DejaVu Sans"), 0.0, 16.0, 0.0, 2.0);
    g.paintStringRing(540, 60, 45, 0, 2, 3, "ring text", 10);
}

// Box of the pixels a predicate picks.
template <class Pick>
QRect inkBox(const QImage& img, Pick pick)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pick(img.pixel(x, y)))
                r = r.isNull() ? QRect(x, y, 1, 1) : r.united(QRect(x, y, 1, 1));
    return r;
}

// Smoothed text in a colour on white or on a light sector: tints of the colour.
bool reddish(QRgb p) { return qRed(p) > qGreen(p) + 60 && std::abs(qGreen(p) - qBlue(p)) < 30; }
bool bluish(QRgb p) { return qBlue(p) > qRed(p) + 60 && std::abs(qRed(p) - qGreen(p)) < 30; }
bool greenish(QRgb p) { return qGreen(p) > qRed(p) + 60 && std::abs(qRed(p) - qBlue(p)) < 30; }
bool blackish(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 100; }

TEST(TurnedText, ScreenPlaybackAndEmf2svgPlaceItAlike)
{
    MVK_REQUIRE(mvkHaveProgram(MVK_EMF2SVG), "emf2svg-conv");
    MVK_REQUIRE(mvkHaveProgram(MVK_RSVG), "rsvg-convert");
    const std::string file = artifactDir() + "/turned-text.emf";
    LONG w = 0, h = 0;
    {
        SceneCanvas c(file, 160, 120, std::string("Morvaskel tests;turned text"), textScene);
        w = c.canvasArea().Width();
        h = c.canvasArea().Height();
    }
    // The kit's own canvas.
    GMemory mem(2, w, h, false);
    textScene(*mem._oGraphics);
    const QImage screen = gdiDcImage(mem.getMemoryDc())->copy();
    // Our playback into a plain device context.
    QImage played(w, h, QImage::Format_RGB32);
    played.fill(0xffffffffu);
    {
        HENHMETAFILE mf = GetEnhMetaFileA(file.c_str());
        ASSERT_NE(mf, nullptr);
        HDC out = gdiCreateDcForImage(&played);
        const RECT box{0, 0, w, h};
        EXPECT_TRUE(PlayEnhMetaFile(out, mf, &box));
        DeleteDC(out);
        DeleteEnhMetaFile(mf);
    }
    // emf2svg and rsvg-convert.
    const std::string svg = artifactDir() + "/turned-text-emf2svg.svg", png = artifactDir() + "/turned-text-emf2svg.png";
    fs::remove(png);
    QString out;
    ASSERT_EQ(run(MVK_EMF2SVG, {"-i", QString::fromStdString(file), "-o", QString::fromStdString(svg)}, &out), 0)
        << out.toStdString();
    ASSERT_EQ(run(MVK_RSVG, {"-b", "white", "-w", QString::number(w), "-h", QString::number(h),
                             QString::fromStdString(svg), "-o", QString::fromStdString(png)}, &out), 0)
        << out.toStdString();
    const QImage reader = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reader.size(), screen.size());
    screen.save(QString::fromStdString(artifactDir() + "/turned-text-screen.png"));
    played.save(QString::fromStdString(artifactDir() + "/turned-text-played.png"));

    const struct {
        const char* name;
        bool (*pick)(QRgb);
        bool upright; // taller than wide when false
    } texts[] = {{"Y labels", reddish, false},
                 {"Y title", bluish, false},
                 {"pie labels", blackish, true},
                 {"ring text", greenish, true}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        const QRect s = inkBox(screen, t.pick), p = inkBox(played, t.pick), r = inkBox(reader, t.pick);
        ASSERT_FALSE(s.isNull());
        ASSERT_FALSE(p.isNull());
        ASSERT_FALSE(r.isNull());
        // Our playback draws what the screen draws.
        EXPECT_NEAR(p.center().x(), s.center().x(), 2);
        EXPECT_NEAR(p.center().y(), s.center().y(), 2);
        EXPECT_NEAR(p.width(), s.width(), 2);
        EXPECT_NEAR(p.height(), s.height(), 2);
        // emf2svg writes in a font of its own (a serif one where the metafile names no face) and
        // moves the reference point of every text down the page by about the font's ascent, turned
        // text or not: across the page the boxes agree within a few pixels, down the page within a
        // character's height. A text turned the other way lands on the other side of its point.
        EXPECT_NEAR(r.center().x(), s.center().x(), 5);
        EXPECT_NEAR(r.center().y(), s.center().y(), 20);
        EXPECT_NEAR(r.width(), s.width(), std::max(8, s.width() / 6));
        EXPECT_NEAR(r.height(), s.height(), std::max(8, s.height() / 6));
        if (!t.upright) {
            EXPECT_GT(s.height(), s.width());
        }
    }
    // On the screen the Y labels stand left of the axis (x = 90), the pie labels inside the pie.
    EXPECT_LE(inkBox(screen, reddish).right(), 90 - 10);
    const QRect pie = inkBox(screen, blackish);
    EXPECT_GE(pie.left(), 400 - 150);
    EXPECT_LE(pie.right(), 400 + 150);
}

} // namespace
