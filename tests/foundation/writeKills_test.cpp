// A write killed at each of its steps, by both writers, by rename, of a new file and in place:
// the old content is whole in the file (or in a named copy beside it, which no sweep takes, also an
// hour later, and no later save takes or overwrites) or the new one is, nothing of the writer's lock
// is left (the next writer goes on at once), and a sweep an hour later leaves only the file and
// the copy; on a file system without anonymous files as well. Where no copy can be made, the write
// in place is refused before the file is touched; the copy goes to the user's own folder on a
// disk where the file's folder takes none, never to one held in memory.
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/tempFiles.h"
#include "killedWrites.h"
#include "namingWays.h"
#include "twoWriters.h"
#include "../common/fileSystems.h"
#include "tempDir.h"
#include "../common/fileLocks.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using targetfiles::Step;

// Contents of more than one copying part (1 MiB) and more than one part of the engine's buffer.
std::string content(char first, std::size_t size)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(first + static_cast<char>(i % 23));
    return text;
}
const std::string kOld = content('a', (5u << 19) + 17); // 2.5 MiB
const std::string kNew = content('A', (3u << 19) + 5);  // 1.5 MiB

enum class Engine { WholeFile, Engine };

// Writes kNew over the file with one of the writers: true when it reports success.
bool save(Engine writer, const std::string& path)
{
    if (writer == Engine::WholeFile) {
        const std::size_t half = kNew.size() / 2;
        return writeWholeFile(path, {{kNew.data(), half}, {kNew.data() + half, kNew.size() - half}});
    }
    pravix::Error error;
    pravix::TargetFile out;
    return out.open(path, error) && out.write(kNew.data(), kNew.size(), error) && out.commit(error);
}

// Runs a save in a child that is killed at `step`; true when it died there.
bool saveKilledAt(Engine writer, const std::string& path, Step step, const namingways::Way& way)
{
    return killedwrites::killedAt(step, way, [&] { save(writer, path); });
}
bool saveKilledAt(Engine writer, const std::string& path, Step step, bool anonymous)
{
    return saveKilledAt(writer, path, step, anonymous ? namingways::kWays[0] : namingways::kWays[1]);
}

void ageEverythingIn(const std::string& folder)
{
    const struct timespec twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    for (const std::string& name : namesIn(folder))
        ::utimensat(AT_FDCWD, (folder + name).c_str(), twoHoursAgo, AT_SYMLINK_NOFOLLOW);
}

void sweep(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    targetfiles::sweepStale(fd);
    ::close(fd);
}

// The names of our temporary files in the folder (".mvk~" and 14 characters, or 26 for a file that
// is to replace another).
std::vector<std::string> temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : namesIn(folder))
        if (name.rfind(".mvk~", 0) == 0 && (name.size() == 19 || name.size() == 31))
            found.push_back(name);
    return found;
}

} // namespace

// A write by rename (an existing file) and of a new file, killed at each step: the old file (or
// none) or the new one, whole; nothing of the lock stays (the next save goes on at once, the
// target check finds the file free); an hour later the sweep leaves only the file. Whichever way
// the new file is made and named: also killed with a named new file that does not yet carry its
// check, and (without RENAME_NOREPLACE) with the target's name given and the temporary one not yet
// removed: the file then has a second name, which the next save's sweep (its writer holds the
// file) removes an hour later; and with the old file exchanged out to the new one's temporary
// name, not yet removed, which the sweep takes an hour later like any temporary file.
TEST(WriteKills, AtEveryStepOfAReplaceTheFileIsOldOrNewAndNothingOfTheLockStays)
{
    struct Row {
        Step step;
        const char* what;
        bool isNew; // the file holds the new content
    };
    const Row rows[] = {
        {Step::Locked, "once locked", false},
        {Step::TemporaryPending, "with its new file named, before its name carries its check", false},
        {Step::ContentPart, "during the write of the new file", false},
        {Step::NamedTwice, "with the new file at the target's name and still at its temporary one", true},
        {Step::Exchanging, "with the new file complete and named, before it goes to the name", false},
        {Step::Exchanged, "with the new file at the name and the old one still at its temporary one", true},
        {Step::Placed, "once in place, before the lock is let go", true},
        {Step::Unlocking, "while the lock is let go", true},
    };
    for (const Engine writer : {Engine::WholeFile, Engine::Engine})
        for (const bool exists : {true, false})
            for (const namingways::Way& way : namingways::kWays)
                for (const Row& row : rows) {
                    // A named temporary file only where there are no anonymous ones; a second name
                    // only where a new file is given its name without RENAME_NOREPLACE; the name
                    // looked at only by rename, the exchange only with RENAME_EXCHANGE.
                    if ((row.step == Step::TemporaryPending && way.anonymous) ||
                        (row.step == Step::NamedTwice && (exists || way.renameFlags)) ||
                        (row.step == Step::Exchanging && !exists) ||
                        (row.step == Step::Exchanged && (!exists || !way.renameFlags)))
                        continue;
                    SCOPED_TRACE(std::string(writer == Engine::WholeFile ? "whole-file writer" : "engine's writer") +
                                 (exists ? ", by rename" : ", a new file") + ", " + way.what + ", killed " + row.what);
                    TempDir dir;
                    const std::string file = dir / "grid.gsb";
                    if (exists)
                        writeFile(file, kOld);
                    const Step step = !exists && row.step == Step::Locked ? Step::NewTarget : row.step;
                    ASSERT_TRUE(saveKilledAt(writer, file, step, way)) << "the writer did not reach the step";
                    if (row.isNew) {
                        EXPECT_TRUE(readFile(file) == kNew) << "the file is not the new one";
                    } else if (exists) {
                        EXPECT_TRUE(readFile(file) == kOld) << "the file is not the old one";
                    } else {
                        EXPECT_NE(::access(file.c_str(), F_OK), 0) << "a new file stands there half-made";
                    }
                    EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "the killed writer's lock stays";
                    ageEverythingIn(dir.path());
                    if (row.step != Step::NamedTwice) {
                        sweep(dir.path());
                        EXPECT_TRUE(temporaries(dir.path()).empty());
                    }
                    twowriters::LockWait wait(std::chrono::milliseconds(0));
                    ASSERT_TRUE(save(writer, file)) << "the next save did not go on at once";
                    EXPECT_TRUE(readFile(file) == kNew);
                    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"grid.gsb"});
                }
}

