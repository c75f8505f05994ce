// How the settings file is replaced: through a symbolic link to the file it names, synced before
// the rename and the folder after it; under a lock held across read, change and replace, so that
// concurrent writers lose nothing; bounded waits for a lock another program holds; nothing left
// by a killed writer; the mode bits kept and a write-protected file refused for an ordinary user.
// And the one rule the whole-file writer and the engine's writer keep for their temporary files,
// each run against the same folders: what a sweep removes, the mode a temporary file is made with,
// the umask left alone, a folder that cannot be synced after the rename.
#include "foundation/iniFunc.h"
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/targetLock.h"
#include "tempDir.h"
#include "namingWays.h"
#include "twoWriters.h"
#include "../common/fileCreation.h"
#include "../common/fileLocks.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"
#include "../common/syncRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(IniSafeWrite, SettingsFileIsSyncedBeforeTheRenameAndItsFolderAfterIt)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    for (int round = 0; round < 2; ++round) { // new file (given its name), then an existing one
        SCOPED_TRACE(round);
        syncrecorder::start();
        ASSERT_TRUE(writeIniString("A", "x", std::to_string(round), f));
        EXPECT_EQ(syncrecorder::joined(syncrecorder::stop()),
                  round == 0 ? "fsync(file) name(m.ini) fsync(folder)" : "fsync(file) rename(m.ini) fsync(folder)");
    }
}

TEST(IniSafeWrite, SymbolicLinkIsWrittenThroughAndKept)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "link to a file" : "link to a missing file");
        const std::string link = dir / (exists ? "a.ini" : "b.ini");
        const std::string real = dir / (exists ? "real/a.ini" : "real/b.ini");
        if (exists)
            writeFile(real, "[A]\nx=1\n");
        std::filesystem::create_symlink(exists ? "real/a.ini" : "real/b.ini", link);
        ASSERT_TRUE(writeIniString("A", "x", "2", link));
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(readFile(real), "[A]\nx=2\n");
    }
}

namespace {

// A whole settings file as our writer leaves it: every line complete, each a header or a key.
bool wholeFile(const std::string& text)
{
    if (text.empty() || text.back() != '\n')
        return false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl - pos);
        if (!line.empty() && line.front() != '[' && line.find('=') == std::string::npos)
            return false;
        pos = nl + 1;
    }
    return true;
}

} // namespace

// Two program instances write 200 keys each into one settings file at the same time: every write
// reports success and every key is there afterwards; a third process reading all the while only
// ever sees whole files.
TEST(IniSafeWrite, TwoProcessesWritingTheFileKeepEveryKeyAndReadersSeeWholeFiles)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    const std::string done = dir / "done";
    ASSERT_TRUE(writeIniString("Copyright", "Version", "Morvaskel 7.01", f));
    constexpr int kKeys = 200;
    pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int torn = 0;
        while (::access(done.c_str(), F_OK) != 0)
            torn += !wholeFile(readFile(f));
        ::_exit(torn > 0 ? 1 : 0);
    }
    pid_t writers[2];
    for (int p = 0; p < 2; ++p) {
        writers[p] = ::fork();
        ASSERT_GE(writers[p], 0);
        if (writers[p] == 0) {
            SetFileLockWait(kEventWait); // each waits for the other's saves, which no load makes that long
            int failed = 0;
            for (int k = 0; k < kKeys; ++k)
                failed += !writeIniString("Config", "p" + std::to_string(p) + "k" + std::to_string(k),
                                          std::to_string(k * 7 + p), f);
            ::_exit(failed > 0 ? 1 : 0);
        }
    }
    for (pid_t w : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(w, &status, 0), w);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
    }
    writeFile(done, "");
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader saw part of a file";
    int missing = 0;
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < kKeys; ++k)
            missing += getIniString("Config", "p" + std::to_string(p) + "k" + std::to_string(k), f) !=
                       std::to_string(k * 7 + p);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(getIniString("Copyright", "Version", f), "Morvaskel 7.01");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"done", "m.ini"}));
}

