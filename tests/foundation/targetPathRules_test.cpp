// The writers' way to their target and what a replaced file keeps, at their edges: another user's
// link in a sticky folder others may write is followed nowhere on the way, nor a link of further
// names in a folder others may write where the kernel does not protect hard links; the 40th link is followed
// and the 41st refused, as the kernel does; a last link whose text ends in "/" names no file; the
// path reached in one call ends where the walk name by name ends; attributes that carry access go
// along in full or the new file does not take the old one's place; narrowing where the ACL cannot go
// along keeps to the ACL's mask; the sweep tells two file systems' folders of one inode apart, and
// so does a writer's last look at its target's name.
#define MVK_TESTS_HOOKS_ONLY
#include "../common/fileCreation.h"
#undef MVK_TESTS_HOOKS_ONLY

#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetPath.h"
#include "platform/targetfiles/tempFiles.h"
#include "posixAcl.h"
#include "tempDir.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uid_t kOtherUser = 4545;
constexpr uid_t kNamedUserId = 4242;
constexpr gid_t kNamedGroupId = 4444;

// The writers a save goes through: the whole-file writer, its read-modify-write (the settings
// file's) and the engine's.
enum class Writer { WholeFile, Rewrite, Engine };
const char* nameOf(Writer writer)
{
    return writer == Writer::WholeFile ? "whole-file writer" : writer == Writer::Rewrite ? "read-modify-write" : "engine's writer";
}
constexpr Writer kAllWriters[] = {Writer::WholeFile, Writer::Rewrite, Writer::Engine};

enum class Result { Written, LinkRefused, Failed };
const char* nameOf(Result result)
{
    return result == Result::Written ? "written" : result == Result::LinkRefused ? "link refused" : "failed";
}

// Saves "new" (the read-modify-write appends it to what it reads).
Result save(Writer writer, const std::string& target)
{
    if (writer == Writer::Engine) {
        pravix::Error error;
        pravix::TargetFile out;
        if (out.open(target, error) && out.write("new", 3, error) && out.commit(error))
            return Result::Written;
        return error.code == pravix::Code::FileLinkRefused ? Result::LinkRefused : Result::Failed;
    }
    const bool written = writer == Writer::WholeFile ? writeWholeFile(target, std::string("new"))
                                                     : rewriteFile(target, [](std::string& content) {
                                                           content += "new";
                                                           return true;
                                                       });
    if (written)
        return Result::Written;
    return LastWriteFault() == WriteFault::LinkRefused ? Result::LinkRefused : Result::Failed;
}

std::string savedContent(Writer writer, const std::string& old) { return writer == Writer::Rewrite ? old + "new" : "new"; }

// A symbolic link made as that user (its owner).
void linkAs(uid_t owner, const std::string& target, const std::string& link)
{
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
}

targetfiles::Walk walkOf(const std::string& path)
{
    targetfiles::TargetPath walked;
    return walked.walk(path);
}

