// Where a file is written in place and its folder takes no new file from the writer, the copy of its
// old content goes to the user's own folder: $XDG_STATE_HOME/morvaskel, else
// ~/.local/state/morvaskel, on a disk. No other user steers it there: every folder and link on the
// way must be the user's or root's and writable by no one else (a sticky folder of root's aside; the
// user's own private group, one no one else is in, counts as the user), the folder itself the user's
// and open to no one else; else the next place is taken, or the write is refused before the file is touched, with each
// place and why, in the program's language, and what the user can do. Folders are made 0700 as they
// are made, none is made on a file system held in memory, and no folder that exists is changed. Each
// case is looked at while the copy exists (its writer killed the moment it is kept). A place is
// walked once in a process; its folder is looked at again at each write.
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/stepHook.h"
#include "posixAcl.h"
#include "tempDir.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/freshProcess.h"
#include "../common/listedUsers.h"
#include "../common/mountNamespace.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t kWriter = 4242;
constexpr gid_t kWritersGroup = 4848;
constexpr uid_t kOther = 4949;
// A writer and another user in lists of users of the test's own (listedUsers.h), for the cases of a
// user-private group: no other test runs as them (a user in the list has a home there, which a
// writer whose $HOME is not set would take).
constexpr uid_t kListedWriter = 4261;
constexpr uid_t kListedOther = 4262;
constexpr gid_t kPrivateGroup = 4850; // the listed writer's own private group, where the lists say so
const std::string kOld = "the old content";

// The listed writer in the list of users, of primary group `group` and home {base}/home.
std::string writerListed(gid_t group)
{
    return "mvkwriter:x:" + std::to_string(kListedWriter) + ":" + std::to_string(group) +
           ":Morvaskel test:{base}/home:/usr/sbin/nologin";
}
// A group in the list of groups.
std::string groupListed(const std::string& name, gid_t group, const std::string& members = "")
{
    return name + ":x:" + std::to_string(group) + ":" + members;
}
const std::string kOtherListed = "mvkother:x:" + std::to_string(kListedOther) + ":" + std::to_string(kListedOther) +
                                 "::/nonexistent:/usr/sbin/nologin";

void dieWhenKept(targetfiles::Step step)
{
    if (step == targetfiles::Step::CopyKept)
        ::raise(SIGKILL);
}

// A folder (group: root's for root's folders, else the writer's group, unless given).
void makeFolder(const std::string& path, uid_t owner, mode_t mode, gid_t group = gid_t(-1))
{
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), owner, group != gid_t(-1) ? group : owner == 0 ? 0 : kWritersGroup), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The writer's home {base}/home given to the listed writer and a group, with mode 0775 (as with
// umask 002).
void homeOfGroup(const std::string& base, gid_t group)
{
    EXPECT_EQ(::chown((base + "home").c_str(), kListedWriter, group), 0);
    EXPECT_EQ(::chmod((base + "home").c_str(), 0775), 0);
}

void makeLink(const std::string& path, const std::string& target, uid_t owner)
{
    EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    EXPECT_EQ(::lchown(path.c_str(), owner, kWritersGroup), 0) << path;
}

// Every name below a folder (links not followed), with its mode bits and owner.
struct Entry {
    mode_t mode;
    uid_t owner;
};
std::map<std::string, Entry> treeOf(const std::string& folder)
{
    std::map<std::string, Entry> tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0)
            tree[it->path().string()] = {st.st_mode, st.st_uid};
    }
    return tree;
}

// What is new or changed in a tree: a folder that was there and changed its mode or owner, a name
// that is gone, and a new name that is not a folder of the writer's with mode 0700 (the copy aside).
std::vector<std::string> changesIn(const std::map<std::string, Entry>& before, const std::map<std::string, Entry>& after,
                                   uid_t writer = kWriter)
{
    std::vector<std::string> changes;
    for (const auto& [path, was] : before) {
        const auto now = after.find(path);
        if (now == after.end())
            changes.push_back(path + " is gone");
        else if (now->second.mode != was.mode || now->second.owner != was.owner)
            changes.push_back(path + " changed");
    }
    for (const auto& [path, is] : after) {
        if (before.count(path) != 0 || std::filesystem::path(path).filename() == "grid.gsb.old")
            continue;
        if (!S_ISDIR(is.mode) || (is.mode & 07777) != 0700 || is.owner != writer) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(is.mode & 07777));
            changes.push_back(path + " made with mode " + mode);
        }
    }
    return changes;
}

// Sets or clears a folder's immutable flag: no name is made, removed or renamed in it, by anyone
// (EPERM). False where its file system has no such flag.
bool setImmutable(const std::string& folder, bool on)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    return done;
}

// A folder that refuses every new name with EPERM (immutable), on the disk of the tests where it has
// that flag, else on an ext4 of the test's own; cleared again at the end.
class ImmutableFolder {
public:
    ImmutableFolder()
    {
        _folder = std::make_unique<TempDir>();
        if (setImmutable(_folder->path(), true) && setImmutable(_folder->path(), false))
            return;
        _ext4 = std::make_unique<filesystems::OtherFileSystem>(filesystems::Kind::CoarseTimes);
        _folder = std::make_unique<TempDir>(_ext4->ready() ? _ext4->path() : std::string());
        if (!setImmutable(_folder->path(), true) || !setImmutable(_folder->path(), false))
            _folder.reset();
    }
    ~ImmutableFolder()
    {
        if (_folder != nullptr)
            setImmutable(_folder->path(), false);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    bool ready() const { return _folder != nullptr; }
    const std::string& path() const { return _folder->path(); }
    bool close() { return setImmutable(_folder->path(), true); }

private:
    std::unique_ptr<filesystems::OtherFileSystem> _ext4;
    std::unique_ptr<TempDir> _folder;
};

// The whole-file writer's save of a file, as the writer (or, with asRoot, as root; a member of the
// writer's group either way), with these
// $XDG_STATE_HOME and $HOME (empty: unset) in that working folder, stopped the moment its copy is
// kept: true where it was stopped so; else false, and the refusal's detail (or what else happened).
bool saveUntilKept(const std::string& file, const std::string& state, const std::string& home,
                   const std::string& workingFolder, std::string& refusal, bool asRoot = false,
                   const std::function<bool()>& first = {}, uid_t writer = kWriter)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        refusal = "(no pipe)";
        return false;
    }
    const auto setOrUnset = [](const char* name, const std::string& value) {
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    };
    const int code = runAsUser(
        asRoot ? 0 : writer, asRoot ? 0 : kWritersGroup, {kWritersGroup},
        [&]() -> int {
            if (first && !first())
                return 4;
            setOrUnset("XDG_STATE_HOME", state);
            setOrUnset("HOME", home);
            if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0)
                return 4;
            targetfiles::setStepHook(&dieWhenKept);
            if (writeWholeFile(file, std::string("new")))
                return 1;
            if (LastWriteFault() != WriteFault::NoOldCopy)
                return 2;
            const std::string detail = LastFaultDetail();
            return ::write(pipeEnds[1], detail.data(), detail.size()) == static_cast<ssize_t>(detail.size()) ? 3 : 4;
        },
        !asRoot);
    ::close(pipeEnds[1]);
    std::string detail;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        detail.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    refusal = code == 3    ? detail
              : code == 1  ? "(written without a copy kept)"
              : code == 2  ? "(another fault)"
              : code == -1 ? ""
                           : "(the set-up failed)";
    return code == -1;
}

std::string replaced(std::string text, const std::string& base, const std::string& memory)
{
    for (const auto& [mark, by] : {std::pair<std::string, std::string>{"{base}/", base}, {"{memory}/", memory}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), by);
    return text;
}

} // namespace

namespace {

// Lists of users and groups of a test's own, and an nsswitch.conf, in files the writers read in
// place of the system's (setListFilesForTests) for as long as it lives: "passwd", "group" and
// "nsswitch.conf" in a folder of its own; systemd's record folders "userdb" and "userdb2" there
// (not made).
class OwnLists {
public:
    OwnLists()
    {
        const std::vector<std::string> records = {path("userdb"), path("userdb2")};
        targetfiles::setListFilesForTests(path("passwd").c_str(), path("group").c_str(), path("nsswitch.conf").c_str(),
                                          &records);
    }
    ~OwnLists() { targetfiles::setListFilesForTests(nullptr, nullptr, nullptr); }
    OwnLists(const OwnLists&) = delete;
    OwnLists& operator=(const OwnLists&) = delete;

    std::string path(const std::string& name) const { return _folder / name; }
    // The file of that name anew, as the system's tools replace a list: written under another name,
    // then renamed over it (a new inode).
    void replace(const std::string& name, const std::string& content)
    {
        writeFile(path(name) + ".new", content);
        EXPECT_EQ(::rename((path(name) + ".new").c_str(), path(name).c_str()), 0) << name;
    }
    // The file of that name written again in place (the same inode).
    void rewrite(const std::string& name, const std::string& content) { writeFile(path(name), content); }
    // As rewrite(), with the modification time set to `seconds` (so that it differs from the last
    // one also within one tick of the file system's clock).
    void rewriteAt(const std::string& name, const std::string& content, time_t seconds)
    {
        rewrite(name, content);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0) << name;
    }

private:
    TempDir _folder;
};

// A line of the list of users; "{me}" as the number stands for this process's user.
std::string userListed(const std::string& name, const std::string& number, gid_t group, const std::string& comment = "")
{
    const std::string uid = number == "{me}" ? std::to_string(::geteuid()) : number;
    return name + ":x:" + uid + ":" + std::to_string(group) + ":" + comment + ":/nonexistent:/usr/sbin/nologin";
}
// Lines as a list has them.
std::string linesOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
// A member list of that many users (some 10 bytes each).
std::string manyUsers(int count)
{
    std::string members = "mvkuser0";
    for (int i = 1; i < count; ++i)
        members += ",mvkuser" + std::to_string(i);
    return members;
}
const std::string kFilesOnly = "passwd: files\ngroup: files\n";
const std::string kFilesSystemd = "passwd:         files systemd\ngroup:          files systemd\n";

