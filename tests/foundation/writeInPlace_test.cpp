// A save that a rename would turn into something else is written into the file itself: by someone
// who may write another user's file (through the file's group or an ACL entry), who must not take
// the file over; and into a file with further hard links, whose other names must see the new
// content. A copy of the old content is made first, synced with its folder before the file is
// touched (beside the file, or in the user's own folder where the writer may not make files in the
// file's folder), readable by those who may read the file and no one else; should the write into
// the file fail half-way, the old content is put back, and where even that fails it is kept under
// a name the fault reports.
#define MVK_TESTS_HOOKS_ONLY
#include "../common/syncRecorder.h"
#undef MVK_TESTS_HOOKS_ONLY

#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/replacement.h"
#include "posixAcl.h"
#include "tempDir.h"
#include "twoWriters.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/tempFiles.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <csignal>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace twowriters;

constexpr uid_t kOwnerId = 4646;
constexpr gid_t kOwnersGroupId = 4747;
constexpr uid_t kWriterId = 4242;
constexpr gid_t kWritersGroupId = 4848;
struct State {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    ino_t inode = 0;
    nlink_t links = 0;
};
State stateOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino, st.st_nlink};
}

// Whether that user (of those groups) may read the file, and what it reads (as root only).
std::string readAs(uid_t uid, gid_t gid, const std::string& path, const std::vector<gid_t>& groups = {})
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "(no pipe)";
    const int code = runAsUser(uid, gid, groups, [&]() -> int {
        if (::access(path.c_str(), R_OK) != 0)
            return 1;
        const std::string content = readFile(path);
        return ::write(pipeEnds[1], content.data(), content.size()) == static_cast<ssize_t>(content.size()) ? 0 : 2;
    }, uid != 0);
    ::close(pipeEnds[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    return code == 0 ? got : code == 1 ? std::string("(may not read)") : std::string("(failed)");
}

} // namespace

// Another user who may write the owner's file, through its group or through an ACL entry, saves it
// with both writers, where that user may make files in the folder and where not: the file stays
// the owner's, of its group, with its mode and ACL, and the owner reads the new content; nothing is
// left beside it nor in the writer's temporary folder.
TEST(WriteInPlace, AnotherUserWhoMayWriteTheFileLeavesItToItsOwner)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give files to other users");
    struct Case {
        const char* what;
        mode_t mode; // before the ACL entry, where there is one
        gid_t fileGroup;
        std::vector<gid_t> writersGroups;
        bool aclEntry;
        mode_t folderMode;
    };
    const Case cases[] = {
        {"through the group, folder writable for all", 0660, kOwnersGroupId, {kOwnersGroupId}, false, 0777},
        {"through an ACL entry, folder writable for all", 0640, kOwnersGroupId, {}, true, 0777},
        {"through the group, folder only the owner may write", 0660, kOwnersGroupId, {kOwnersGroupId}, false, 0755},
        {"through an ACL entry, folder only the owner may write", 0640, kOwnersGroupId, {}, true, 0755},
    };
    for (const Case& c : cases)
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.what);
            TempDir dir;
            TempDir writersTemp(filesystems::diskTemporaryFolder());
            ASSERT_FALSE(writersTemp.path().empty()) << "no temporary folder on a disk";
            ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
            ASSERT_EQ(::chown(dir.path().c_str(), kOwnerId, kOwnersGroupId), 0);
            ASSERT_EQ(::chmod(writersTemp.path().c_str(), 0700), 0);
            ASSERT_EQ(::chown(writersTemp.path().c_str(), kWriterId, kWritersGroupId), 0);
            const std::string file = dir / "grid.gsb";
            writeFile(file, "the owner's old content");
            ASSERT_EQ(::chown(file.c_str(), kOwnerId, c.fileGroup), 0);
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            const std::string fileAcl = aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kWriterId}, {kOwningGroup, 4, kNoId},
                                               {kMask, 6, kNoId}, {kOthers, 0, kNoId}});
            if (c.aclEntry) {
                ASSERT_EQ(::setxattr(file.c_str(), kAccessAcl, fileAcl.data(), fileAcl.size(), 0), 0);
            }
            const State before = stateOf(file);
            const std::string aclBefore = attribute(file, kAccessAcl);

            const int result = runAsUser(kWriterId, kWritersGroupId, c.writersGroups, [&]() -> int {
                ::setenv("XDG_STATE_HOME", writersTemp.path().c_str(), 1);
                return writer.write(file, "the writer's new content") == Outcome::Written ? 0 : 1;
            });
            ASSERT_EQ(result, 0) << "not written";
            const State after = stateOf(file);
            EXPECT_EQ(after.uid, kOwnerId) << "the file changed hands";
            EXPECT_EQ(after.gid, c.fileGroup) << "the file changed its group";
            EXPECT_EQ(after.mode, before.mode) << std::oct << after.mode;
            EXPECT_EQ(after.inode, before.inode);
            EXPECT_TRUE(attribute(file, kAccessAcl) == aclBefore) << "the ACL changed";
            EXPECT_EQ(readAs(kOwnerId, kOwnerId, file), "the writer's new content");
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"grid.gsb"});
            const std::vector<std::string> kept = namesIn(writersTemp.path());
            EXPECT_TRUE(kept.empty() || (kept == std::vector<std::string>{"morvaskel"} &&
                                         namesIn(writersTemp / "morvaskel").empty()))
                << "something stays in the writer's own folder";
        }
}

