// Every test process works in folders of its own, made before anything else it does and removed
// when it ends, however it ends: a temporary folder (TMPDIR, which the tests' helpers, Qt and the
// programs they start make their own folders in) and a home (HOME, its XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_STATE_HOME and XDG_CACHE_HOME, and a runtime folder), so that no test reads
// what the runner's own programs left, writes into the runner's home, or leaves a file in the
// system's temporary folder. Where the process is killed (CTest's timeout), a sweeper process of its
// own, out of the test's process group and session, removes them once every process that holds the
// test's end of a pipe (the test process and the children it forked) is gone.
//
// The folder is made in the system's temporary folder ($TMPDIR, else /tmp) with a name no one can
// have taken before (mkdtemp), and no other user may make an entry in it: run as root, it is open to
// others for reading and passing through only (0755), for the parts of tests that run as other users
// and reach their own folders inside it; run as another user, it is the user's alone (0700). A test
// that needs a folder other users write makes one inside. The home lies inside it, the runner's
// alone. A process started with the environment of one (MVK_TEST_SCRATCH names its folder, and
// TMPDIR still names it) works in that one and makes none.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testscratch {

// Removes the folder and everything in it, also folders a test closed to their owner, as GNU rm
// does: by descriptor, each folder opened from the one above it without following a link
// (O_NOFOLLOW), each entry looked at without following one (AT_SYMLINK_NOFOLLOW) and removed by its
// name in the open folder (unlinkat), a folder of the runner's made readable and writable through
// its own descriptor (fchmod; one it cannot open at all, with fchmodat's AT_SYMLINK_NOFOLLOW, which
// never goes through a link either). Another user who may make entries somewhere in the tree (a
// test's folder open to others) cannot steer it out of the tree by swapping a folder of theirs for a
// link while it runs: the link is removed as the link it is, never gone through. It does not go into
// another file system mounted inside (a folder whose device is not `device`). Only the path above
// the folder is taken as it stands (the runner's own).
namespace detail {

// The entries' names of the folder open at `folder` (a reading of its own: the folder's own
// descriptor keeps its place).
inline bool entryNames(int folder, std::vector<std::string>& names)
{
    const int reading = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reading < 0)
        return false;
    DIR* dir = ::fdopendir(reading);
    if (dir == nullptr) {
        ::close(reading);
        return false;
    }
    while (const struct dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return true;
}

// Opens the folder `name` in the folder open at `parent`, never through a link; a folder of this
// user's that is closed to it (000) is opened to its owner first, again without following a link.
inline int openFolder(int parent, const char* name)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parent, name, flags);
    if (fd < 0 && errno == EACCES) {
        struct stat st {};
        if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            ::fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
            fd = ::openat(parent, name, flags);
    }
    return fd;
}

// Removes the entry `name` of the folder open at `parent`, a folder with everything in it.
inline void removeEntry(int parent, const char* name, dev_t device)
{
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(parent, name, 0);
        return;
    }
    if (st.st_dev != device)
        return;
    const int folder = openFolder(parent, name);
    if (folder < 0) {
        // An empty folder goes all the same; a link swapped in meanwhile is no folder (ENOTDIR).
        ::unlinkat(parent, name, AT_REMOVEDIR);
        return;
    }
    // What was opened is what counts: the device on the descriptor.
    if (::fstat(folder, &st) != 0 || st.st_dev != device) {
        ::close(folder);
        return;
    }
    if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid())
        ::fchmod(folder, (st.st_mode & 07777) | S_IRWXU);
    std::vector<std::string> names;
    if (entryNames(folder, names))
        for (const std::string& entry : names)
            removeEntry(folder, entry.c_str(), device);
    ::close(folder);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

} // namespace detail

inline void removeTree(const std::string& path, dev_t device)
{
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string::size_type slash = folder.rfind('/');
    const std::string above = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return;
    const int parent = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    detail::removeEntry(parent, name.c_str(), device);
    ::close(parent);
}

