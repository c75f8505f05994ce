// Watches and steers how the code under test makes files (through open() and openat()): it can
// refuse anonymous files (O_TMPFILE) as file systems without them do, so that a writer takes its
// named way; it records the mode bits a new file has at the moment it comes into being (before
// anyone could change them); and it counts
// the calls that change the process's umask; and it can refuse to set a file's access ACL, as a
// file system without ACLs does, or to read, list or remove attributes. Include it in exactly one source file of a test executable: it
// defines open(), openat(), umask(), fsetxattr(), fgetxattr(), flistxattr() and fremovexattr()
// for that executable (calls are passed on to the C
// library's functions). Further source files of the executable that only use its switches define
// MVK_TESTS_HOOKS_ONLY before they include it.
#ifndef MVK_TESTS_FILE_CREATION_H
#define MVK_TESTS_FILE_CREATION_H

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace filecreation {

// While true, opening with O_TMPFILE fails with EOPNOTSUPP.
inline std::atomic<bool>& noAnonymousFiles()
{
    static std::atomic<bool> on{false};
    return on;
}

inline std::mutex& lock()
{
    static std::mutex m;
    return m;
}
inline bool& recording()
{
    static bool on = false;
    return on;
}
// Mode bits (07777) of each file made since start(): anonymous ones and those made with O_EXCL.
inline std::vector<unsigned>& births()
{
    static std::vector<unsigned> b;
    return b;
}
inline void start()
{
    std::lock_guard<std::mutex> guard(lock());
    births().clear();
    recording() = true;
}
inline std::vector<unsigned> stop()
{
    std::lock_guard<std::mutex> guard(lock());
    recording() = false;
    return births();
}

// Calls of umask() that set a mask other than the one in force.
inline std::atomic<int>& umaskChanges()
{
    static std::atomic<int> n{0};
    return n;
}

// While true, setting "system.posix_acl_access" through fsetxattr() fails with EOPNOTSUPP.
inline std::atomic<bool>& aclCannotBeSet()
{
    static std::atomic<bool> on{false};
    return on;
}

// While true, reading "system.posix_acl_access" through fgetxattr() fails with EIO (an ACL that
// cannot be read); listing a file's attributes through flistxattr() fails with EIO; removing
// "system.posix_acl_access" through fremovexattr() fails with EIO.
inline std::atomic<bool>& aclCannotBeRead()
{
    static std::atomic<bool> on{false};
    return on;
}
inline std::atomic<bool>& attributesCannotBeListed()
{
    static std::atomic<bool> on{false};
    return on;
}
inline std::atomic<bool>& aclCannotBeRemoved()
{
    static std::atomic<bool> on{false};
    return on;
}

} // namespace filecreation

#ifndef MVK_TESTS_HOOKS_ONLY

namespace filecreation {

// What open() and openat() share: refuses an anonymous file while noAnonymousFiles() is on, and
// records the mode of a file made anonymous or with O_EXCL.
template <class Open>
int watched(int flags, unsigned mode, Open open)
{
    const bool anonymous = (flags & O_TMPFILE) == O_TMPFILE;
    if (anonymous && noAnonymousFiles()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = open(mode);
    if (fd >= 0 && (anonymous || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL))) {
        struct stat st {};
        std::lock_guard<std::mutex> guard(lock());
        if (recording() && ::fstat(fd, &st) == 0)
            births().push_back(st.st_mode & 07777);
    }
    return fd;
}

inline unsigned modeArgument(int flags, va_list args)
{
    return (flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT) != 0 ? va_arg(args, unsigned) : 0;
}

} // namespace filecreation

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const unsigned mode = filecreation::modeArgument(flags, args);
    va_end(args);
    using Fn = int (*)(const char*, int, ...);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "open"));
    return filecreation::watched(flags, mode, [&](unsigned m) { return real(path, flags, m); });
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const unsigned mode = filecreation::modeArgument(flags, args);
    va_end(args);
    using Fn = int (*)(int, const char*, int, ...);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "openat"));
    return filecreation::watched(flags, mode, [&](unsigned m) { return real(folder, path, flags, m); });
}

extern "C" mode_t umask(mode_t mask) noexcept
{
    using Fn = mode_t (*)(mode_t);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "umask"));
    const mode_t old = real(mask);
    if (old != mask)
        ++filecreation::umaskChanges();
    return old;
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept
{
    if (filecreation::aclCannotBeSet() && std::strcmp(name, "system.posix_acl_access") == 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using Fn = int (*)(int, const char*, const void*, size_t, int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fsetxattr"));
    return real(fd, name, value, size, flags);
}

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) noexcept
{
    if (filecreation::aclCannotBeRead() && std::strcmp(name, "system.posix_acl_access") == 0) {
        errno = EIO;
        return -1;
    }
    using Fn = ssize_t (*)(int, const char*, void*, size_t);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fgetxattr"));
    return real(fd, name, value, size);
}

extern "C" ssize_t flistxattr(int fd, char* list, size_t size) noexcept
{
    if (filecreation::attributesCannotBeListed()) {
        errno = EIO;
        return -1;
    }
    using Fn = ssize_t (*)(int, char*, size_t);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "flistxattr"));
    return real(fd, list, size);
}

extern "C" int fremovexattr(int fd, const char* name) noexcept
{
    if (filecreation::aclCannotBeRemoved() && std::strcmp(name, "system.posix_acl_access") == 0) {
        errno = EIO;
        return -1;
    }
    using Fn = int (*)(int, const char*);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fremovexattr"));
    return real(fd, name);
}

#endif // MVK_TESTS_HOOKS_ONLY

#endif
