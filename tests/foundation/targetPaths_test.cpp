// How the writers reach their target: a symbolic link is followed only where the system follows it
// for a process that guards itself (never another user's link in a sticky folder others may
// write), whatever the system's own setting; a folder swapped for a link while a writer is held does
// not move the write out of the folder it took; what is no ordinary file (a folder, a pipe, a
// device) is refused without being opened for writing.
#define MVK_TESTS_HOOKS_ONLY
#include "../common/syncRecorder.h"
#undef MVK_TESTS_HOOKS_ONLY

#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "tempDir.h"
#include "twoWriters.h"
#include "../common/fileLocks.h"
#include "../common/mountNamespace.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace twowriters;

constexpr uid_t kOtherUser = 4545;

// Both writers, with what the engine's writer says where it fails.
struct Written {
    Outcome outcome;
    std::string text; // the engine's error text, or the whole-file writer's fault
};
Written writeWith(bool engine, const std::string& target, const std::string& content)
{
    if (engine) {
        pravix::Error error;
        pravix::TargetFile out;
        if (out.open(target, error) && out.write(content.data(), content.size(), error) && out.commit(error))
            return {Outcome::Written, ""};
        return {Outcome::Failed, pravix::errorText(error, pravix::Language::English)};
    }
    if (writeWholeFile(target, content))
        return {Outcome::Written, ""};
    return {Outcome::Failed, LastWriteFault() == WriteFault::LinkRefused ? "link refused"
                             : LastWriteFault() == WriteFault::WriteProtected ? "write-protected"
                                                                             : "failed"};
}

// A symbolic link made as that user (its owner).
void linkAs(uid_t owner, const std::string& target, const std::string& link)
{
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
}

} // namespace

// Root saves through links. Another user's link in a sticky folder others may write is refused
// (the file it names stays as it was), also as the second link of a chain; root's own link there is
// followed, as is a link of the folder's owner, and a link of another user in a folder that is only
// sticky or only writable by others; a chain of two links is followed to its end. The rule is the
// same whether the kernel itself follows another user's link in a sticky folder or not; the test
// takes the machine as it is (the suite runs both ways) and says in its output what the kernel did
// with the link, found by opening it.
TEST(TargetPaths, ALinkIsFollowedOnlyWhereTheSystemWould)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give links to other users");
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool chain; // root's link in a private folder names the link
        bool followed;
    };
    const Case cases[] = {
        {"another user's link, folder rwxrwxrwt", 01777, 0, kOtherUser, false, false},
        {"another user's link, reached through root's link", 01777, 0, kOtherUser, true, false},
        {"root's link, folder rwxrwxrwt", 01777, 0, 0, false, true},
        {"the folder owner's link, folder rwxrwxrwt", 01777, kOtherUser, kOtherUser, false, true},
        {"another user's link, folder rwxrwx--t", 01770, 0, kOtherUser, false, true},
        {"another user's link, folder rwxrwxrwx", 0777, 0, kOtherUser, false, true},
        {"root's link to root's link", 0755, 0, 0, true, true},
    };
    for (const Case& c : cases)
        for (const bool engine : {false, true}) {
            SCOPED_TRACE(std::string(engine ? "engine's writer, " : "whole-file writer, ") + c.what);
            TempDir dir;
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
            const std::string privateFolder = dir / "private";
            const std::string shared = dir / "shared";
            ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
            ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
            ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
            ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
            const std::string named = privateFolder + "/data.gsb";
            writeFile(named, "root's old data");
            linkAs(c.linkOwner, named, shared + "/out.gsb");
            std::string target = shared + "/out.gsb";
            const int opened = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            SCOPED_TRACE(opened >= 0 ? "the kernel follows the link" : "the kernel refuses the link");
            if (opened >= 0)
                ::close(opened);
            if (c.chain) {
                linkAs(0, target, privateFolder + "/first.gsb");
                target = privateFolder + "/first.gsb";
            }
            const Written written = writeWith(engine, target, "the save");
            if (c.followed) {
                EXPECT_EQ(written.outcome, Outcome::Written) << written.text;
                EXPECT_EQ(readFile(named), "the save");
            } else {
                EXPECT_EQ(written.outcome, Outcome::Failed);
                EXPECT_EQ(readFile(named), "root's old data");
                EXPECT_EQ(written.text, engine ? "The target file \"" + target +
                                                     "\" is reached through a symbolic link in a shared "
                                                     "folder that another user may have put there (a link of "
                                                     "another user's, or one of further names); the link is not "
                                                     "followed."
                                               : "link refused");
            }
            struct stat st {};
            EXPECT_EQ(::lstat((shared + "/out.gsb").c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link did not stay a link";
        }
}

// The target's folder is renamed and a link to another folder put in its place while the writer is
// held with its data written (as another user who owns the folder could): the file goes into the
// folder the writer took, and the other folder stays as it was.
TEST(TargetPaths, AFolderSwappedWhileItsWriterIsHeldKeepsTheWriteInTheFolderItTook)
{
    static std::string s_project;
    static std::string s_elsewhere;
    for (const bool exists : {false, true})
        for (const bool engine : {false, true}) {
            SCOPED_TRACE(std::string(engine ? "engine's writer" : "whole-file writer") +
                         (exists ? ", existing file" : ", new file"));
            TempDir dir;
            s_project = dir / "project";
            s_elsewhere = dir / "elsewhere";
            ASSERT_EQ(::mkdir(s_project.c_str(), 0777), 0);
            ASSERT_EQ(::mkdir(s_elsewhere.c_str(), 0700), 0);
            writeFile(s_elsewhere + "/grid.gsb", "elsewhere's own");
            if (exists)
                writeFile(s_project + "/grid.gsb", "old");
            syncrecorder::beforeFileSync() = [] {
                syncrecorder::beforeFileSync() = nullptr;
                ::rename(s_project.c_str(), (s_project + ".old").c_str());
                ::symlink(s_elsewhere.c_str(), s_project.c_str());
            };
            const Written written = writeWith(engine, s_project + "/grid.gsb", "new");
            syncrecorder::beforeFileSync() = nullptr;
            EXPECT_EQ(written.outcome, Outcome::Written) << written.text;
            EXPECT_EQ(readFile(s_project + ".old/grid.gsb"), "new");
            EXPECT_EQ(readFile(s_elsewhere + "/grid.gsb"), "elsewhere's own");
            EXPECT_EQ(namesIn(s_elsewhere), std::vector<std::string>{"grid.gsb"});
            EXPECT_EQ(namesIn(s_project + ".old"), std::vector<std::string>{"grid.gsb"});
        }
}

// A folder, a named pipe with a reader waiting, and a device are no files to replace: each writer
// fails (not "write-protected") and says why, never opens them for writing (the pipe's reader never
// sees a writer come and go), and leaves them as they were.
TEST(TargetPaths, WhatIsNoOrdinaryFileIsRefusedUnopened)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
    const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::symlink("/dev/null", (dir / "device").c_str()), 0);
    for (const std::string name : {"folder", "pipe", "device", "folder/"})
        for (const bool engine : {false, true}) {
            SCOPED_TRACE(std::string(engine ? "engine's writer, " : "whole-file writer, ") + name);
            const Written written = writeWith(engine, dir / name, "data");
            EXPECT_EQ(written.outcome, Outcome::Failed);
            // Why, as the system says it of a folder; a pipe or a device the writers do not open.
            const std::string why = name.rfind("folder", 0) == 0 ? "Is a directory" : "Operation not permitted";
            EXPECT_EQ(written.text, engine ? "The target file \"" + dir / name + "\" cannot be written: " + why + "." : "failed");
            if (!engine) {
                EXPECT_EQ(LastWriteFaultText(), "The file cannot be written: " + why + ".");
            }
            struct pollfd seen = {reader, POLLIN, 0};
            EXPECT_EQ(::poll(&seen, 1, 0), 0) << "a writer opened the pipe";
        }
    ::close(reader);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"device", "folder", "pipe"}));
    EXPECT_TRUE(namesIn(dir / "folder").empty());
}