// A user record of systemd's (JSON, as in /etc/userdb/<name>.user) of that number and primary group.
std::string userRecord(const std::string& name, uid_t uid, gid_t group)
{
    return "{\"userName\":\"" + name + "\",\"uid\":" + std::to_string(uid) + ",\"gid\":" + std::to_string(group) +
           ",\"disposition\":\"regular\"}\n";
}

} // namespace

// The places tried, in order, and what each must be. The file is root's, in a folder of root's the
// writer (a member of the file's group) may make nothing in; the writer's home is
// {base}/home (0700), another user's {base}/other (0755). The cases of a user-private group are
// those of TheUsersPrivateGroupCountsAsTheUserOnlyWhereNoOneElseIsInIt.
TEST(KeptCopyFolder, NoOtherUserSteersTheCopyAndNoFolderThatExistsIsChanged)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    filesystems::OtherFileSystem memory(filesystems::Kind::Tmpfs);
    MVK_REQUIRE_FILESYSTEM(memory, "a tmpfs of the test's own");
    struct Case {
        const char* what;
        void (*build)(const std::string& base);
        std::string state; // $XDG_STATE_HOME ("" unset)
        std::string home;  // $HOME ("" unset)
        std::string copyIn; // the folder the copy is kept in; "" where the write is refused
        std::vector<std::string> why; // in the refusal's detail
        std::string workingFolder = {};
        std::string notMade = {}; // where nothing may be made
    };
    const Case cases[] = {
        {"$XDG_STATE_HOME missing: made, 0700 as each folder is made", [](const std::string&) {},
         "{base}/home/a/b", "", "{base}/home/a/b/morvaskel/", {}},
        {"no $XDG_STATE_HOME: ~/.local/state, made", [](const std::string&) {}, "", "{base}/home",
         "{base}/home/.local/state/morvaskel/", {}},
        {"the user's copy folder open to its group: refused, unchanged",
         [](const std::string& base) {
             makeFolder(base + "home/x", kWriter, 0700);
             makeFolder(base + "home/x/morvaskel", kWriter, 0750);
         },
         "{base}/home/x", "", "", {"\"{base}/home/x/morvaskel/\" (a folder open to the group "}},
        {"the user's copy folder open to others: the next place taken",
         [](const std::string& base) {
             makeFolder(base + "home/x", kWriter, 0700);
             makeFolder(base + "home/x/morvaskel", kWriter, 0705);
         },
         "{base}/home/x", "{base}/home", "{base}/home/.local/state/morvaskel/", {}},
        {"another user's copy folder",
         [](const std::string& base) {
             makeFolder(base + "home/x", kWriter, 0700);
             makeFolder(base + "home/x/morvaskel", kOther, 0700);
         },
         "{base}/home/x", "", "", {"(a folder of another user: \"{base}/home/x/morvaskel/\")"}},
        {"a copy folder of root's (root's folders may only be on the way)",
         [](const std::string& base) {
             makeFolder(base + "home/x", kWriter, 0700);
             makeFolder(base + "home/x/morvaskel", 0, 0700);
         },
         "{base}/home/x", "", "", {"(a folder of another user: \"{base}/home/x/morvaskel/\")"}},
        {"another user's link on the way",
         [](const std::string& base) {
             makeFolder(base + "home/.local", kWriter, 0700);
             makeFolder(base + "home/real", kWriter, 0700);
             makeLink(base + "home/.local/state", base + "home/real", kOther);
         },
         "", "{base}/home", "", {"(a link of another user: \"{base}/home/.local/state\")"}},
        {"another user's folder holding their link to a folder of the user's",
         [](const std::string& base) {
             makeFolder(base + "other/state", kOther, 0755);
             makeFolder(base + "home/target", kWriter, 0755);
             makeLink(base + "other/state/morvaskel", base + "home/target", kOther);
         },
         "{base}/other/state", "", "", {"(a folder of another user: \"{base}/other/\")"}},
        {"a folder of the user's in another user's folder",
         [](const std::string& base) { makeFolder(base + "other/mine", kWriter, 0700); }, "{base}/other/mine", "", "",
         {"(a folder of another user: \"{base}/other/\")"}},
        {"a folder on the way its group may write",
         [](const std::string& base) { makeFolder(base + "home/shared", kWriter, 0770); }, "{base}/home/shared/state",
         "", "", {" may write, which other users may be in: \"{base}/home/shared/\")"}},
        {"a folder on the way an ACL lets another user write",
         [](const std::string& base) {
             makeFolder(base + "home/shared", kWriter, 0755);
             EXPECT_TRUE(setAttribute(base + "home/shared", kAccessAcl,
                                      aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kOther}, {kOwningGroup, 5, kNoId},
                                             {kMask, 7, kNoId}, {kOthers, 5, kNoId}})));
         },
         "{base}/home/shared/state", "", "", {"(a folder other users may write: \"{base}/home/shared/\")"}},
        {"a folder of root's on the way anyone may write, not sticky",
         [](const std::string& base) { makeFolder(base + "open", 0, 0777); }, "{base}/open/state", "", "",
         {"(a folder other users may write: \"{base}/open/\")"}},
        {"another user's sticky folder on the way",
         [](const std::string& base) { makeFolder(base + "theirs", kOther, 01777); }, "{base}/theirs/mine/state", "",
         "", {"(a folder of another user: \"{base}/theirs/\")"}},
        {"a folder of root's on the way whose ACL lets the user alone write",
         [](const std::string& base) {
             makeFolder(base + "shared", 0, 0755);
             EXPECT_TRUE(setAttribute(base + "shared", kAccessAcl,
                                      aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kWriter}, {kOwningGroup, 5, kNoId},
                                             {kMask, 7, kNoId}, {kOthers, 5, kNoId}})));
         },
         "{base}/shared/state", "", "{base}/shared/state/morvaskel/", {}},
        {"a sticky folder of root's on the way, as /tmp",
         [](const std::string& base) { makeFolder(base + "sticky", 0, 01777); }, "{base}/sticky/mine/state", "",
         "{base}/sticky/mine/state/morvaskel/", {}},
        {"a further name of the user's own link in a sticky folder of root's, hard links unprotected",
         [](const std::string& base) {
             makeFolder(base + "sticky", 0, 01777);
             makeFolder(base + "home/real", kWriter, 0700);
             makeLink(base + "home/mine", base + "home/real", kWriter);
             EXPECT_EQ(::link((base + "home/mine").c_str(), (base + "sticky/state").c_str()), 0);
             static std::string setting;
             setting = base + "hardlinks";
             writeFile(setting, "0\n");
             targetfiles::setHardLinkSettingForTests(setting.c_str());
         },
         "{base}/sticky/state", "", "",
         {"(a link of further names (hard links) in a folder other users may make names in: \"{base}/sticky/state\")"}},
        {"a further name of the user's own link in a sticky folder of root's, hard links protected",
         [](const std::string& base) {
             makeFolder(base + "sticky", 0, 01777);
             makeFolder(base + "home/real", kWriter, 0700);
             makeLink(base + "home/mine", base + "home/real", kWriter);
             EXPECT_EQ(::link((base + "home/mine").c_str(), (base + "sticky/state").c_str()), 0);
             static std::string setting;
             setting = base + "hardlinks";
             writeFile(setting, "1\n");
             targetfiles::setHardLinkSettingForTests(setting.c_str());
         },
         "{base}/sticky/state", "", "{base}/home/real/morvaskel/", {}},
        {"the user's own link on the way, relative",
         [](const std::string& base) {
             makeFolder(base + "home/.local", kWriter, 0700);
             makeFolder(base + "home/elsewhere", kWriter, 0700);
             makeLink(base + "home/.local/state", "../elsewhere", kWriter);
         },
         "", "{base}/home", "{base}/home/elsewhere/morvaskel/", {}},
        {"a relative $XDG_STATE_HOME is not taken", [](const std::string&) {}, "state", "{base}/home",
         "{base}/home/.local/state/morvaskel/", {}, "{base}/home", "{base}/home/state"},
        {"$XDG_STATE_HOME held in memory: nothing made there, the next place taken", [](const std::string&) {},
         "{memory}/state", "{base}/home", "{base}/home/.local/state/morvaskel/", {}, "", "{memory}/state"},
        {"no place will do: each one and why", [](const std::string&) {}, "{memory}/state", "{base}/other", "",
         {"\"{memory}/state/morvaskel/\" (a file system held in memory: \"{memory}/\")",
          "; \"{base}/other/.local/state/morvaskel/\" (a folder of another user: \"{base}/other/\")"},
         "", "{memory}/state"},
    };
    struct Restore { // a case's setting of fs.protected_hardlinks holds for that case only
        ~Restore() { targetfiles::setHardLinkSettingForTests(nullptr); }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Restore restore;
        TempDir base(disk);
        ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
        makeFolder(base / "files", 0, 0755);
        makeFolder(base / "home", kWriter, 0700);
        makeFolder(base / "other", kOther, 0755);
        const std::string file = base / "files/grid.gsb";
        writeFile(file, kOld);
        ASSERT_EQ(::chown(file.c_str(), 0, kWritersGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        c.build(base.path());
        const auto in = [&](const std::string& text) { return replaced(text, base.path(), memory.path()); };
        const auto before = treeOf(base.path());

        std::string refusal;
        const bool kept = saveUntilKept(file, in(c.state), in(c.home), in(c.workingFolder), refusal);
        if (c.copyIn.empty()) {
            EXPECT_FALSE(kept) << "a copy was kept";
            for (const std::string& why : c.why)
                EXPECT_NE(refusal.find(in(why)), std::string::npos) << refusal << "\nnot found: " << in(why);
        } else {
            EXPECT_TRUE(kept) << refusal;
            EXPECT_EQ(readFile(in(c.copyIn) + "grid.gsb.old"), kOld) << "no copy in " << in(c.copyIn);
        }
        EXPECT_EQ(readFile(file), kOld);
        for (const std::string& change : changesIn(before, treeOf(base.path())))
            ADD_FAILURE() << change;
        if (!c.notMade.empty()) {
            EXPECT_FALSE(std::filesystem::exists(in(c.notMade))) << in(c.notMade);
        }
        EXPECT_TRUE(namesIn(memory.path()).empty()) << "something made on the file system held in memory";
    }
}

// A folder that refuses new files with EPERM (an immutable one) takes no new file from the writer,
// as one that refuses with EACCES: the copy goes to the user's own folder and the save is done,
// also of the writer's own file there.
TEST(KeptCopyFolder, AFolderThatRefusesNewFilesWithEpermSendsTheCopyToTheUsersFolder)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to make a folder immutable and write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    ImmutableFolder dir;
    MVK_REQUIRE(dir.ready(), "a file system whose folders can be made immutable");
    ASSERT_EQ(::chown(dir.path().c_str(), kWriter, kWritersGroup), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string file = dir.path() + "grid.gsb";
    writeFile(file, kOld);
    ASSERT_EQ(::chown(file.c_str(), kWriter, kWritersGroup), 0);
    ASSERT_TRUE(dir.close());
    TempDir state(disk);
    ASSERT_EQ(::chown(state.path().c_str(), kWriter, kWritersGroup), 0);
    static std::string s_copy;
    static std::string s_seen;
    s_copy = state / "morvaskel/grid.gsb.old";
    const int code = runAsUser(kWriter, kWritersGroup, {}, [&]() -> int {
        ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        targetfiles::setStepHook([](targetfiles::Step step) {
            if (step == targetfiles::Step::CopyKept)
                s_seen = readFile(s_copy);
        });
        if (!writeWholeFile(file, std::string("new")))
            return LastWriteFault() == WriteFault::NoOldCopy ? 2 : 1;
        return s_seen == kOld ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1 the save failed, 2 no copy could be made, 3 the copy was not in the user's folder";
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"grid.gsb"});
}

// Root run with a user's $HOME and $XDG_STATE_HOME (sudo -E, su without "-"), where the user's link
// there names a folder of root's: nothing of the user's is taken, nothing of root's changes its
// mode; the copy goes to root's own home (a folder of the test's in its place, in a mount namespace
// of the writer's own). So it does where root's $XDG_STATE_HOME is relative.
TEST(KeptCopyFolder, RootWithAUsersHomeTakesNothingOfTheUsers)
{
    MVK_REQUIRE(::geteuid() == 0, "root");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    const struct passwd* root = ::getpwuid(0);
    MVK_REQUIRE(root != nullptr && root->pw_dir != nullptr && std::string(root->pw_dir).size() > 1 &&
                    mvkHaveFolder(root->pw_dir),
                "a home folder of root's in the list of users");
    const std::string rootsHome = root->pw_dir;
    // Root's home is stood in for by a mount of the writer's own, kept from the mounts outside.
    if (!filesystems::rootIsAMountPoint())
        GTEST_SKIP() << filesystems::kRootNoMountPoint;
    ImmutableFolder dir; // a folder that takes no new file even from root
    MVK_REQUIRE(dir.ready(), "a file system whose folders can be made immutable");
    const std::string file = dir.path() + "grid.gsb";
    writeFile(file, kOld);
    ASSERT_TRUE(dir.close());
    TempDir base(disk);
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
    makeFolder(base / "user", kWriter, 0755);
    makeFolder(base / "user/.local", kWriter, 0700);
    makeFolder(base / "user/.local/state", kWriter, 0700);
    makeFolder(base / "roots", 0, 0755);
    makeLink(base / "user/.local/state/morvaskel", base / "roots", kWriter);
    TempDir standIn(disk); // root's home, for the writer
    const auto before = treeOf(base.path());

    std::string refusal;
    const bool kept = saveUntilKept(file, base / "user/.local/state", base / "user", "", refusal, true, [&] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(standIn.path().c_str(), rootsHome.c_str(), nullptr, MS_BIND, nullptr) == 0;
    });
    EXPECT_TRUE(kept) << refusal;
    EXPECT_EQ(readFile(standIn / ".local/state/morvaskel/grid.gsb.old"), kOld);
    EXPECT_EQ(readFile(file), kOld);
    EXPECT_EQ(treeOf(base.path()).size(), before.size());
    for (const std::string& change : changesIn(before, treeOf(base.path())))
        ADD_FAILURE() << change;
    EXPECT_TRUE(namesIn(base / "roots").empty());

    // A relative $XDG_STATE_HOME is not taken, also from "/", where it names a folder of root's on a
    // disk that would do: the copy goes to root's own home.
    std::filesystem::remove_all(standIn / ".local");
    const std::string relative = base.path().substr(1) + "roots";
    EXPECT_TRUE(saveUntilKept(file, relative, "", "/", refusal, true, [&] {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(standIn.path().c_str(), rootsHome.c_str(), nullptr, MS_BIND, nullptr) == 0;
    })) << refusal;
    EXPECT_EQ(readFile(standIn / ".local/state/morvaskel/grid.gsb.old"), kOld);
    EXPECT_TRUE(namesIn(base / "roots").empty()) << "the relative $XDG_STATE_HOME was taken";
}