// A writer killed when its data are written and not yet renamed leaves the old file and nothing
// else (no temporary file, nothing of its lock); files named like temporary files of earlier
// versions tell nothing about who made them and stay, as the user's own files do.
TEST(IniSafeWrite, KilledWriterLeavesTheOldFileAndNoTemporaryFile)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    writeFile(f, "[Config]\nGradient=015\n");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        syncrecorder::beforeFileSync() = [] { ::raise(SIGKILL); };
        writeIniString("Config", "Gradient", "099", f);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not stopped";
    EXPECT_EQ(readFile(f), "[Config]\nGradient=015\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"m.ini"}));

    // Names of earlier versions' temporary files tell nothing about a file: they stay.
    for (const char* name : {".mvk_tmp_Ab12Cd", ".mvkAb3xY9", ".mvkLive01", ".mvk_tmp_Ab12Cd.txt", ".mvk12345", "notes"})
        writeFile(dir / name, "x");
    const int live = ::open((dir / ".mvkLive01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ASSERT_TRUE(writeIniString("Config", "Gradient", "020", f));
    ::close(live);
    EXPECT_EQ(getIniString("Config", "Gradient", f), "020");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".mvk12345", ".mvkAb3xY9", ".mvkLive01", ".mvk_tmp_Ab12Cd",
                                                            ".mvk_tmp_Ab12Cd.txt", "m.ini", "notes"}));
}

// A file another program keeps locked: the writer waits until its wait runs out (as the windows
// are served), then fails as "in use" and the file keeps its content. Then the holder lets go and
// the next write goes through.
TEST(IniSafeWrite, FileLockedByAnotherProgramFailsAsInUseAfterTheWait)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    writeFile(f, "[Config]\nGradient=015\n");
    LockHolder holder(f);
    ASSERT_TRUE(holder.holding());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "settings writer" : "whole-file writer");
        const twowriters::WaitRunsOut wait;
        const bool written = round == 0 ? writeIniString("Config", "Gradient", "099", f)
                                        : writeWholeFile(f, "[Config]\nGradient=099\n");
        EXPECT_FALSE(written);
        EXPECT_EQ(LastWriteFault(), WriteFault::InUse);
        EXPECT_EQ(wait.served(), 1) << "not waited for";
        EXPECT_EQ(readFile(f), "[Config]\nGradient=015\n");
    }
    holder.release();
    EXPECT_TRUE(writeIniString("Config", "Gradient", "020", f));
    EXPECT_EQ(LastWriteFault(), WriteFault::None);
    EXPECT_EQ(readFile(f), "[Config]\nGradient=020\n");
}