namespace {
// Another user's file, made beforehand under another name, renamed to the target's name the first
// time the writer has put part of its content into its new file.
std::string g_theirs;
std::string g_appearAt;
void theirFileAppears(targetfiles::Step step)
{
    if (step != targetfiles::Step::ContentPart || g_theirs.empty())
        return;
    (void)::rename(g_theirs.c_str(), g_appearAt.c_str());
    g_theirs.clear();
}
} // namespace

// While a writer (not root) makes a new target in a folder its group shares, another user's file
// appears at the name, renamed there. The writer takes it as an existing target: one it may write
// but whose owner it cannot give to a file of its own, so it writes it in place, by both writers.
// The file stays the other user's, of its group and mode (the same file), with the writer's
// content, and no copy or temporary name stays.
TEST(WriteInPlace, AnotherUsersFileThatAppearsAtANewTargetsNameStaysTheirs)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give files to other users");
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), 0, kOwnersGroupId), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0770), 0);
        const std::string theirs = dir / "theirs.gsb";
        writeFile(theirs, "the other user's");
        ASSERT_EQ(::chown(theirs.c_str(), kOwnerId, kOwnersGroupId), 0);
        ASSERT_EQ(::chmod(theirs.c_str(), 0660), 0);
        const State before = stateOf(theirs);
        g_theirs = theirs;
        g_appearAt = dir / "grid.gsb";
        const int result = runAsUser(kWriterId, kWritersGroupId, {kOwnersGroupId}, [&]() -> int {
            targetfiles::setStepHook(&theirFileAppears);
            const Outcome outcome = writer.write(g_appearAt, "the writer's");
            return !g_theirs.empty() ? 3 : outcome == Outcome::Written ? 0 : outcome == Outcome::InUse ? 1 : 2;
        });
        g_theirs.clear();
        ASSERT_EQ(result, 0) << "1 in use, 2 failed, 3 no file appeared";
        const State after = stateOf(g_appearAt);
        EXPECT_EQ(after.uid, kOwnerId) << "the writer put a file of its own in place of the other user's";
        EXPECT_EQ(after.gid, kOwnersGroupId);
        EXPECT_EQ(after.mode, before.mode) << std::oct << after.mode;
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(readFile(g_appearAt), "the writer's");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"grid.gsb"});
    }
}

// A file with a second hard link is written for both its names, by both writers, as its owner:
// the one file keeps its inode and both links.
TEST(WriteInPlace, AFileWithFurtherLinksIsWrittenForAllItsNames)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        writeFile(dir / "grid.gsb", "old");
        ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "copy of grid.gsb").c_str()), 0);
        const State before = stateOf(dir / "grid.gsb");
        ASSERT_EQ(writer.write(dir / "grid.gsb", "new content, longer than the old"), Outcome::Written);
        EXPECT_EQ(readFile(dir / "grid.gsb"), "new content, longer than the old");
        EXPECT_EQ(readFile(dir / "copy of grid.gsb"), "new content, longer than the old");
        const State after = stateOf(dir / "grid.gsb");
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(after.links, 2u);
        ASSERT_EQ(writer.write(dir / "copy of grid.gsb", "short"), Outcome::Written);
        EXPECT_EQ(readFile(dir / "grid.gsb"), "short") << "a shorter content is cut to its length";
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"copy of grid.gsb", "grid.gsb"}));
    }
}

namespace {
// Another program, at the moment a write in place has its new content synced: the kept copy's name
// moved away and a file of its own put there.
std::string g_folderActedIn;
void moveTheCopyAway(targetfiles::Step step)
{
    if (step != targetfiles::Step::ContentSynced)
        return;
    const std::string folder = g_folderActedIn;
    (void)::rename((folder + "/grid.gsb.old").c_str(), (folder + "/moved away").c_str());
    writeFile(folder + "/grid.gsb.old", "someone else's");
}
} // namespace

