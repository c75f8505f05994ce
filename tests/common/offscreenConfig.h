// The test screen of Qt's offscreen platform, named in QT_QPA_PLATFORM as
// "offscreen:configfile=<file>" (CTest sets it). Qt reads that setting as Latin-1, so a file in a
// folder whose name holds a letter beyond ASCII (an "ü" in UTF-8) is not found, and the platform
// does not start. Made before the application object, an OffscreenConfigCopy copies the file into a
// folder of its own in the system's temporary folder and names the copy in QT_QPA_PLATFORM instead
// (processes the test starts inherit it); it removes the folder when it ends. Any other setting is
// left as it is.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class OffscreenConfigCopy {
public:
    OffscreenConfigCopy()
    {
        const std::string prefix = "offscreen:configfile=";
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform == nullptr || std::string(platform).rfind(prefix, 0) != 0)
            return;
        const std::string file = std::string(platform).substr(prefix.size());
        std::string pattern = (std::filesystem::temp_directory_path() / "mvk_screen_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        _folder = pattern;
        const std::string copy = _folder + "/offscreen.json";
        std::error_code ec;
        if (std::filesystem::copy_file(file, copy, ec))
            ::setenv("QT_QPA_PLATFORM", (prefix + copy).c_str(), 1);
    }
    ~OffscreenConfigCopy()
    {
        std::error_code ec;
        if (!_folder.empty())
            std::filesystem::remove_all(_folder, ec);
    }
    OffscreenConfigCopy(const OffscreenConfigCopy&) = delete;
    OffscreenConfigCopy& operator=(const OffscreenConfigCopy&) = delete;

private:
    std::string _folder;
};
