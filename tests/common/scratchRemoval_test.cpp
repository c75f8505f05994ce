// The removal of a test's folders (testScratch.h's removeTree, run by every test program's end and
// by the sweeper): run as root in a tree where another user may make entries, it cannot be steered
// out of the tree by that user, who swaps a folder of theirs for a link to a folder of root's while
// it runs; and it does not go into another file system mounted inside.
#include "tests/common/mountNamespace.h"
#include "tests/common/require.h"
#include "tests/common/testScratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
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
        struct stat st {};
        if (!path.empty() && ::lstat(path.c_str(), &st) == 0)
            testscratch::removeTree(path, st.st_dev);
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