// A writer removes only what it made: where another program (anyone who may rename in the folder)
// moved the kept copy away and put its own file at that name while the file was written in place,
// that file stays, as does the copy where it was moved to.
TEST(WriteInPlace, AFileAnotherProgramPutAtTheCopysNameStays)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        writeFile(dir / "grid.gsb", "old");
        ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "link.gsb").c_str()), 0);
        g_folderActedIn = dir.path();
        targetfiles::setStepHook(&moveTheCopyAway);
        const Outcome outcome = writer.write(dir / "grid.gsb", "new");
        targetfiles::setStepHook(nullptr);
        EXPECT_EQ(outcome, Outcome::Written);
        EXPECT_EQ(readFile(dir / "link.gsb"), "new");
        EXPECT_EQ(readFile(dir / "grid.gsb.old"), "someone else's");
        EXPECT_EQ(readFile(dir / "moved away"), "old");
    }
}

// The write into the file fails half-way (the file may grow no further): the old content is put
// back and the write fails, nothing left beside it; where putting it back fails too, the fault says
// where the old content is kept, and that copy holds it whole.
TEST(WriteInPlace, AWriteThatFailsHalfWayPutsTheOldContentBackOrSaysWhereItIs)
{
    const std::string old = "the old content of the grid";
    const std::string longer(10000, 'n');
    for (const bool putBackFails : {false, true})
        for (const bool engine : {false, true}) {
            SCOPED_TRACE(std::string(engine ? "engine's writer" : "whole-file writer") +
                         (putBackFails ? ", putting back fails too" : ""));
            TempDir dir;
            writeFile(dir / "grid.gsb", old);
            ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "link.gsb").c_str()), 0);
            // The file may grow to 4 KiB only: the new content stops there. The old content is
            // copied aside (the first pwrite) and, where that fails, put back (the second).
            struct rlimit before {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
            struct rlimit small = before;
            small.rlim_cur = 4096;
            const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            syncrecorder::failPwrite() = putBackFails ? 2 : 0;
            syncrecorder::pwritesStayFailing() = putBackFails;
            std::string kept;
            std::string text;
            bool written = false;
            if (engine) {
                pravix::Error error;
                {
                    pravix::TargetFile out;
                    written = out.open(dir / "grid.gsb", error) && out.write(longer.data(), longer.size(), error) &&
                              out.commit(error);
                }
                text = pravix::errorText(error, pravix::Language::English);
                if (error.code == pravix::Code::FileDamaged)
                    kept = error.arg2;
            } else {
                written = writeWholeFile(dir / "grid.gsb", longer);
                kept = LastKeptCopy();
                EXPECT_EQ(LastWriteFault(), putBackFails ? WriteFault::Damaged : WriteFault::Failed);
                // Where the old content is kept, whole in the program's language.
                if (putBackFails) {
                    targetfiles::setLanguage(targetfiles::Language::German);
                    EXPECT_EQ(LastWriteFaultText(), "Die Datei konnte nicht vollständig überschrieben werden; ihr alter "
                                                    "Inhalt ist in \"" + dir / "grid.gsb.old\" erhalten.");
                    targetfiles::setLanguage(targetfiles::Language::English);
                    EXPECT_EQ(LastWriteFaultText(), "The file could not be written over completely; its old content is "
                                                    "kept in \"" + dir / "grid.gsb.old\".");
                }
            }
            syncrecorder::failPwrite() = 0;
            syncrecorder::pwritesStayFailing() = false;
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, oldSignal);
            EXPECT_FALSE(written);
            if (!putBackFails) {
                EXPECT_EQ(readFile(dir / "grid.gsb"), old);
                EXPECT_EQ(readFile(dir / "link.gsb"), old);
                EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"grid.gsb", "link.gsb"}));
                continue;
            }
            EXPECT_EQ(kept, dir / "grid.gsb.old");
            EXPECT_EQ(readFile(dir / "grid.gsb.old"), old);
            if (engine) {
                EXPECT_NE(text.find("its old content is kept in \"" + dir / "grid.gsb.old\""), std::string::npos) << text;
            }
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"grid.gsb", "grid.gsb.old", "link.gsb"}));
        }
}