// As an ordinary user: a write-protected settings file is refused and stays as it was; the mode
// bits of a writable one stay, a set-group-ID bit among them (writing clears that bit, so it is set
// once the data are in).
TEST(IniSafeWrite, OrdinaryUserKeepsModeBitsAndCannotWriteAProtectedFile)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    struct Case {
        const char* what;
        mode_t mode;
        bool written;
    };
    const Case cases[] = {
        {"write-protected", 0444, false},
        {"set-group-ID, group-executable", 02775, true},
        {"private", 0600, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = user / ("s" + std::to_string(n++) + ".ini");
        const int result = user.run([&]() -> int {
            writeFile(f, "[Config]\nGradient=015\n");
            if (::chmod(f.c_str(), c.mode) != 0)
                return 10;
            const bool written = writeIniString("Config", "Gradient", "020", f);
            struct stat st {};
            if (::stat(f.c_str(), &st) != 0)
                return 11;
            if (written != c.written)
                return 1;
            if ((st.st_mode & 07777) != c.mode)
                return 2;
            if (readFile(f) != (c.written ? "[Config]\nGradient=020\n" : "[Config]\nGradient=015\n"))
                return 3;
            if (!c.written && LastWriteFault() != WriteFault::WriteProtected)
                return 4;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1 result, 2 mode, 3 content, 4 fault; 10, 11, -1 set-up";
    }
}

namespace {

using namespace twowriters;

// Where a writer is killed: when its data are written and not yet synced, on a file system without
// anonymous files (its temporary file has had its name from the start); or when its anonymous
// temporary file has been named for the rename and is not yet renamed.
enum class KilledAt { BeforeTheSync, BeforeTheRename };

// Leaves in the folder the temporary file of a writer killed there; answers its name ("" when none
// was left).
std::string leaveTemporary(const Writer& writer, const std::string& folder, KilledAt killedAt = KilledAt::BeforeTheSync)
{
    // Only a file that replaces another is named for a rename (a new file gets the target's name).
    if (killedAt == KilledAt::BeforeTheRename && !std::filesystem::exists(folder + "t.dat"))
        writeFile(folder + "t.dat", "the old file");
    const std::vector<std::string> before = namesIn(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        if (killedAt == KilledAt::BeforeTheSync) {
            filecreation::noAnonymousFiles() = true;
            syncrecorder::beforeFileSync() = [] { ::raise(SIGKILL); };
        } else {
            syncrecorder::beforeRename() = [] { ::raise(SIGKILL); };
        }
        writer.write(folder + "t.dat", "new picture");
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
        return {};
    std::vector<std::string> left;
    for (const std::string& name : namesIn(folder))
        if (std::find(before.begin(), before.end(), name) == before.end())
            left.push_back(name);
    return left.size() == 1 ? left[0] : std::string();
}

std::string leaveTemporary(const Writer& writer, const TempDir& dir, KilledAt killedAt = KilledAt::BeforeTheSync)
{
    return leaveTemporary(writer, dir.path(), killedAt);
}

// Sets a file's modification time that many seconds back from now.
void makeAged(const std::string& path, std::time_t seconds)
{
    const struct timespec times[2] = {{std::time(nullptr) - seconds, 0}, {std::time(nullptr) - seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Sets a file's (or a link's own) times to a day in 2020.
void makeOld(const std::string& path)
{
    const struct timespec times[2] = {{1590969600, 0}, {1590969600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// Each writer's sweep removes the stale temporary files both writers leave, and nothing else: not
// one that is young, locked by a live writer, owned by another user, a link, or a copy the user put
// under its name, and none of the user's files named like temporary files of this or earlier
// versions, however old. Of a stale one that has another name, only its temporary name goes: the
// data stay at the other. A stale file of ours at a pending name (".mvk~" and eight letters or
// digits, which a writer killed before its file's name carried its check leaves: empty, mode 0600)
// goes too, where it has no other name.
TEST(TemporaryFiles, BothWritersSweepTheirStaleTemporariesAndNothingElse)
{
    for (const Writer& sweeper : kWriters) {
        SCOPED_TRACE(sweeper.name);
        TempDir dir;
        std::vector<std::string> stale;
        for (const Writer& maker : kWriters)
            stale.push_back(leaveTemporary(maker, dir));
        std::vector<std::string> kept;
        for (int i = 0; i < 6; ++i)
            kept.push_back(leaveTemporary(kWriters[i % 2], dir));
        for (const std::string& name : stale)
            ASSERT_FALSE(name.empty()) << "no temporary file was left";
        for (const std::string& name : kept)
            ASSERT_FALSE(name.empty()) << "no temporary file was left";
        for (const std::string& name : stale)
            makeOld(dir / name);
        // kept[0] stays as young as it was left.
        const std::string& locked = kept[1];
        const std::string& linked = kept[2];
        const std::string& foreign = kept[3];
        const std::string& copied = kept[4];
        const std::string& link = kept[5];
        for (const std::string& name : {locked, linked})
            makeOld(dir / name);
        ASSERT_EQ(::link((dir / linked).c_str(), (dir / "keep.dat").c_str()), 0);
        if (::geteuid() == 0) { // another user's (only root can give a file away)
            ASSERT_EQ(::chown((dir / foreign).c_str(), 65534, 65534), 0);
            makeOld(dir / foreign);
        }
        writeFile(dir / "copy.dat", readFile(dir / copied));
        ASSERT_EQ(::unlink((dir / copied).c_str()), 0);
        ASSERT_EQ(::rename((dir / "copy.dat").c_str(), (dir / copied).c_str()), 0);
        makeOld(dir / copied);
        ASSERT_EQ(::rename((dir / link).c_str(), (dir / "mine.dat").c_str()), 0);
        ASSERT_EQ(::symlink("mine.dat", (dir / link).c_str()), 0);
        makeOld(dir / link);
        makeOld(dir / "mine.dat");
        // The user's own files of the names earlier versions used, and one that only looks like ours.
        std::string forged = stale[0];
        forged.back() = forged.back() == 'a' ? 'b' : 'a';
        for (const std::string& name : {std::string(".mvkbackup"), std::string(".mvkconfig"), std::string(".mvknotes1"),
                                        std::string(".mvk_tmp_Ab12Cd"), std::string(".t.dat.Qw12Er"), forged}) {
            writeFile(dir / name, "the user's");
            makeOld(dir / name);
        }
        // Pending names, each empty and 0600 as its writer made it: a stale one, a stale one of two
        // names, a young one, one a writer holds.
        for (const char* name : {".mvk~Pend1234", ".mvk~Pend5678", ".mvk~Pend9abc", ".mvk~PendHeld"}) {
            writeFile(dir / name, "");
            ASSERT_EQ(::chmod((dir / name).c_str(), 0600), 0);
        }
        ASSERT_EQ(::link((dir / ".mvk~Pend5678").c_str(), (dir / "pending.dat").c_str()), 0);
        for (const char* name : {".mvk~Pend1234", ".mvk~Pend5678", ".mvk~PendHeld"})
            makeOld(dir / name);
        LockHolder holder(dir / locked);
        ASSERT_TRUE(holder.holding());
        LockHolder pendingHolder(dir / ".mvk~PendHeld");
        ASSERT_TRUE(pendingHolder.holding());
        std::vector<std::string> expected = namesIn(dir.path());
        for (const std::string& name : stale)
            expected.erase(std::find(expected.begin(), expected.end(), name));
        expected.erase(std::find(expected.begin(), expected.end(), linked));
        expected.erase(std::find(expected.begin(), expected.end(), ".mvk~Pend1234"));
        expected.push_back("t.dat");
        std::sort(expected.begin(), expected.end());

        ASSERT_EQ(sweeper.write(dir / "t.dat", "the new file"), Outcome::Written);
        EXPECT_EQ(namesIn(dir.path()), expected);
        EXPECT_EQ(readFile(dir / "t.dat"), "the new file");
        EXPECT_EQ(readFile(dir / ".mvkbackup"), "the user's");
        EXPECT_EQ(readFile(dir / "mine.dat"), "new picture");
        EXPECT_EQ(readFile(dir / "keep.dat"), "new picture") << "the other name of a swept one lost its data";
    }
}

// A temporary file is private when it comes into being, also where it has a name from the start,
// whatever the umask: no other user can open it and read the new content of a private file. The
// process's umask is never changed, not even for a moment; a new file still gets 0666 less it.
TEST(TemporaryFiles, MadePrivateWithTheUmaskLeftAlone)
{
    const mode_t saved = ::umask(0);
    for (const Writer& writer : kWriters)
        for (bool anonymous : {true, false})
            for (mode_t mask : {mode_t(0), mode_t(027)}) {
                SCOPED_TRACE(std::string(writer.name) + (anonymous ? ", anonymous" : ", named") +
                             (mask == 0 ? ", umask 0" : ", umask 027"));
                TempDir dir;
                writeFile(dir / "private.dat", "old");
                ASSERT_EQ(::chmod((dir / "private.dat").c_str(), 0600), 0);
                ::umask(mask);
                filecreation::noAnonymousFiles() = !anonymous;
                filecreation::umaskChanges() = 0;
                filecreation::start();
                const bool privateWritten = writer.write(dir / "private.dat", "new") == Outcome::Written;
                const bool newWritten = writer.write(dir / "new.dat", "new") == Outcome::Written;
                const std::vector<unsigned> births = filecreation::stop();
                filecreation::noAnonymousFiles() = false;
                EXPECT_TRUE(privateWritten && newWritten);
                EXPECT_EQ(filecreation::umaskChanges().load(), 0) << "the process umask was changed";
                EXPECT_EQ(births.size(), 2u) << "a new file for each write";
                for (unsigned mode : births)
                    EXPECT_EQ(mode, 0600u) << std::oct << mode;
                struct stat st {};
                ASSERT_EQ(::stat((dir / "private.dat").c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u);
                ASSERT_EQ(::stat((dir / "new.dat").c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << std::oct << (st.st_mode & 07777);
                EXPECT_EQ(readFile(dir / "private.dat"), "new");
                EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"new.dat", "private.dat"}));
            }
    ::umask(saved);
}

// Once the new file is renamed into place the write has happened: a folder that cannot be synced
// then does not turn it into a failure.
TEST(TemporaryFiles, FolderThatCannotBeSyncedAfterTheRenameLeavesTheWriteDone)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        writeFile(dir / "t.dat", "old");
        syncrecorder::start();
        syncrecorder::folderSyncFails() = true;
        const bool written = writer.write(dir / "t.dat", "new") == Outcome::Written;
        syncrecorder::folderSyncFails() = false;
        EXPECT_EQ(syncrecorder::joined(syncrecorder::stop()), "fsync(file) rename(t.dat) fsync(folder)");
        EXPECT_TRUE(written);
        EXPECT_EQ(readFile(dir / "t.dat"), "new");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"t.dat"});
    }
    EXPECT_EQ(LastWriteFault(), WriteFault::None);
}

// A leftover goes with the next write in its folder once it is an hour old, not before; also one
// that a writer killed after naming its anonymous file for the rename left.
TEST(TemporaryFiles, LeftoversGoOnceAnHourOld)
{
    struct Leftover {
        const char* what;
        KilledAt killedAt;
        std::time_t age;
        bool swept;
    };
    const Leftover leftovers[] = {
        {"named from the start, 30 minutes old", KilledAt::BeforeTheSync, 30 * 60, false},
        {"named from the start, 59 minutes old", KilledAt::BeforeTheSync, 59 * 60, false},
        {"named from the start, an hour old", KilledAt::BeforeTheSync, 60 * 60, true},
        {"named from the start, two hours old", KilledAt::BeforeTheSync, 120 * 60, true},
        {"named for the rename, 30 minutes old", KilledAt::BeforeTheRename, 30 * 60, false},
        {"named for the rename, two hours old", KilledAt::BeforeTheRename, 120 * 60, true},
    };
    for (const Writer& sweeper : kWriters) {
        SCOPED_TRACE(std::string("swept by the ") + sweeper.name);
        TempDir dir;
        std::vector<std::string> names;
        int n = 0;
        for (const Leftover& leftover : leftovers) {
            names.push_back(leaveTemporary(kWriters[n++ % 2], dir, leftover.killedAt));
            ASSERT_FALSE(names.back().empty()) << leftover.what << ": no temporary file was left";
        }
        for (size_t i = 0; i < names.size(); ++i)
            makeAged(dir / names[i], leftovers[i].age);
        ASSERT_EQ(sweeper.write(dir / "t.dat", "the new file"), Outcome::Written);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::filesystem::exists(dir / names[i]), !leftovers[i].swept) << leftovers[i].what;
    }
}

namespace {

std::string g_writersFolder;
int g_otherLockRefused = -1;

// Finds the writer's temporary file (anonymous, or at a name of ours) among the process's open
// files and tries to lock it through a file of its own, as another process would.
void tryToLockTheTemporary()
{
    g_otherLockRefused = -1;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (ec || (target.rfind(g_writersFolder + "#", 0) != 0 && target.rfind(g_writersFolder + ".mvk~", 0) != 0))
            continue;
        const int other = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        if (other < 0)
            return;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        g_otherLockRefused = ::fcntl(other, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
        ::close(other);
        return;
    }
}

} // namespace

// A writer holds a lock on its temporary file while it writes, anonymous or named: another open
// file of it (through /proc/self/fd) cannot lock it, so no sweep takes it, and a writer that finds
// it at a new target's name waits for it.
TEST(TemporaryFiles, AWriterHoldsItsTemporaryLocked)
{
    for (const namingways::Way& way : {namingways::kWays[0], namingways::kWays[1]})
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(way.what) + ", " + writer.name);
            namingways::Scope naming(way);
            TempDir dir;
            g_writersFolder = dir.path();
            syncrecorder::beforeFileSync() = &tryToLockTheTemporary;
            const bool written = writer.write(dir / "t.dat", "new") == Outcome::Written;
            syncrecorder::beforeFileSync() = nullptr;
            EXPECT_TRUE(written);
            EXPECT_EQ(g_otherLockRefused, 1) << "-1: no temporary file found; 0: it was not locked";
        }
}

// A temporary file that cannot be given its name (its name that carries its check, or the target's
// name by rename: the rename fails) is not left behind: the save fails, the old file (or none)
// stays, and nothing else is in the folder.
TEST(TemporaryFiles, ATemporaryThatCannotBeNamedIsNotLeftBehind)
{
    struct Case {
        const char* what;
        bool anonymous;
        bool exists;
        int failingRename; // the first or the second rename of the save
    };
    const Case cases[] = {
        {"a named new file, its checked name", false, false, 1},
        {"a named file, its checked name", false, true, 1},
        {"a named file, the rename into place", false, true, 2},
        {"an anonymous file, the rename into place", true, true, 1},
    };
    for (const Case& c : cases)
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(c.what) + ", " + writer.name);
            namingways::Scope naming(c.anonymous ? namingways::kWays[0] : namingways::kWays[1]);
            TempDir dir;
            if (c.exists)
                writeFile(dir / "t.dat", "old");
            syncrecorder::failRename() = c.failingRename;
            const Outcome outcome = writer.write(dir / "t.dat", "new");
            syncrecorder::failRename() = 0;
            EXPECT_EQ(outcome, Outcome::Failed) << nameOf(outcome);
            if (c.exists) {
                EXPECT_EQ(readFile(dir / "t.dat"), "old");
                EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"t.dat"});
            } else {
                EXPECT_TRUE(namesIn(dir.path()).empty());
            }
        }
}

// A folder is swept once in a run: a leftover left there after its first write stays through later
// writes of the run; a new folder in the place of a removed one (its inode maybe reused) is swept at
// its first write.
TEST(TemporaryFiles, AFolderIsSweptOnceInARun)
{
    TempDir dir;
    const std::string folder = dir / "work/";
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "a new folder in the place of the first" : "the first folder");
        std::filesystem::remove_all(folder);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string before = leaveTemporary(kWriters[0], folder);
        ASSERT_FALSE(before.empty());
        makeOld(folder + before);
        ASSERT_EQ(kWriters[1].write(folder + "first.dat", "first"), Outcome::Written);
        EXPECT_FALSE(std::filesystem::exists(folder + before)) << "not swept at the folder's first write";
        const std::string after = leaveTemporary(kWriters[1], folder);
        ASSERT_FALSE(after.empty());
        makeOld(folder + after);
        for (const Writer& writer : kWriters)
            ASSERT_EQ(writer.write(folder + "t.dat", "later"), Outcome::Written);
        EXPECT_TRUE(std::filesystem::exists(folder + after)) << "swept again in the same run";
    }
}
