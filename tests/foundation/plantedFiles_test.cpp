// What another user or program puts at a target's name: another user's file in a folder anyone may
// write is refused unopened, also where it takes the name between the look and the lock; a file
// swapped in between the open and the lock is not kept; the sweep takes only our own unheld lock
// files of earlier versions.

#include "lockTestKit.h"

#include "ntv2.h"
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"
#include "hardLinkSetting.h"
#include "posixAcl.h"
#include "tempDir.h"
#include "namingWays.h"
#include "twoWriters.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/freshProcess.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"
#include "../pravix/pravix_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;


using namespace locktests;

// In a folder that is writable by all, sticky or not, a file another user (nobody) made there,
// writable by all, is refused before it is opened, by both writers, with its owner's name; the
// planted file stays as it was. The writer's own file there and the folder owner's are written. In
// a folder that is writable only by its group, sticky or not (no one outside it may make files
// there), another member's file is written, and stays that member's.
TEST(TargetLocks, AnotherUsersFileInAFolderAnyoneMayWriteIsRefused)
{
    OrdinaryUser nobody;
    MVK_REQUIRE(::geteuid() == 0 && nobody.ready(), "root and an ordinary user (\"nobody\")");
    for (const mode_t mode : {01777, 0777}) {
        SCOPED_TRACE(mode == 01777 ? "sticky, writable by all" : "writable by all, not sticky");
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kOwnerId, kOwnerId), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), mode), 0);
        const std::string planted = dir / "settings.ini";
        ASSERT_EQ(nobody.run([&] {
            ::umask(0);
            const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            return fd >= 0 && ::write(fd, "planted", 7) == 7 ? 0 : 1;
        }),
                  0);
        struct stat before {};
        ASSERT_EQ(::stat(planted.c_str(), &before), 0);
        const std::string nobodyName = ::getpwuid(before.st_uid) != nullptr ? ::getpwuid(before.st_uid)->pw_name : "";

        EXPECT_FALSE(writeWholeFile(planted, "root's secret"));
        EXPECT_EQ(LastWriteFault(), WriteFault::ForeignFile);
        EXPECT_EQ(LastFaultDetail(), nobodyName);
        // The refusal names the file's owner, in the program's language.
        ASSERT_FALSE(nobodyName.empty());
        targetfiles::setLanguage(targetfiles::Language::German);
        EXPECT_EQ(LastWriteFaultText(), "Die Datei gehört dem Benutzer " + nobodyName +
                                            " und liegt in einem Ordner, in dem jeder Dateien anlegen darf; sie wird "
                                            "nicht überschrieben.");
        targetfiles::setLanguage(targetfiles::Language::English);
        EXPECT_EQ(LastWriteFaultText(), "The file belongs to the user " + nobodyName +
                                            " and lies in a folder where anyone may make files; it is not written over.");
        pravix::Error error;
        pravix::TargetFile engine;
        EXPECT_FALSE(engine.open(planted, error));
        EXPECT_EQ(error.code, pravix::Code::FileForeign);
        struct stat after {};
        ASSERT_EQ(::stat(planted.c_str(), &after), 0);
        EXPECT_EQ(readFile(planted), "planted");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

        const std::string own = dir / "own.ini";
        const std::string owners = dir / "owners.ini";
        writeFile(own, "old");
        writeFile(owners, "old");
        ASSERT_EQ(::chown(owners.c_str(), kOwnerId, kOwnerId), 0);
        for (const Writer& writer : kWriters)
            for (const std::string& file : {own, owners}) {
                SCOPED_TRACE(std::string(writer.name) + ", " + file);
                EXPECT_EQ(writer.write(file, writer.name), Outcome::Written);
                EXPECT_EQ(readFile(file), writer.name);
            }
    }

    for (const mode_t mode : {01775, 0775}) {
        SCOPED_TRACE(mode == 01775 ? "sticky, writable by its group" : "writable by its group, not sticky");
        TempDir group;
        ASSERT_EQ(::chown(group.path().c_str(), kOwnerId, kGroupId), 0);
        ASSERT_EQ(::chmod(group.path().c_str(), mode), 0);
        const std::string members = group / "members.ini";
        writeFile(members, "the member's");
        ASSERT_EQ(::chown(members.c_str(), kMemberId, kGroupId), 0);
        ASSERT_EQ(::chmod(members.c_str(), 0664), 0);
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + ", another member's file in a group folder");
            EXPECT_EQ(runAsUser(kOtherMemberId, kOtherMemberId, {kGroupId},
                                [&] { return writer.write(members, writer.name) == Outcome::Written ? 0 : 1; }),
                      0);
            EXPECT_EQ(readFile(members), writer.name);
            struct stat st {};
            ASSERT_EQ(::stat(members.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kMemberId);
        }
    }
}