const char* nameOf(targetfiles::Walk walk)
{
    switch (walk) {
    case targetfiles::Walk::Done:
        return "done";
    case targetfiles::Walk::LinkRefused:
        return "link refused";
    case targetfiles::Walk::NotAFile:
        return "not a file";
    case targetfiles::Walk::NoFolder:
        return "no folder";
    case targetfiles::Walk::TooManyLinks:
        return "too many links";
    case targetfiles::Walk::NoAccess:
        return "no access";
    case targetfiles::Walk::Failed:
        break;
    }
    return "failed";
}

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Root saves drop/sub/settings.ini, drop/sub being a link to a private folder (0700) that holds the
// file. Where drop is sticky and others may write it and the link is another user's, every writer
// refuses the save as reached through another user's link and the file stays as it was; so too
// where the path reaches drop/sub through root's own link elsewhere. Root's own link there and one
// of the folder's owner are followed, as is another user's link in a folder that is only sticky or
// only writable by others.
TEST(TargetPathRules, AnotherUsersLinkInASharedFolderIsFollowedNowhereOnTheWay)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give links and folders to other users");
    struct Case {
        const char* what;
        mode_t dropMode;
        uid_t dropOwner;
        uid_t linkOwner;
        bool throughRootsLink; // the path is root's link in a private folder to drop/sub/settings.ini
        bool followed;
    };
    const Case cases[] = {
        {"another user's link, drop rwxrwxrwt", 01777, 0, kOtherUser, false, false},
        {"another user's link, drop rwxrwxrwt, reached through root's link", 01777, 0, kOtherUser, true, false},
        {"root's own link, drop rwxrwxrwt", 01777, 0, 0, false, true},
        {"the drop owner's link, drop rwxrwxrwt", 01777, kOtherUser, kOtherUser, false, true},
        {"another user's link, drop rwxrwxrwx", 0777, 0, kOtherUser, false, true},
        {"another user's link, drop rwxrwx--t", 01770, 0, kOtherUser, false, true},
    };
    for (const Case& c : cases)
        for (const Writer writer : kAllWriters) {
            SCOPED_TRACE(std::string(nameOf(writer)) + ", " + c.what);
            TempDir dir;
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
            const std::string real = dir / "real";
            const std::string drop = dir / "drop";
            const std::string privateFolder = dir / "private";
            ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
            ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
            ASSERT_EQ(::mkdir(drop.c_str(), 0700), 0);
            ASSERT_EQ(::chown(drop.c_str(), c.dropOwner, c.dropOwner), 0);
            ASSERT_EQ(::chmod(drop.c_str(), c.dropMode), 0);
            writeFile(real + "/settings.ini", "[old]\n");
            linkAs(c.linkOwner, real, drop + "/sub");
            std::string target = drop + "/sub/settings.ini";
            if (c.throughRootsLink) {
                linkAs(0, target, privateFolder + "/settings.ini");
                target = privateFolder + "/settings.ini";
            }
            EXPECT_STREQ(nameOf(walkOf(target)), c.followed ? "done" : "link refused");
            const Result result = save(writer, target);
            if (c.followed) {
                EXPECT_STREQ(nameOf(result), "written");
                EXPECT_EQ(readFile(real + "/settings.ini"), savedContent(writer, "[old]\n"));
            } else {
                EXPECT_STREQ(nameOf(result), "link refused");
                EXPECT_EQ(readFile(real + "/settings.ini"), "[old]\n");
            }
            EXPECT_EQ(namesIn(real), std::vector<std::string>{"settings.ini"});
        }
}

// Root saves drop/settings.ini (or drop/sub/settings.ini), where that name is a further name (hard
// link) of root's own symbolic link in a private folder (0700) to the file there (or to its folder):
// a name another user may make where the kernel lets them (fs.protected_hardlinks 0). Where others
// may write drop (sticky or not) and the setting reads 0 or cannot be read, every writer refuses the
// save as reached through such a link, and the file stays as it was; where it reads 1, or in a folder
// no one else may write, the link is followed as any of root's.
TEST(TargetPathRules, ALinkOfFurtherNamesInASharedFolderIsFollowedOnlyWhereHardLinksAreProtected)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to make a further name of a link in a folder of its own");
    TempDir settings;
    writeFile(settings / "off", "0\n");
    writeFile(settings / "on", "1\n");
    struct Setting {
        const char* what;
        std::string file;
        bool protects;
    };
    const Setting kSettings[] = {{"protected_hardlinks 0", settings / "off", false},
                                 {"protected_hardlinks unreadable", settings / "missing", false},
                                 {"protected_hardlinks 1", settings / "on", true}};
    struct Restore { // the setting's file is the test's own: the system's is read again at the end
        ~Restore() { targetfiles::setHardLinkSettingForTests(nullptr); }
    } restore;
    for (const mode_t dropMode : {mode_t{01777}, mode_t{0777}, mode_t{0755}})
        for (const bool onTheWay : {false, true})
            for (const Setting& setting : kSettings)
                for (const Writer writer : kAllWriters) {
                    char mode[8];
                    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(dropMode));
                    SCOPED_TRACE(std::string(nameOf(writer)) + ", drop " + mode + ", " + setting.what +
                                 (onTheWay ? ", the link on the way" : ", the link at the name"));
                    targetfiles::setHardLinkSettingForTests(setting.file.c_str());
                    TempDir dir;
                    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
                    const std::string privateFolder = dir / "private";
                    const std::string drop = dir / "drop";
                    ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
                    ASSERT_EQ(::mkdir(drop.c_str(), 0700), 0);
                    ASSERT_EQ(::chmod(drop.c_str(), dropMode), 0);
                    writeFile(privateFolder + "/settings.ini", "[old]\n");
                    const std::string link = privateFolder + "/link";
                    linkAs(0, onTheWay ? privateFolder : privateFolder + "/settings.ini", link);
                    const std::string further = drop + (onTheWay ? "/sub" : "/settings.ini");
                    ASSERT_EQ(::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, further.c_str(), 0), 0) << std::strerror(errno);
                    const std::string target = onTheWay ? further + "/settings.ini" : further;
                    const bool followed = setting.protects || dropMode == 0755;
                    EXPECT_STREQ(nameOf(walkOf(target)), followed ? "done" : "link refused");
                    const Result result = save(writer, target);
                    EXPECT_STREQ(nameOf(result), followed ? "written" : "link refused");
                    EXPECT_EQ(readFile(privateFolder + "/settings.ini"),
                              followed ? savedContent(writer, "[old]\n") : std::string("[old]\n"));
                    EXPECT_EQ(namesIn(privateFolder), (std::vector<std::string>{"link", "settings.ini"}));
                    struct stat st {};
                    EXPECT_EQ(::lstat(further.c_str(), &st), 0);
                    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the further name was replaced";
                }
}

