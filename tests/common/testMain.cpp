// Test entry point for every test program that needs a QApplication.
// Runs on Qt's offscreen platform with a 1280 x 1024 screen and the C numeric locale, in a temporary
// folder and a home of its own (testScratch.h): the toolkit's dialogs neither read what the user's
// own programs left in the configuration folder (a file dialog's list mode and column widths) nor
// write into it.
#include "tests/common/offscreenConfig.h"
#include "tests/common/testScratch.h"

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The same screen as under CTest, so that a test program started by hand sees what CI sees.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MVK_SOURCE_DIR "/tests/common/offscreen.json", 0);
    const testscratch::TestScratch scratch;
    if (!scratch.ready()) {
        std::fprintf(stderr, "%s\n", scratch.why().c_str());
        return 1;
    }
    const OffscreenConfigCopy screen;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