namespace {

std::string g_swapFolder;
int g_swaps = 0;

// Once: a new file (content "swapped") takes the target's name between its open and its lock.
void swapWhenOpened(targetfiles::Step step)
{
    if (step != targetfiles::Step::TargetOpened || g_swaps++ != 0)
        return;
    writeFile(g_swapFolder + "new", "swapped");
    (void)::rename((g_swapFolder + "new").c_str(), (g_swapFolder + "grid.gsb").c_str());
}

// Once: another user's file (nobody's, content "planted") takes the target's name between the look
// at it and its open.
void swapForAnotherUsersWhenLooked(targetfiles::Step step)
{
    if (step != targetfiles::Step::TargetLooked || g_swaps++ != 0)
        return;
    writeFile(g_swapFolder + "new", "planted");
    (void)::chown((g_swapFolder + "new").c_str(), nobodyId(), nobodyGroup());
    (void)::rename((g_swapFolder + "new").c_str(), (g_swapFolder + "grid.gsb").c_str());
}

} // namespace

// In a folder that is sticky and writable by all, another user's file that takes the target's name
// between the look at it and its open is refused as it is when it stood there first, and stays as
// it was.
TEST(TargetLocks, AnotherUsersFileSwappedInBeforeTheLockIsRefused)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to plant another user's file");
    StepHookScope hook(&swapForAnotherUsersWhenLooked);
    for (bool engine : {false, true}) {
        SCOPED_TRACE(engine ? "engine's writer" : "whole-file writer");
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kOwnerId, kOwnerId), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        g_swapFolder = dir.path();
        g_swaps = 0;
        writeFile(dir / "grid.gsb", "old");
        if (engine) {
            pravix::Error error;
            pravix::TargetFile out;
            EXPECT_FALSE(out.open(dir / "grid.gsb", error));
            EXPECT_EQ(error.code, pravix::Code::FileForeign);
        } else {
            EXPECT_FALSE(writeWholeFile(dir / "grid.gsb", "new"));
            EXPECT_EQ(LastWriteFault(), WriteFault::ForeignFile);
        }
        EXPECT_EQ(g_swaps, 1);
        EXPECT_EQ(readFile(dir / "grid.gsb"), "planted");
    }
}

// A file replaced between its open and its lock is not kept locked: the writer works on the file now
// at the name (a read-modify-write reads it; a file of two or three names swapped for a file of one
// is replaced, and the old file, at its other names, stays as it was).
TEST(TargetLocks, AFileSwappedBetweenItsOpenAndItsLockIsNotKept)
{
    StepHookScope hook(&swapWhenOpened);
    {
        TempDir dir;
        g_swapFolder = dir.path();
        g_swaps = 0;
        writeFile(dir / "grid.gsb", "old");
        std::string seen;
        EXPECT_TRUE(rewriteFile(dir / "grid.gsb", [&](std::string& content) {
            seen = content;
            content += "+change";
            return true;
        }));
        EXPECT_EQ(seen, "swapped");
        EXPECT_EQ(readFile(dir / "grid.gsb"), "swapped+change");
    }
    for (const int names : {2, 3})
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(names) + " names");
            TempDir dir;
            g_swapFolder = dir.path();
            g_swaps = 0;
            writeFile(dir / "grid.gsb", "old");
            for (int n = 1; n < names; ++n) {
                ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / ("other" + std::to_string(n))).c_str()), 0);
            }
            EXPECT_EQ(writer.write(dir / "grid.gsb", "new"), Outcome::Written);
            EXPECT_GE(g_swaps, 1);
            EXPECT_EQ(readFile(dir / "grid.gsb"), "new");
            for (int n = 1; n < names; ++n)
                EXPECT_EQ(readFile(dir / ("other" + std::to_string(n))), "old") << "the swapped-out file was written";
        }
}