TEST(WriteKills, AtEveryStepOfAWriteInPlaceTheOldContentIsWholeInTheFileOrInANamedCopy)
{
    enum class File { Old, Mixed, New };
    struct Row {
        Step step;
        const char* what;
        File file;
        bool copyKept; // grid.gsb.old holds the old content
    };
    const Row rows[] = {
        {Step::Locked, "before the copy", File::Old, false},
        {Step::CopyMade, "the copy made, empty", File::Old, false},
        {Step::CopyPart, "during the copy", File::Old, false},
        {Step::CopyKept, "the copy synced and named", File::Old, true},
        {Step::ContentPart, "during the write over the file", File::Mixed, true},
        {Step::ContentWritten, "written, before the cut (the old is longer)", File::Mixed, true},
        {Step::ContentCut, "after the cut to length", File::New, true},
        {Step::ContentSynced, "after the final sync", File::New, true},
        {Step::CopyRemoved, "after the copy is removed", File::New, false},
    };
    for (const Engine writer : {Engine::WholeFile, Engine::Engine})
        for (const bool anonymous : {true, false})
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(writer == Engine::WholeFile ? "whole-file writer" : "engine's writer") +
                             (anonymous ? "" : ", no anonymous files") + ", killed " + row.what);
                TempDir dir;
                const std::string file = dir / "grid.gsb";
                writeFile(file, kOld);
                // A second link: the file is written in place.
                ASSERT_EQ(::link(file.c_str(), (dir / "link.gsb").c_str()), 0);
                ASSERT_TRUE(saveKilledAt(writer, file, row.step, anonymous)) << "the writer did not reach the step";

                const std::string now = readFile(file);
                switch (row.file) {
                case File::Old:
                    EXPECT_TRUE(now == kOld) << "the file is not the old one";
                    break;
                case File::New:
                    EXPECT_TRUE(now == kNew) << "the file is not the new one";
                    break;
                case File::Mixed:
                    EXPECT_TRUE(now != kOld && now != kNew) << "the kill came after the write, not during it";
                    break;
                }
                EXPECT_TRUE(readFile(dir / "link.gsb") == now);
                const bool copy = ::access((dir / "grid.gsb.old").c_str(), F_OK) == 0;
                EXPECT_EQ(copy, row.copyKept);
                if (copy) {
                    EXPECT_TRUE(readFile(dir / "grid.gsb.old") == kOld) << "the copy is not the old content whole";
                }

                // An hour later the sweep takes what the killed writer left of its own, never the copy.
                ageEverythingIn(dir.path());
                sweep(dir.path());
                EXPECT_TRUE(temporaries(dir.path()).empty());
                EXPECT_EQ(::access((dir / "grid.gsb.old").c_str(), F_OK) == 0, row.copyKept);

                // A later save neither takes nor overwrites the copy left behind.
                ASSERT_TRUE(save(writer, file));
                EXPECT_TRUE(readFile(file) == kNew);
                if (copy) {
                    EXPECT_TRUE(readFile(dir / "grid.gsb.old") == kOld);
                }
                std::vector<std::string> expected = {"grid.gsb", "link.gsb"};
                if (copy)
                    expected.insert(expected.begin() + 1, "grid.gsb.old");
                EXPECT_EQ(namesIn(dir.path()), expected);
            }
}