namespace {

// A file of root's the writer's group may write, in a folder of root's that takes no new file from
// the writer, in {base}/files/; the writer's home {base}/home (0700).
std::string rootsFileIn(const TempDir& base)
{
    EXPECT_EQ(::chmod(base.path().c_str(), 0755), 0);
    makeFolder(base / "files", 0, 0755);
    makeFolder(base / "home", kWriter, 0700);
    const std::string file = base / "files/grid.gsb";
    writeFile(file, kOld);
    EXPECT_EQ(::chown(file.c_str(), 0, kWritersGroup), 0);
    EXPECT_EQ(::chmod(file.c_str(), 0660), 0);
    return file;
}

} // namespace

// The refusal in the program's language, with what the user can do, as the engine's fault says it
// whole: in German and in English, for each reason a place is refused for (what stands in the way on
// the walk or at its end, a folder the user may not make, no home known). The writer's $HOME is not
// set and the writer is in no list of users, so that $XDG_STATE_HOME is the one place tried. A group
// that may write a folder on the way, or is let into the folder itself, is named as the system's
// lookups name it (lists of the test's own: nss_wrapper, in a fresh process; the writers read the
// same as the system's files); where the folder is the user's, the simpler way comes first: taking
// the group's right away.
TEST(KeptCopyFolder, TheRefusalSpeaksTheProgramsLanguageAndSaysWhatTheUserCanDo)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    constexpr char kRun[] = "MVK_REFUSAL_TEXT_RUN";
    if (!freshrun::inFreshRun(kRun)) {
        const std::string library = listedusers::wrapperLibrary();
        MVK_REQUIRE(!library.empty(), "nss_wrapper (Debian package libnss-wrapper), for lists of groups of the test's own");
        TempDir lists(disk);
        ASSERT_EQ(::chmod(lists.path().c_str(), 0755), 0);
        const listedusers::ListedUsers listed(lists.path(), {}, {groupListed("mvkwriters", kWritersGroup)});
        ASSERT_TRUE(listed.ready()) << listed.why();
        writeFile(lists / "nsswitch.conf", kFilesOnly);
        ASSERT_EQ(::chmod((lists / "nsswitch.conf").c_str(), 0644), 0);
        const std::string preload = listedusers::ListedUsers::preload(library);
        const std::string asan = listedusers::ListedUsers::asanOptions();
        freshrun::runThisTestInAFreshProcess(kRun, {{"MVK_REFUSAL_TEXT_LISTS", lists.path().c_str()},
                                                    {"NSS_WRAPPER_PASSWD", listed.passwd().c_str()},
                                                    {"NSS_WRAPPER_GROUP", listed.group().c_str()},
                                                    {"LD_PRELOAD", preload.c_str()},
                                                    {"ASAN_OPTIONS", asan.c_str()}});
        return;
    }
    const char* lists = std::getenv("MVK_REFUSAL_TEXT_LISTS");
    ASSERT_NE(lists, nullptr);
    targetfiles::setListFilesForTests((std::string(lists) + "passwd").c_str(), (std::string(lists) + "group").c_str(),
                                      (std::string(lists) + "nsswitch.conf").c_str());
    TempDir base(disk);
    const std::string file = rootsFileIn(base);
    makeFolder(base / "home/shared", kWriter, 0770);
    makeFolder(base / "home/grouped", kWriter, 0700);
    makeFolder(base / "home/grouped/morvaskel", kWriter, 0750);
    makeFolder(base / "roots", 0, 0775, kWritersGroup);
    makeFolder(base / "home/closed", 0, 0755);
    makeFolder(base / "home/open", kWriter, 0700);
    makeFolder(base / "home/open/morvaskel", kWriter, 0705);
    makeFolder(base / "other", kOther, 0755);
    makeLink(base / "home/theirs", base / "home", kOther);
    writeFile(base / "home/file", "");
    const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    const struct {
        std::string state; // $XDG_STATE_HOME ("" unset)
        std::string german, english; // the place tried and why it will not do
        std::string germanDo = {}, englishDo = {}; // what the user can do, where more than setting $XDG_STATE_HOME
    } places[] = {
        {base / "home/shared/state",
         quoted(base / "home/shared/state/morvaskel/") +
             " (ein Ordner, in den die Gruppe \"mvkwriters\" schreiben darf, in der auch andere Benutzer sein "
             "können: " +
             quoted(base / "home/shared/") + ")",
         quoted(base / "home/shared/state/morvaskel/") +
             " (a folder the group \"mvkwriters\" may write, which other users may be in: " +
             quoted(base / "home/shared/") + ")",
         "Entziehen Sie der Gruppe die Rechte an dem Ordner (chmod g-w '" + base / "home/shared/" +
             "') oder setzen Sie XDG_STATE_HOME auf einen eigenen Ordner, in den niemand sonst schreiben darf",
         "Take away the group's rights to the folder (chmod g-w '" + base / "home/shared/" +
             "') or set XDG_STATE_HOME to a folder of your own that no one else may write"},
        {base / "home/grouped",
         quoted(base / "home/grouped/morvaskel/") +
             " (ein Ordner, der der Gruppe \"mvkwriters\" offensteht, in der auch andere Benutzer sein können: " +
             quoted(base / "home/grouped/morvaskel/") + ")",
         quoted(base / "home/grouped/morvaskel/") + " (a folder open to the group \"mvkwriters\", which other users may "
             "be in: " + quoted(base / "home/grouped/morvaskel/") + ")",
         "Entziehen Sie der Gruppe die Rechte an dem Ordner (chmod g-rwx '" + base / "home/grouped/morvaskel/" +
             "') oder setzen Sie XDG_STATE_HOME auf einen eigenen Ordner, in den niemand sonst schreiben darf",
         "Take away the group's rights to the folder (chmod g-rwx '" + base / "home/grouped/morvaskel/" +
             "') or set XDG_STATE_HOME to a folder of your own that no one else may write"},
        {base / "roots/state",
         quoted(base / "roots/state/morvaskel/") +
             " (ein Ordner, in den die Gruppe \"mvkwriters\" schreiben darf, in der auch andere Benutzer sein "
             "können: " +
             quoted(base / "roots/") + ")",
         quoted(base / "roots/state/morvaskel/") +
             " (a folder the group \"mvkwriters\" may write, which other users may be in: " + quoted(base / "roots/") +
             ")"},
        {base / "other/state",
         quoted(base / "other/state/morvaskel/") + " (ein Ordner eines anderen Benutzers: " + quoted(base / "other/") + ")",
         quoted(base / "other/state/morvaskel/") + " (a folder of another user: " + quoted(base / "other/") + ")"},
        {base / "home/theirs/state",
         quoted(base / "home/theirs/state/morvaskel/") + " (eine Verknüpfung eines anderen Benutzers: " +
             quoted(base / "home/theirs") + ")",
         quoted(base / "home/theirs/state/morvaskel/") + " (a link of another user: " + quoted(base / "home/theirs") +
             ")"},
        {base / "home/open",
         quoted(base / "home/open/morvaskel/") + " (ein Ordner, der anderen Benutzern offensteht: " +
             quoted(base / "home/open/morvaskel/") + ")",
         quoted(base / "home/open/morvaskel/") + " (a folder open to other users: " +
             quoted(base / "home/open/morvaskel/") + ")"},
        {base / "home/file",
         quoted(base / "home/file/morvaskel/") + " (kein Ordner: " + quoted(base / "home/file") + ")",
         quoted(base / "home/file/morvaskel/") + " (not a folder: " + quoted(base / "home/file") + ")"},
        {base / "home/closed/state",
         quoted(base / "home/closed/state/morvaskel/") + " (Keine Berechtigung: " + quoted(base / "home/closed/state") +
             ")",
         quoted(base / "home/closed/state/morvaskel/") + " (Permission denied: " +
             quoted(base / "home/closed/state") + ")"},
        {"", "\"~/.local/state/morvaskel/\" (der Home-Ordner des Benutzers ist nicht bekannt)",
         "\"~/.local/state/morvaskel/\" (the user's home folder is not known)"},
    };
    for (const auto& place : places)
        for (const bool german : {true, false}) {
            SCOPED_TRACE(german ? place.german : place.english);
            const std::string germanDo = !place.germanDo.empty() ? place.germanDo
                                                                 : "Setzen Sie XDG_STATE_HOME auf einen eigenen Ordner, "
                                                                   "in den niemand sonst schreiben darf";
            const std::string englishDo = !place.englishDo.empty()
                                              ? place.englishDo
                                              : "Set XDG_STATE_HOME to a folder of your own that no one else may write";
            const std::string expected =
                german ? "Die Zieldatei \"" + file +
                             "\" wird nicht überschrieben, weil keine Kopie ihres alten Inhalts angelegt werden kann: " +
                             place.german + ". " + germanDo + ". Die Datei ist unverändert."
                       : "The target file \"" + file + "\" is not written over because no copy of its old content can "
                             "be made: " + place.english + ". " + englishDo + ". The file is unchanged.";
            int pipeEnds[2];
            ASSERT_EQ(::pipe(pipeEnds), 0);
            const int code = runAsUser(kWriter, kWritersGroup, {kWritersGroup}, [&]() -> int {
                if (place.state.empty())
                    ::unsetenv("XDG_STATE_HOME");
                else
                    ::setenv("XDG_STATE_HOME", place.state.c_str(), 1);
                ::unsetenv("HOME");
                targetfiles::setLanguage(german ? targetfiles::Language::German : targetfiles::Language::English);
                pravix::Error error;
                {
                    pravix::TargetFile out;
                    if (out.open(file, error))
                        return 1;
                }
                const std::string text =
                    pravix::errorText(error, german ? pravix::Language::German : pravix::Language::English);
                return ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 2;
            });
            ::close(pipeEnds[1]);
            std::string text;
            char buffer[256];
            for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<size_t>(n));
            ::close(pipeEnds[0]);
            EXPECT_EQ(code, 0) << "1 the file was opened for writing, 2 the text did not reach the test";
            EXPECT_EQ(text, expected);
            EXPECT_EQ(readFile(file), kOld);
        }
    EXPECT_TRUE(namesIn(base / "home/closed").empty());
}

