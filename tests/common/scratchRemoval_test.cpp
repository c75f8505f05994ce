// The removal of a test's folders (testScratch.h's removeTree, run by every test program's end and
// by the sweeper): run as root in a tree where another user may make entries, it cannot be steered
// out of the tree by that user, who swaps a folder of theirs for a link to a folder of root's while
// it runs; it does not go into another file system mounted inside; and it removes a tree of any depth
// and the folders closed to their owner in it, also without /proc.
#include "tests/common/mountNamespace.h"
#include "tests/common/ordinaryUser.h"
#include "tests/common/require.h"
#include "tests/common/testScratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

namespace {

constexpr uid_t kOtherUser = 4545;
constexpr char kSecret[] = "root's own, 0600";

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder closed to its owner and open to all others (a removal that opens it to its owner by
// name through a swapped link opens what the link names to all).
bool closedFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0700) == 0 && ::chmod(path.c_str(), 0077) == 0;
}

std::string modeOf(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "(gone)";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The tree at `path` removed as the runs remove it (its device the one it is on).
void removeTreeAt(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
        testscratch::removeTree(path, st.st_dev);
}

// Runs `body` as the other user where the test runs as root (in a folder of theirs: `own` is given to
// them first), else as the test's own user, in a child; its result is the child's exit code.
int asOtherUser(const std::string& own, const std::function<int()>& body)
{
    const bool root = ::geteuid() == 0;
    if (root && ::chown(own.c_str(), kOtherUser, kOtherUser) != 0)
        return -1;
    return runAsUser(kOtherUser, kOtherUser, {}, body, root);
}

// A folder of the test's own in its temporary folder, removed (by the function under test) at the end.
struct Folder {
    Folder()
    {
        const char* tmpdir = std::getenv("TMPDIR");
        path = std::string(tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp") + "/removal_XXXXXX";
        if (::mkdtemp(path.data()) == nullptr)
            path.clear();
    }
    ~Folder()
    {
        if (!path.empty())
            removeTreeAt(path);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string path;
};

// The other user's part, a child that has become that user, round after round: at each byte on
// `orders` it makes, in the folder `mine`, a folder of theirs `d` (its inside made by `fill`) and a
// link `s` to `target`, exchanges them once there and back (so that the swapping is known to work),
// answers on `answers`, and exchanges them again and again (renameat2 RENAME_EXCHANGE) until one of
// them is gone or `stop` is set; then it answers again.
[[noreturn]] void swapper(const std::string& mine, const std::string& target,
                          const std::function<bool(const std::string&)>& fill, int orders, int answers,
                          const std::atomic<bool>* stop)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0 || ::setuid(0) == 0)
        ::_exit(2);
    ::umask(022);
    char order = 0;
    while (::read(orders, &order, 1) == 1) {
        const int folder = ::open(mine.c_str(), O_RDONLY | O_DIRECTORY);
        const auto exchange = [folder] { return ::renameat2(folder, "d", folder, "s", RENAME_EXCHANGE) == 0; };
        const char ready = 1;
        if (folder < 0 || ::mkdir((mine + "/d").c_str(), 0755) != 0 || !fill(mine + "/d") ||
            ::symlink(target.c_str(), (mine + "/s").c_str()) != 0 || !exchange() || !exchange() ||
            ::write(answers, &ready, 1) != 1)
            ::_exit(3);
        while (!stop->load() && exchange())
            ;
        ::close(folder);
        if (::write(answers, &ready, 1) != 1)
            ::_exit(4);
    }
    ::_exit(0);
}

} // namespace

