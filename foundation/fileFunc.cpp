// Files, folders, drive kinds, the user name and two number functions.
#include "foundation/fileFunc.h"

#include "platform/sys/files.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Only one trailing "/" is removed ("a//" gives "a/"), and "/" alone stays as the root.
std::string ohneSchraegstrich(const std::string& path)
{
    if (path.size() > 1 && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}

} // namespace

unsigned getDriveTypDatei(const std::string& path) { return GetDriveTypeA(path); }

bool fFile(const std::string& name)
{
    if (name.find_first_of("*?") != std::string::npos)
        return !FindFiles(name).empty();
    return PathIsFile(name);
}

bool isDir(const std::string& path) { return PathIsDirectory(ohneSchraegstrich(path)); }

bool dirMakeEx(const std::string& path)
{
    std::string p = ohneSchraegstrich(path);
    // A folder that already exists counts as success, and nothing is created.
    if (isDir(p))
        return true;
    if (!CreateDirectoryA(p))
        return false;
    // After creation, success is confirmed by checking the folder again.
    return isDir(p);
}

bool dirMakePath(const std::string& path)
{
    std::string p = ohneSchraegstrich(path);
    if (isDir(p))
        return true;
    // levels holds the path and each ancestor whose text still contains a "/". "/a/b/c" gives
    // "/a/b/c", "/a/b" and "/a". In "x/y" only the full path is listed, so "x" must already exist.
    std::vector<std::string> levels{p};
    std::string rest = p;
    for (;;) {
        size_t slash = rest.rfind('/');
        if (slash == std::string::npos)
            break;
        rest = rest.substr(0, slash);
        if (rest.find('/') == std::string::npos)
            break;
        levels.push_back(rest);
    }
    // Reverse order creates the shortest path first, and the loop stops at the first failure.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (!isDir(*it) && !dirMakeEx(*it))
            return false;
    return isDir(p);
}

std::string getNetUserName() { return GetUserNameA(); }

std::vector<DirEintrag> directoryA(const std::vector<std::string>& patterns)
{
    std::vector<DirEintrag> rows;
    for (const std::string& pattern : patterns) {
        // cFolder comes from the pattern, not from each match.
        std::string folder = getPathAlone(pattern);
        for (const FindData& f : FindFiles(pattern)) {
            DirEintrag e;
            e.cName = f.name;
            e.nSize = f.size;
            e.nMTime = f.mtime;
            e.nDate = LocalDateOf(f.mtime);
            std::time_t t = static_cast<std::time_t>(f.mtime);
            std::tm tm {};
            localtime_r(&t, &tm);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
            e.cTime = buf;
            e.cFolder = folder;
            rows.push_back(std::move(e));
        }
    }
    return rows;
}

std::string getPathAlone(const std::string& file)
{
    std::string path;
    getPathComponents(file, &path);
    return path;
}

std::string getPathComponents(const std::string& file, std::string* path, std::string* drive, std::string* folder,
                              std::string* name, std::string* extension)
{
    // "/a/b.tar.gz" gives the folder "/a/", the base name "b.tar" and the extension ".gz".
    // ".profile" gives an empty base name and the extension ".profile".
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    std::string base = file.substr(dir.size());
    size_t dot = base.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : base.substr(dot);
    std::string stem = base.substr(0, base.size() - ext.size());
    if (path != nullptr)
        *path = dir;
    if (drive != nullptr)
        drive->clear();
    if (folder != nullptr)
        *folder = dir;
    if (name != nullptr)
        *name = stem;
    if (extension != nullptr)
        *extension = ext;
    return stem + ext;
}

double integ(double value) { return std::trunc(value); }

double modulo(double x, double y)
{
    if (y == 0.0)
        return x;
    // modulo(-7, 3): fmod gives -1, whose sign differs from that of 3, so the result is 2.
    // modulo(7, -3) gives 1 - 3 = -2.
    const double r = std::fmod(x, y);
    // Compared by sign, not by the product, which underflows to zero for tiny operands.
    return r != 0.0 && (r < 0.0) != (y < 0.0) ? r + y : r;
}

bool setRegChmHelp() { return true; }