// A place is walked once in a process; its folder, kept open, is looked at again at each write: one
// that another can now read is refused as the walk refuses it, and where the place's path leads to
// another folder (the user moved the old one away), the copy goes there, where its path says.
TEST(KeptCopyFolder, TheKeptFolderIsLookedAtAgainAtEachWrite)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    TempDir base(disk);
    const std::string file = rootsFileIn(base);
    const std::string folder = base / "home/state/morvaskel";
    static std::string s_copy;
    static std::string s_seen;
    s_copy = folder + "/grid.gsb.old";
    const int code = runAsUser(kWriter, kWritersGroup, {kWritersGroup}, [&]() -> int {
        ::setenv("XDG_STATE_HOME", (base / "home/state").c_str(), 1);
        ::unsetenv("HOME");
        targetfiles::setStepHook([](targetfiles::Step step) {
            if (step == targetfiles::Step::CopyKept)
                s_seen = readFile(s_copy);
        });
        if (!writeWholeFile(file, std::string("first")) || s_seen != kOld)
            return 1;
        if (::rename(folder.c_str(), (base / "home/moved").c_str()) != 0)
            return 10;
        s_seen.clear();
        if (!writeWholeFile(file, std::string("second")) || s_seen != "first")
            return 2;
        if (!namesIn(base / "home/moved").empty())
            return 3;
        if (::chmod(folder.c_str(), 0750) != 0)
            return 10;
        if (writeWholeFile(file, std::string("third")) || LastWriteFault() != WriteFault::NoOldCopy ||
            LastFaultDetail().find(", which other users may be in: \"" + folder + "/\")") == std::string::npos)
            return 4;
        return 0;
    });
    EXPECT_EQ(code, 0) << "1 the first write failed or kept no copy in the place, 2 the copy did not go where the "
                          "place's path leads, 3 it went to the moved folder, 4 the folder open to others was taken, "
                          "10 the set-up failed";
    EXPECT_EQ(readFile(file), "second");
}

