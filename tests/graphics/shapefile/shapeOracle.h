// Running the independent readers the shape-file tests compare with, and the pyshp-made fixtures.
// An oracle or its data that is missing fails the test under CI=true and skips it with a message
// elsewhere.
#pragma once

#include "graphics/graphicsTypes.h"
#include "tests/common/eventWait.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace shapeoracle {

inline bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Answers ok; when it is false, what is missing fails the test under CI=true and skips it elsewhere.
inline bool present(bool ok, const std::string& what)
{
    if (!ok) {
        if (inCi())
            ADD_FAILURE() << "missing in CI: " << what;
        else
            [&] { GTEST_SKIP() << "missing: " << what; }();
    }
    return ok;
}

inline bool haveOracle(const char* program, const char* name)
{
    return present(program && *program && QFileInfo(QString::fromUtf8(program)).isExecutable(), name);
}

// The real files of the test data (MORVASKEL_SHP_TESTDATA).
inline bool haveRealFiles()
{
    return present(std::filesystem::exists(std::string(MVK_SHP_TESTDATA) + "/nc.shp"),
                   "the real shape files in " MVK_SHP_TESTDATA);
}

inline bool runTool(const char* program, const QStringList& args, std::string& out, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QString::fromUtf8(program), args);
    if (!p.waitForFinished(kEventWaitMs))
        return false;
    out = p.readAllStandardOutput().toStdString();
    if (exitCode)
        *exitCode = p.exitCode();
    return p.exitStatus() == QProcess::NormalExit && (exitCode || p.exitCode() == 0);
}

// A record's coordinates as parts of points, whatever kind the reader answered with.
inline std::vector<std::vector<ShapeXY>> partsOf(const ShapeCoords& coords)
{
    if (coords.kind == ShapeCoords::Point)
        return {{coords.point}};
    if (coords.kind == ShapeCoords::Rows)
        return {coords.rows};
    return coords.parts;
}

// An oracle's points cut into parts at its part starts (none: one group, as points and multipoints).
inline std::vector<std::vector<ShapeXY>> cutAtStarts(const std::vector<ShapeXY>& points, std::vector<int> starts)
{
    if (starts.empty())
        starts.push_back(0);
    starts.push_back(int(points.size()));
    std::vector<std::vector<ShapeXY>> parts;
    for (std::size_t p = 0; p + 1 < starts.size(); ++p)
        parts.emplace_back(points.begin() + starts[p], points.begin() + starts[p + 1]);
    return parts;
}

// The pyshp fixtures of this test process. CTest runs the cases as parallel processes: each writes
// its own folder (removed when it ends), so none reads a file another is rewriting.
inline const std::string& fixtureFolder()
{
    static const struct Folder {
        std::string path = std::string(MVK_BINARY_DIR) + "/test-artifacts/shapefile/fixtures-" +
                           std::to_string(::getpid());
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    return folder.path;
}

// Whether pyshp can be imported under the system's python3 (asked once per test process); false
// (failure in CI, skip elsewhere) without it.
inline bool havePyshp()
{
    static const bool there = [] {
        std::string out;
        return QFileInfo(QString::fromUtf8(MVK_SYSTEM_PYTHON)).isExecutable() &&
               runTool(MVK_SYSTEM_PYTHON, {QStringLiteral("-c"), QStringLiteral("import shapefile")}, out);
    }();
    return present(there, "python3-pyshp under " MVK_SYSTEM_PYTHON);
}

// Writes the pyshp fixtures once per test process; false (failure in CI, skip elsewhere) without
// pyshp. A generator that fails with pyshp there fails the test wherever it runs.
inline bool haveFixtures()
{
    if (!havePyshp())
        return false;
    static const int code = [] {
        std::string out;
        int exitCode = -1;
        return runTool(MVK_SYSTEM_PYTHON,
                       {QString::fromUtf8(MVK_SOURCE_DIR "/tests/graphics/shapefile/makeFixtures.py"),
                        QString::fromStdString(fixtureFolder())},
                       out, &exitCode)
                   ? exitCode
                   : -1;
    }();
    if (code != 0)
        ADD_FAILURE() << "the fixture generator makeFixtures.py failed (exit code " << code << ")";
    return code == 0;
}

} // namespace shapeoracle
