// Running the independent readers the shape-file tests compare with, and the pyshp-made fixtures.
// An oracle or its data that is missing fails the test under CI=true and skips it with a message
// elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace shapeoracle {

inline bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

inline bool haveOracle(const char* program, const char* name)
{
    const bool ok = program && *program && QFileInfo(QString::fromUtf8(program)).isExecutable();
    if (!ok) {
        if (inCi())
            ADD_FAILURE() << "missing in CI: " << name;
        else
            [&] { GTEST_SKIP() << "missing: " << name; }();
    }
    return ok;
}

// The real files of the test data (MORVASKEL_SHP_TESTDATA).
inline bool haveRealFiles()
{
    const bool ok = std::filesystem::exists(std::string(MVK_SHP_TESTDATA) + "/nc.shp");
    if (!ok) {
        if (inCi())
            ADD_FAILURE() << "missing in CI: the real shape files in " MVK_SHP_TESTDATA;
        else
            [] { GTEST_SKIP() << "missing: the real shape files in " MVK_SHP_TESTDATA; }();
    }
    return ok;
}

inline bool runTool(const char* program, const QStringList& args, std::string& out, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QString::fromUtf8(program), args);
    if (!p.waitForFinished(120000))
        return false;
    out = p.readAllStandardOutput().toStdString();
    if (exitCode)
        *exitCode = p.exitCode();
    return p.exitStatus() == QProcess::NormalExit && (exitCode || p.exitCode() == 0);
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
    static int state = 0; // 0 not asked, 1 there, 2 missing
    if (state == 0) {
        std::string out;
        state = QFileInfo(QString::fromUtf8(MVK_SYSTEM_PYTHON)).isExecutable() &&
                        runTool(MVK_SYSTEM_PYTHON, {QStringLiteral("-c"), QStringLiteral("import shapefile")}, out)
                    ? 1
                    : 2;
    }
    if (state != 1) {
        if (inCi())
            ADD_FAILURE() << "missing in CI: python3-pyshp under " MVK_SYSTEM_PYTHON;
        else
            [] { GTEST_SKIP() << "missing: python3-pyshp under " MVK_SYSTEM_PYTHON; }();
        return false;
    }
    return true;
}

// Writes the pyshp fixtures once per test process; false (failure in CI, skip elsewhere) without pyshp.
inline bool haveFixtures()
{
    static int state = 0; // 0 not tried, 1 made, 2 failed
    if (state == 0) {
        std::string out;
        int code = -1;
        const bool ran = QFileInfo(QString::fromUtf8(MVK_SYSTEM_PYTHON)).isExecutable() &&
                         runTool(MVK_SYSTEM_PYTHON,
                                 {QString::fromUtf8(MVK_SOURCE_DIR "/tests/graphics/shapefile/makeFixtures.py"),
                                  QString::fromStdString(fixtureFolder())},
                                 out, &code);
        state = ran && code == 0 ? 1 : 2;
    }
    if (state != 1) {
        if (inCi())
            ADD_FAILURE() << "missing in CI: python3-pyshp under " MVK_SYSTEM_PYTHON;
        else
            [] { GTEST_SKIP() << "missing: python3-pyshp under " MVK_SYSTEM_PYTHON; }();
        return false;
    }
    return true;
}

} // namespace shapeoracle