// The copy of the old content is named after the file: a second one left behind beside the first
// takes the next number (past ".old.99" too: the names never run out), a name too long for ".old"
// keeps its beginning and a hash of the whole; a write in place leaves no descriptor open.
TEST(WriteInPlace, TheKeptCopyIsNamedAfterTheFileAndNothingStaysOpen)
{
    const std::string longName = std::string(246, 'g') + ".gsb"; // 250 bytes: no room for ".old.99"
    const std::string longest = std::string(244, 'g') + ".gsb";  // 248 bytes: ".old.99" just fits
    const std::string wide = std::string(245, 'g') + ".gsb";     // 249 bytes: one too many
    std::string umlauts;                                          // 254 bytes, a character at every even byte
    for (int i = 0; i < 125; ++i)
        umlauts += "\xC3\xA4";
    umlauts += ".gsb";
    std::vector<std::string> upTo98 = {"grid.gsb.old"};
    for (int n = 1; n <= 98; ++n)
        upTo98.push_back("grid.gsb.old." + std::to_string(n));
    std::vector<std::string> upTo99 = upTo98;
    upTo99.push_back("grid.gsb.old.99");
    struct Case {
        std::string name;
        std::vector<std::string> leftBehind; // copies of earlier writes, kept
        std::string expected;                // the name, or (hashed) the start of it
        bool anonymous = true;
        bool hashed = false;
    };
    std::string halfUmlauts;
    for (int i = 0; i < 115; ++i)
        halfUmlauts += "\xC3\xA4";
    const Case cases[] = {
        {"grid.gsb", {}, "grid.gsb.old"},
        {"grid.gsb", {"grid.gsb.old"}, "grid.gsb.old.1"},
        {"grid.gsb", {"grid.gsb.old"}, "grid.gsb.old.1", false},
        {"grid.gsb", {"grid.gsb.old", "grid.gsb.old.1"}, "grid.gsb.old.2"},
        {"grid.gsb", upTo98, "grid.gsb.old.99"},
        {"grid.gsb", upTo99, "grid.gsb.old.100"}, // the names never run out
        {longest, {}, longest + ".old"},
        {wide, {}, std::string(231, 'g') + "~", true, true},
        {longName, {}, std::string(231, 'g') + "~", true, true},
        {umlauts, {}, halfUmlauts + "~", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 40) + " (" + std::to_string(c.name.size()) + " bytes" +
                     (c.anonymous ? "" : ", no anonymous files") + ")");
        targetfiles::setAnonymousTemporaries(c.anonymous);
        TempDir dir;
        writeFile(dir / c.name, "old");
        ASSERT_EQ(::link((dir / c.name).c_str(), (dir / "link").c_str()), 0);
        for (const std::string& name : c.leftBehind)
            writeFile(dir / name, "kept");
        const auto openDescriptors = [] { return namesIn("/proc/self/fd/").size(); };
        const std::size_t open = openDescriptors();
        syncrecorder::failPwrite() = 2; // putting back fails: the copy is kept
        syncrecorder::pwritesStayFailing() = true;
        struct rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        struct rlimit small = before;
        small.rlim_cur = 16;
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
        EXPECT_FALSE(writeWholeFile(dir / c.name, std::string(100, 'n')));
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, oldSignal);
        syncrecorder::failPwrite() = 0;
        syncrecorder::pwritesStayFailing() = false;
        EXPECT_EQ(openDescriptors(), open) << "a descriptor stayed open";
        const std::string kept = LastKeptCopy();
        ASSERT_EQ(kept.rfind(dir.path(), 0), 0u) << kept;
        const std::string keptName = kept.substr(dir.path().size());
        if (c.hashed) {
            EXPECT_EQ(keptName.rfind(c.expected, 0), 0u) << keptName;
            EXPECT_EQ(keptName.size(), c.expected.size() + 16u + 4u) << keptName;
            EXPECT_EQ(keptName.substr(keptName.size() - 4), ".old");
        } else {
            EXPECT_EQ(keptName, c.expected);
        }
        EXPECT_EQ(readFile(kept), "old");
        for (const std::string& name : c.leftBehind)
            EXPECT_EQ(readFile(dir / name), "kept");
        // A successful write in place leaves nothing open either.
        ASSERT_TRUE(writeWholeFile(dir / c.name, std::string("new")));
        EXPECT_EQ(openDescriptors(), open) << "a descriptor stayed open";
        targetfiles::setAnonymousTemporaries(true);
    }
}