// A chain of 40 links, to the file or to its folder, is followed to its end as the kernel follows
// it; one of 41 is refused as too many (as the kernel refuses it), and the file stays as it was.
TEST(TargetPathRules, FortyLinksAreFollowedAndTheFortyFirstIsRefused)
{
    for (const bool toFolder : {false, true})
        for (const int links : {40, 41})
            for (const Writer writer : kAllWriters) {
                SCOPED_TRACE(std::string(nameOf(writer)) + (toFolder ? ", links to the folder, " : ", links to the file, ") +
                             std::to_string(links));
                TempDir dir;
                ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
                const std::string file = dir / "sub/data.txt";
                writeFile(file, "old");
                // l0 -> l1 -> ... -> l<links-1> -> the file or its folder
                for (int i = 0; i < links; ++i) {
                    const std::string next = i + 1 < links ? "l" + std::to_string(i + 1) : toFolder ? "sub" : "sub/data.txt";
                    ASSERT_EQ(::symlink(next.c_str(), (dir / ("l" + std::to_string(i))).c_str()), 0);
                }
                const std::string target = toFolder ? dir / "l0/data.txt" : dir / "l0";
                const int kernel = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
                const int kernelError = errno;
                if (kernel >= 0)
                    ::close(kernel);
                if (links == 40) {
                    EXPECT_GE(kernel, 0) << "the kernel does not follow 40 links";
                    EXPECT_STREQ(nameOf(walkOf(target)), "done");
                    EXPECT_STREQ(nameOf(save(writer, target)), "written");
                    EXPECT_EQ(readFile(file), savedContent(writer, "old"));
                } else {
                    EXPECT_EQ(kernelError, ELOOP) << "the kernel follows 41 links";
                    EXPECT_STREQ(nameOf(walkOf(target)), "too many links");
                    EXPECT_STREQ(nameOf(save(writer, target)), "failed");
                    EXPECT_EQ(readFile(file), "old");
                }
                EXPECT_EQ(namesIn(dir / "sub"), std::vector<std::string>{"data.txt"});
            }
}

// A link in the last place whose text ends in "/" (or ".") names a folder, never a file: to an
// ordinary file, to a folder, through a further link, to nothing. Each writer refuses it as no
// file; nothing is written through it and nothing is made.
TEST(TargetPathRules, ALastLinkWhoseTextEndsInASlashNamesNoFile)
{
    const char* const texts[] = {"file/", "file//", "folder/", "folder/.", "missing/", "chained"};
    for (const char* text : texts)
        for (const Writer writer : kAllWriters) {
            SCOPED_TRACE(std::string(nameOf(writer)) + ", t -> " + text);
            TempDir dir;
            writeFile(dir / "file", "old");
            ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
            ASSERT_EQ(::symlink("file/", (dir / "chained").c_str()), 0);
            ASSERT_EQ(::symlink(text, (dir / "t").c_str()), 0);
            EXPECT_STREQ(nameOf(walkOf(dir / "t")), "not a file");
            EXPECT_STREQ(nameOf(save(writer, dir / "t")), "failed");
            EXPECT_EQ(readFile(dir / "file"), "old");
            EXPECT_TRUE(namesIn(dir / "folder").empty());
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"chained", "file", "folder", "t"}));
        }
}

