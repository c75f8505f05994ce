#include "platform/targetfiles/ownFolder.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/targetPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

constexpr int kMaxLinks = 40; // as the kernel

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether a file system keeps its files only in memory (tmpfs, ramfs): a copy there is gone with a
// power loss, and the system may age it out.
bool heldInMemory(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return true; // cannot tell: not trusted with the only copy
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == 0x01021994UL || type == 0x858458F6UL;
}

// Why a folder or link on the way (fd, of state st, shown as `shown`) could let another user steer
// where the copy goes; empty where nothing can. A folder of root's that is sticky (as /tmp) may be
// written by others: they may not remove or rename what is not theirs there, and what the walk
// takes from it must be the user's or root's.
std::string untrusted(int fd, const struct stat& st, const std::string& shown)
{
    const bool link = S_ISLNK(st.st_mode);
    const std::string named = quoted(link || shown.back() == '/' ? shown : shown + "/");
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return (link ? "a link of another user: " : "a folder of another user: ") + named;
    if (link || (st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0))
        return {};
    return writableByOthers(fd, st) ? "a folder other users may write: " + named : std::string();
}

// The text of a path with its last name taken off ("/a/b/" gives "/a/"; "/" stays).
std::string up(const std::string& shown)
{
    if (shown.size() <= 1)
        return shown;
    const std::size_t slash = shown.rfind('/', shown.size() - 2);
    return slash == std::string::npos ? std::string(1, '/') : shown.substr(0, slash + 1);
}

// "/" for lookups, where it is root's and writable by no one else; -1 with why set where not.
int openRoot(std::string& why)
{
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    why = untrusted(fd, st, "/");
    if (why.empty())
        return fd;
    ::close(fd);
    return -1;
}

// Walks from "/" to the place (an absolute path) a name at a time, by descriptors, making missing
// folders with mode 0700, and opens it for reading; -1 with why set where it will not do.
int openPlace(const std::string& place, std::string& why)
{
    int fd = openRoot(why);
    if (fd < 0)
        return -1;
    const auto fail = [&fd, &why](const std::string& reason) {
        ::close(fd);
        why = reason;
        return -1;
    };
    std::string shown = "/"; // where the walk is, for texts
    std::vector<std::string> names;
    pushNames(place, names);
    int links = 0;
    bool making = false;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name == ".")
            continue;
        const std::string nextShown = name == ".." ? up(shown) : shown + name;
        int next = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // Missing: made, with its mode as it is made. Whether the file system is held in memory
            // is seen at the nearest folder that exists, before anything is made.
            if (!making && heldInMemory(fd))
                return fail("a file system held in memory: " + quoted(shown));
            making = true;
            if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST)
                return fail(std::string(std::strerror(errno)) + ": " + quoted(nextShown));
            next = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        struct stat st {};
        if (next < 0 || ::fstat(next, &st) != 0) {
            const int error = errno;
            if (next >= 0)
                ::close(next);
            return fail(std::string(std::strerror(error)) + ": " + quoted(nextShown));
        }
        const std::string reason = untrusted(next, st, nextShown);
        if (!reason.empty()) {
            ::close(next);
            return fail(reason);
        }
        if (S_ISLNK(st.st_mode)) {
            char text[PATH_MAX];
            const ssize_t n = ::readlinkat(next, "", text, sizeof text);
            const int error = errno;
            ::close(next);
            if (++links > kMaxLinks)
                return fail(std::string(std::strerror(ELOOP)) + ": " + quoted(nextShown));
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text)
                return fail(std::string(std::strerror(n == 0 ? ENOENT : error)) + ": " + quoted(nextShown));
            const std::string target(text, static_cast<std::size_t>(n));
            pushNames(target, names);
            if (target[0] == '/') {
                ::close(fd);
                fd = openRoot(why);
                if (fd < 0)
                    return -1;
                shown = "/";
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(next);
            return fail("not a folder: " + quoted(nextShown));
        }
        ::close(fd);
        fd = next;
        shown = name == ".." ? nextShown : nextShown + "/";
    }
    // The folder itself: the user's own, open to no one else (a folder that exists is taken as it
    // is or not at all), on a disk.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(std::strerror(errno));
    if (st.st_uid != ::geteuid())
        return fail("a folder of another user: " + quoted(shown));
    if ((st.st_mode & 077) != 0)
        return fail("a folder open to other users: " + quoted(shown));
    if (heldInMemory(fd))
        return fail("a file system held in memory: " + quoted(shown));
    const int opened = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return fail(std::strerror(errno));
    ::close(fd);
    return opened;
}

// The home folder in the system's list of users (empty where there is none).
std::string homeOfUser()
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        pw.pw_dir == nullptr || pw.pw_dir[0] != '/')
        return {};
    return pw.pw_dir;
}

// The path without the slashes at its end ("/" gives "", for a name to be put behind it).
std::string withoutEndingSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// The places, in order: $XDG_STATE_HOME/morvaskel (only an absolute $XDG_STATE_HOME counts), then
// .local/state/morvaskel in $HOME and in the user's home of the list of users, where that differs.
std::vector<std::string> places()
{
    std::vector<std::string> found;
    const auto add = [&found](const std::string& place) {
        for (const std::string& known : found)
            if (known == place)
                return;
        found.push_back(place);
    };
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        add(withoutEndingSlashes(state) + "/morvaskel");
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        add(withoutEndingSlashes(home) + "/.local/state/morvaskel");
    if (const std::string home = homeOfUser(); !home.empty())
        add(withoutEndingSlashes(home) + "/.local/state/morvaskel");
    return found;
}

} // namespace

int openOwnFolder(std::string& shown, std::string& refused)
{
    refused.clear();
    const std::vector<std::string> tried = places();
    if (tried.empty()) {
        refused = quoted("~/.local/state/morvaskel/") + " (the user's home folder is not known)";
        return -1;
    }
    for (const std::string& place : tried) {
        std::string why;
        const int fd = openPlace(place, why);
        if (fd >= 0) {
            shown = place + "/";
            refused.clear();
            return fd;
        }
        refused += (refused.empty() ? "" : "; ") + quoted(place + "/") + " (" + why + ")";
    }
    return -1;
}

} // namespace targetfiles