// A write in place given up after new content of the old length went into the file (within the
// same tick of the file system's clock as the file's last change, so that its change time may not
// move): the old content is put back, every time.
TEST(WriteInPlace, AWriteGivenUpAfterContentOfTheSameLengthPutsTheOldContentBack)
{
    // Also on a file system whose times have whole seconds only, where the change time stays the
    // same across the write.
    filesystems::OtherFileSystem coarse(filesystems::Kind::CoarseTimes);
    if (!coarse.ready())
        MVK_NARROW_WITHOUT_FILESYSTEM(coarse, "an ext4 with whole-second times");
    std::vector<std::string> parents = {std::filesystem::temp_directory_path().string() + "/"};
    if (coarse.ready())
        parents.push_back(coarse.path());
    for (const std::string& parent : parents) {
        SCOPED_TRACE(parent);
        for (int round = 0; round < 50; ++round) {
            TempDir dir(parent);
            writeFile(dir / "grid.gsb", "aaaa");
            ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "link.gsb").c_str()), 0);
            targetfiles::Replacement replacement;
            ASSERT_EQ(replacement.begin(dir / "grid.gsb", std::chrono::seconds(1)), targetfiles::Fault::None);
            ASSERT_TRUE(replacement.inPlace());
            ASSERT_EQ(::write(replacement.fd(), "bbbb", 4), 4);
            EXPECT_EQ(replacement.cancel(), targetfiles::Fault::None);
            ASSERT_EQ(readFile(dir / "grid.gsb"), "aaaa") << "round " << round;
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"grid.gsb", "link.gsb"}));
        }
    }
}

namespace {

// What a writer has done to the disk by the time its copy of the old content is complete, and who
// might read the copy when it was synced and once it is kept (mode bits and ACL).
std::vector<std::string> g_syncsWhenKept;
std::string g_copyFolder;
std::string g_accessWhenSynced;
std::string g_accessWhenKept;
std::string accessOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return "(none)";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
    return mode + attribute(path, kAccessAcl);
}
void recordSyncsWhenKept(targetfiles::Step step)
{
    if (step == targetfiles::Step::CopyKept) {
        g_syncsWhenKept = syncrecorder::calls();
        g_accessWhenKept = accessOf(g_copyFolder + "grid.gsb.old");
    }
    if (step == targetfiles::Step::ContentPart && g_syncsWhenKept.empty())
        g_syncsWhenKept = {"(the file was touched first)"};
}
// At the first sync of a file (the copy's, under a temporary name of the writer's).
void recordAccessWhenSynced()
{
    if (!g_accessWhenSynced.empty())
        return;
    for (const std::string& name : namesIn(g_copyFolder))
        if (name.rfind(".mvk~", 0) == 0)
            g_accessWhenSynced = accessOf(g_copyFolder + name);
    if (g_accessWhenSynced.empty())
        g_accessWhenSynced = "(no copy)";
}

// A writer killed the moment its copy of the old content is complete: the copy stays.
void dieWhenKept(targetfiles::Step step)
{
    if (step == targetfiles::Step::CopyKept)
        ::raise(SIGKILL);
}

} // namespace

// Before the file is touched, the copy of its old content is given its readers, then synced, and
// then its folder, so that the copy, who may read it and its name are on the disk, by both writers.
TEST(WriteInPlace, TheCopyIsGivenItsReadersThenSyncedWithItsFolderBeforeTheFileIsTouched)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        writeFile(dir / "grid.gsb", "old");
        ASSERT_EQ(::chmod((dir / "grid.gsb").c_str(), 0644), 0);
        ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "link.gsb").c_str()), 0);
        g_syncsWhenKept.clear();
        g_copyFolder = dir.path();
        g_accessWhenSynced.clear();
        g_accessWhenKept.clear();
        targetfiles::setAnonymousTemporaries(false); // the copy has a name to be looked at by
        targetfiles::setStepHook(&recordSyncsWhenKept);
        syncrecorder::beforeFileSync() = &recordAccessWhenSynced;
        syncrecorder::start();
        const Outcome outcome = writer.write(dir / "grid.gsb", "new");
        syncrecorder::stop();
        syncrecorder::beforeFileSync() = nullptr;
        targetfiles::setStepHook(nullptr);
        targetfiles::setAnonymousTemporaries(true);
        EXPECT_EQ(outcome, Outcome::Written);
        const std::string syncs = syncrecorder::joined(g_syncsWhenKept);
        const std::size_t file = syncs.find("fsync(file)");
        EXPECT_NE(file, std::string::npos) << syncs;
        EXPECT_NE(syncs.find("fsync(folder)", file == std::string::npos ? 0 : file), std::string::npos) << syncs;
        EXPECT_EQ(g_accessWhenKept.substr(0, 5), "0644 ");
        EXPECT_EQ(g_accessWhenSynced, g_accessWhenKept) << "the copy was synced before it had its readers";
    }
}

