// The user's own folder for kept copies, across the writes of one process: a place is walked once,
// and its folder, kept open, is taken again only where the place's path still leads to it (the same
// folder on the same device) and the place is the same. A folder the user moved away, or removed,
// takes no copy once another stands at the place's name (also one of the same inode number on
// another device), and a new place ($XDG_STATE_HOME changed) is walked as any, also where its way
// ends at the folder kept for another.
#include "platform/sys/files.h"
#include "platform/targetfiles/stepHook.h"
#include "tempDir.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/btrfs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t kWriter = 4242;
constexpr gid_t kWritersGroup = 4848;
const std::string kOld = "the old content";

void makeFolder(const std::string& path, uid_t owner, mode_t mode)
{
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), owner, owner == 0 ? 0 : kWritersGroup), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A file of root's the writer's group may write, in a folder of root's that takes no new file from
// the writer ({base}/files/): each write of it keeps a copy in the writer's own folder.
std::string rootsFileIn(const TempDir& base)
{
    EXPECT_EQ(::chmod(base.path().c_str(), 0755), 0);
    makeFolder(base / "files", 0, 0755);
    const std::string file = base / "files/grid.gsb";
    writeFile(file, kOld);
    EXPECT_EQ(::chown(file.c_str(), 0, kWritersGroup), 0);
    EXPECT_EQ(::chmod(file.c_str(), 0660), 0);
    return file;
}

// One write of a series, made after its set-up, in the writer's process.
struct Write {
    std::string what;
    std::function<std::string()> setUp; // in the writer's process, before the write: "", or why it is not set up
    std::string copyIn;                 // the folder (ending in "/") the copy is kept in; "" refused
    std::string refusal = {};           // where refused: a part of the refusal's detail
};

// Where the copy was seen when it was kept: its content in the folder expected, and whether a
// folder that must take none held anything then.
std::string g_expected;
std::vector<std::string> g_takesNone;
std::string g_seen;
bool g_elsewhere = false;
void lookWhenKept(targetfiles::Step step)
{
    if (step != targetfiles::Step::CopyKept)
        return;
    g_seen = g_expected.empty() ? std::string("(kept)") : readFile(g_expected + "grid.gsb.old");
    for (const std::string& folder : g_takesNone) {
        std::error_code ec;
        const std::filesystem::directory_iterator names(folder, ec);
        g_elsewhere = g_elsewhere || names != std::filesystem::directory_iterator();
    }
}

// Makes the writes one after the other in one process of the writer's (with $XDG_STATE_HOME as each
// set-up leaves it, no $HOME, and no entry in the list of users): "" where each went as it says,
// else which did not and how. takesNone: folders that must take no copy at any write.
std::string writeInOneProcess(const std::string& file, const std::vector<Write>& writes,
                              const std::vector<std::string>& takesNone)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "(no pipe)";
    const int code = runAsUser(kWriter, kWritersGroup, {kWritersGroup}, [&]() -> int {
        ::close(ends[0]);
        ::unsetenv("HOME");
        targetfiles::setStepHook(&lookWhenKept);
        g_takesNone = takesNone;
        std::string report;
        std::string before = kOld;
        for (std::size_t i = 0; i < writes.size() && report.empty(); ++i) {
            const Write& w = writes[i];
            const std::string notSetUp = w.setUp();
            if (!notSetUp.empty()) {
                report = w.what + ": not set up (" + notSetUp + ")";
                break;
            }
            g_expected = w.copyIn;
            g_seen.clear();
            g_elsewhere = false;
            const std::string now = "write " + std::to_string(i);
            const bool written = writeWholeFile(file, now);
            if (g_elsewhere)
                report = w.what + ": a copy went to a folder that must take none";
            else if (!w.copyIn.empty() && !written)
                report = w.what + ": refused (" + LastFaultDetail() + ")";
            else if (!w.copyIn.empty() && g_seen != before)
                report = w.what + ": no copy in " + w.copyIn;
            else if (w.copyIn.empty() && written)
                report = w.what + ": written, the copy kept somewhere";
            else if (w.copyIn.empty() && (LastWriteFault() != WriteFault::NoOldCopy ||
                                          LastFaultDetail().find(w.refusal) == std::string::npos))
                report = w.what + ": not refused as expected: " + LastFaultDetail();
            if (written)
                before = now;
        }
        const bool told = ::write(ends[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        return told ? 0 : 1;
    });
    ::close(ends[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    return code == 0 ? report : "(the writer's process failed: " + std::to_string(code) + ")";
}

// "" where the call succeeded, else the system's reason.
std::string done(bool succeeded) { return succeeded ? std::string() : std::strerror(errno); }

} // namespace

// The user moves the folder of the copies away (or removes it) and makes another at its name: the
// next copy goes to the new folder, walked and judged as any (one open to others is refused), never
// to the folder moved away, which would still do by itself.
TEST(KeptCopyPlaces, ANewFolderAtThePlacesNameIsTheOneTaken)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    TempDir base(disk);
    const std::string file = rootsFileIn(base);
    makeFolder(base / "home", kWriter, 0700);
    const std::string place = base / "home/morvaskel/";
    const std::string moved = base / "home/moved/";
    const std::string folder = place.substr(0, place.size() - 1);
    const std::vector<Write> writes = {
        {"the first write", [&] { return done(::setenv("XDG_STATE_HOME", (base / "home").c_str(), 1) == 0); }, place},
        {"the folder moved away, another made at its name",
         [&] { return done(::rename(folder.c_str(), moved.c_str()) == 0 && ::mkdir(folder.c_str(), 0700) == 0); },
         place},
        {"the folder removed, another made at its name",
         [&] { return done(::rmdir(folder.c_str()) == 0 && ::mkdir(folder.c_str(), 0700) == 0); }, place},
        {"moved away again, one open to others made at its name",
         [&] {
             return done(::rmdir(moved.c_str()) == 0 && ::rename(folder.c_str(), moved.c_str()) == 0 &&
                         ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 0750) == 0);
         },
         "", ", which other users may be in: \"" + place + "\")"},
    };
    EXPECT_EQ(writeInOneProcess(file, writes, {moved}), "");
    EXPECT_EQ(readFile(file), "write 2");
}