// The user's own private group counts as the user only where no one else is in it by any of the
// system's ways into a group: as a listed member, as another user's primary group, as another entry
// of the same number. Each case has lists of users and groups of its own, which the writers read as
// the system's files (setListFilesForTests, with an nsswitch.conf naming files) and the system's
// lookups read too (nss_wrapper: the machine's lists are not touched), in a fresh process of this
// test program: the listed writer (its primary group as the lists say, a member of the file's group)
// saves with $HOME its home {base}/home, 0775 of the group kPrivateGroup. Where that group counts as
// the user, the copy goes to {base}/home/.local/state/morvaskel/; where not, the refusal names the
// group that may write the home (as the lookups name it) and says how to take its right away.
TEST(KeptCopyFolder, TheUsersPrivateGroupCountsAsTheUserOnlyWhereNoOneElseIsInIt)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    struct Case {
        const char* what;
        void (*build)(const std::string& base);
        bool taken;
        std::vector<std::string> users; // beside root's ({base}/ stands for the case's folder)
        std::vector<std::string> groups;
        std::string group = "\"mvkwriter\""; // where refused: the group named
    };
    const auto ofPrivateGroup = [](const std::string& base) { homeOfGroup(base, kPrivateGroup); };
    const std::string aliasOfWriter = "mvkalias:x:" + std::to_string(kListedWriter) + ":" +
                                      std::to_string(kPrivateGroup) + "::/nonexistent:/usr/sbin/nologin";
    const std::string otherOfPrivateGroup = "mvkother:x:" + std::to_string(kListedOther) + ":" +
                                            std::to_string(kPrivateGroup) + "::/nonexistent:/usr/sbin/nologin";
    std::string manyMembers = "mvkother"; // some 40 KB
    for (int i = 0; i < 4000; ++i)
        manyMembers += ",mvkuser" + std::to_string(i);
    const Case cases[] = {
        {"a 0775 home of the user's own private group (its bits on the way, in an ACL and at the copy's "
         "folder count as the user's)",
         [](const std::string& base) {
             homeOfGroup(base, kPrivateGroup);
             makeFolder(base + "home/.local", kListedWriter, 0775, kPrivateGroup);
             EXPECT_TRUE(setAttribute(base + "home/.local", kAccessAcl,
                                      aclOf({{kOwner, 7, kNoId}, {kOwningGroup, 7, kNoId},
                                             {kNamedGroup, 7, kPrivateGroup}, {kMask, 7, kNoId}, {kOthers, 5, kNoId}})));
             makeFolder(base + "home/.local/state", kListedWriter, 0700);
             makeFolder(base + "home/.local/state/morvaskel", kListedWriter, 0770, kPrivateGroup);
         },
         true, {writerListed(kPrivateGroup)}, {groupListed("mvkwriter", kPrivateGroup)}},
        {"the user's private group beside other users and groups, and a second name of the user's own number "
         "whose primary group it is",
         ofPrivateGroup, true, {writerListed(kPrivateGroup), kOtherListed, aliasOfWriter},
         {groupListed("mvkwriter", kPrivateGroup), groupListed("mvkother", kListedOther, "mvkother,mvkwriter")}},
        {"the user's primary group named as the user, with a second member", ofPrivateGroup, false,
         {writerListed(kPrivateGroup), kOtherListed}, {groupListed("mvkwriter", kPrivateGroup, "mvkwriter,mvkother")}},
        {"the user's primary group named as the user, whose one member is another user", ofPrivateGroup, false,
         {writerListed(kPrivateGroup), kOtherListed}, {groupListed("mvkwriter", kPrivateGroup, "mvkother")}},
        {"the user's primary group named otherwise", ofPrivateGroup, false, {writerListed(kPrivateGroup)},
         {groupListed("mvkstaff", kPrivateGroup)}, "\"mvkstaff\""},
        {"a group named as the user that is not the user's primary group", ofPrivateGroup, false,
         {writerListed(kWritersGroup)}, {groupListed("mvkwriter", kPrivateGroup)}},
        {"the user's private group, another user's primary group too", ofPrivateGroup, false,
         {writerListed(kPrivateGroup), otherOfPrivateGroup}, {groupListed("mvkwriter", kPrivateGroup)}},
        {"the user's private group, and a second entry of its number that lists another user", ofPrivateGroup, false,
         {writerListed(kPrivateGroup), kOtherListed},
         {groupListed("mvkwriter", kPrivateGroup), groupListed("mvkshared", kPrivateGroup, "mvkother")}},
        {"the user's private group, and a second entry of its number longer than a first reading takes (read "
         "again with room for it, or the list not read to its end: refused either way)",
         ofPrivateGroup, false, {writerListed(kPrivateGroup), kOtherListed},
         {groupListed("mvkwriter", kPrivateGroup), groupListed("mvkmany", kPrivateGroup, manyMembers)}},
        {"a home of the user's private group whose ACL lets another group write",
         [](const std::string& base) {
             homeOfGroup(base, kPrivateGroup);
             EXPECT_TRUE(setAttribute(base + "home", kAccessAcl,
                                      aclOf({{kOwner, 7, kNoId}, {kOwningGroup, 7, kNoId},
                                             {kNamedGroup, 7, kWritersGroup}, {kMask, 7, kNoId}, {kOthers, 5, kNoId}})));
         },
         false, {writerListed(kPrivateGroup)}, {groupListed("mvkwriter", kPrivateGroup)}, "\"mvkwriters\""},
        {"a home of a group of a number no list knows", [](const std::string& base) { homeOfGroup(base, 4999); },
         false, {writerListed(kPrivateGroup)}, {groupListed("mvkwriter", kPrivateGroup)}, "4999"},
    };
    constexpr char kCaseRun[] = "MVK_PRIVATE_GROUP_CASE";
    if (freshrun::inFreshRun(kCaseRun)) {
        // The fresh process of one case: its folder made, its lists read in place of the machine's.
        const char* index = std::getenv("MVK_PRIVATE_GROUP_INDEX");
        const char* folder = std::getenv("MVK_PRIVATE_GROUP_BASE");
        const char* lists = std::getenv("MVK_PRIVATE_GROUP_LISTS");
        ASSERT_TRUE(index != nullptr && folder != nullptr && lists != nullptr);
        targetfiles::setListFilesForTests((std::string(lists) + "passwd").c_str(), (std::string(lists) + "group").c_str(),
                                          (std::string(lists) + "nsswitch.conf").c_str());
        const std::size_t at = std::stoul(index);
        ASSERT_LT(at, std::size(cases));
        const Case& c = cases[at];
        const std::string base = folder;
        const struct passwd* writer = ::getpwuid(kListedWriter);
        ASSERT_TRUE(writer != nullptr && std::string(writer->pw_name) == "mvkwriter")
            << "the lookups do not read the test's own lists";
        makeFolder(base + "files", 0, 0755);
        makeFolder(base + "home", kListedWriter, 0700);
        const std::string file = base + "files/grid.gsb";
        writeFile(file, kOld);
        ASSERT_EQ(::chown(file.c_str(), 0, kWritersGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        c.build(base);
        const auto before = treeOf(base);
        std::string refusal;
        const bool kept = saveUntilKept(file, "", base + "home", "", refusal, false, {}, kListedWriter);
        if (c.taken) {
            EXPECT_TRUE(kept) << refusal;
            EXPECT_EQ(readFile(base + "home/.local/state/morvaskel/grid.gsb.old"), kOld);
        } else {
            EXPECT_FALSE(kept) << "a copy was kept";
            EXPECT_NE(refusal.find("(a folder the group " + c.group + " may write, which other users may be in: \"" +
                                   base + "home/\"). Take away the group's rights to the folder (chmod g-w '" + base +
                                   "home/') or set XDG_STATE_HOME to a folder of your own that no one else may write"),
                      std::string::npos)
                << refusal;
        }
        EXPECT_EQ(readFile(file), kOld);
        for (const std::string& change : changesIn(before, treeOf(base), kListedWriter))
            ADD_FAILURE() << change;
        return;
    }
    const std::string library = listedusers::wrapperLibrary();
    MVK_REQUIRE(!library.empty(), "nss_wrapper (Debian package libnss-wrapper), for lists of users of the test's own");
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        const Case& c = cases[at];
        SCOPED_TRACE(c.what);
        TempDir base(disk);
        TempDir lists(disk);
        ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(lists.path().c_str(), 0755), 0);
        std::vector<std::string> users;
        for (const std::string& line : c.users)
            users.push_back(replaced(line, base.path(), {}));
        std::vector<std::string> groups = c.groups;
        groups.push_back(groupListed("mvkwriters", kWritersGroup)); // the file's group, the writer's
        const listedusers::ListedUsers listed(lists.path(), users, groups);
        ASSERT_TRUE(listed.ready()) << listed.why();
        writeFile(lists / "nsswitch.conf", kFilesOnly);
        ASSERT_EQ(::chmod((lists / "nsswitch.conf").c_str(), 0644), 0);
        const std::string index = std::to_string(at);
        const std::string preload = listedusers::ListedUsers::preload(library);
        const std::string asan = listedusers::ListedUsers::asanOptions();
        freshrun::runThisTestInAFreshProcess(kCaseRun, {{"MVK_PRIVATE_GROUP_INDEX", index.c_str()},
                                                        {"MVK_PRIVATE_GROUP_BASE", base.path().c_str()},
                                                        {"MVK_PRIVATE_GROUP_LISTS", lists.path().c_str()},
                                                        {"NSS_WRAPPER_PASSWD", listed.passwd().c_str()},
                                                        {"NSS_WRAPPER_GROUP", listed.group().c_str()},
                                                        {"LD_PRELOAD", preload.c_str()},
                                                        {"ASAN_OPTIONS", asan.c_str()}});
    }
}