namespace {

// One walk's end, for comparing two.
struct WalkEnd {
    targetfiles::Walk result = targetfiles::Walk::Failed;
    std::string name;
    std::string shown;
    bool readable = false;
    dev_t device = 0;
    ino_t inode = 0;
    ino_t openInode = 0; // what the open folder is
    int openFlags = 0;   // O_PATH where it is open for lookups only
    bool existed = false;
    ino_t nameInode = 0;
};

WalkEnd walkEnd(const std::string& path)
{
    targetfiles::TargetPath walked;
    WalkEnd end;
    end.result = walked.walk(path);
    if (end.result != targetfiles::Walk::Done)
        return end;
    end.name = walked.name();
    end.shown = walked.shownFolder();
    end.readable = walked.folderReadable();
    end.device = walked.folderState().st_dev;
    end.inode = walked.folderState().st_ino;
    struct stat st {};
    if (::fstat(walked.folder(), &st) == 0)
        end.openInode = st.st_ino;
    end.openFlags = ::fcntl(walked.folder(), F_GETFL) & O_PATH;
    end.existed = walked.nameExisted();
    end.nameInode = walked.nameState().st_ino;
    return end;
}

struct WalkCase {
    const char* path;        // below the test's folder
    const char* result;      // as root; as an ordinary user where `asUser` is set
    const char* asUser;
    const char* folder;      // the folder reached, below the test's folder ("" for the folder itself)
    bool readableAsUser;
};

// What differs between reaching `base` + path and `base` + "via/" + path (via: a link to "."),
// and from what the case expects; empty where nothing does.
std::string walkDifference(const std::string& base, const WalkCase& c, bool asUser)
{
    const WalkEnd direct = walkEnd(base + c.path);
    const WalkEnd walked = walkEnd(base + "via/" + c.path);
    std::string difference;
    const auto differs = [&](bool same, const std::string& what) {
        if (!same)
            difference += std::string(c.path) + ": " + what + "; ";
    };
    const char* expected = asUser && c.asUser != nullptr ? c.asUser : c.result;
    differs(std::strcmp(nameOf(direct.result), expected) == 0, std::string("reached ") + nameOf(direct.result));
    differs(direct.result == walked.result, std::string("walked ") + nameOf(walked.result));
    differs(direct.name == walked.name, "name " + direct.name + " / " + walked.name);
    differs(direct.shown == walked.shown, "shown " + direct.shown + " / " + walked.shown);
    differs(direct.readable == walked.readable, "readable differs");
    differs(direct.device == walked.device && direct.inode == walked.inode, "another folder");
    differs(direct.openInode == walked.openInode && direct.openFlags == walked.openFlags, "opened differently");
    differs(direct.existed == walked.existed && direct.nameInode == walked.nameInode, "the name's state differs");
    if (direct.result == targetfiles::Walk::Done) {
        const std::string folder = base + c.folder;
        struct stat st {};
        differs(::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && st.st_ino == direct.inode,
                "not the expected folder");
        differs(direct.openInode == direct.inode, "the open folder is another");
        differs(direct.shown == base + c.folder, "shown as " + direct.shown);
        differs(direct.readable == (!asUser || c.readableAsUser), "readable: " + std::to_string(direct.readable));
        differs((direct.openFlags == 0) == direct.readable, "open for reading though not readable, or the reverse");
        struct stat named {};
        const bool exists = ::lstat((base + c.path).c_str(), &named) == 0;
        differs(direct.existed == exists && (!exists || named.st_ino == direct.nameInode), "the name's state is not the file's");
    }
    return difference;
}

} // namespace

// A path with no link on the way is reached in one call, a path with one name by name: both end
// alike (result, folder, its name as shown, the name and its state, the folder open for reading or
// for lookups only), for "", ".", "..", "//", a new file, a trailing "/", a missing folder, a file
// on the way, a folder that may not be searched or not read (as an ordinary user), absolute and
// relative.
TEST(TargetPathRules, OneCallAndTheWalkNameByNameEndAlike)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user");
    const std::string base = user.folder();
    for (const char* folder : {"a", "a/b", "a/b/c"})
        ASSERT_EQ(::mkdir((base + folder).c_str(), 0755), 0);
    writeFile(base + "a/b/c/file", "x");
    writeFile(base + "plain", "x");
    ASSERT_EQ(::mkdir((base + "locked").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base + "searchOnly").c_str(), 0711), 0);
    writeFile(base + "locked/file", "x");
    writeFile(base + "searchOnly/file", "x");
    ASSERT_EQ(::symlink(".", (base + "via").c_str()), 0);
    const bool root = ::geteuid() == 0; // then "locked" and "searchOnly" are root's, the folder the user's
    const WalkCase cases[] = {
        {"a/b/c/file", "done", nullptr, "a/b/c/", true},
        {"a/./b//c/file", "done", nullptr, "a/b/c/", true},
        {"a/b/../b/c/file", "done", nullptr, "a/b/../b/c/", true},
        {"a/b/c/new", "done", nullptr, "a/b/c/", true},
        {"plain", "done", nullptr, "", true},
        {"./plain", "done", nullptr, "", true},
        {"missing/file", "no folder", nullptr, "", true},
        {"plain/file", "no folder", nullptr, "", true},
        {"a/.", "not a file", nullptr, "", true},
        {"a/..", "not a file", nullptr, "", true},
        {"a/b/c/file/", "not a file", nullptr, "", true},
        {"", "not a file", nullptr, "", true},
        {"locked/file", "done", "no access", "locked/", true},
        {"searchOnly/file", "done", nullptr, "searchOnly/", false},
    };
    for (const WalkCase& c : cases)
        EXPECT_EQ(walkDifference(base, c, false), "");
    // Relative paths, from the folder as the working folder.
    const int here = ::open(".", O_PATH | O_CLOEXEC);
    ASSERT_GE(here, 0);
    ASSERT_EQ(::chdir(base.c_str()), 0);
    for (const WalkCase& c : cases)
        EXPECT_EQ(walkDifference("", c, false), "") << "relative";
    EXPECT_EQ(::fchdir(here), 0);
    ::close(here);
    if (root) {
        // As the ordinary user, who may not search "locked" nor read "searchOnly".
        EXPECT_EQ(user.run([&] {
            int faults = 0;
            for (const std::string& from : {base, std::string()}) {
                if (from.empty() && ::chdir(base.c_str()) != 0)
                    return 100;
                for (const WalkCase& c : cases) {
                    const std::string difference = walkDifference(from, c, true);
                    if (!difference.empty()) {
                        std::fprintf(stderr, "as the user%s: %s\n", from.empty() ? ", relative" : "", difference.c_str());
                        ++faults;
                    }
                }
            }
            return faults;
        }),
                  0);
    }
}