// The copy of the old content opens to those who may read the file and to no one else, looked at
// while it exists (its writer killed the moment it is kept). Someone who may write the file but is
// not its owner writes it in place in a folder of their own, so the copy lies beside it; its owner
// writes a file with a second link; root writes one. Each row names people the file lets read and
// people it keeps out: through an entry that names them, a group, its mask, a write-only entry,
// through a group the copy cannot take, also where the writer's own group is one of theirs, and
// the file's owner where its own entry gives it nothing (also where root gives the copy to that
// owner). On a file system without ACLs the copy says in mode bits what they can say, never more
// than the file gives, else it is the writer's alone.
TEST(WriteInPlace, TheCopyOpensToThoseWhoMayReadTheFileAndToNoOneElse)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give files to other users");
    filesystems::OtherFileSystem noAcl(filesystems::Kind::NoAcl);
    MVK_REQUIRE_FILESYSTEM(noAcl, "a btrfs without ACLs");
    constexpr uid_t kMember = 4343;      // writes through the file's group (or an ACL entry)
    constexpr uid_t kGroupReader = 4949; // another member of the file's group
    constexpr uid_t kNamedReader = 4545;
    constexpr uid_t kStranger = 4950;
    constexpr uid_t kRefused = 5555; // named by the file with no read
    constexpr gid_t kRefusedGroup = 4000;
    constexpr gid_t kRootsGroup = 4321;
    struct Person {
        const char* who;
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups;
        bool reads;
    };
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string acl;  // the file's ACL (empty: none)
        Person writer;
        bool secondLink; // the writer's reason to write in place where it is the owner (or root)
        std::vector<Person> people;
        bool withoutAcls = false;
    };
    const Person member = {"the member who writes", kMember, kMember, {kOwnersGroupId}, true};
    const Person namedWriter = {"the user named to write", kMember, kMember, {}, true};
    const Person owner = {"the owner", kOwnerId, kOwnersGroupId, {}, true};
    const Person keptOutOwner = {"the owner, whom the file keeps out", kOwnerId, kOwnersGroupId, {}, false};
    const Person root = {"root, through a second link", 0, 0, {}, true};
    const Person ownerThroughLink = {"the owner, through a second link", kOwnerId, kOwnersGroupId, {}, true};
    const auto person = [](const char* who, uid_t uid, std::vector<gid_t> groups, bool reads) {
        return Person{who, uid, uid, std::move(groups), reads};
    };
    const Case cases[] = {
        {"0660", kOwnerId, kOwnersGroupId, 0660, "", member, false,
         {owner, person("the group", kGroupReader, {kOwnersGroupId}, true), person("a stranger", kStranger, {}, false)}},
        {"0664", kOwnerId, kOwnersGroupId, 0664, "", member, false, {owner, person("a stranger", kStranger, {}, true)}},
        {"0600, the writer named with read and write, the group nothing", kOwnerId, kOwnersGroupId, 0600,
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kMember}, {kOwningGroup, 0, kNoId}, {kMask, 6, kNoId},
                {kOthers, 0, kNoId}}),
         namedWriter, false,
         {owner, person("the group", kGroupReader, {kOwnersGroupId}, false), person("a stranger", kStranger, {}, false)}},
        {"0660 and a named reader", kOwnerId, kOwnersGroupId, 0660,
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 4, kNamedReader}, {kOwningGroup, 6, kNoId}, {kMask, 6, kNoId},
                {kOthers, 0, kNoId}}),
         member, false,
         {owner, person("the named reader", kNamedReader, {}, true), person("a stranger", kStranger, {}, false)}},
        {"others read, a user named with nothing", kOwnerId, kOwnersGroupId, 0664,
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 0, kRefused}, {kOwningGroup, 6, kNoId}, {kMask, 6, kNoId},
                {kOthers, 4, kNoId}}),
         member, false,
         {owner, person("the refused user", kRefused, {}, false), person("a stranger", kStranger, {}, true),
          person("the group", kGroupReader, {kOwnersGroupId}, true)}},
        {"others read, a group named with nothing", kOwnerId, kOwnersGroupId, 0664,
         aclOf({{kOwner, 6, kNoId}, {kOwningGroup, 6, kNoId}, {kNamedGroup, 0, kRefusedGroup}, {kMask, 6, kNoId},
                {kOthers, 4, kNoId}}),
         member, false,
         {person("a member of the refused group", kRefused, {kRefusedGroup}, false),
          person("a member of it and of the file's group", kNamedReader, {kRefusedGroup, kOwnersGroupId}, true),
          person("a stranger", kStranger, {}, true)}},
        {"others read, a group named with nothing, the copy of the writer's group", kOwnerId, kOwnersGroupId, 0664,
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kMember}, {kOwningGroup, 4, kNoId},
                {kNamedGroup, 0, kRefusedGroup}, {kMask, 6, kNoId}, {kOthers, 4, kNoId}}),
         namedWriter, false,
         {owner, person("a member of the refused group and the writer's", kRefused, {kRefusedGroup, kMember}, false),
          person("the group", kGroupReader, {kOwnersGroupId}, true), person("a stranger", kStranger, {}, true)}},
        {"others read, a user named to write only", kOwnerId, kOwnersGroupId, 0664,
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 2, kRefused}, {kOwningGroup, 6, kNoId}, {kMask, 6, kNoId},
                {kOthers, 4, kNoId}}),
         member, false, {person("the user who may only write", kRefused, {}, false), person("a stranger", kStranger, {}, true)}},
        {"others read, the mask takes read from a named user and the group", kOwnerId, kOwnersGroupId, 0624,
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 4, kNamedReader}, {kOwningGroup, 4, kNoId}, {kMask, 2, kNoId},
                {kOthers, 4, kNoId}}),
         ownerThroughLink, true,
         {person("the named user", kNamedReader, {}, false), person("the group", kGroupReader, {kOwnersGroupId}, false),
          person("a stranger", kStranger, {}, true)}},
        {"root:4321 0606, written by a user not of the group", 0, kRootsGroup, 0606, "", namedWriter, false,
         {person("a member of the group", kNamedReader, {kRootsGroup}, false), person("a stranger", kStranger, {}, true)}},
        {"a user named with nothing, written by root", kOwnerId, kOwnersGroupId, 0644,
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 0, kRefused}, {kOwningGroup, 4, kNoId}, {kMask, 4, kNoId},
                {kOthers, 4, kNoId}}),
         root, true,
         {owner, person("the refused user", kRefused, {}, false), person("a stranger", kStranger, {}, true)}},
        {"no ACLs: 0604, the owner's, through a second link", kOwnerId, kOwnersGroupId, 0604, "",
         ownerThroughLink, true,
         {person("the group", kGroupReader, {kOwnersGroupId}, false), person("a stranger", kStranger, {}, true)}, true},
        {"no ACLs: root:4321 0606, written by a user not of the group", 0, kRootsGroup, 0606, "", namedWriter, false,
         {person("a member of the group", kNamedReader, {kRootsGroup}, false),
          person("a stranger (the mode bits cannot say it)", kStranger, {}, false)},
         true},
        {"no ACLs: 0660, written by a member", kOwnerId, kOwnersGroupId, 0660, "", member, false,
         {person("the group (the mode bits cannot say it)", kGroupReader, {kOwnersGroupId}, false),
          person("a stranger", kStranger, {}, false)},
         true},
        {"0064, the writer named with read and write", kOwnerId, kOwnersGroupId, 0064,
         aclOf({{kOwner, 0, kNoId}, {kNamedUser, 6, kMember}, {kOwningGroup, 4, kNoId}, {kMask, 6, kNoId},
                {kOthers, 4, kNoId}}),
         namedWriter, false,
         {keptOutOwner, person("the group", kGroupReader, {kOwnersGroupId}, true), person("a stranger", kStranger, {}, true)}},
        {"0064, written by root", kOwnerId, kOwnersGroupId, 0064, "", root, true,
         {keptOutOwner, person("the group", kGroupReader, {kOwnersGroupId}, true), person("a stranger", kStranger, {}, true)}},
        {"no ACLs: 0064, written by root", kOwnerId, kOwnersGroupId, 0064, "", root, true,
         {keptOutOwner, person("the group", kGroupReader, {kOwnersGroupId}, true), person("a stranger", kStranger, {}, true)},
         true},
        {"no ACLs: 0640, the owner's, through a second link", kOwnerId, kOwnersGroupId, 0640, "", ownerThroughLink, true,
         {person("the group", kGroupReader, {kOwnersGroupId}, true), person("a stranger", kStranger, {}, false)}, true},
    };
    const std::string old = "the owner's old content";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir(c.withoutAcls ? noAcl.path() : std::string());
        ASSERT_EQ(::chown(dir.path().c_str(), c.writer.uid, c.writer.gid), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string file = dir / "grid.gsb";
        writeFile(file, old);
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.secondLink) {
            ASSERT_EQ(::link(file.c_str(), (dir / "link.gsb").c_str()), 0);
        }
        if (!c.acl.empty()) {
            ASSERT_TRUE(setAttribute(file, kAccessAcl, c.acl)) << "POSIX ACLs on the file system of " << dir.path();
        }
        const int code = runAsUser(
            c.writer.uid, c.writer.gid, c.writer.groups,
            [&]() -> int {
                targetfiles::setStepHook(&dieWhenKept);
                return writeWholeFile(file, std::string("the writer's")) ? 1 : 2;
            },
            c.writer.uid != 0);
        ASSERT_EQ(code, -1) << "the writer was not killed with its copy kept";
        const std::string copy = dir / "grid.gsb.old";
        ASSERT_EQ(readFile(copy), old);
        EXPECT_EQ(readAs(c.writer.uid, c.writer.gid, copy, c.writer.groups), old) << c.writer.who;
        for (const Person& p : c.people)
            EXPECT_EQ(readAs(p.uid, p.gid, copy, p.groups) == old, p.reads) << p.who;
        EXPECT_EQ(readFile(file), old);
    }
}