// Whether a group is the user's own private group is read from the system's files only where
// nsswitch.conf has users and groups taken from sources that list every entry (files, systemd),
// and from lists read whole on streams of the writers' own, the user's own entry from the same
// files: the user's primary group, named as the user, no other member, no other user's primary
// group, no second entry of its number. This process's user is "mvkwriter" in the test's own lists
// (setListFilesForTests), of primary group kPrivateGroup.
TEST(KeptCopyFolder, ThePrivateGroupIsShownOnlyByWholeListsOfSourcesThatListEveryEntry)
{
    const std::string writer = userListed("mvkwriter", "{me}", kPrivateGroup);
    const std::string alone = groupListed("mvkwriter", kPrivateGroup);
    const std::string debian = "# /etc/nsswitch.conf\n#\n# Example configuration\n\npasswd:         files systemd\n"
                               "group:          files systemd\nshadow:         files systemd\n"
                               "gshadow:        files systemd\n\nhosts:          files dns\nnetworks:       files\n"
                               "netgroup:       nis\n";
    const std::string longEntry = manyUsers(10000); // some 100 KB: longer than the first reading takes
    const std::string tooLong = manyUsers(200000); // some 2 MB: longer than the largest reading takes
    const std::string overBound = manyUsers(100000); // some 1.3 MB, and 0.8 MB of pointers to its members
    enum class Odd { None, NoNsswitch, NsswitchAFolder, GroupsAFolder, RecordsALoop };
    // A file in one of systemd's record folders: the folder, the name, the content ("->" and a
    // name: a link to that name).
    struct Record {
        const char* folder;
        const char* name;
        std::string content;
    };
    struct Case {
        const char* what;
        std::vector<std::string> users;
        std::vector<std::string> groups;
        std::string nsswitch;
        bool shown;
        Odd odd = Odd::None;
        std::vector<Record> records = {};
    };
    const Case cases[] = {
        {"the user alone in it, Debian's nsswitch.conf (files systemd)", {writer}, {alone}, debian, true},
        {"the user alone in it, files only, other users and groups beside, a second name of the user's number "
         "whose primary group it is",
         {userListed("mvkother", "4262", 4262), writer, userListed("mvkalias", "{me}", kPrivateGroup)},
         {groupListed("mvkother", 4262, "mvkother,mvkwriter"), alone},
         kFilesOnly,
         true},
        {"another user's primary group too", {writer, userListed("mvkother", "4262", kPrivateGroup)}, {alone},
         kFilesOnly, false},
        {"a second entry of its number that lists another user", {writer},
         {alone, groupListed("mvkshared", kPrivateGroup, "mvkother")}, kFilesOnly, false},
        {"another user listed as member", {writer}, {groupListed("mvkwriter", kPrivateGroup, "mvkwriter,mvkother")},
         kFilesOnly, false},
        {"named otherwise", {writer}, {groupListed("mvkstaff", kPrivateGroup)}, kFilesOnly, false},
        {"not the user's primary group", {userListed("mvkwriter", "{me}", kWritersGroup)}, {alone}, kFilesOnly, false},
        {"the user in no file (a user only systemd's own records know)", {userListed("mvkother", "4262", 4262)},
         {alone}, debian, false},
        {"a group of some 100 KB of members before it (read again with room for it)", {writer},
         {groupListed("mvkmany", 5000, longEntry), alone}, kFilesOnly, true},
        {"a user of some 100 KB of comment before the user", {userListed("mvklong", "5000", 5000, longEntry), writer},
         {alone}, kFilesOnly, true},
        {"a group of some 100 KB of members, then a second entry of its number", {writer},
         {alone, groupListed("mvkmany", 5000, longEntry), groupListed("mvkshared", kPrivateGroup, "mvkother")},
         kFilesOnly, false},
        {"a group longer than the largest reading takes (the list not read whole)", {writer},
         {alone, groupListed("mvkmany", 5000, tooLong)}, kFilesOnly, false},
        {"a group of some 1.3 MB of members (more than 1 MiB read, less than 4)", {writer},
         {alone, groupListed("mvkmany", 5000, overBound)}, kFilesOnly, false},
        {"a user of 2 MiB of comment (more than 1 MiB read, less than 4)",
         {writer, userListed("mvklong", "5000", 5000, std::string(std::size_t(2) << 20, 'c'))}, {alone}, kFilesOnly,
         false},
        {"another user of that primary group before a user of some 100 KB (the list read again from its start)",
         {userListed("mvkother", "4262", kPrivateGroup), userListed("mvklong", "5000", 5000, longEntry), writer}, {alone},
         kFilesOnly, false},
        {"the user before a user of some 100 KB (the list read again from its start)",
         {writer, userListed("mvklong", "5000", 5000, longEntry)}, {alone}, kFilesOnly, true},
        {"a second entry of its number before a group of some 100 KB (the list read again from its start)", {writer},
         {groupListed("mvkshared", kPrivateGroup, "mvkother"), groupListed("mvkmany", 5000, longEntry), alone},
         kFilesOnly, false},
        {"a list of groups that cannot be read (a folder)", {writer}, {}, kFilesOnly, false, Odd::GroupsAFolder},
        {"nsswitch.conf naming sss beside files", {writer}, {alone}, "passwd: files sss\ngroup: files sss\n", false},
        {"nsswitch.conf naming compat", {writer}, {alone}, "passwd: compat\ngroup: compat\n", false},
        {"nsswitch.conf with an action before ldap", {writer}, {alone},
         "passwd: files [NOTFOUND=return] ldap\ngroup: files\n", false},
        {"nsswitch.conf naming another source for groups only", {writer}, {alone},
         "passwd: files\ngroup: files winbind\n", false},
        {"nsswitch.conf naming another source for the groups a user gets at login", {writer}, {alone},
         kFilesOnly + "initgroups: files ldap\n", false},
        {"nsswitch.conf without a line for users", {writer}, {alone}, "group: files\n", false},
        {"nsswitch.conf without a line for groups", {writer}, {alone}, "passwd: files\n", false},
        {"nsswitch.conf with a line for users that names no source", {writer}, {alone}, "passwd:\ngroup: files\n",
         false},
        {"nsswitch.conf with a \"#\" behind a source (the library takes \"#ldap\" as a source)", {writer}, {alone},
         "passwd: files #ldap\ngroup: files\n", false},
        {"nsswitch.conf with its sources parted by tabs, a comment line and a line for initgroups", {writer}, {alone},
         "# users\n\tpasswd:\tfiles\tsystemd\ngroup:\tfiles\ninitgroups:\tfiles \t systemd\n", true},
        {"systemd named, a user record of systemd's whose primary group is the group", {writer}, {alone},
         kFilesSystemd, false, Odd::None, {{"userdb", "mvkother.user", userRecord("mvkother", 4262, kPrivateGroup)}}},
        {"systemd named, its record in the last record folder, as a link <number>.user", {writer}, {alone},
         kFilesSystemd, false, Odd::None, {{"userdb2", "mvkother.user", userRecord("mvkother", 4262, kPrivateGroup)},
                                           {"userdb2", "4262.user", "->mvkother.user"}}},
        {"systemd named, a group record of systemd's", {writer}, {alone}, kFilesSystemd, false, Odd::None,
         {{"userdb", "mvkshared.group", "{\"groupName\":\"mvkshared\",\"gid\":4850}\n"}}},
        {"systemd named only for the groups a user gets at login, a membership record of systemd's", {writer},
         {alone}, kFilesOnly + "initgroups: files systemd\n", false, Odd::None,
         {{"userdb", "mvkother:mvkwriter.membership", ""}}},
        {"systemd named, its record folders there without a record", {writer}, {alone}, kFilesSystemd, true,
         Odd::None, {{"userdb", "README", "records go here\n"}, {"userdb2", "user", ""}}},
        {"systemd named, a record folder that cannot be listed (a link that loops), the other one without a "
         "record",
         {writer}, {alone}, kFilesSystemd, false, Odd::RecordsALoop, {{"userdb2", "README", ""}}},
        {"systemd not named, a user record of systemd's whose primary group is the group", {writer}, {alone},
         kFilesOnly, true, Odd::None, {{"userdb", "mvkother.user", userRecord("mvkother", 4262, kPrivateGroup)}}},
        {"no nsswitch.conf", {writer}, {alone}, "", false, Odd::NoNsswitch},
        {"an nsswitch.conf that cannot be read (a folder)", {writer}, {alone}, "", false, Odd::NsswitchAFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OwnLists lists;
        writeFile(lists.path("passwd"), linesOf(c.users));
        if (c.odd == Odd::GroupsAFolder)
            ASSERT_EQ(::mkdir(lists.path("group").c_str(), 0700), 0);
        else
            writeFile(lists.path("group"), linesOf(c.groups));
        if (c.odd == Odd::NsswitchAFolder)
            ASSERT_EQ(::mkdir(lists.path("nsswitch.conf").c_str(), 0700), 0);
        else if (c.odd != Odd::NoNsswitch)
            writeFile(lists.path("nsswitch.conf"), c.nsswitch);
        if (c.odd == Odd::RecordsALoop) {
            ASSERT_EQ(::symlink("userdb", lists.path("userdb").c_str()), 0);
        }
        for (const Record& record : c.records) {
            const std::string folder = lists.path(record.folder);
            ASSERT_TRUE(::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) << folder;
            if (record.content.rfind("->", 0) == 0)
                ASSERT_EQ(::symlink(record.content.substr(2).c_str(), (folder + "/" + record.name).c_str()), 0);
            else
                writeFile(folder + "/" + record.name, record.content);
        }
        EXPECT_EQ(targetfiles::usersPrivateGroup(kPrivateGroup), c.shown);
    }
}

// The lists are read once in a process and again where one of their files changed: replaced (as
// the system's tools do) or written in place, also to the same size (its times tell); each change
// is seen at the next check, either way. Where nsswitch.conf names systemd, so is a record of
// systemd's made or removed in one of its record folders.
TEST(KeptCopyFolder, TheListsAreReadAgainWhereTheirFilesChanged)
{
    OwnLists lists;
    const std::string users = linesOf({userListed("mvkwriter", "{me}", kPrivateGroup)});
    const std::string groups = linesOf({groupListed("mvkwriter", kPrivateGroup)});
    const std::string renamed = linesOf({groupListed("mvkwritez", kPrivateGroup)}); // the same size
    const std::string records = lists.path("userdb");
    const std::string record = records + "/mvkother.user";
    // The record folder's modification time set to `seconds` (a change within one tick of the file
    // system's clock does not show in it otherwise).
    const auto folderTimeAt = [&](time_t seconds) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, records.c_str(), times, 0), 0);
    };
    lists.replace("passwd", users);
    lists.replace("group", groups);
    lists.replace("nsswitch.conf", kFilesOnly);
    const struct {
        const char* what;
        std::function<void()> change;
        bool shown;
    } steps[] = {
        {"as read first", [] {}, true},
        {"a second entry of its number, the list of groups replaced",
         [&] { lists.replace("group", groups + groupListed("mvkshared", kPrivateGroup, "mvkother") + "\n"); }, false},
        {"that entry gone again", [&] { lists.replace("group", groups); }, true},
        {"another user of that primary group, the list of users written in place",
         [&] { lists.rewrite("passwd", users + userListed("mvkother", "4262", kPrivateGroup) + "\n"); }, false},
        {"that user gone again", [&] { lists.rewrite("passwd", users); }, true},
        {"nsswitch.conf naming sss, written in place", [&] { lists.rewrite("nsswitch.conf", "passwd: files sss\ngroup: files\n"); },
         false},
        {"nsswitch.conf as before", [&] { lists.rewrite("nsswitch.conf", kFilesOnly); }, true},
        {"the group named otherwise in place, the same size (device, inode and size as before)",
         [&] { lists.rewriteAt("group", renamed, 1000000); }, false},
        {"named as before in place, the same size", [&] { lists.rewriteAt("group", groups, 1000001); }, true},
        {"nsswitch.conf naming systemd", [&] { lists.rewrite("nsswitch.conf", kFilesSystemd); }, true},
        {"a record folder of systemd's made, with a user record of the group",
         [&] {
             ASSERT_EQ(::mkdir(records.c_str(), 0755), 0);
             writeFile(record, userRecord("mvkother", 4262, kPrivateGroup));
             folderTimeAt(1000000);
         },
         false},
        {"that record removed", [&] {
             ASSERT_EQ(::unlink(record.c_str()), 0);
             folderTimeAt(1000001);
         },
         true},
        {"the record there again", [&] {
             writeFile(record, userRecord("mvkother", 4262, kPrivateGroup));
             folderTimeAt(1000002);
         },
         false},
        {"nsswitch.conf naming files only", [&] { lists.rewrite("nsswitch.conf", kFilesOnly); }, true},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(targetfiles::usersPrivateGroup(kPrivateGroup), step.shown) << step.what;
    }
}