class TestScratch {
public:
    TestScratch()
    {
        const char* inherited = std::getenv("MVK_TEST_SCRATCH");
        const char* tmpdir = std::getenv("TMPDIR");
        if (inherited != nullptr && *inherited != '\0' && tmpdir != nullptr && std::strcmp(inherited, tmpdir) == 0)
            return;
        std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        std::string pattern = (base == "/" ? "" : base) + "/mvk_run_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        _folder = pattern;
        struct stat st {};
        if (::stat(_folder.c_str(), &st) != 0 || (::geteuid() == 0 && ::chmod(_folder.c_str(), 0755) != 0)) {
            ::rmdir(_folder.c_str());
            _folder.clear();
            return;
        }
        _device = st.st_dev;
        _maker = ::getpid();
        const std::string home = _folder + "/home";
        const std::string runtime = _folder + "/run";
        if (::mkdir(home.c_str(), 0700) != 0 || ::mkdir(runtime.c_str(), 0700) != 0)
            return;
        keepCompilerCache();
        ::setenv("MVK_TEST_SCRATCH", _folder.c_str(), 1);
        ::setenv("TMPDIR", _folder.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        startSweeper();
    }
    ~TestScratch()
    {
        // Only the process that made it (a forked child that returns from main leaves it).
        if (!_folder.empty() && ::getpid() == _maker)
            removeTree(_folder, _device);
    }
    TestScratch(const TestScratch&) = delete;
    TestScratch& operator=(const TestScratch&) = delete;

    // The folder made ("" where this process made none).
    const std::string& folder() const { return _folder; }

private:
    // The compiler cache stays where ccache finds it from the runner's home (~/.ccache where there
    // is one, else $XDG_CACHE_HOME/ccache or ~/.cache/ccache): the tests that build (the structure
    // probes, the build in a folder of odd names) share it with the build itself.
    static void keepCompilerCache()
    {
        const char* dir = std::getenv("CCACHE_DIR");
        const char* home = std::getenv("HOME");
        if ((dir != nullptr && *dir != '\0') || home == nullptr || home[0] != '/')
            return;
        const std::string legacy = std::string(home) + "/.ccache";
        const char* cache = std::getenv("XDG_CACHE_HOME");
        struct stat st {};
        const std::string found = ::stat(legacy.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? legacy
                                  : cache != nullptr && cache[0] == '/'                 ? std::string(cache) + "/ccache"
                                                                                        : std::string(home) + "/.cache/ccache";
        ::setenv("CCACHE_DIR", found.c_str(), 1);
    }

    // The sweeper: a grandchild in a session of its own (CTest kills the test's process and its
    // children, not it), every descriptor closed but the reading end of a pipe whose writing end
    // this process keeps (closed on exec: the programs a test starts do not hold it). When the pipe
    // ends, the folder goes (where it is still there).
    void startSweeper()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        const pid_t middle = ::fork();
        if (middle == 0) {
            if (::fork() != 0)
                ::_exit(0);
            ::setsid();
            ::signal(SIGINT, SIG_IGN);
            ::signal(SIGHUP, SIG_IGN);
            const int end = ::fcntl(ends[0], F_DUPFD, 3);
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 0; fd < 3; ++fd)
                ::dup2(null, fd);
            if (end != 3)
                ::dup2(end, 3);
            ::close_range(4, ~0U, 0);
            char c = 0;
            while (::read(3, &c, 1) != 0 && errno == EINTR)
                ;
            // The test's other programs end with it (CTest ends them all): where one still wrote
            // into the folder, it is tried again a few times.
            struct stat st {};
            for (int round = 0; round < 10 && ::lstat(_folder.c_str(), &st) == 0; ++round) {
                if (round > 0)
                    ::sleep(1);
                removeTree(_folder, _device);
            }
            ::_exit(0);
        }
        ::close(ends[0]);
        if (middle > 0)
            while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR)
                ;
        // ends[1] stays open for the life of the process.
    }

    std::string _folder;
    dev_t _device = 0;
    pid_t _maker = 0;
};

} // namespace testscratch
