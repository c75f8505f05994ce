// Test entry point for every test program that needs a QApplication.
// Runs on Qt's offscreen platform with a 1280 x 1024 screen and the C numeric locale.
#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The same screen as under CTest, so that a test program started by hand sees what CI sees.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MVK_SOURCE_DIR "/tests/common/offscreen.json", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