// An attribute that carries access beside the POSIX ACL (an NFSv4 or Rich ACL; a user attribute
// stands in for one) speaks of the file's owner and group: it goes to the copy whole where the copy
// has them (root writes), else the copy is its writer's alone, whatever the mode bits would give.
// Where root cannot read it, the copy is root's alone, not the owner's it was given to.
TEST(WriteInPlace, AnNfs4AclGoesToTheCopyWholeOrTheCopyIsTheWritersAlone)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give files to other users");
    static const char* const kStandIn[] = {"user.mvk_access", nullptr};
    constexpr uid_t kMember = 4343;
    enum class Writes { Member, Root, RootCannotRead };
    for (const Writes writes : {Writes::Member, Writes::Root, Writes::RootCannotRead}) {
        const bool byRoot = writes != Writes::Member;
        SCOPED_TRACE(writes == Writes::Member ? "a member of the file's group writes"
                     : writes == Writes::Root ? "root writes"
                                              : "root writes and cannot read the attribute");
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), byRoot ? 0 : kMember, kOwnersGroupId), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        ASSERT_EQ(::chown(file.c_str(), kOwnerId, kOwnersGroupId), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
        ASSERT_TRUE(setAttribute(file, kStandIn[0], "owner@ and group@ read"));
        if (byRoot) {
            ASSERT_EQ(::link(file.c_str(), (dir / "link.gsb").c_str()), 0);
        }
        const int code = runAsUser(
            kMember, kMember, {kOwnersGroupId},
            [&]() -> int {
                targetfiles::AttributeCalls calls;
                calls.accessNames = kStandIn;
                if (writes == Writes::RootCannotRead)
                    calls.get = [](int, const char*, void*, std::size_t) -> ssize_t {
                        errno = EIO;
                        return -1;
                    };
                targetfiles::setAttributeCallsForTests(calls);
                targetfiles::setStepHook(&dieWhenKept);
                return writeWholeFile(file, std::string("new")) ? 1 : 2;
            },
            !byRoot);
        ASSERT_EQ(code, -1) << "the writer was not killed with its copy kept";
        const std::string copy = dir / "grid.gsb.old";
        ASSERT_EQ(readFile(copy), "old");
        const State kept = stateOf(copy);
        if (writes == Writes::Root) {
            EXPECT_EQ(kept.uid, kOwnerId);
            EXPECT_EQ(attribute(copy, kStandIn[0]), "owner@ and group@ read");
        } else {
            EXPECT_EQ(kept.uid, byRoot ? 0u : kMember);
            EXPECT_EQ(kept.mode, 0600u) << std::oct << kept.mode;
            EXPECT_EQ(attribute(copy, kAccessAcl), "(none)");
            EXPECT_EQ(attribute(copy, kStandIn[0]), "(none)");
            EXPECT_EQ(readAs(kOwnerId, kOwnersGroupId, copy), "(may not read)");
        }
    }
}

// A file the writer may write but not read, written in place (its folder takes no new file from
// the writer): no copy of its old content can be made, the write is refused before the file is
// touched, and the fault names the file.
TEST(WriteInPlace, AFileTheWriterMayNotReadIsNotWrittenInPlaceAndTheFaultNamesIt)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give files to other users");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string file = dir / "grid.gsb";
    writeFile(file, "the owner's content");
    ASSERT_EQ(::chown(file.c_str(), kOwnerId, kOwnersGroupId), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0620), 0);
    const int code = runAsUser(kWriterId, kWritersGroupId, {kOwnersGroupId}, [&]() -> int {
        if (writeWholeFile(file, std::string("the writer's")))
            return 1;
        if (LastWriteFault() != WriteFault::NoOldCopy)
            return 2;
        return LastFaultDetail().find("\"" + file + "\"") != std::string::npos ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1 written, 2 another fault, 3 the fault does not name the file";
    EXPECT_EQ(readFile(file), "the owner's content");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"grid.gsb"});
}
