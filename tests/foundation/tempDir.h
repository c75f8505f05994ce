// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempDir {
public:
    // In the system's temporary folder, or in `parent` (ending in "/") where given.
    explicit TempDir(const std::string& parent = {})
    {
        std::string tmpl =
            (parent.empty() ? (std::filesystem::temp_directory_path() / "").string() : parent) + "mvk_test_XXXXXX";
        if (::mkdtemp(tmpl.data()) != nullptr)
            _path = tmpl + "/";
    }
    ~TempDir()
    {
        if (_path.empty())
            return;
        std::error_code ec;
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Folder path, ending in "/".
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + name; }

private:
    std::string _path;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}
