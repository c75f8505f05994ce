#include "platform/targetfiles/targetLock.h"
#include "platform/targetfiles/sha256.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace targetfiles {
namespace {

using Clock = std::chrono::steady_clock;

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string hex(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", value);
    return text;
}

enum class Try { Done, Busy, Error };

// Tries until the attempt is done or fails otherwise than busy, or the deadline has passed.
template <class Attempt>
Try retry(Attempt attempt, Clock::time_point deadline, const std::function<void()>& whileWaiting)
{
    for (;;) {
        const Try result = attempt();
        if (result != Try::Busy || Clock::now() >= deadline)
            return result;
        if (whileWaiting)
            whileWaiting();
        ::usleep(10000);
    }
}

} // namespace

std::string followLinks(const std::string& path)
{
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
            return p;
        const std::string link(buffer, static_cast<std::size_t>(n));
        const std::size_t slash = p.rfind('/');
        p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
    return p;
}

std::string lockName(const struct stat& folder, const std::string& name)
{
    return "mvk/" + hex(static_cast<unsigned long long>(folder.st_dev)) + "/" +
           hex(static_cast<unsigned long long>(folder.st_ino)) + "/" + sha256Hex(name);
}

LockResult TargetLock::take(const std::string& real, std::chrono::milliseconds wait,
                            const std::function<void()>& whileWaiting)
{
    release();
    const Clock::time_point deadline = Clock::now() + wait;
    const std::size_t slash = real.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : real.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
    struct stat dir {};
    if (name.empty() || ::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        return LockResult::NotWritable;

    // The name lock.
    const std::string lock = lockName(dir, name);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    static_assert(sizeof address.sun_path >= 1 + 102, "room for the lock's name");
    std::memcpy(address.sun_path + 1, lock.data(), lock.size()); // sun_path[0] = 0: an abstract name
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + lock.size());
    _nNameFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_nNameFd < 0)
        return LockResult::Failed;
    const Try named = retry(
        [&] {
            if (::bind(_nNameFd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
                return Try::Done;
            return errno == EADDRINUSE ? Try::Busy : Try::Error;
        },
        deadline, whileWaiting);
    if (named != Try::Done) {
        release();
        return named == Try::Busy ? LockResult::InUse : LockResult::Failed;
    }

    // The file lock. Another program may replace the file while it is waited for: then the lock is
    // on a file that is no longer the target, and the file now there is locked instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat before {};
        const int fd = ::open(real.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT)
                return LockResult::Locked; // a new file: the name lock is all
            release();
            if ((error == EACCES || error == EPERM) && ::lstat(real.c_str(), &before) == 0)
                return LockResult::WriteProtected;
            return LockResult::NotWritable;
        }
        if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
            ::close(fd);
            release();
            return LockResult::NotWritable;
        }
        const Try locked = retry(
            [fd] {
                while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    if (errno != EINTR)
                        return errno == EWOULDBLOCK ? Try::Busy : Try::Error;
                return Try::Done;
            },
            deadline, whileWaiting);
        if (locked != Try::Done) {
            ::close(fd);
            release();
            return locked == Try::Busy ? LockResult::InUse : LockResult::Failed;
        }
        struct stat now {};
        if (::lstat(real.c_str(), &now) == 0 && sameInode(now, before)) {
            _nFileFd = fd;
            _old = before;
            return LockResult::Locked;
        }
        ::close(fd);
    }
    release();
    return LockResult::Failed;
}

void TargetLock::release()
{
    if (_nFileFd >= 0)
        ::close(_nFileFd);
    if (_nNameFd >= 0)
        ::close(_nNameFd);
    _nFileFd = -1;
    _nNameFd = -1;
    _old = {};
}

} // namespace targetfiles