// Another user swaps a folder of theirs inside the tree for a link to root's own 0600 file's folder
// (closed to all but root) while root removes the tree, many times: root's file stays, whole and with
// its mode, and so does its folder's mode. Inside their folder the other user has either a file at the
// name of root's file (a removal going through the link would remove root's file) or a folder closed
// to its owner (one going through would open root's file to all). The tree is open to others as a
// test's folder for other users is, plain (0777) or sticky (1777); the link lies in the other user's
// own folder, where the kernel's link protection does not stop root from following it.
TEST(TestScratchRemoval, AnotherUsersLinksSwappedInWhileTheTreeGoesLeaveRootsFilesOutsideAlone)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to remove a tree that another user writes in");
    struct Row {
        const char* what;
        mode_t shared;
        std::function<bool(const std::string&)> fill;
    };
    const Row rows[] = {
        {"a file at the name of root's file, in a 1777 folder", 01777,
         [](const std::string& d) {
             const int fd = ::open((d + "/secret").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
             return fd >= 0 && ::close(fd) == 0;
         }},
        {"a folder closed to its owner at the name of root's file, in a 0777 folder", 0777,
         [](const std::string& d) { return closedFolder(d + "/secret"); }},
    };
    constexpr int kRounds = 100;
    Folder place;
    ASSERT_FALSE(place.path.empty());
    ASSERT_EQ(::chmod(place.path.c_str(), 0755), 0);
    const std::string vault = place.path + "/vault";
    const std::string secret = vault + "/secret";
    ASSERT_EQ(::mkdir(vault.c_str(), 0700), 0);
    std::ofstream(secret) << kSecret;
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const std::string tree = place.path + "/tree";
    const std::string mine = tree + "/shared/mine";
    // The flag that stops the other user, in memory shared with them.
    void* shared =
        ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* stop = new (shared) std::atomic<bool>(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int orders[2];
        int answers[2];
        ASSERT_EQ(::pipe2(orders, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            ::close(orders[1]);
            ::close(answers[0]);
            swapper(mine, vault, row.fill, orders[0], answers[1], stop);
        }
        ::close(orders[0]);
        ::close(answers[1]);
        bool swapping = true;
        for (int round = 0; round < kRounds && swapping; ++round) {
            ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
            ASSERT_EQ(::mkdir((tree + "/shared").c_str(), 0755), 0);
            ASSERT_EQ(::chmod((tree + "/shared").c_str(), row.shared), 0);
            ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
            ASSERT_EQ(::chown(mine.c_str(), kOtherUser, kOtherUser), 0);
            stop->store(false);
            char answer = 0;
            swapping = ::write(orders[1], "r", 1) == 1 && ::read(answers[0], &answer, 1) == 1;
            struct stat st {};
            ASSERT_EQ(::lstat(tree.c_str(), &st), 0);
            if (swapping)
                testscratch::removeTree(tree, st.st_dev);
            stop->store(true);
            swapping = swapping && ::read(answers[0], &answer, 1) == 1;

            EXPECT_EQ(contentOf(secret), kSecret) << "round " << round;
            ASSERT_EQ(::lstat(secret.c_str(), &st), 0) << "round " << round;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << "round " << round;
            ASSERT_EQ(::lstat(vault.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << "round " << round;
            // Without the other user, whatever they kept from going goes.
            testscratch::removeTree(tree, st.st_dev);
            ASSERT_NE(::lstat(tree.c_str(), &st), 0) << "round " << round;
        }
        ::close(orders[1]);
        ::close(answers[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
        EXPECT_TRUE(swapping) << "the other user's part ended with " << WEXITSTATUS(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::munmap(shared, sizeof(std::atomic<bool>));
}

// A file system mounted inside the tree is not gone into: its files stay (the mount goes with the
// test's own mount namespace).
TEST(TestScratchRemoval, StaysOutOfAFileSystemMountedInside)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to mount a file system inside the tree");
    if (!filesystems::rootIsAMountPoint())
        GTEST_SKIP() << filesystems::kRootNoMountPoint;
    std::string why;
    MVK_REQUIRE(filesystems::ownMountNamespace(why), why);
    Folder place;
    ASSERT_FALSE(place.path.empty());
    const std::string tree = place.path + "/tree";
    const std::string mounted = tree + "/inner/mounted";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/inner").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(mounted.c_str(), 0755), 0);
    ASSERT_EQ(::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    std::ofstream(mounted + "/kept") << "on another file system";
    std::ofstream(tree + "/inner/gone") << "on the tree's";
    struct stat st {};
    ASSERT_EQ(::lstat(tree.c_str(), &st), 0);
    testscratch::removeTree(tree, st.st_dev);
    EXPECT_EQ(contentOf(mounted + "/kept"), "on another file system");
    EXPECT_NE(::lstat((tree + "/inner/gone").c_str(), &st), 0);
    ASSERT_EQ(::umount2(mounted.c_str(), MNT_DETACH), 0);
}

// Run as an ordinary user, the folders a test closed to their owner go too (opened to the owner by
// their own descriptor first), and a link in the tree goes as a link: what it names stays.
TEST(TestScratchRemoval, ClosedFoldersGoAndLinksAreNotFollowed)
{
    Folder place;
    ASSERT_FALSE(place.path.empty());
    const std::string tree = place.path + "/tree";
    const std::string outside = place.path + "/outside";
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    std::ofstream(outside + "/file") << "outside";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/closed").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/closed/deeper").c_str(), 0755), 0);
    std::ofstream(tree + "/closed/deeper/file") << "inside";
    ASSERT_EQ(::symlink(outside.c_str(), (tree + "/closed/link").c_str()), 0);
    ASSERT_EQ(::chmod((tree + "/closed/deeper").c_str(), 0), 0);
    ASSERT_EQ(::chmod((tree + "/closed").c_str(), 0500), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(tree.c_str(), &st), 0);
    testscratch::removeTree(tree, st.st_dev);
    EXPECT_NE(::lstat(tree.c_str(), &st), 0) << "the tree is still there";
    EXPECT_EQ(contentOf(outside + "/file"), "outside");
    ASSERT_EQ(::lstat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A tree deeper than the open-file limit (1,100 folders, each inside the one before, their path
// longer than a path may be), a folder closed to its owner at the bottom: it all goes.
TEST(TestScratchRemoval, ATreeDeeperThanTheOpenFileLimitGoes)
{
    constexpr int kDepth = 1100;
    constexpr rlim_t kOpenFiles = 64;
    Folder place;
    ASSERT_FALSE(place.path.empty());
    const std::string tree = place.path + "/tree";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    int folder = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < kDepth && folder >= 0; ++level) {
        const int inner = ::mkdirat(folder, "deep", 0755) == 0 ? ::openat(folder, "deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = inner;
    }
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::mkdirat(folder, "closed", 0755), 0);
    const int file = ::openat(folder, "closed/file", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(::fchmodat(folder, "closed", 0, 0), 0);
    ::close(folder);

    const int status = runAsUser(0, 0, {}, [&] {
        const struct rlimit limit {kOpenFiles, kOpenFiles};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 2;
        removeTreeAt(tree);
        return exists(tree) ? 1 : 0;
    }, false);
    EXPECT_EQ(status, 0) << (status == 1 ? "the tree is still there" : "the open-file limit could not be set");
}

// Without /proc (a chroot, a mount namespace without it), a folder closed to its owner, inside
// folders only its owner may change, goes all the same: the change of mode that follows no link needs
// /proc, and where nobody else may put a link at its name none is needed.
TEST(TestScratchRemoval, FoldersClosedToTheirOwnerGoWithoutProc)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to take /proc away in a mount namespace and remove as another user");
    if (!filesystems::rootIsAMountPoint())
        GTEST_SKIP() << filesystems::kRootNoMountPoint;
    Folder place;
    ASSERT_FALSE(place.path.empty());
    ASSERT_EQ(::chown(place.path.c_str(), kOtherUser, kOtherUser), 0);
    const std::string tree = place.path + "/tree";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::umount2("/proc", MNT_DETACH) != 0 || exists("/proc/self") ||
            ::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(2);
        ::umask(022);
        const int fd = ::mkdir(tree.c_str(), 0755) == 0 && ::mkdir((tree + "/closed").c_str(), 0755) == 0 &&
                               ::mkdir((tree + "/closed/deeper").c_str(), 0755) == 0
                           ? ::open((tree + "/closed/deeper/file").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)
                           : -1;
        if (fd < 0 || ::close(fd) != 0 || ::chmod((tree + "/closed/deeper").c_str(), 0) != 0 ||
            ::chmod((tree + "/closed").c_str(), 0) != 0)
            ::_exit(3);
        removeTreeAt(tree);
        ::_exit(exists(tree) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "/proc could not be taken away, or the other user not become";
    ASSERT_NE(WEXITSTATUS(status), 3) << "the tree could not be made";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the tree is still there";
}

namespace {

// The one swap a test makes at a step of the removal: the entry `name` exchanged with the link "l"
// beside it, where the removal comes to `step` for it.
struct Swap {
    testscratch::detail::Step step;
    std::string name;
    bool done = false;
};
Swap g_swap{testscratch::detail::Step::Open, {}};

void swapAtTheStep(testscratch::detail::Step step, int folder, const char* name)
{
    if (g_swap.done || step != g_swap.step || g_swap.name != name)
        return;
    g_swap.done = true;
    ::renameat2(folder, name, folder, "l", RENAME_EXCHANGE);
}

struct SeamSet {
    explicit SeamSet(void (*seam)(testscratch::detail::Step, int, const char*)) { testscratch::detail::stepSeam = seam; }
    ~SeamSet() { testscratch::detail::stepSeam = nullptr; }
    SeamSet(const SeamSet&) = delete;
    SeamSet& operator=(const SeamSet&) = delete;
};

} // namespace

// A folder in a part of the tree others may write (0777) is swapped for a link to a folder outside,
// at the step where it counts: after it was seen to be a folder and before it is opened; for a
// folder closed to its owner (the removal then opens it to its owner by name), before that change of
// mode; for one its owner may not write (opened, then made writable), between the opening and the
// change of mode. The link goes as a link; what it names keeps its files and its mode; the tree
// goes. Run as root, the removal runs as another user, for whom a closed folder is closed.
TEST(TestScratchRemoval, ALinkSwappedInAtTheStepThatCountsIsNotGoneThrough)
{
    using testscratch::detail::Step;
    struct Row {
        const char* what;
        Step step;
        mode_t entryMode;
        mode_t outsideMode;
    };
    const Row rows[] = {
        {"between the look and the opening", Step::Open, 0755, 0755},
        {"before a closed folder is opened to its owner", Step::Chmod, 0, 0077},
        {"between the opening and the change of mode", Step::Opened, 0500, 0500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folder place;
        ASSERT_FALSE(place.path.empty());
        const std::string shared = place.path + "/tree/shared";
        const std::string outside = place.path + "/outside";
        const int made = asOtherUser(place.path, [&] {
            const auto file = [](const std::string& path) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                return fd >= 0 && ::write(fd, "kept", 4) == 4 && ::close(fd) == 0;
            };
            const bool ok = ::mkdir((place.path + "/tree").c_str(), 0755) == 0 && ::mkdir(shared.c_str(), 0755) == 0 &&
                            ::chmod(shared.c_str(), 0777) == 0 && ::mkdir((shared + "/d").c_str(), 0755) == 0 &&
                            file(shared + "/d/file") && ::chmod((shared + "/d").c_str(), row.entryMode) == 0 &&
                            ::mkdir(outside.c_str(), 0755) == 0 && file(outside + "/file") &&
                            ::chmod(outside.c_str(), row.outsideMode) == 0 &&
                            ::symlink(outside.c_str(), (shared + "/l").c_str()) == 0;
            if (!ok)
                return 1;
            g_swap = Swap{row.step, "d"};
            const SeamSet seam(swapAtTheStep);
            removeTreeAt(place.path + "/tree");
            return g_swap.done ? 0 : 2;
        });
        ASSERT_NE(made, 1) << "the tree could not be made";
        ASSERT_EQ(made, 0) << "the removal never came to the step";
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(row.outsideMode));
        EXPECT_EQ(modeOf(outside), mode);
        if (::geteuid() == 0 || (row.outsideMode & S_IRWXU) == S_IRWXU) {
            EXPECT_EQ(contentOf(outside + "/file"), "kept");
        }
        EXPECT_FALSE(exists(place.path + "/tree")) << "the tree is still there";
        ::chmod(outside.c_str(), 0755);
    }
}

// A folder the removal has emptied is moved out of the tree before it goes up again: the folder it
// then comes to is not the one it came from, and none of the names left to remove there is removed
// in it; the tree goes.
TEST(TestScratchRemoval, AFolderMovedOutMeanwhileLeadsNowhereOutside)
{
    Folder place;
    ASSERT_FALSE(place.path.empty());
    const std::string tree = place.path + "/tree";
    const std::string outside = place.path + "/outside";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((tree + "/a/b").c_str(), 0755), 0);
    std::ofstream(tree + "/a/b/file") << "in the tree";
    std::ofstream(tree + "/a/secret") << "in the tree";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    std::ofstream(outside + "/secret") << "outside";
    static std::string from;
    static std::string to;
    static bool moved;
    from = tree + "/a/b";
    to = outside + "/b";
    moved = false;
    const SeamSet seam([](testscratch::detail::Step step, int, const char* name) {
        if (step == testscratch::detail::Step::Leave && std::strcmp(name, "b") == 0)
            moved = ::rename(from.c_str(), to.c_str()) == 0;
    });
    removeTreeAt(tree);
    ASSERT_TRUE(moved) << "the folder was not moved out: the test did not come to its point";
    EXPECT_EQ(contentOf(outside + "/secret"), "outside");
    EXPECT_FALSE(exists(tree)) << "the tree is still there";
}
