// Test entry point for every test program that needs a QApplication.
// Runs on Qt's offscreen platform with a 1280 x 1024 screen and the C numeric locale, with a
// configuration folder of its own: the toolkit's dialogs neither read what the user's own programs
// left there (a file dialog's list mode and column widths) nor write into it.
#include "tests/common/offscreenConfig.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct OwnConfigFolder {
    std::string path;
    OwnConfigFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mvk_config_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
            setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        }
    }
    ~OwnConfigFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The same screen as under CTest, so that a test program started by hand sees what CI sees.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MVK_SOURCE_DIR "/tests/common/offscreen.json", 0);
    const OffscreenConfigCopy screen;
    const OwnConfigFolder config;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