namespace {

// The seam of the attributes that carry access, for a test: a stand-in name, and calls that fail
// for one name.
struct AccessSeam {
    static inline std::string s_failSet;
    static inline std::string s_failGet;
    static inline int s_failGetError = EIO; // what a read of s_failGet fails with
    static inline std::string s_fakeName; // read as holding s_fakeValue
    static inline std::string s_fakeValue;
    static inline mode_t s_modeWhenSet = 0;
    static ssize_t get(int fd, const char* name, void* value, std::size_t size)
    {
        if (s_failGet == name) {
            errno = s_failGetError;
            return -1;
        }
        if (s_fakeName == name) {
            if (size != 0 && size < s_fakeValue.size()) {
                errno = ERANGE;
                return -1;
            }
            if (size != 0)
                std::memcpy(value, s_fakeValue.data(), s_fakeValue.size());
            return static_cast<ssize_t>(s_fakeValue.size());
        }
        return ::fgetxattr(fd, name, value, size);
    }
    static int set(int fd, const char* name, const void* value, std::size_t size, int flags)
    {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            s_modeWhenSet = st.st_mode & 07777;
        if (s_failSet == name) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return ::fsetxattr(fd, name, value, size, flags);
    }

    explicit AccessSeam(const char* const* names)
    {
        s_failSet.clear();
        s_failGet.clear();
        s_failGetError = EIO;
        s_fakeName.clear();
        s_fakeValue.clear();
        targetfiles::AttributeCalls calls;
        calls.get = &get;
        calls.set = &set;
        calls.accessNames = names;
        targetfiles::setAttributeCallsForTests(calls);
    }
    ~AccessSeam() { targetfiles::setAttributeCallsForTests({}); }
    AccessSeam(const AccessSeam&) = delete;
    AccessSeam& operator=(const AccessSeam&) = delete;
};

constexpr char kStandIn[] = "user.mvk_access";
constexpr const char* kStandInNames[] = {kStandIn, nullptr};

// A new private file in the folder, as a writer makes it.
int newFileIn(const std::string& folder) { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

bool userAttributesWork(const std::string& folder)
{
    const std::string probe = folder + ".probe";
    writeFile(probe, "");
    const bool have = setAttribute(probe, "user.probe", "1");
    ::unlink(probe.c_str());
    return have;
}

std::string attributeOf(int fd, const char* name)
{
    char value[256];
    const ssize_t n = ::fgetxattr(fd, name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
}

} // namespace

// An attribute that carries access (a user attribute stands in for an NFSv4 ACL) goes to the new
// file whole, or the answer is false: carryAccessAttributes where it cannot be read or set, and
// keepAccess too (the new file then does not take the old one's place). keepAccess sets it after
// the mode bits (a change of the mode bits would rewrite an NFSv4 ACL's owner@, group@ and
// everyone@ entries). A file without one carries nothing and is true. An attribute the file lists
// and whose read is refused as not supported is not taken for absent.
TEST(AccessCarryingAttributes, GoAlongWholeOrTheAnswerIsFalse)
{
    TempDir dir;
    MVK_REQUIRE(userAttributesWork(dir.path()), "user attributes on the file system of " + dir.path());
    AccessSeam seam(kStandInNames);
    struct Case {
        const char* what;
        bool oldHasIt;
        const char* failSet;
        const char* failGet;
        bool carried;
        int getError = EIO;
    };
    const Case cases[] = {
        {"set", true, "", "", true},
        {"cannot be set", true, kStandIn, "", false},
        {"cannot be read", true, "", kStandIn, false},
        {"listed, its read refused as not supported", true, "", kStandIn, false, EOPNOTSUPP},
        {"the old file has none", false, kStandIn, kStandIn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / "old.dat";
        writeFile(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        ASSERT_TRUE(setAttribute(file, "user.note", "kept"));
        if (c.oldHasIt) {
            ASSERT_TRUE(setAttribute(file, kStandIn, "A::OWNER@:rw\nD:g:GROUP@:w"));
        }
        const int old = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(old, 0);
        struct stat oldState {};
        ASSERT_EQ(::fstat(old, &oldState), 0);
        AccessSeam::s_failSet = c.failSet;
        AccessSeam::s_failGet = c.failGet;
        AccessSeam::s_failGetError = c.getError;
        for (const bool keep : {false, true}) {
            const int fresh = newFileIn(dir.path());
            ASSERT_GE(fresh, 0);
            AccessSeam::s_modeWhenSet = 0;
            const bool answer = keep ? targetfiles::keepAccess(fresh, old, oldState)
                                     : targetfiles::carryAccessAttributes(fresh, old);
            EXPECT_EQ(answer, c.carried) << (keep ? "keepAccess" : "carryAccessAttributes");
            if (c.carried && c.oldHasIt) {
                EXPECT_EQ(attributeOf(fresh, kStandIn), "A::OWNER@:rw\nD:g:GROUP@:w");
            }
            if (keep && c.carried) {
                EXPECT_EQ(attributeOf(fresh, "user.note"), "kept");
                struct stat st {};
                ASSERT_EQ(::fstat(fresh, &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0640u);
                if (c.oldHasIt) {
                    EXPECT_EQ(AccessSeam::s_modeWhenSet, 0640u) << "set before the mode bits";
                }
            }
            ::close(fresh);
        }
        ::close(old);
        ::unlink(file.c_str());
    }
}

// The names taken as carrying access: where the attributes cannot be listed, each is asked for;
// one that is there and cannot be set makes the answer false; none there, true.
TEST(AccessCarryingAttributes, NfsAndRichAclsAreAmongThem)
{
    TempDir dir;
    AccessSeam seam(nullptr);
    const std::string file = dir / "old.dat";
    writeFile(file, "old");
    const int old = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    struct stat oldState {};
    ASSERT_EQ(::fstat(old, &oldState), 0);
    filecreation::attributesCannotBeListed() = true;
    for (const char* name : {"system.nfs4_acl", "system.nfs4_dacl", "system.nfs4_sacl", "system.richacl", ""}) {
        SCOPED_TRACE(*name != '\0' ? name : "none there");
        AccessSeam::s_fakeName = name;
        AccessSeam::s_fakeValue = std::string("\0\0\0\1", 4);
        AccessSeam::s_failSet = name;
        const int fresh = newFileIn(dir.path());
        ASSERT_GE(fresh, 0);
        EXPECT_EQ(targetfiles::carryAccessAttributes(fresh, old), *name == '\0');
        EXPECT_EQ(targetfiles::keepAccess(fresh, old, oldState), *name == '\0');
        ::close(fresh);
    }
    filecreation::attributesCannotBeListed() = false;
    ::close(old);
}

// Through the writers: where an attribute that carries access cannot be set on a new file, the save
// writes the file in place: the new content is there with the attribute still on it.
TEST(AccessCarryingAttributes, ASaveNeverLeavesTheNewContentWithoutThem)
{
    TempDir dir;
    MVK_REQUIRE(userAttributesWork(dir.path()), "user attributes on the file system of " + dir.path());
    AccessSeam seam(kStandInNames);
    AccessSeam::s_failSet = kStandIn;
    for (const Writer writer : kAllWriters) {
        SCOPED_TRACE(nameOf(writer));
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        ASSERT_TRUE(setAttribute(file, kStandIn, "D:u:4242:rw"));
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        ASSERT_EQ(save(writer, file), Result::Written);
        EXPECT_EQ(readFile(file), savedContent(writer, "old"));
        EXPECT_EQ(attribute(file, kStandIn), "D:u:4242:rw");
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not written in place";
        ::unlink(file.c_str());
    }
}

// Where the ACL cannot be set on the new file, its group and other bits give no more than every
// entry gave within the mask: a named user, group or the owning group wider than the mask had only
// the mask, so others, though their entry is wider, get no more than the mask either.
TEST(AclMask, NarrowingKeepsToTheMaskWhereEntriesAreWider)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0); // the named user below reaches the file
    const std::string probe = dir / "probe";
    writeFile(probe, "");
    MVK_REQUIRE(setAttribute(probe, kAccessAcl, aclOf({{kOwner, 6, kNoId}, {kOwningGroup, 4, kNoId}, {kOthers, 0, kNoId}})),
                "POSIX ACLs on the file system of " + dir.path());
    struct Case {
        const char* what;
        std::string acl;
        uid_t reader; // someone the ACL gave only read access, 0 for none
    };
    const Case cases[] = {
        {"named user rw-, group rw-, mask r--, others rw-",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 6, kNoId}, {kMask, 4, kNoId},
                {kOthers, 6, kNoId}}),
         kNamedUserId},
        {"group rw-, named group rw-, mask r--, others rw-",
         aclOf({{kOwner, 6, kNoId}, {kOwningGroup, 6, kNoId}, {kNamedGroup, 6, kNamedGroupId}, {kMask, 4, kNoId},
                {kOthers, 6, kNoId}}),
         0},
    };
    for (const Case& c : cases)
        for (const Writer writer : kAllWriters) {
            SCOPED_TRACE(std::string(nameOf(writer)) + ", " + c.what);
            const std::string file = dir / "masked.dat";
            writeFile(file, "old");
            ASSERT_TRUE(setAttribute(file, kAccessAcl, c.acl));
            ASSERT_EQ(modeOf(file), 0646u);
            filecreation::aclCannotBeSet() = true;
            const Result result = save(writer, file);
            filecreation::aclCannotBeSet() = false;
            ASSERT_STREQ(nameOf(result), "written");
            EXPECT_EQ(readFile(file), savedContent(writer, "old"));
            EXPECT_EQ(attribute(file, kAccessAcl), "(none)");
            EXPECT_EQ(modeOf(file), 0644u) << std::oct << modeOf(file);
            if (::geteuid() == 0 && c.reader != 0) {
                EXPECT_EQ(runAsUser(c.reader, c.reader, {}, [&] {
                    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
                    return fd >= 0 ? 1 : 0;
                }),
                          0)
                    << "the named user may write it";
            }
            ::unlink(file.c_str());
        }
}