// The folder of the copies is a btrfs subvolume; the user moves it away and makes another subvolume
// at its name: both folders have one inode number (256), on two devices. The copy goes where the
// place's path leads now, not to the folder moved away.
TEST(KeptCopyPlaces, AFolderOfTheSameInodeOnAnotherDeviceIsAnotherFolder)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user and mount a btrfs");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    filesystems::OtherFileSystem btrfs(filesystems::Kind::Btrfs);
    MVK_REQUIRE_FILESYSTEM(btrfs, "a btrfs of the test's own");
    TempDir base(disk);
    const std::string file = rootsFileIn(base);
    TempDir state(btrfs.path());
    ASSERT_EQ(::chown(state.path().c_str(), kWriter, kWritersGroup), 0);
    const std::string place = state / "morvaskel/";
    const std::string moved = state / "moved/";
    // A subvolume of the writer's at that name of the state folder, open to no one else.
    const auto subvolume = [&state](const char* name) {
        const int parent = ::open(state.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct btrfs_ioctl_vol_args args {};
        std::strncpy(args.name, name, sizeof args.name - 1);
        const bool made = parent >= 0 && ::ioctl(parent, BTRFS_IOC_SUBVOL_CREATE, &args) == 0;
        const int error = errno;
        if (parent >= 0)
            ::close(parent);
        errno = error;
        return done(made && ::chmod((state / name).c_str(), 0700) == 0);
    };
    const std::vector<Write> writes = {
        {"the first write, into a subvolume",
         [&] {
             return ::setenv("XDG_STATE_HOME", state.path().c_str(), 1) == 0 ? subvolume("morvaskel") : done(false);
         },
         place},
        {"the subvolume moved away, another made at its name",
         [&] {
             if (::rename((state / "morvaskel").c_str(), (state / "moved").c_str()) != 0)
                 return done(false);
             const std::string made = subvolume("morvaskel");
             struct stat first {};
             struct stat second {};
             if (!made.empty() || ::stat(moved.c_str(), &first) != 0 || ::stat(place.c_str(), &second) != 0)
                 return made.empty() ? done(false) : made;
             return first.st_ino == second.st_ino && first.st_dev != second.st_dev
                        ? std::string()
                        : std::string("not one inode number on two devices");
         },
         place},
    };
    EXPECT_EQ(writeInOneProcess(file, writes, {moved}), "");
    EXPECT_EQ(readFile(file), "write 1");
}

// $XDG_STATE_HOME changed in the process is another place, walked as any: one whose way runs through
// a folder others may write is refused, also where it ends at the folder kept for the place before
// (a link of the user's there names it); the folder kept for the first place takes no copy then. A
// place that will do takes the copy, and the first place is still its folder's.
TEST(KeptCopyPlaces, ANewPlaceInTheSameProcessIsWalked)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    TempDir base(disk);
    const std::string file = rootsFileIn(base);
    makeFolder(base / "home", kWriter, 0700);
    makeFolder(base / "home/a", kWriter, 0700);
    makeFolder(base / "home/c", kWriter, 0700);
    makeFolder(base / "open", 0, 0777);
    ASSERT_EQ(::symlink((base / "home/a").c_str(), (base / "open/state").c_str()), 0);
    ASSERT_EQ(::lchown((base / "open/state").c_str(), kWriter, kWritersGroup), 0);
    const auto stateHome = [](const std::string& folder) {
        return [folder] { return done(::setenv("XDG_STATE_HOME", folder.c_str(), 1) == 0); };
    };
    const std::vector<Write> writes = {
        {"the first place", stateHome(base / "home/a"), base / "home/a/morvaskel/"},
        {"a place through a folder others may write, to the same folder", stateHome(base / "open/state"), "",
         "(a folder other users may write: \"" + base / "open/\")"},
        {"another place that will do", stateHome(base / "home/c"), base / "home/c/morvaskel/"},
        {"the first place again", stateHome(base / "home/a"), base / "home/a/morvaskel/"},
    };
    EXPECT_EQ(writeInOneProcess(file, writes, {}), "");
    EXPECT_EQ(readFile(file), "write 3");
}

// A file of two names is written in place without a new file beside it: where its folder takes no
// new file from the writer, the copy finds that out and goes to the user's own folder; both names
// show the new content.
TEST(KeptCopyPlaces, AFileOfTwoNamesInAFolderThatTakesNoFileKeepsItsCopyInTheUsersFolder)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    TempDir base(disk);
    const std::string file = rootsFileIn(base);
    ASSERT_EQ(::link(file.c_str(), (base / "files/second.gsb").c_str()), 0);
    makeFolder(base / "home", kWriter, 0700);
    const std::vector<Write> writes = {
        {"the write", [&] { return done(::setenv("XDG_STATE_HOME", (base / "home").c_str(), 1) == 0); },
         base / "home/morvaskel/"},
    };
    EXPECT_EQ(writeInOneProcess(file, writes, {}), "");
    EXPECT_EQ(readFile(file), "write 0");
    EXPECT_EQ(readFile(base / "files/second.gsb"), "write 0");
}
