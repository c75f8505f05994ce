// Folders on file systems of their own, for the tests of writes that must hold on more than the
// one the tests run on: a tmpfs (times in nanoseconds, no anonymous-file quirks), a btrfs
// subvolume (its device number differs from the file system's), an ext4 with whole-second times
// (a change time that may stay the same across a write), a btrfs mounted without ACLs. Each is
// mounted by the test process as root, in a mount namespace of the process's own, so nothing outside
// sees it and it goes when the process ends; where that cannot be done (no root, no loop devices,
// no mkfs), ready() is false and why() says why, for the test's output.
#pragma once

#include "../foundation/tempDir.h"
#include "mountNamespace.h"
#include "require.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace filesystems {

enum class Kind { Tmpfs, Btrfs, CoarseTimes, NoAcl };

inline const char* nameOf(Kind kind)
{
    return kind == Kind::Tmpfs         ? "tmpfs"
           : kind == Kind::Btrfs       ? "btrfs subvolume"
           : kind == Kind::CoarseTimes ? "ext4 with whole-second times"
                                       : "btrfs without ACLs";
}

// Where a system program lies: on PATH, else in the folders of administrators' programs
// (/usr/local/sbin, /usr/sbin, /sbin: mkfs.btrfs, mkfs.ext4), which Debian's PATH for ordinary users
// lacks and `su` without "-" keeps lacking for root. Empty where it is in none of them.
inline std::string systemProgram(const std::string& program)
{
    if (program.find('/') == std::string::npos && !mvkHaveProgram(program))
        for (const char* folder : {"/usr/local/sbin/", "/usr/sbin/", "/sbin/"})
            if (mvkHaveProgram(folder + program))
                return folder + program;
    return mvkHaveProgram(program) ? program : std::string();
}

// Runs a program with its arguments (no shell), its output dropped; whether it ended with 0.
inline bool run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Asks for a file system of the test's own (an OtherFileSystem): missing, the test skips with the
// reason and fails in CI (MVK_REQUIRE), except where no machine of this kind can give one (a chroot,
// where "/" is no mount point): there it skips in CI too.
#define MVK_REQUIRE_FILESYSTEM(fileSystem, what)                                                   \
    do {                                                                                           \
        if (!(fileSystem).ready() && !filesystems::rootIsAMountPoint())                            \
            GTEST_SKIP() << filesystems::kRootNoMountPoint;                                        \
        MVK_REQUIRE((fileSystem).ready(), std::string(what) + ": " + (fileSystem).why());           \
    } while (false)

// For a test that runs on a file system of its own where it can have one and else on the tests' own
// alone: one it could not have is a failure in CI, as MVK_REQUIRE_FILESYSTEM's (the test goes on
// with the others), and a note elsewhere; where "/" is no mount point (a chroot), a note in CI too.
#define MVK_NARROW_WITHOUT_FILESYSTEM(fileSystem, what)                                             \
    do {                                                                                           \
        if (!filesystems::rootIsAMountPoint())                                                     \
            std::cout << "[  NOTE    ] not run on " << (what) << ": " << filesystems::kRootNoMountPoint << "\n"; \
        else if (mvkInCi())                                                                        \
            ADD_FAILURE() << "missing in CI: " << (what) << ": " << (fileSystem).why();            \
        else                                                                                       \
            std::cout << "[  NOTE    ] not run on " << (what) << ": " << (fileSystem).why() << "\n"; \
    } while (false)

// A folder on a file system of that kind, writable by everyone (1777), as tests set it up further.
class OtherFileSystem {
public:
    explicit OtherFileSystem(Kind kind)
    {
        if (::geteuid() != 0) {
            _why = "not root";
            return;
        }
        if (!ownMountNamespace(_why))
            return;
        const std::string at = _mountPoint.path().substr(0, _mountPoint.path().size() - 1);
        if (kind == Kind::Tmpfs) {
            if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256m") != 0) {
                _why = std::string("mount tmpfs: ") + std::strerror(errno);
                return;
            }
        } else {
            const bool btrfs = kind == Kind::Btrfs || kind == Kind::NoAcl;
            const std::string btrfsTool = systemProgram("btrfs");
            const std::string mkfs = systemProgram(btrfs ? "mkfs.btrfs" : "mkfs.ext4");
            if (btrfs && (mkfs.empty() || btrfsTool.empty())) {
                _why = "no mkfs.btrfs (package btrfs-progs)";
                return;
            }
            // The image on the disk the tests run on: sparse, its blocks only where written.
            _image = std::make_unique<TempDir>();
            const std::string image = *_image / "image";
            const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            const bool sized = fd >= 0 && ::ftruncate(fd, off_t(btrfs ? 300 : 64) << 20) == 0;
            if (fd >= 0)
                ::close(fd);
            const std::string mkfsName = btrfs ? "mkfs.btrfs" : "mkfs.ext4";
            const std::vector<std::string> made = btrfs ? std::vector<std::string>{mkfs, "-q", image}
                                                        : std::vector<std::string>{mkfs, "-q", "-F", "-I", "128", image};
            if (!sized || mkfs.empty() || !run(made)) {
                _why = "no " + mkfsName + " (or it failed)";
                return;
            }
            if (!run({systemProgram("mount"), "-o", kind == Kind::NoAcl ? "loop,noacl" : "loop", image, at})) {
                _why = "no loop mount of " + mkfsName + "'s image";
                return;
            }
            if (kind == Kind::Btrfs && !run({btrfsTool, "subvolume", "create", at + "/sub"})) {
                ::umount2(at.c_str(), MNT_DETACH);
                _why = "no btrfs subvolume";
                return;
            }
            _path = kind == Kind::Btrfs ? at + "/sub/" : at + "/";
        }
        _mounted = true;
        if (_path.empty())
            _path = at + "/";
        _ready = ::chmod(_path.c_str(), 01777) == 0;
        if (!_ready)
            _why = "the folder cannot be opened to all";
    }
    ~OtherFileSystem()
    {
        if (_mounted) {
            const std::string at = _mountPoint.path().substr(0, _mountPoint.path().size() - 1);
            ::umount2(at.c_str(), MNT_DETACH);
        }
    }
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;

    bool ready() const { return _ready; }
    const std::string& why() const { return _why; }
    // The folder, ending in "/".
    const std::string& path() const { return _path; }

private:
    TempDir _mountPoint;
    std::unique_ptr<TempDir> _image;
    std::string _path;
    std::string _why;
    bool _mounted = false;
    bool _ready = false;
};

// Whether the folder's file system keeps its files only in memory (tmpfs, ramfs).
inline bool heldInMemory(const std::string& folder)
{
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == 0x01021994UL || type == 0x858458F6UL;
}

// A folder on a disk, for what must not lie in memory (a user's own state folder, say): the test
// process's own temporary folder where that lies on a disk, else the one testScratch.h made in
// /var/tmp beside it (MVK_TEST_DISK); empty where the process has none. Run as root, other users
// pass through it (0755) to folders of theirs made inside. What a test makes there goes with the
// test's folders, also where the test is killed.
inline std::string diskTemporaryFolder()
{
    const char* folder = std::getenv("MVK_TEST_DISK");
    if (folder == nullptr || folder[0] != '/' || ::access(folder, W_OK) != 0 || heldInMemory(folder))
        return {};
    return std::string(folder) + "/";
}

} // namespace filesystems
