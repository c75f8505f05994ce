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
// alone. The tests go to their folders by path (HOME and TMPDIR are paths), so the folder must stay
// where it was made: where another user may rename what lies in the system's temporary folder or in
// a folder on its way (one of theirs, or one others may write without the sticky bit), none is made,
// and the process is to stop before any test with why() (the mains do). Where that folder lies in
// memory, a second one is made in /var/tmp alike, for what must lie on a disk (MVK_TEST_DISK names
// the one on a disk, fileSystems.h's diskTemporaryFolder()), and goes with the first. A process
// started with the environment of one (MVK_TEST_SCRATCH names its folder, and TMPDIR still names it)
// works in that one and makes none.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testscratch {

// Whether another user may rename or remove what lies in a folder of this status, and so put a link
// of theirs at the name of a folder of ours: one that is neither root's nor this user's, or one that
// others may write (the group's or others' write bit; an ACL entry for another user shows in the
// group's bits) without the sticky bit.
inline bool othersMayChange(const struct stat& st)
{
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return true;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

// The folder `given` with every link on its way resolved, where no other user may rename or remove
// anything on that way ("/" and each folder down to it, itself included: othersMayChange): what is
// made there stays where it was made. Empty where not, and `why` says which folder and why.
inline std::string safePlace(const std::string& given, std::string& why)
{
    char* resolved = ::realpath(given.c_str(), nullptr);
    if (resolved == nullptr) {
        why = std::string("it cannot be used: ") + std::strerror(errno);
        return {};
    }
    const std::string place = resolved;
    std::free(resolved);
    // "/" first, then each folder down to it.
    for (std::string::size_type end = 0;; end = place.find('/', end + 1)) {
        const bool last = end == std::string::npos || place == "/";
        const std::string shown = end == 0 ? "/" : place.substr(0, last ? place.size() : end);
        struct stat st {};
        if (::lstat(shown.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            why = last ? "it is no folder" : "\"" + shown + "\" on the way to it changed while it was looked at";
            return {};
        }
        if (!othersMayChange(st)) {
            if (last)
                return place;
            continue;
        }
        const std::string remedy = "point TMPDIR to a folder that only you and root may change";
        const std::string which = last ? "it" : "\"" + shown + "\" on the way to it";
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (st.st_uid != 0 && st.st_uid != ::geteuid())
            why = which + " belongs to another user (uid " + std::to_string(st.st_uid) +
                  "), who may rename what is in it: " + remedy;
        else
            why = which + " may be written by other users without the sticky bit (mode " + mode +
                  "), so another user could swap a test's folder there for a link of theirs: give it the sticky bit "
                  "(chmod +t \"" + shown + "\") or " + remedy;
        return {};
    }
}

// Removes the folder and everything in it, by descriptor, at any depth: each folder opened from the
// one above it without following a link (O_NOFOLLOW), each entry looked at without following one
// (AT_SYMLINK_NOFOLLOW) and removed by its name in the open folder (unlinkat). Another user who may
// make entries somewhere in the tree (a test's folder open to others) cannot steer it out of the tree
// by swapping a folder of theirs for a link while it runs: the link is removed as the link it is,
// never gone through. It does not go into another file system mounted inside (a folder whose device
// is not `device`). Only the path above the folder is taken as it stands (the runner's own).
//
// It holds a few descriptors whatever the depth (the folder it is in, the one above the tree): it
// goes up again through "..", and only where that is the folder it came from (device and inode);
// where a folder was moved meanwhile, it walks down again from the top by name and carries on in the
// deepest folder still where it was.
//
// A folder of the runner's that it may not read, write or pass is opened to its owner first: through
// its own descriptor (fchmod) where it can be opened at all; one it cannot open, by its name in the
// folder above. There a plain change of mode by name is made only where nobody else may change that
// folder (othersMayChange), so that nobody can have put a link at the name; elsewhere only the C
// library's change of mode that follows no link (fchmodat's AT_SYMLINK_NOFOLLOW, which goes through
// /proc). So without /proc, a folder closed to the runner inside a folder other users may write
// stays, and with it the folders it lies in. Run as root, no folder is closed to the runner.
namespace detail {

// The points between its steps where a test acts (a swap at a certain moment); unset in the runs.
enum class Step {
    Open,   // an entry was seen to be a folder, before it is opened (`folder`, `name`)
    Chmod,  // a folder closed to its owner is about to be opened to it by its name
    Opened, // a folder was opened, before it is made readable, writable and passable to its owner
    Leave, // the folder open at `folder`, named `name` in the one above, is done with
};
inline void (*stepSeam)(Step step, int folder, const char* name) = nullptr;
inline void seam(Step step, int folder, const char* name)
{
    if (stepSeam != nullptr)
        stepSeam(step, folder, name);
}

// The entries' names of the folder open at `folder`, in order (a reading of its own: the folder's own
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
    std::sort(names.begin(), names.end());
    return true;
}

// Opens the folder `name` (seen as `seen`), a folder of this user's that cannot be opened, to its
// owner by its name (see removeTree's comment for where that is done).
inline bool openToOwner(int parent, const char* name, const struct stat& seen)
{
    const mode_t mode = (seen.st_mode & 07777) | S_IRWXU;
    struct stat above {};
    const bool byName = ::fstat(parent, &above) == 0 && !othersMayChange(above);
    seam(Step::Chmod, parent, name);
    return ::fchmodat(parent, name, mode, byName ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens the folder `name` of the folder open at `parent`, never through a link, and made readable,
// writable and passable to its owner where it is this user's; `st` is then what was opened.
inline int openFolder(int parent, const char* name, struct stat& st)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    seam(Step::Open, parent, name);
    int fd = ::openat(parent, name, flags);
    if (fd < 0 && errno == EACCES && st.st_uid == ::geteuid() && openToOwner(parent, name, st))
        fd = ::openat(parent, name, flags);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return -1;
    }
    seam(Step::Opened, parent, name);
    if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid())
        ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
    return fd;
}

// A folder gone into: its name in the one above, what was opened there, and its entries.
struct Level {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<std::string> names;
    std::size_t next = 0;
};

// Removes the entry `name` of the folder open at `parent` where it is no folder; a folder of the tree
// is opened and returned, its level added (-1 where there is none to go into: an empty folder that
// cannot be opened goes all the same, and a link swapped in for a folder goes as the link it is).
inline int enter(int parent, const std::string& name, dev_t device, std::vector<Level>& levels)
{
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(parent, name.c_str(), 0);
        return -1;
    }
    if (st.st_dev != device)
        return -1;
    const int folder = openFolder(parent, name.c_str(), st);
    if (folder < 0) {
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno == ENOTDIR)
            ::unlinkat(parent, name.c_str(), 0);
        return -1;
    }
    Level level{name, st.st_dev, st.st_ino, {}, 0};
    // What was opened is what counts: the device on the descriptor.
    if (!S_ISDIR(st.st_mode) || st.st_dev != device || !entryNames(folder, level.names)) {
        ::close(folder);
        return -1;
    }
    levels.push_back(std::move(level));
    return folder;
}