// A list replaced by another of the same size, modification and change time on the same file
// system (as a list renamed into place within one tick of the file system's clock can be) is read
// again: its inode tells. The list of groups is a link to one of two such files, swapped for a
// link to the other (which touches neither file's times).
TEST(KeptCopyFolder, AListReplacedByOneOfTheSameSizeAndTimesIsReadAgain)
{
    OwnLists lists;
    lists.replace("passwd", linesOf({userListed("mvkwriter", "{me}", kPrivateGroup)}));
    lists.replace("nsswitch.conf", kFilesOnly);
    const std::string alone = linesOf({groupListed("mvkwriter", kPrivateGroup, "mvkwriter")});
    const std::string shared = linesOf({groupListed("mvkwriter", kPrivateGroup, "mvkother1")}); // the same size
    ASSERT_EQ(alone.size(), shared.size());
    // Two fresh files, their modification time set, one after the other: their change times are the
    // same where both calls fell within one tick of the clock; made again until they do.
    std::string first;
    std::string second;
    bool sameTimes = false;
    for (int attempt = 0; attempt < 1000 && !sameTimes; ++attempt) {
        first = lists.path("group.a" + std::to_string(attempt));
        second = lists.path("group.b" + std::to_string(attempt));
        writeFile(first, alone);
        writeFile(second, shared);
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, first.c_str(), times, 0), 0);
        ASSERT_EQ(::utimensat(AT_FDCWD, second.c_str(), times, 0), 0);
        struct stat a {};
        struct stat b {};
        ASSERT_EQ(::stat(first.c_str(), &a), 0);
        ASSERT_EQ(::stat(second.c_str(), &b), 0);
        sameTimes = a.st_dev == b.st_dev && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
                    a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
                    a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }
    MVK_REQUIRE(sameTimes, "two files of the same change time (1,000 pairs made, each of its own time)");
    ASSERT_EQ(::symlink(first.c_str(), lists.path("group").c_str()), 0);
    EXPECT_TRUE(targetfiles::usersPrivateGroup(kPrivateGroup)) << "the first file";
    ASSERT_EQ(::symlink(second.c_str(), lists.path("group.link").c_str()), 0);
    ASSERT_EQ(::rename(lists.path("group.link").c_str(), lists.path("group").c_str()), 0);
    EXPECT_FALSE(targetfiles::usersPrivateGroup(kPrivateGroup)) << "the second file, another member in it";
}

// The answer is the process's effective user's: a process that becomes another user (here in a
// user namespace of its own, a child of the test's) is answered for that user, not from what was
// read for the one before. Its lists name both: this process's user (private group kPrivateGroup)
// and another (private group 4262).
TEST(KeptCopyFolder, AnotherEffectiveUserOfTheProcessIsAnsweredForItself)
{
    OwnLists lists;
    const uid_t me = ::geteuid();
    const uid_t other = me == 4262 ? 4263 : 4262;
    lists.replace("passwd", linesOf({userListed("mvkwriter", "{me}", kPrivateGroup),
                                     userListed("mvkother", std::to_string(other), 4262)}));
    lists.replace("group", linesOf({groupListed("mvkwriter", kPrivateGroup), groupListed("mvkother", 4262)}));
    lists.replace("nsswitch.conf", kFilesOnly);
    // The child's answers as bits: 1, 2, 4 a wrong one; 64 no user namespace.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int wrong = targetfiles::usersPrivateGroup(kPrivateGroup) ? 0 : 1;
        if (::unshare(CLONE_NEWUSER) != 0)
            ::_exit(64);
        const std::string map = std::to_string(other) + " " + std::to_string(me) + " 1\n";
        const int fd = ::open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::write(fd, map.data(), map.size()) != static_cast<ssize_t>(map.size()) || ::geteuid() != other)
            ::_exit(64);
        ::close(fd);
        wrong |= targetfiles::usersPrivateGroup(kPrivateGroup) ? 2 : 0;
        wrong |= targetfiles::usersPrivateGroup(4262) ? 0 : 4;
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    MVK_REQUIRE(WEXITSTATUS(status) != 64, "a user namespace of the test's own (unshare(CLONE_NEWUSER))");
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "this process's user not answered as such";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the other user answered from what was read for this process's user";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the other user's own private group not shown";
}

// The record folders of systemd's that are looked at are the system's own six, on a system whose
// /lib is a link to usr/lib (/usr merged) and on one whose /lib is a folder of its own: in a child
// with a mount namespace of its own (a user namespace too where the test is not root), whose root
// is a file system in memory laid out as such a system (/usr/lib, and /lib where it is a folder, each
// a file system of its own, so that /lib/userdb may well have the inode number of /usr/lib/userdb:
// only the device tells them apart). A user record of the group's number in each of /etc/userdb,
// /run/userdb, /run/host/userdb, /usr/local/lib/userdb, /usr/lib/userdb and /lib/userdb in turn
// refuses the group, and taken away again (the folder's time set anew), it is shown again. The
// lists are the test's own, its nsswitch.conf naming files and systemd.
TEST(KeptCopyFolder, SystemdsOwnRecordFoldersAreLookedAt)
{
    MVK_REQUIRE(filesystems::rootIsAMountPoint(), filesystems::kRootNoMountPoint);
    const char* const folders[] = {"/etc/userdb",           "/run/userdb",     "/run/host/userdb",
                                   "/usr/local/lib/userdb", "/usr/lib/userdb", "/lib/userdb"};
    constexpr int kFolders = static_cast<int>(std::size(folders));
    for (const bool merged : {true, false}) {
        SCOPED_TRACE(merged ? "/lib a link to usr/lib" : "/lib a folder of its own");
        TempDir scratch;
        const std::string root = scratch / "root";
        ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
        // The child's answer: 0 all right; 64 no namespace or root of its own; 63 the group not
        // shown before any record; else 1 + 2 x the folder's index (+1 where the group was not shown
        // again once the record was gone).
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const uid_t me = ::geteuid();
            const gid_t myGroup = ::getegid();
            // The user and its group mapped to themselves (no further groups: a new file needs its
            // group mapped).
            const auto put = [](const char* file, const std::string& text) {
                const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
                const bool done = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                if (fd >= 0)
                    ::close(fd);
                return done;
            };
            if (me != 0) {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                    !put("/proc/self/uid_map", std::to_string(me) + " " + std::to_string(me) + " 1\n") ||
                    !put("/proc/self/setgroups", "deny") ||
                    !put("/proc/self/gid_map", std::to_string(myGroup) + " " + std::to_string(myGroup) + " 1\n"))
                    ::_exit(64);
            } else if (::unshare(CLONE_NEWNS) != 0) {
                ::_exit(64);
            }
            const auto memory = [](const std::string& at) {
                return ::mount("none", at.c_str(), "tmpfs", 0, "mode=0755") == 0;
            };
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !memory(root))
                ::_exit(64);
            for (const char* made : {"/etc", "/run", "/run/host", "/usr", "/usr/local", "/usr/local/lib", "/usr/lib",
                                     "/lists"})
                if (::mkdir((root + made).c_str(), 0755) != 0)
                    ::_exit(64);
            if (!memory(root + "/usr/lib"))
                ::_exit(64);
            if (merged ? ::symlink("usr/lib", (root + "/lib").c_str()) != 0
                       : ::mkdir((root + "/lib").c_str(), 0755) != 0 || !memory(root + "/lib"))
                ::_exit(64);
            writeFile(root + "/lists/passwd", linesOf({userListed("mvkwriter", "{me}", kPrivateGroup)}));
            writeFile(root + "/lists/group", linesOf({groupListed("mvkwriter", kPrivateGroup)}));
            writeFile(root + "/lists/nsswitch.conf", kFilesSystemd);
            if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0)
                ::_exit(64);
            targetfiles::setListFilesForTests("/lists/passwd", "/lists/group", "/lists/nsswitch.conf");
            if (!targetfiles::usersPrivateGroup(kPrivateGroup))
                ::_exit(63);
            time_t seconds = 1000000;
            for (int i = 0; i < kFolders; ++i) {
                const std::string record = std::string(folders[i]) + "/mvkother.user";
                if (::mkdir(folders[i], 0755) != 0 && errno != EEXIST) // where /lib is a link: made as /usr/lib/userdb
                    ::_exit(64);
                writeFile(record, userRecord("mvkother", 4262, kPrivateGroup));
                if (targetfiles::usersPrivateGroup(kPrivateGroup))
                    ::_exit(1 + 2 * i);
                (void)::unlink(record.c_str());
                const struct timespec times[2] = {{0, UTIME_OMIT}, {++seconds, 0}};
                (void)::utimensat(AT_FDCWD, folders[i], times, 0);
                if (!targetfiles::usersPrivateGroup(kPrivateGroup))
                    ::_exit(2 + 2 * i);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const int code = WEXITSTATUS(status);
        MVK_REQUIRE(code != 64, "a mount namespace of the test's own, with a root of its own in memory");
        ASSERT_NE(code, 63) << "the group not shown before any record";
        if (code != 0)
            ADD_FAILURE() << folders[(code - 1) / 2]
                          << ((code - 1) % 2 == 0 ? ": its record not seen" : ": the group not shown once the record was gone");
    }
}

namespace {

// A list that reads up to a point and then fails with an error (errno), as a disk or a file
// system may: read through a stream of the test's own (setListOpenForTests).
struct CutList {
    int fd;
    off64_t at;
};
std::string g_cutPath; // the list that is cut
off64_t g_cutAfter = 0; // after that many bytes
int g_cutError = 0;
ssize_t readCut(void* cookie, char* buffer, std::size_t size)
{
    auto* list = static_cast<CutList*>(cookie);
    if (list->at >= g_cutAfter) {
        errno = g_cutError;
        return -1;
    }
    const ssize_t got = ::read(list->fd, buffer, std::min<std::size_t>(size, std::size_t(g_cutAfter - list->at)));
    if (got > 0)
        list->at += got;
    return got;
}
int seekCut(void* cookie, off64_t* offset, int whence)
{
    auto* list = static_cast<CutList*>(cookie);
    const off64_t at = ::lseek(list->fd, *offset, whence);
    if (at < 0)
        return -1;
    list->at = *offset = at;
    return 0;
}
int closeCut(void* cookie)
{
    auto* list = static_cast<CutList*>(cookie);
    const int closed = ::close(list->fd);
    delete list;
    return closed;
}
FILE* openCut(const char* path)
{
    if (g_cutPath != path)
        return std::fopen(path, "rce");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return ::fopencookie(new CutList{fd, 0}, "r", cookie_io_functions_t{&readCut, nullptr, &seekCut, &closeCut});
}

} // namespace