// Every name up to ".old.99" that the copy of the old content could have is taken (by another
// user's files, say): the copy takes the next number (the names never run out), the save is made,
// and none of those files is touched or replaced.
TEST(WriteKills, TheCopyOfTheOldContentNeverRunsOutOfNames)
{
    for (const Engine writer : {Engine::WholeFile, Engine::Engine}) {
        SCOPED_TRACE(writer == Engine::WholeFile ? "whole-file writer" : "engine's writer");
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, kOld);
        ASSERT_EQ(::link(file.c_str(), (dir / "link.gsb").c_str()), 0);
        writeFile(dir / "grid.gsb.old", "someone's");
        for (int n = 1; n < 100; ++n)
            writeFile(dir / ("grid.gsb.old." + std::to_string(n)), "someone's");
        EXPECT_TRUE(save(writer, file));
        EXPECT_FALSE(readFile(file) == kOld);
        EXPECT_EQ(readFile(dir / "link.gsb"), readFile(file));
        EXPECT_EQ(readFile(dir / "grid.gsb.old"), "someone's");
        for (int n = 1; n < 100; ++n)
            EXPECT_EQ(readFile(dir / ("grid.gsb.old." + std::to_string(n))), "someone's");
        EXPECT_EQ(namesIn(dir.path()).size(), 102u);
    }
}

