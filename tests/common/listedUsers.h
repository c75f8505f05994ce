// Users and groups of a test's own, in lists of its own that the system's lookups (getpwuid_r,
// getgrgid_r, getpwent_r, getgrent_r, ...) read in place of the machine's, through nss_wrapper
// (Debian package libnss-wrapper): a process started with the environment below sees these lists
// and no others, and so do its children (a child that becomes another user keeps it). The machine's
// lists are neither changed nor read. The preload takes effect only at a program's start: run what
// needs the lists in a fresh process (freshProcess.h).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace listedusers {

// Where libnss_wrapper.so lies, from the package's list of files; empty where the package is not
// installed.
inline std::string wrapperLibrary()
{
    FILE* files = ::popen("dpkg-query -L libnss-wrapper 2>/dev/null", "r");
    if (files == nullptr)
        return {};
    std::string found;
    char line[4096];
    const std::string name = "/libnss_wrapper.so";
    while (std::fgets(line, sizeof line, files) != nullptr) {
        std::string path(line);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        if (found.empty() && path.size() > name.size() &&
            path.compare(path.size() - name.size(), name.size(), name) == 0 && ::access(path.c_str(), R_OK) == 0)
            found = path;
    }
    ::pclose(files);
    return found;
}

class ListedUsers {
public:
    // Lines as the lists have them: "name:x:uid:gid:comment:home:shell" and "name:x:gid:member,...".
    // Root's lines come first in each (a process looks up its own user: the tests run as root). The
    // lists are written into `folder` (ending in "/"), readable by all: the users in them look
    // themselves up.
    ListedUsers(const std::string& folder, const std::vector<std::string>& users,
                const std::vector<std::string>& groups)
        : _passwd(folder + "passwd"), _group(folder + "group")
    {
        _ready = write(_passwd, "root:x:0:0:root:/root:/bin/sh", users) && write(_group, "root:x:0:", groups);
    }

    bool ready() const { return _ready; }
    const std::string& why() const { return _why; }

    // The environment of a process that reads these lists (NSS_WRAPPER_PASSWD, NSS_WRAPPER_GROUP,
    // LD_PRELOAD), the wrapper given by wrapperLibrary(). A program built with AddressSanitizer
    // wants its runtime first among the preloads; the wrapper replaces no call of the runtime's, so
    // that check is turned off (ASAN_OPTIONS, which other programs ignore).
    const std::string& passwd() const { return _passwd; }
    const std::string& group() const { return _group; }
    static std::string preload(const std::string& library)
    {
        const char* before = std::getenv("LD_PRELOAD");
        return before != nullptr && before[0] != '\0' ? std::string(before) + ":" + library : library;
    }
    static std::string asanOptions()
    {
        const char* before = std::getenv("ASAN_OPTIONS");
        return (before != nullptr && before[0] != '\0' ? std::string(before) + ":" : std::string()) +
               "verify_asan_link_order=0";
    }

private:
    bool write(const std::string& path, const std::string& root, const std::vector<std::string>& lines)
    {
        std::ofstream out(path, std::ios::trunc);
        out << root << '\n';
        for (const std::string& line : lines)
            out << line << '\n';
        out.close();
        if (!out || ::chmod(path.c_str(), 0644) != 0) {
            _why = "the list " + path + " could not be written";
            return false;
        }
        return true;
    }

    std::string _passwd;
    std::string _group;
    bool _ready = false;
    std::string _why;
};

} // namespace listedusers