// The sweep knows a folder by device, inode and time of birth: two file systems' folders of one
// inode number and no time of birth (as the roots of /proc and /sys) are two folders, and one
// folder is one, whatever the rest of its state.
TEST(SweepFolderKey, TheDeviceTellsFoldersOfOneInodeApart)
{
    struct statx proc {};
    struct statx sys {};
    MVK_REQUIRE(::statx(AT_FDCWD, "/proc", 0, STATX_INO | STATX_BTIME, &proc) == 0 &&
                    ::statx(AT_FDCWD, "/sys", 0, STATX_INO | STATX_BTIME, &sys) == 0,
                "/proc and /sys");
    if (proc.stx_ino == sys.stx_ino && (proc.stx_mask & STATX_BTIME) == 0 && (sys.stx_mask & STATX_BTIME) == 0) {
        EXPECT_NE(targetfiles::folderKeyOf(proc), targetfiles::folderKeyOf(sys));
    }
    // The same, made by hand: one inode, no time of birth, devices 0:20 and 0:21.
    struct statx a {};
    a.stx_mask = STATX_INO;
    a.stx_ino = 1;
    a.stx_dev_minor = 20;
    struct statx b = a;
    b.stx_dev_minor = 21;
    EXPECT_NE(targetfiles::folderKeyOf(a), targetfiles::folderKeyOf(b)) << "minor";
    b = a;
    b.stx_dev_major = 8;
    EXPECT_NE(targetfiles::folderKeyOf(a), targetfiles::folderKeyOf(b)) << "major";
    // A time of birth the file system does not give is no part of the key.
    b = a;
    b.stx_btime.tv_sec = 12345;
    b.stx_size = 4096;
    EXPECT_EQ(targetfiles::folderKeyOf(a), targetfiles::folderKeyOf(b));
    // One given tells a folder that reuses the inode from the one before it.
    a.stx_mask = b.stx_mask = STATX_INO | STATX_BTIME;
    EXPECT_NE(targetfiles::folderKeyOf(a), targetfiles::folderKeyOf(b));
}