// The sweep of a folder removes a lock file of the process's user that a writer of an earlier
// version left and no writer holds (also one under a spare name), never another user's, one a
// writer holds, nor anything else at such a name.
TEST(TargetLocks, TheSweepRemovesOnlyOurOwnUnheldLockFilesOfEarlierVersions)
{
    OrdinaryUser nobody;
    MVK_REQUIRE(::geteuid() == 0 && nobody.ready(), "root and an ordinary user (\"nobody\")");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const auto lockFile = [&](const std::string& name) {
        return dir / (".mvk~" + targetfiles::sha256Hex(name).substr(0, 40) + ".lock");
    };
    const std::string others = lockFile("others.gsb");
    const std::string ours = lockFile("ours.gsb");
    const std::string held = lockFile("held.gsb");
    const std::string pipe = lockFile("pipe.gsb");
    const std::string spare = lockFile("spare.gsb") + "~0a1b2c3d"; // a writer's, killed
    ASSERT_EQ(nobody.run([&] { return ::open(others.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0 ? 0 : 1; }), 0);
    writeFile(ours, "");
    writeFile(held, "");
    writeFile(spare, "");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    LockHolder holder(held);
    ASSERT_TRUE(holder.holding());
    ASSERT_TRUE(writeWholeFile(dir / "first.gsb", "first write in this folder"));
    EXPECT_EQ(::access(others.c_str(), F_OK), 0) << "another user's lock file was removed";
    EXPECT_EQ(::access(pipe.c_str(), F_OK), 0) << "a pipe was removed";
    EXPECT_EQ(::access(held.c_str(), F_OK), 0) << "a lock file a writer holds was removed";
    EXPECT_NE(::access(ours.c_str(), F_OK), 0) << "our own leftover stays";
    EXPECT_NE(::access(spare.c_str(), F_OK), 0) << "our own spare lock file stays";
}

namespace {

// A save by each writer through targetfiles, and whether it was refused for further names.
struct FurtherNamesSave {
    const char* what;
    bool (*save)(const std::string& file, bool& furtherNames);
    const char* content; // what it saves over "secret\n"
};
bool refusedForFurtherNames(bool written, bool& furtherNames)
{
    furtherNames = !written && LastWriteFault() == WriteFault::FurtherNames;
    return written;
}
const FurtherNamesSave kFurtherNamesSaves[] = {
    {"settings writer",
     [](const std::string& file, bool& furtherNames) {
         return refusedForFurtherNames(rewriteFile(file,
                                                   [](std::string& content) {
                                                       content += "A\n";
                                                       return true;
                                                   }),
                                       furtherNames);
     },
     "secret\nA\n"},
    {"whole-file writer",
     [](const std::string& file, bool& furtherNames) {
         return refusedForFurtherNames(writeWholeFile(file, std::string("W\n")), furtherNames);
     },
     "W\n"},
    {"picture writer (content in pieces)",
     [](const std::string& file, bool& furtherNames) {
         return refusedForFurtherNames(writeWholeFile(file, {{"P", 1}, {"\n", 1}}), furtherNames);
     },
     "P\n"},
    {"PDF print's writer (content in a file in memory)",
     [](const std::string& file, bool& furtherNames) {
         const int scratch = ::memfd_create("print", MFD_CLOEXEC);
         const bool made = scratch >= 0 && ::write(scratch, "PDF\n", 4) == 4;
         const bool written = made && writeWholeFileFrom(file, scratch);
         if (scratch >= 0)
             ::close(scratch);
         if (!made)
             ADD_FAILURE() << "no file in memory";
         return refusedForFurtherNames(written, furtherNames);
     },
     "PDF\n"},
    {"engine's writer",
     [](const std::string& file, bool& furtherNames) {
         pravix::Error error;
         pravix::TargetFile out;
         const bool written = out.open(file, error) && out.write("N\n", 2, error) && out.commit(error);
         furtherNames = error.code == pravix::Code::FileFurtherNames;
         return written;
     },
     "N\n"},
};

} // namespace

// A target of two names (its other name in a folder of its own, as another user's hard link to one of
// root's files would be) in a folder where others than the user and root may make files (one anyone
// may write, sticky or not; one its group or its ACL shares; one of another user's) is refused by
// every writer with its reason where the system's protected_hardlinks lets another user make such a
// name (it reads 0, or cannot be read): the file is untouched under both names and nothing is left
// beside it. Where the setting is on, no one makes a further name for a file they could not write,
// and the file is written in place as in a folder only the user may change (0755, the user's): the
// new content under both names, the one file kept. The test sets the setting (a file of its own)
// and makes the second name as the file's owner (or root); it changes no system setting. Rows of
// root's file, another user's folder or a group's need root; as an ordinary user they are left out
// (noted).
TEST(TargetLocks, AFileOfFurtherNamesWhereOthersMayMakeFilesIsRefusedOnlyWhereTheSystemLetsThemMakeSuchNames)
{
    const bool root = ::geteuid() == 0;
    const uid_t me = ::geteuid();
    struct Row {
        const char* what;
        mode_t mode;
        bool othersFolder;       // the folder is another user's (kOwnerId), else the writer's
        bool rootsFile;          // the file is root's, else the folder owner's
        bool othersMakeNames;    // someone other than the writer and root may make names in the folder
        bool groupShared = false; // the folder's group is one the writer's own private group is not
        bool aclShared = false;   // the folder's ACL lets another user (kAclUserId) write it
    };
    const Row rows[] = {
        {"sticky, writable by all, the writer's folder and file", 01777, false, false, true},
        {"writable by all, the writer's folder and file", 0777, false, false, true},
        {"sticky, writable by all, another user's folder, root's file", 01777, true, true, true},
        {"writable by all, another user's folder, root's file", 0777, true, true, true},
        {"sticky, writable by all, another user's folder and file", 01777, true, false, true},
        {"0755, another user's folder and file", 0755, true, false, true},
        {"its group shares it (2770), the writer's folder and file", 02770, false, false, true, true},
        {"its ACL lets another user write it (0700), the writer's folder and file", 0700, false, false, true, false,
         true},
        {"0755, the writer's folder and file", 0755, false, false, false},
    };
    for (const hardlinks::Setting setting : hardlinks::kSettings) {
        const hardlinks::SettingScope scope(setting);
        for (const Row& row : rows)
            for (const FurtherNamesSave& writer : kFurtherNamesSaves) {
                SCOPED_TRACE(std::string(hardlinks::nameOf(setting)) + ", " + row.what + ", " + writer.what);
                if (!root && (row.othersFolder || row.rootsFile || row.groupShared)) {
                    std::cout << "[  NOTE    ] not run as an ordinary user (needs root to make another user's folder, "
                                 "root's file or a folder of another group): "
                              << row.what << "\n";
                    continue;
                }
                const bool refused = row.othersMakeNames && hardlinks::namesAreFree(setting);
                TempDir dir;
                TempDir elsewhere;
                const std::string file = elsewhere / "secret";
                const std::string name = dir / "app.ini";
                writeFile(file, "secret\n");
                ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
                ASSERT_EQ(::link(file.c_str(), name.c_str()), 0);
                const uid_t folderOwner = row.othersFolder ? kOwnerId : me;
                const gid_t folderGroup = row.othersFolder ? kOwnerId : row.groupShared ? kGroupId : ::getegid();
                ASSERT_EQ(::chown(file.c_str(), row.rootsFile ? 0 : folderOwner, row.rootsFile ? 0 : folderGroup), 0);
                ASSERT_EQ(::chown(dir.path().c_str(), folderOwner, folderGroup), 0);
                ASSERT_EQ(::chmod(dir.path().c_str(), row.mode), 0);
                if (row.aclShared) {
                    ASSERT_TRUE(setAttribute(dir.path(), kAccessAcl,
                                             aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kAclUserId},
                                                    {kOwningGroup, 0, kNoId}, {kMask, 7, kNoId}, {kOthers, 0, kNoId}})))
                        << "POSIX ACLs on the file system of " << dir.path();
                }
                struct stat before {};
                ASSERT_EQ(::stat(file.c_str(), &before), 0);
                bool furtherNames = false;
                const bool written = writer.save(name, furtherNames);
                EXPECT_EQ(written, !refused);
                EXPECT_EQ(furtherNames, refused) << "not refused with its reason";
                const std::string expected = refused ? "secret\n" : writer.content;
                EXPECT_EQ(readFile(name), expected);
                EXPECT_EQ(readFile(file), expected) << "the file's other name";
                struct stat after {};
                ASSERT_EQ(::stat(name.c_str(), &after), 0);
                EXPECT_EQ(after.st_ino, before.st_ino) << "the name leads to another file";
                EXPECT_EQ(after.st_nlink, 2u);
                EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"app.ini"});
                if (row.aclShared) {
                    ASSERT_TRUE(setAttribute(dir.path(), kAccessAcl,
                                             aclOf({{kOwner, 7, kNoId}, {kOwningGroup, 0, kNoId}, {kOthers, 0, kNoId}})));
                }
                ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
            }
    }
}