// A file on a read-only file system is not write-protected itself: each writer names the system's
// reason, for an existing file as for a new one, and the check of a chosen target gets the same
// error; the file stays as it was.
TEST(TargetPaths, AReadOnlyFileSystemIsNamedAsTheReason)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to mount a file system of the test's own read-only");
    if (!filesystems::rootIsAMountPoint())
        GTEST_SKIP() << filesystems::kRootNoMountPoint;
    std::string why;
    MVK_REQUIRE(filesystems::ownMountNamespace(why), why);
    TempDir dir;
    const std::string disk = dir / "nurLesbar";
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    const std::string old = disk + "/old.gsb";
    {
        const int fd = ::open(old.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "old", 3), 3);
        ::close(fd);
    }
    const int remounted = ::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
    const int error = errno;
    if (remounted != 0)
        ::umount2(disk.c_str(), MNT_DETACH);
    ASSERT_EQ(remounted, 0) << std::strerror(error);
    const std::string reason = "Read-only file system";
    for (const std::string& target : {old, disk + "/new.gsb"})
        for (const bool engine : {false, true}) {
            SCOPED_TRACE(std::string(engine ? "engine's writer, " : "whole-file writer, ") + target);
            const Written written = writeWith(engine, target, "new");
            EXPECT_EQ(written.outcome, Outcome::Failed);
            if (engine)
                EXPECT_EQ(written.text, "The target file \"" + target + "\" cannot be written: " + reason + ".");
            else
                EXPECT_EQ(LastWriteFaultText(), "The file cannot be written: " + reason + ".");
            int checked = 0;
            CheckWriteTarget(target, &checked);
            EXPECT_EQ(checked, target == old ? EROFS : 0) << std::strerror(checked);
        }
    EXPECT_EQ(readFile(old), "old");
    ::umount2(disk.c_str(), MNT_DETACH);
}