namespace {

// Another file mounted over the target's name (a bind mount) the first time the writer has put
// part of its content into its file, and taken away again when the writer lets its target go.
std::string g_mountAt;
std::string g_mountFrom;
bool g_mounted = false;
void mountOverTheName(targetfiles::Step step)
{
    if (step == targetfiles::Step::ContentPart && !g_mountFrom.empty()) {
        g_mounted = ::mount(g_mountFrom.c_str(), g_mountAt.c_str(), nullptr, MS_BIND, nullptr) == 0;
        g_mountFrom.clear();
    } else if (step == targetfiles::Step::Unlocking && g_mounted) {
        g_mounted = ::umount2(g_mountAt.c_str(), MNT_DETACH) != 0;
    }
}

// The state of what a path leads to.
struct stat statOf(const std::string& path)
{
    struct stat st {};
    (void)::stat(path.c_str(), &st);
    return st;
}

} // namespace

// Two btrfs subvolumes are two devices whose files are numbered alike: the first file of each has
// one inode number. While a writer holds the one (with one name: by rename; with two: in place),
// the other is mounted over its name, so the name leads to a file of the same inode number on
// another device. The writer sees the name as moved: the engine's writer reports it moved, the
// settings writer begins again (once the mount is gone: on the file it held). No content goes to
// the name or counts as written meanwhile, and the other file stays as it was.
TEST(TargetLockName, AFileOfTheSameInodeOnAnotherDeviceIsAnotherFile)
{
    filesystems::OtherFileSystem btrfs(filesystems::Kind::Btrfs);
    MVK_REQUIRE_FILESYSTEM(btrfs, "a btrfs");
    struct Case {
        const char* what;
        bool twoNames;
        bool engine;
    };
    const Case cases[] = {
        {"one name, the engine's writer", false, true},
        {"one name, the settings writer", false, false},
        {"two names, the engine's writer", true, true},
        {"two names, the settings writer", true, false},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string held = btrfs.path() + "held" + std::to_string(made);
        const std::string other = btrfs.path() + "other" + std::to_string(made++);
        ASSERT_TRUE(filesystems::run({"btrfs", "subvolume", "create", held}) &&
                    filesystems::run({"btrfs", "subvolume", "create", other}));
        const std::string file = held + "/grid.gsb";
        const std::string others = other + "/grid.gsb";
        writeFile(file, "old");
        writeFile(others, "the other's");
        if (c.twoNames) {
            ASSERT_EQ(::link(file.c_str(), (held + "/link.gsb").c_str()), 0);
        }
        const struct stat a = statOf(file);
        const struct stat b = statOf(others);
        ASSERT_EQ(a.st_ino, b.st_ino) << "the first files of two subvolumes are numbered apart";
        ASSERT_NE(a.st_dev, b.st_dev);
        // Whether a file can be mounted over another here.
        const bool mountable = ::mount(others.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) == 0;
        const std::string why = mountable ? "it shows the file under it" : std::strerror(errno);
        const bool shown = mountable && statOf(file).st_dev == b.st_dev;
        if (mountable) {
            ASSERT_EQ(::umount2(file.c_str(), MNT_DETACH), 0);
        }
        MVK_REQUIRE(shown, "a bind mount of a file over another (" + why + ")");

        g_mountAt = file;
        g_mountFrom = others;
        g_mounted = false;
        targetfiles::setStepHook(&mountOverTheName);
        int rounds = 0;
        bool written = false;
        bool moved = false;
        if (c.engine) {
            pravix::Error error;
            {
                pravix::TargetFile out;
                written = out.open(file, error) && out.write("new", 3, error) && out.commit(error);
            }
            moved = error.code == pravix::Code::FileMoved;
        } else {
            written = rewriteFile(file, [&](std::string& content) {
                ++rounds;
                content += "new";
                return true;
            });
        }
        targetfiles::setStepHook(nullptr);
        if (g_mounted)
            (void)::umount2(file.c_str(), MNT_DETACH);
        EXPECT_TRUE(g_mountFrom.empty()) << "nothing was mounted over the name";
        EXPECT_FALSE(g_mounted) << "the mount was not taken away when the writer let its target go";
        const std::string expected = c.engine ? "old" : "oldnew";
        if (c.engine) {
            EXPECT_FALSE(written);
            EXPECT_TRUE(moved) << "the name's move was not seen";
        } else {
            EXPECT_TRUE(written) << static_cast<int>(LastWriteFault());
            EXPECT_EQ(rounds, 2) << "not begun again";
        }
        EXPECT_EQ(readFile(file), expected);
        if (c.twoNames) {
            EXPECT_EQ(readFile(held + "/link.gsb"), expected);
        }
        EXPECT_EQ(readFile(others), "the other's");
        EXPECT_EQ(statOf(others).st_ino, b.st_ino);
        EXPECT_EQ(namesIn(held), c.twoNames ? (std::vector<std::string>{"grid.gsb", "link.gsb"})
                                            : std::vector<std::string>{"grid.gsb"});
        EXPECT_EQ(namesIn(other), std::vector<std::string>{"grid.gsb"});
    }
}