// Where the file's folder takes no new file from the writer, the copy of the old content goes to
// the user's own folder on a disk, made 0700 where missing, and is removed once the write is done;
// where that folder cannot be made, or lies on a file system held in memory, the write is refused
// before the file is touched and the fault names the folder. A folder that would take a new file
// but fails to make one for another reason (no inodes left) fails the save, with nothing kept
// elsewhere; so does a full disk for the copy.
TEST(WriteKills, NoFolderOrNoRoomForTheCopyRefusesTheWrite)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user and to mount small file systems");
    const std::string disk = filesystems::diskTemporaryFolder();
    MVK_REQUIRE(!disk.empty(), "a temporary folder on a disk");
    constexpr uid_t kWriter = 4242;
    constexpr gid_t kGroup = 4747;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string file = dir / "grid.gsb";
    writeFile(file, "the owner's content");
    ASSERT_EQ(::chown(file.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);

    // The user's own folder, made where missing (with the folders above it), and left empty.
    TempDir home(disk);
    ASSERT_EQ(::chown(home.path().c_str(), kWriter, kGroup), 0);
    const std::string state = home / "state";
    static std::string s_seenCopy;
    static std::string s_copyFolder;
    s_copyFolder = state + "/morvaskel/";
    const int written = runAsUser(kWriter, kGroup, {kGroup}, [&]() -> int {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        targetfiles::setStepHook([](Step step) {
            if (step == Step::CopyKept)
                s_seenCopy = readFile(s_copyFolder + "grid.gsb.old");
        });
        if (!writeWholeFile(file, std::string("the writer's")))
            return 1;
        return s_seenCopy == "the owner's content" ? 0 : 2;
    });
    EXPECT_EQ(written, 0) << "1 not written, 2 the copy not in the user's own folder";
    EXPECT_EQ(readFile(file), "the writer's");
    struct stat made {};
    ASSERT_EQ(::stat(s_copyFolder.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0700u) << std::oct << (made.st_mode & 07777);
    EXPECT_EQ(made.st_uid, kWriter);
    EXPECT_TRUE(namesIn(s_copyFolder).empty()) << "the copy stayed";
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"grid.gsb"});

    // No folder of the user's can be made there (its parent is root's), or it is held in memory.
    filesystems::OtherFileSystem memory(filesystems::Kind::Tmpfs);
    MVK_REQUIRE_FILESYSTEM(memory, "a tmpfs of the test's own");
    struct Case {
        const char* what;
        std::string state;
        const char* why;
    };
    const Case cases[] = {
        {"a folder the user may not make", dir / "closed/state", "Permission denied"},
        {"a folder held in memory", memory.path() + "state", "held in memory"},
    };
    ASSERT_EQ(::mkdir((dir / "closed").c_str(), 0755), 0);
    writeFile(file, "the owner's content");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int code = runAsUser(kWriter, kGroup, {kGroup}, [&]() -> int {
            ::setenv("XDG_STATE_HOME", c.state.c_str(), 1);
            if (writeWholeFile(file, std::string("the writer's")))
                return 1;
            if (LastWriteFault() != WriteFault::NoOldCopy)
                return 2;
            const std::string detail = LastFaultDetail();
            return detail.find(c.state) != std::string::npos && detail.find(c.why) != std::string::npos ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << "1 written, 2 another fault, 3 the fault does not name the folder and why";
        EXPECT_EQ(readFile(file), "the owner's content");
    }

    // No inode left in the file's folder: the save fails, and nothing goes elsewhere.
    TempDir elsewhere(disk);
    const pid_t noInodes = ::fork();
    if (noInodes == 0) {
        TempDir small;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=4m,nr_inodes=2") != 0)
            ::_exit(10);
        const std::string full = small / "grid.gsb";
        writeFile(full, "old");
        if (readFile(full) != "old")
            ::_exit(11);
        ::setenv("XDG_STATE_HOME", elsewhere.path().c_str(), 1);
        const bool written = writeWholeFile(full, std::string("new"));
        const WriteFault fault = LastWriteFault();
        const bool unchanged = readFile(full) == "old";
        ::umount(small.path().c_str());
        if (written)
            ::_exit(1);
        if (fault != WriteFault::Failed)
            ::_exit(2);
        ::_exit(unchanged ? 0 : 3);
    }
    EXPECT_EQ(twowriters::exitCodeOf(noInodes), 0) << "10/11: set-up, 1: written, 2: another fault, 3: changed";
    EXPECT_TRUE(namesIn(elsewhere.path()).empty()) << "something was kept in the user's own folder";

    // A full disk: a small file system of its own, in a mount namespace of a child.
    const pid_t child = ::fork();
    if (child == 0) {
        TempDir small;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=4m") != 0 ||
            ::chmod(small.path().c_str(), 0755) != 0) // a new tmpfs is writable by all (1777)
            ::_exit(10);
        const std::string full = small / "grid.gsb";
        writeFile(full, kOld);
        if (::link(full.c_str(), (small / "link.gsb").c_str()) != 0)
            ::_exit(11);
        const bool written = writeWholeFile(full, kNew);
        const WriteFault fault = LastWriteFault();
        const bool unchanged = readFile(full) == kOld;
        const std::vector<std::string> names = namesIn(small.path());
        ::umount(small.path().c_str());
        if (written)
            ::_exit(1);
        if (fault != WriteFault::NoOldCopy)
            ::_exit(2);
        if (!unchanged)
            ::_exit(3);
        ::_exit(names == std::vector<std::string>{"grid.gsb", "link.gsb"} ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10/11: set-up, 1: written, 2: another fault, 3: changed, 4: leftovers";
}

namespace {

// Once part of the old content is copied: another program, which ignores locks, cuts the file short.
std::string g_cutShort;
void cutShortDuringTheCopy(Step step)
{
    if (step == Step::CopyPart)
        (void)::truncate(g_cutShort.c_str(), 1000);
}

} // namespace

// A file that another program cuts short while its old content is copied (before anything is
// written into it): the write in place is refused before the file is touched, the fault says that
// the file was cut short and to what length (not a left-over error of another call), and neither a
// copy nor a temporary file stays, also where the copy has had a temporary name from the start (no
// anonymous files).
TEST(WriteKills, AFileCutShortWhileItsOldContentIsCopiedIsNotWritten)
{
    for (const Engine writer : {Engine::WholeFile, Engine::Engine})
        for (const namingways::Way& way : {namingways::kWays[0], namingways::kWays[1]}) {
            SCOPED_TRACE(std::string(writer == Engine::WholeFile ? "whole-file writer" : "engine's writer") + ", " +
                         way.what);
            namingways::Scope naming(way);
            TempDir dir;
            const std::string file = dir / "grid.gsb";
            writeFile(file, kOld);
            ASSERT_EQ(::link(file.c_str(), (dir / "link.gsb").c_str()), 0);
            g_cutShort = file;
            targetfiles::setStepHook(&cutShortDuringTheCopy);
            std::string detail;
            if (writer == Engine::WholeFile) {
                EXPECT_FALSE(save(writer, file));
                EXPECT_EQ(LastWriteFault(), WriteFault::NoOldCopy);
                detail = LastFaultDetail();
            } else {
                pravix::Error error;
                {
                    pravix::TargetFile out;
                    EXPECT_FALSE(out.open(file, error));
                }
                EXPECT_EQ(error.code, pravix::Code::FileNoOldCopy);
                detail = pravix::errorText(error, pravix::Language::English);
            }
            targetfiles::setStepHook(nullptr);
            const std::string cut = "cut short from " + std::to_string(kOld.size()) + " to 1000 bytes";
            EXPECT_NE(detail.find(cut), std::string::npos) << detail;
            EXPECT_EQ(detail.find(std::strerror(EEXIST)), std::string::npos) << detail;
            EXPECT_TRUE(readFile(file) == kOld.substr(0, 1000)) << "the file was written";
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"grid.gsb", "link.gsb"}));
        }
}