// Opens the deepest of `levels` that is still where it was, walking down from `top` by name; the
// levels below it are dropped. -1 where not even the first is (then nothing more is removed).
inline int walkDown(int top, std::vector<Level>& levels)
{
    int folder = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
    for (std::size_t i = 0; folder >= 0 && i < levels.size(); ++i) {
        const int inner = ::openat(folder, levels[i].name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (inner < 0 || ::fstat(inner, &st) != 0 || st.st_dev != levels[i].device || st.st_ino != levels[i].inode) {
            if (inner >= 0)
                ::close(inner);
            levels.resize(i);
            break;
        }
        ::close(folder);
        folder = inner;
    }
    if (levels.empty() && folder >= 0) {
        ::close(folder);
        folder = -1;
    }
    return folder;
}

// Removes the entry `name` of the folder open at `top`, a folder with everything in it.
inline void removeEntry(int top, const std::string& name, dev_t device)
{
    std::vector<Level> levels;
    int folder = enter(top, name, device, levels);
    while (folder >= 0) {
        Level& level = levels.back();
        if (level.next < level.names.size()) {
            const std::string entry = level.names[level.next++];
            const int inner = enter(folder, entry, device, levels);
            if (inner >= 0) {
                ::close(folder);
                folder = inner;
            }
            continue;
        }
        // Everything in it is done: up again, and it goes.
        seam(Step::Leave, folder, level.name.c_str());
        const std::string done = level.name;
        levels.pop_back();
        if (levels.empty()) {
            ::close(folder);
            ::unlinkat(top, done.c_str(), AT_REMOVEDIR);
            return;
        }
        const int up = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        struct stat st {};
        if (up >= 0 && ::fstat(up, &st) == 0 && st.st_dev == levels.back().device && st.st_ino == levels.back().inode) {
            folder = up;
            if (::unlinkat(folder, done.c_str(), AT_REMOVEDIR) != 0 && errno == ENOTDIR)
                ::unlinkat(folder, done.c_str(), 0);
            continue;
        }
        // Moved meanwhile: what is at its name now is left for another round.
        if (up >= 0)
            ::close(up);
        folder = walkDown(top, levels);
    }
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
    detail::removeEntry(parent, name, device);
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
        const bool given = tmpdir != nullptr && tmpdir[0] == '/';
        const std::string base = given ? tmpdir : "/tmp";
        std::string why;
        _folder = makeFolder(base, _device, why);
        if (_folder.empty()) {
            _why = "The tests' temporary folders are not made in " +
                   (given ? "TMPDIR (\"" + base + "\")" : std::string("/tmp (TMPDIR is not set)")) + ": " + why + ".";
            return;
        }
        _maker = ::getpid();
        const std::string home = _folder + "/home";
        const std::string runtime = _folder + "/run";
        if (::mkdir(home.c_str(), 0700) != 0 || ::mkdir(runtime.c_str(), 0700) != 0) {
            _why = "The test's home cannot be made in \"" + _folder + "\": " + std::strerror(errno) + ".";
            removeTree(_folder, _device);
            _folder.clear();
            return;
        }
        // A folder on a disk, for what must not lie in memory: this one, else one in /var/tmp.
        if (!inMemory(_folder))
            _disk = _folder;
        else if (std::string unused; !inMemory("/var/tmp"))
            _disk = makeFolder("/var/tmp", _diskDevice, unused);
        keepCompilerCache();
        ::setenv("MVK_TEST_SCRATCH", _folder.c_str(), 1);
        if (_disk.empty())
            ::unsetenv("MVK_TEST_DISK");
        else
            ::setenv("MVK_TEST_DISK", _disk.c_str(), 1);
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
            removeAll();
    }
    TestScratch(const TestScratch&) = delete;
    TestScratch& operator=(const TestScratch&) = delete;

    // False where no folder could be had (then nothing is to run): why() says why and what to do.
    bool ready() const { return _why.empty(); }
    const std::string& why() const { return _why; }
    // The folder made ("" where this process made none).
    const std::string& folder() const { return _folder; }

private:
    // A folder of the runner's in `base` (mkdtemp), where no other user can swap it (safePlace): as
    // root open to others for reading and passing through (0755), else the runner's alone (0700).
    static std::string makeFolder(const std::string& base, dev_t& device, std::string& why)
    {
        const std::string place = safePlace(base, why);
        if (place.empty())
            return {};
        std::string pattern = (place == "/" ? "" : place) + "/mvk_run_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            why = std::string("no folder can be made there: ") + std::strerror(errno);
            return {};
        }
        struct stat st {};
        if (::stat(pattern.c_str(), &st) != 0 || (::geteuid() == 0 && ::chmod(pattern.c_str(), 0755) != 0)) {
            why = std::string("the folder made there cannot be set up: ") + std::strerror(errno);
            ::rmdir(pattern.c_str());
            return {};
        }
        device = st.st_dev;
        return pattern;
    }

    static bool inMemory(const std::string& folder)
    {
        struct statfs fs {};
        if (::statfs(folder.c_str(), &fs) != 0)
            return false;
        const auto type = static_cast<unsigned long>(fs.f_type);
        return type == 0x01021994UL || type == 0x858458F6UL; // tmpfs, ramfs
    }

    void removeAll() const
    {
        removeTree(_folder, _device);
        if (!_disk.empty() && _disk != _folder)
            removeTree(_disk, _diskDevice);
    }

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
            const auto left = [this] {
                struct stat st {};
                return ::lstat(_folder.c_str(), &st) == 0 || (!_disk.empty() && ::lstat(_disk.c_str(), &st) == 0);
            };
            for (int round = 0; round < 10 && left(); ++round) {
                if (round > 0)
                    ::sleep(1);
                removeAll();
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
    std::string _disk; // _folder, another folder, or "" where none on a disk is to be had
    dev_t _diskDevice = 0;
    pid_t _maker = 0;
    std::string _why;
};

} // namespace testscratch
