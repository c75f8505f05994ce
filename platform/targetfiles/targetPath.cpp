#include "platform/targetfiles/targetPath.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

constexpr int kMaxLinks = 40; // as the kernel

int openFolder(int at, const char* name)
{
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Puts the names of a path, without empty ones (so "a//b/" gives "a", "b"), on the stack of names
// still to walk, its first name on top.
void pushNames(const std::string& path, std::vector<std::string>& stack)
{
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin)
            stack.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos)
            break;
        end = slash;
    }
}

Walk walkFault(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Walk::NoFolder;
    case EACCES:
    case EPERM:
        return Walk::NoAccess;
    case ELOOP:
        return Walk::TooManyLinks;
    default:
        return Walk::Failed;
    }
}

} // namespace

bool followsLink(const struct stat& folder, const struct stat& link)
{
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Keeps the folder reached, opened for reading where the process may read it (a folder is synced,
// listed and asked for its default ACL through such a descriptor).
void TargetPath::done(int folder, const struct stat& state, const std::string& name, const std::string& shown)
{
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (readable >= 0 && ::fstat(readable, &st) == 0 && st.st_dev == state.st_dev && st.st_ino == state.st_ino) {
        ::close(folder);
        _nFolder = readable;
        _bReadable = true;
    } else {
        if (readable >= 0)
            ::close(readable);
        _nFolder = folder;
        _bReadable = false;
    }
    _folder = state;
    _cName = name;
    _cShown = shown;
}

void TargetPath::close()
{
    if (_nFolder >= 0)
        ::close(_nFolder);
    _nFolder = -1;
    _bReadable = false;
    _folder = {};
    _cName.clear();
    _cShown.clear();
}

Walk TargetPath::walk(const std::string& path)
{
    close();
    if (path.empty() || path.back() == '/')
        return Walk::NotAFile;
    const bool absolute = path[0] == '/';
    int folder = openFolder(AT_FDCWD, absolute ? "/" : ".");
    std::string shown = absolute ? "/" : "";
    const auto fail = [&folder](Walk why) {
        if (folder >= 0)
            ::close(folder);
        return why;
    };
    if (folder < 0)
        return walkFault(errno);
    struct stat here {};
    if (::fstat(folder, &here) != 0)
        return fail(Walk::Failed);
    std::vector<std::string> names; // the names still to walk, the next one last
    pushNames(path, names);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        const bool last = names.empty();
        if (name == "." || name == "..") {
            if (last)
                return fail(Walk::NotAFile);
            if (name == "..") {
                const int up = openFolder(folder, "..");
                if (up < 0)
                    return fail(walkFault(errno));
                ::close(folder);
                folder = up;
                if (::fstat(folder, &here) != 0)
                    return fail(Walk::Failed);
                shown += "../";
            }
            continue;
        }
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && last) { // a new file
                done(folder, here, name, shown);
                return Walk::Done;
            }
            return fail(walkFault(error));
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks)
                return fail(Walk::TooManyLinks);
            if (last && !followsLink(here, st))
                return fail(Walk::LinkRefused);
            char text[PATH_MAX];
            const ssize_t n = ::readlinkat(folder, name.c_str(), text, sizeof text);
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text)
                return fail(n == 0 ? Walk::NoFolder : Walk::Failed);
            const std::string target(text, static_cast<std::size_t>(n));
            if (last && target.back() == '/')
                return fail(Walk::NotAFile);
            pushNames(target, names);
            if (target[0] == '/') {
                const int root = openFolder(AT_FDCWD, "/");
                if (root < 0)
                    return fail(walkFault(errno));
                ::close(folder);
                folder = root;
                if (::fstat(folder, &here) != 0)
                    return fail(Walk::Failed);
                shown.assign(1, '/'); // (not = "/": a false warning of GCC 12)
            }
            if (names.empty()) // a link to "/"
                return fail(Walk::NotAFile);
            continue;
        }
        if (last) {
            done(folder, here, name, shown);
            return Walk::Done;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(Walk::NoFolder);
        const int next = openFolder(folder, name.c_str());
        if (next < 0)
            return fail(walkFault(errno));
        ::close(folder);
        folder = next;
        if (::fstat(folder, &here) != 0)
            return fail(Walk::Failed);
        shown += name + "/";
    }
    return fail(Walk::NotAFile);
}

} // namespace targetfiles
