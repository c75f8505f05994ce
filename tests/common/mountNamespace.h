// A mount namespace of the test process's own, for tests that mount a file system of their own
// (fileSystems.h, a small tmpfs for a full disk): mounts made in it are seen by the process and its
// children only, and go when the process ends.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filesystems {

// Whether "/" is the root of a mount. Where it is not (a chroot into a folder of a larger file
// system, as package builders run tests in), "/" cannot be made private in a mount namespace, and
// what a test mounts there would reach the mounts outside; such a test skips with this reason. A
// kernel that does not tell (before Linux 5.8) lets the test try.
inline bool rootIsAMountPoint()
{
    struct statx st {};
    if (::statx(AT_FDCWD, "/", 0, 0, &st) != 0 || (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0)
        return true;
    return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}
constexpr char kRootNoMountPoint[] = "\"/\" is no mount point here (a chroot): no mount of the test's own can be kept from "
                                     "the mounts outside";

// The process's own mount namespace (once): mounts made from then on are seen by the thread that
// asked for it and the processes it starts only (the kernel gives the new namespace to that thread:
// the process's other threads keep theirs).
inline bool ownMountNamespace(std::string& why)
{
    static int done = -1;
    static int error = 0;
    if (done < 0) {
        done = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 1 : 0;
        error = errno;
    }
    if (done == 0)
        why = rootIsAMountPoint() ? std::string("no mount namespace of its own: ") + std::strerror(error)
                                  : std::string(kRootNoMountPoint);
    return done == 1;
}

// A small tmpfs (64 KiB) at a folder, for a full disk: mounted in the process's own mount namespace
// (nothing outside sees it, a killed test leaves no mount) and unmounted at the end. Where it cannot
// be mounted, mounted() is false and why() says why.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder) : _folder(folder)
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (::geteuid() != 0)
            _why = "not root";
        else if (ownMountNamespace(_why)) {
            _mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
            if (!_mounted)
                _why = std::string("mount tmpfs: ") + std::strerror(errno);
        }
    }
    ~SmallDisk()
    {
        if (_mounted)
            ::umount2(_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return _mounted; }
    const std::string& why() const { return _why; }
    // Fills the disk with one file until the system says it is full.
    bool fill() const
    {
        const int fd = ::open((_folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        ssize_t n = 0;
        while ((n = ::write(fd, block.data(), block.size())) > 0) {
        }
        const bool full = n < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

private:
    std::string _folder;
    std::string _why;
    bool _mounted = false;
};

} // namespace filesystems
