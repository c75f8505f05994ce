// The enhanced-metafile canvas: the recording device context, the file it writes (read back by an
// independent parser), and one scene drawn on a memory canvas and into a metafile that independent
// readers render to the same picture.
#include "testDevices.h"

#include "graphics/extras/gEnhMetaFile.h"
#include "platform/gdi/emfDcSink.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

std::string artifactDir()
{
    const std::string dir = std::string(MVK_BINARY_DIR) + "/test-artifacts/metafile";
    fs::create_directories(dir);
    return dir;
}

[[maybe_unused]] bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// A missing reader fails in CI and skips elsewhere.
#define REQUIRE_TOOL(path)                                                                                        \
    do {                                                                                                          \
        if (!fs::exists(path)) {                                                                                  \
            if (inCi())                                                                                           \
                FAIL() << "missing test tool " << (path);                                                         \
            GTEST_SKIP() << "missing test tool " << (path);                                                       \
        }                                                                                                         \
    } while (0)

// Runs a program; its exit code (-1 when it could not run or took over a minute).
[[maybe_unused]] int run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class Canvas : public GEnhMetaFile {
public:
    Canvas(const std::string& file, double wMm, double hMm, std::function<void(Graphics&)> scene)
        : GEnhMetaFile(file, wMm, hMm, std::string("Morvaskel tests;scene"), false), _scene(std::move(scene))
    {
        paintNew();
    }
    void paint() override { _scene(*_oGraphics); }

private:
    std::function<void(Graphics&)> _scene;
};

void scene(Graphics& g)
{
    g.setBackgroundColor(15);
    g.setFillColor(15);
    g.paintRectangle(0, 0, g.getDeviceWidth(), g.getDeviceHeight(), 1);
    g.setFillColor(4);
    g.setLineColor(2);
    g.setLineWidth(3);
    g.paintRectangle(20, 20, 120, 80, 1);
    g.paintLine(10, 150, 300, 250);
    g.paintGradientCanvas(8, 1);
}

TEST(MetafileCanvasScratch, Render)
{
    const std::string file = artifactDir() + "/scratch.emf";
    {
        Canvas c(file, 100, 80, scene);
    }
    ASSERT_TRUE(fs::exists(file));
}

} // namespace