// A list whose reading fails before its end is not taken as whole, whatever error the system
// names (also ENOENT, which the C library's reading of an entry also gives at the end of a list):
// nsswitch.conf cut before its line that names ldap, the list of groups before a second entry of
// the group's number. Read whole, each of them refuses the group.
TEST(KeptCopyFolder, AListCutByAReadErrorIsNotTakenAsWhole)
{
    OwnLists lists;
    lists.replace("passwd", linesOf({userListed("mvkwriter", "{me}", kPrivateGroup)}));
    const std::string alone = linesOf({groupListed("mvkwriter", kPrivateGroup)});
    struct Cut {
        const char* what;
        const char* list;
        std::size_t after;
        int error;
    };
    const Cut cuts[] = {
        {"nsswitch.conf read whole", "nsswitch.conf", std::size_t(1) << 20, EIO},
        {"the list of groups read whole", "group", std::size_t(1) << 20, EIO},
        {"nsswitch.conf cut before its last line, EIO", "nsswitch.conf", kFilesOnly.size(), EIO},
        {"nsswitch.conf cut before its last line, ENOENT", "nsswitch.conf", kFilesOnly.size(), ENOENT},
        {"the list of groups cut after the group, EIO", "group", alone.size(), EIO},
        {"the list of groups cut after the group, ENOENT", "group", alone.size(), ENOENT},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        const bool nsswitch = cut.list == std::string("nsswitch.conf");
        lists.replace("nsswitch.conf", nsswitch ? kFilesOnly + "initgroups: files ldap\n" : kFilesOnly);
        lists.replace("group", nsswitch ? alone : alone + groupListed("mvkshared", kPrivateGroup, "mvkother") + "\n");
        g_cutPath = lists.path(cut.list);
        g_cutAfter = static_cast<off64_t>(cut.after);
        g_cutError = cut.error;
        targetfiles::setListOpenForTests(&openCut); // read again
        EXPECT_FALSE(targetfiles::usersPrivateGroup(kPrivateGroup));
    }
    // Where nothing is cut, each list that is read whole shows the group.
    lists.replace("group", alone);
    lists.replace("nsswitch.conf", kFilesOnly);
    g_cutAfter = off64_t(1) << 40;
    targetfiles::setListOpenForTests(&openCut);
    EXPECT_TRUE(targetfiles::usersPrivateGroup(kPrivateGroup));
    targetfiles::setListOpenForTests(nullptr);
}

// Threads of the process that ask at once get the right answers, also where they all find the
// lists changed and read them again: round after round the list of groups is replaced, in turn by
// one that shows the group as the user's private group and by one with a second entry of its
// number, and then four threads ask at once.
TEST(KeptCopyFolder, ThreadsThatAskAtOnceGetTheRightAnswers)
{
    OwnLists lists;
    lists.replace("passwd", linesOf({userListed("mvkwriter", "{me}", kPrivateGroup)}));
    lists.replace("nsswitch.conf", kFilesOnly);
    const std::string alone = linesOf({groupListed("mvkwriter", kPrivateGroup)});
    const std::string shared = alone + groupListed("mvkshared", kPrivateGroup, "mvkother") + "\n";
    constexpr int kRounds = 1000;
    constexpr int kThreads = 4;
    // The threads wait for a round's start without sleeping (they give way to other threads only),
    // so that they ask at the same moment.
    std::atomic<int> started{-1};
    std::barrier answered(kThreads + 1);
    std::atomic<int> wrong{0};
    const auto ask = [&] {
        for (int round = 0; round < kRounds; ++round) {
            while (started.load() != round)
                std::this_thread::yield();
            if (targetfiles::usersPrivateGroup(kPrivateGroup) != (round % 2 == 0))
                ++wrong;
            answered.arrive_and_wait();
        }
    };
    std::vector<std::thread> asking;
    for (int i = 0; i < kThreads; ++i)
        asking.emplace_back(ask);
    for (int round = 0; round < kRounds; ++round) {
        lists.replace("group", round % 2 == 0 ? alone : shared);
        started = round;
        answered.arrive_and_wait();
    }
    for (std::thread& thread : asking)
        thread.join();
    EXPECT_EQ(wrong.load(), 0) << "wrong answers of " << kThreads * kRounds;
}

namespace {

// What happens while a check reads the lists (setListsHookForTests): the thread that reads first
// starts a second check at that moment and waits until that check either waits for the reading,
// reads the lists itself or answers.
struct HalfRead {
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id first;
    std::vector<std::string> events;
    std::thread second;
    int secondAnswer = -1;
};
HalfRead* g_halfRead = nullptr;

void atListsStep(targetfiles::ListsStep step)
{
    HalfRead& run = *g_halfRead;
    std::unique_lock<std::mutex> hold(run.lock);
    const bool first = std::this_thread::get_id() == run.first;
    if (!first || step != targetfiles::ListsStep::Reading || run.second.joinable()) {
        run.events.push_back(std::string(first ? "first " : "second ") +
                             (step == targetfiles::ListsStep::Reading ? "reads" : "waits"));
        run.changed.notify_all();
        return;
    }
    run.events.emplace_back("first reads");
    run.second = std::thread([&run] {
        const bool shown = targetfiles::usersPrivateGroup(kPrivateGroup);
        const std::lock_guard<std::mutex> done(run.lock);
        run.secondAnswer = shown ? 1 : 0;
        run.events.emplace_back("second answers");
        run.changed.notify_all();
    });
    run.changed.wait(hold, [&run] { return run.events.size() > 1; });
}

} // namespace

// A check made while another thread of the process reads the lists waits for that reading and
// answers from what it read, never from a list half read: a second thread checks at the moment the
// first is half-way through its reading, and is seen waiting for it (the order of events, by the
// lists' seam); both answer that the group is the user's own.
TEST(KeptCopyFolder, ACheckWhileAnotherThreadReadsTheListsWaitsForThatReading)
{
    OwnLists lists; // read again at the next check
    lists.replace("passwd", linesOf({userListed("mvkwriter", "{me}", kPrivateGroup)}));
    lists.replace("group", linesOf({groupListed("mvkwriter", kPrivateGroup)}));
    lists.replace("nsswitch.conf", kFilesOnly);
    HalfRead run;
    run.first = std::this_thread::get_id();
    g_halfRead = &run;
    targetfiles::setListsHookForTests(&atListsStep);
    const bool firstShown = targetfiles::usersPrivateGroup(kPrivateGroup);
    if (run.second.joinable())
        run.second.join();
    targetfiles::setListsHookForTests(nullptr);
    g_halfRead = nullptr;
    EXPECT_TRUE(firstShown);
    EXPECT_EQ(run.secondAnswer, 1);
    EXPECT_EQ(run.events, (std::vector<std::string>{"first reads", "second waits", "second answers"}));
}

// A thread of the process (a library's, a host program's) that walks the system's lists
// (setpwent, getpwent, getgrent) while the check runs: each walk of it sees every entry once, as a
// walk alone does, and every check answers right. The lists are the test's own, for both (nss_wrapper
// for the walk, setListFilesForTests for the check, one pair of files), 24 users and 24 groups; the
// files' times are set anew before each check (their content unchanged), so that each check reads
// them again.
TEST(KeptCopyFolder, AThreadThatWalksTheListsAndTheCheckDisturbNeitherTheOther)
{
    constexpr char kRun[] = "MVK_LIST_WALK_RUN";
    if (freshrun::inFreshRun(kRun)) {
        const char* folder = std::getenv("MVK_LIST_WALK_LISTS");
        ASSERT_NE(folder, nullptr);
        const std::string passwd = std::string(folder) + "passwd";
        const std::string group = std::string(folder) + "group";
        const std::string nsswitch = std::string(folder) + "nsswitch.conf";
        targetfiles::setListFilesForTests(passwd.c_str(), group.c_str(), nsswitch.c_str());
        const auto walk = [] {
            int seen = 0;
            ::setpwent();
            while (::getpwent() != nullptr)
                ++seen;
            ::endpwent();
            ::setgrent();
            while (::getgrent() != nullptr)
                ++seen;
            ::endgrent();
            return seen;
        };
        ASSERT_EQ(walk(), 48) << "the walk does not read the test's own lists";
        std::atomic<bool> checking{false};
        std::atomic<bool> walking{true};
        std::vector<int> walks;
        std::thread walker([&] {
            while (!checking.load()) {
            }
            for (int i = 0; i < 2000; ++i)
                walks.push_back(walk());
            walking = false;
        });
        int checks = 0;
        int wrong = 0;
        for (; walking.load() || checks == 0; ++checks) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000 + checks, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, passwd.c_str(), times, 0), 0);
            EXPECT_EQ(::utimensat(AT_FDCWD, group.c_str(), times, 0), 0);
            if (!targetfiles::usersPrivateGroup(kPrivateGroup))
                ++wrong;
            checking = true;
        }
        walker.join();
        targetfiles::setListFilesForTests(nullptr, nullptr, nullptr);
        EXPECT_EQ(wrong, 0) << "wrong answers of " << checks;
        std::map<int, int> counts; // entries seen in a walk: how many walks saw so many
        for (const int seen : walks)
            ++counts[seen];
        EXPECT_EQ(counts, (std::map<int, int>{{48, 2000}})) << "while " << checks << " checks ran";
        return;
    }
    const std::string library = listedusers::wrapperLibrary();
    MVK_REQUIRE(!library.empty(), "nss_wrapper (Debian package libnss-wrapper), for lists of users of the test's own");
    TempDir folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    std::vector<std::string> users = {userListed("mvkwriter", "{me}", kPrivateGroup)};
    std::vector<std::string> groups = {groupListed("mvkwriter", kPrivateGroup)};
    for (int i = 1; i < 24; ++i) {
        users.push_back(userListed("mvkuser" + std::to_string(i), std::to_string(5000 + i), gid_t(5000 + i)));
        groups.push_back(groupListed("mvkuser" + std::to_string(i), gid_t(5000 + i)));
    }
    writeFile(folder / "passwd", linesOf(users));
    writeFile(folder / "group", linesOf(groups));
    writeFile(folder / "nsswitch.conf", kFilesOnly);
    const std::string preload = listedusers::ListedUsers::preload(library);
    const std::string asan = listedusers::ListedUsers::asanOptions();
    const std::string passwd = folder / "passwd";
    const std::string group = folder / "group";
    freshrun::runThisTestInAFreshProcess(kRun, {{"MVK_LIST_WALK_LISTS", folder.path().c_str()},
                                                {"NSS_WRAPPER_PASSWD", passwd.c_str()},
                                                {"NSS_WRAPPER_GROUP", group.c_str()},
                                                {"LD_PRELOAD", preload.c_str()},
                                                {"ASAN_OPTIONS", asan.c_str()}});
}
