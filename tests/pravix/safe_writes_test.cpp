// What the writers do to the target beyond its contents: exclusive locking of a read-modify-write,
// the order of sync and rename, no temporary file left behind, the user's permission bits, umask
// and symbolic links, long names. Also the refused threading switch and the ASCII read buffer.
#include "ntv2_io.h"
#include "platform/targetfiles/targetLock.h"
#include "pravix.h"
#include "pravix_test_util.h"
#include "../common/eventWait.h"
#include "../common/fileLocks.h"
#include "../common/ordinaryUser.h"
#include "../common/processMemory.h"
#include "../common/require.h"
#include "../common/syncRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <new>
#include <set>
#include <thread>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pravix;
using namespace pravixtest;

// Replaced global allocation functions (malloc and free underneath, which GCC flags wrongly).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The largest single allocation while `g_watchAllocations` is on.
namespace {
std::atomic<bool> g_watchAllocations{false};
std::atomic<size_t> g_largestAllocation{0};
} // namespace

void* operator new(size_t size)
{
    if (g_watchAllocations && size > g_largestAllocation)
        g_largestAllocation = size;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

class SafeWrites : public ::testing::Test {
protected:
    // A writer waits for a lock another holds up to a time no load reaches: the tests end each such
    // wait by letting go (the one that wants it run out moves the waits' clock on).
    void SetUp() override
    {
        setdllinit();
        setlanguage(2);
        savedWait = lockWait();
        setLockWait(kEventWait);
    }
    void TearDown() override { setLockWait(savedWait); }
    decltype(lockWait()) savedWait{};
    const std::string nested = sample("nested.gsb");
    TempDir dir;
};

std::set<std::string> filesIn(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// A binary file with one 1 x 1 degree top-level grid named `name` at (lon, lat) degrees.
std::string oneGrid(const std::string& name, int lon, int lat)
{
    Craft c;
    c.grids[0].name = name;
    c.grids[0].sLat = lat * 3600.0;
    c.grids[0].nLat = (lat + 1) * 3600.0;
    c.grids[0].eLong = -(lon + 1) * 3600.0;
    c.grids[0].wLong = -lon * 3600.0;
    return c.bytes();
}

std::string gridNames(const std::string& path)
{
    LoadedFile loaded;
    Error error;
    EXPECT_TRUE(loadFile(path, FileKind::Binary, false, loaded, error)) << errorText(error, Language::English);
    std::string names;
    for (const SubGrid& g : loaded.file.grids)
        names += trimmed(g.name) + " ";
    return names;
}

} // namespace

// Two processes import disjoint grids into the same target at the same time: every grid arrives.
TEST_F(SafeWrites, ConcurrentImportsIntoOneTargetLoseNothing)
{
    const std::string target = dir / "target.gsb";
    writeBytes(target, oneGrid("BASE", 0, 0));
    constexpr int kPerProcess = 12;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i)
            writeBytes(dir / ("g" + std::to_string(p) + "_" + std::to_string(i) + ".gsb"),
                       oneGrid("P" + std::to_string(p) + "G" + std::to_string(i), 10 + 2 * i, 10 + 2 * p));
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            int failures = 0;
            for (int i = 0; i < kPerProcess; ++i) {
                std::string source = dir / ("g" + std::to_string(p) + "_" + std::to_string(i) + ".gsb");
                uint16_t number = 0;
                failures += convntvbin2gridimport(source.c_str(), target.c_str(), 1, &number, 1) == 0;
            }
            ::_exit(failures);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an import failed";
    }
    std::string names = gridNames(target);
    EXPECT_EQ(names.find("BASE "), 0u) << names;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i) {
            std::string name = "P" + std::to_string(p) + "G" + std::to_string(i) + " ";
            EXPECT_NE(names.find(name), std::string::npos) << name << "missing in " << names;
        }
}

// An import reads the target through the lock it holds, not by its name again: the target's folder
// renamed while the import waits for another writer (its request for the lock queued) does not stop
// it, and the grid arrives in the file in the renamed folder.
TEST_F(SafeWrites, AnImportReadsTheTargetThroughItsLock)
{
    const std::string folder = dir / "project";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/target.gsb";
    writeBytes(target, oneGrid("BASE", 0, 0));
    writeBytes(dir / "new.gsb", oneGrid("NEW", 10, 10));
    LockHolder holder(target);
    ASSERT_TRUE(holder.holding());
    struct stat held {};
    ASSERT_EQ(::stat(target.c_str(), &held), 0);
    int32_t imported = 0;
    std::atomic<bool> done{false};
    std::thread importing([&] {
        uint16_t number = 0;
        imported = convntvbin2gridimport((dir / "new.gsb").c_str(), target.c_str(), 1, &number, 1);
        done = true;
    });
    bool waited = false;
    for (const auto until = std::chrono::steady_clock::now() + kEventWait;
         !done && std::chrono::steady_clock::now() < until;)
        if (requestQueuedOn(held)) {
            waited = true;
            break;
        } else {
            ::usleep(1000);
        }
    const bool renamed = ::rename(folder.c_str(), (folder + ".moved").c_str()) == 0;
    holder.release();
    importing.join();
    ASSERT_TRUE(waited) << "the import did not wait for the lock";
    ASSERT_TRUE(renamed);
    EXPECT_NE(imported, 0) << lastError();
    EXPECT_EQ(gridNames(folder + ".moved/target.gsb"), "BASE NEW ");
}

// While someone who may write the target holds a write lock on it (as a writer does), the writer
// waits for it (its request for the lock queued), and so it does for a reader's read lock (an
// flock beside it, which anyone who may read the file can take, counts for nothing); once the lock
// is let go, it writes. While it writes, the writer holds a write lock on the target that others
// see.
TEST_F(SafeWrites, WriterWaitsForALockOnTheTargetAndHoldsOneWhileWriting)
{
    const std::string target = dir / "target.gsb";
    writeBytes(target, "old");
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    for (const bool byWriter : {true, false}) {
        SCOPED_TRACE(byWriter ? "a write lock of a writer" : "a reader's read lock and flock");
        writeBytes(target, "old");
        const int fd = ::open(target.c_str(), byWriter ? O_RDWR : O_RDONLY);
        ASSERT_GE(fd, 0);
        lock.l_type = byWriter ? F_WRLCK : F_RDLCK;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        if (!byWriter) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }
        struct stat held {};
        ASSERT_EQ(::fstat(fd, &held), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fd); // the lock belongs to the parent's open file, which the child shares
            ::_exit(convntvbin2gridexport(nested.c_str(), target.c_str(), 1) != 0 ? 0 : 1);
        }
        // Until the writer asks to wait for the lock, or has ended.
        int status = 0;
        bool ended = false;
        bool queued = false;
        for (const auto until = std::chrono::steady_clock::now() + kEventWait;
             !queued && !ended && std::chrono::steady_clock::now() < until;) {
            queued = requestQueuedOn(held);
            ended = !queued && ::waitpid(child, &status, WNOHANG) == child;
            if (!queued && !ended)
                ::usleep(1000);
        }
        EXPECT_TRUE(queued) << "the writer did not wait for the lock";
        EXPECT_EQ(readBytes(target), "old");
        ::close(fd);
        if (!ended) {
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(gridNames(target), "PARENT1 ");
    }

    // During a write (seen from the event hook) the target is locked for others.
    static std::string s_target;
    static int s_lockedDuringWrite;
    s_target = target;
    s_lockedDuringWrite = -1;
    pravix_seteventhook(
        [](void*) {
            int other = ::open(s_target.c_str(), O_RDONLY);
            struct flock held {};
            held.l_type = F_WRLCK;
            held.l_whence = SEEK_SET;
            s_lockedDuringWrite = other >= 0 && ::fcntl(other, F_OFD_GETLK, &held) == 0 && held.l_type == F_WRLCK;
            ::close(other);
        },
        nullptr);
    seteventloop(1);
    EXPECT_NE(convntvbin2ascii(nested.c_str(), target.c_str()), 0) << lastError();
    seteventloop(0);
    pravix_seteventhook(nullptr, nullptr);
    EXPECT_EQ(s_lockedDuringWrite, 1);
}

// The data reach the disk before the rename (or, for a new file, before it gets its name), and the
// rename before success is reported.
TEST_F(SafeWrites, TargetIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    const std::string target = dir / "t.gsb";
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        syncrecorder::start();
        ASSERT_NE(convntvbin2gridexport(nested.c_str(), target.c_str(), 1), 0) << lastError();
        std::vector<std::string> calls = syncrecorder::stop();
        EXPECT_EQ(syncrecorder::joined(calls),
                  exists ? "fsync(file) rename(t.gsb) fsync(folder)" : "fsync(file) name(t.gsb) fsync(folder)");
    }
}

// A large file is synced in the background as it is written (the final sync then has little to
// do); what counts stays as for a small file: the whole file is synced before the rename, no sync
// runs after it, a restarted write holds only what came after the restart, and a write given up
// leaves the old file as it was and no temporary file. A sync of the helper that fails fails the
// write (the last sync would not hear of the error again).
TEST_F(SafeWrites, ALargeFileIsSyncedWhileWrittenAndWhollyBeforeTheRename)
{
    const std::string target = dir / "big.gsa";
    writeBytes(target, "old");
    constexpr size_t kPiece = size_t(1) << 20;
    std::string piece(kPiece, '\0');
    auto write = [&](TargetFile& out, size_t pieces, char salt) {
        for (size_t i = 0; i < pieces; ++i) {
            for (size_t k = 0; k < kPiece; k += 4096)
                piece[k] = char(salt + i + k / 4096);
            Error error;
            ASSERT_TRUE(out.write(piece.data(), piece.size(), error)) << errorText(error, Language::English);
        }
    };
    auto expected = [&](size_t pieces, char salt) {
        std::string all;
        for (size_t i = 0; i < pieces; ++i) {
            for (size_t k = 0; k < kPiece; k += 4096)
                piece[k] = char(salt + i + k / 4096);
            all += piece;
        }
        return all;
    };
    {
        SCOPED_TRACE("given up");
        TargetFile out;
        Error error;
        ASSERT_TRUE(out.open(target, error));
        write(out, 70, 'a');
    }
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"big.gsa"});
    {
        SCOPED_TRACE("a helper's sync fails");
        syncrecorder::failFileSync() = 1;
        TargetFile out;
        Error error;
        ASSERT_TRUE(out.open(target, error));
        write(out, 70, 'a');
        EXPECT_FALSE(out.commit(error));
        EXPECT_EQ(error.code, Code::FileWrite);
        syncrecorder::failFileSync() = 0;
    }
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"big.gsa"});
    {
        SCOPED_TRACE("restarted");
        syncrecorder::start();
        TargetFile out;
        Error error;
        ASSERT_TRUE(out.open(target, error));
        write(out, 70, 'b');
        ASSERT_TRUE(out.restart(error));
        write(out, 80, 'c');
        ASSERT_TRUE(out.commit(error)) << errorText(error, Language::English);
        const std::vector<std::string> calls = syncrecorder::stop();
        ASSERT_GE(calls.size(), 4u);
        EXPECT_GE(std::count(calls.begin(), calls.end(), "fsync(file)"), 3) << syncrecorder::joined(calls);
        EXPECT_EQ(syncrecorder::joined({calls.end() - 3, calls.end()}), "fsync(file) rename(big.gsa) fsync(folder)");
    }
    EXPECT_TRUE(readBytes(target) == expected(80, 'c')) << "the file is not what was written after the restart";
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"big.gsa"});
}

// The helper syncs a large file every 32 MiB written, not at every buffer once a sync is done: 80
// MiB written a piece at a time, each sync of the helper ended before the next piece (its thread
// gone), take at most three syncs of the helper besides the last one.
TEST_F(SafeWrites, TheHelperSyncsALargeFileOncePer32MiB)
{
    const std::string target = dir / "big.gsa";
    const std::string piece(size_t(1) << 20, 'n');
    syncrecorder::start();
    {
        TargetFile out;
        Error error;
        ASSERT_TRUE(out.open(target, error));
        const int threads = threadsOfThisProcess();
        for (int i = 0; i < 80; ++i) {
            ASSERT_TRUE(out.write(piece.data(), piece.size(), error));
            const auto until = std::chrono::steady_clock::now() + kEventWait;
            while (threadsOfThisProcess() > threads && std::chrono::steady_clock::now() < until)
                ::usleep(1000);
        }
        ASSERT_TRUE(out.commit(error)) << errorText(error, Language::English);
    }
    const std::vector<std::string> calls = syncrecorder::stop();
    const auto syncs = std::count(calls.begin(), calls.end(), "fsync(file)");
    EXPECT_GE(syncs, 2) << "the helper never synced";
    EXPECT_LE(syncs, 4) << syncs - 1 << " syncs of the helper";
    EXPECT_EQ(fs::file_size(target), 80u << 20);
}

// A helper's sync that fails slowly, still running when the write is committed: the commit waits for
// it, fails, and the target stays as it was, with nothing beside it.
TEST_F(SafeWrites, ACommitWaitsForASlowFailingSyncOfTheHelperAndFails)
{
    const std::string target = dir / "big.gsa";
    writeBytes(target, "old");
    const std::string piece(size_t(1) << 20, 'n');
    syncrecorder::failFileSync() = 1;
    syncrecorder::failedSyncDelayMs() = 500;
    bool committed = true;
    Error error;
    {
        TargetFile out;
        ASSERT_TRUE(out.open(target, error));
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(out.write(piece.data(), piece.size(), error));
        committed = out.commit(error);
    }
    syncrecorder::failedSyncDelayMs() = 0;
    syncrecorder::failFileSync() = 0;
    EXPECT_FALSE(committed);
    EXPECT_EQ(error.code, Code::FileWrite);
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"big.gsa"});
}

// A writer killed half-way leaves no temporary file behind; files named as earlier versions named
// their temporary files tell nothing about who made them and stay (what a sweep removes is tested
// with the whole-file writer's, in the foundation's tests).
TEST_F(SafeWrites, NoTemporaryFileOutlivesItsWriter)
{
    const std::string target = dir / "target.gsa";
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pravix_seteventhook([](void*) { ::raise(SIGKILL); }, nullptr);
        seteventloop(1);
        convntvbin2ascii(nested.c_str(), target.c_str());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion was not interrupted";
    // Names earlier versions gave their temporary files (the short form and the long form), one
    // locked as a live writer locks its own, and files of the user that merely look alike.
    for (const char* name : {".mvkAb3xY9", ".target.gsa.Qw12Er", ".mvkLive01", ".mvkAb3xY9.txt", ".mvk12345", "notes"})
        writeBytes(dir / name, "x");
    int live = ::open((dir / ".mvkLive01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ASSERT_NE(convntvbin2ascii(nested.c_str(), target.c_str()), 0) << lastError();
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{".mvkAb3xY9", ".target.gsa.Qw12Er", ".mvkLive01", ".mvkAb3xY9.txt",
                                                   ".mvk12345", "notes", "target.gsa"}));
    ::close(live);
}

// Permission bits, umask and symbolic links of the target.
TEST_F(SafeWrites, TargetKeepsModeAndLinksAndNewFilesFollowTheUmask)
{
    fs::create_directory(dir.path() / "real");
    struct Case {
        const char* what;
        mode_t umask;
        int oldMode;          // -1: no old file
        const char* link;     // target is a link to this (relative to the target's folder), or nullptr
        mode_t expectedMode;
    };
    const Case cases[] = {
        {"new file, umask 022", 022, -1, nullptr, 0644},
        {"new file, umask 077", 077, -1, nullptr, 0600},
        {"private file", 022, 0600, nullptr, 0600},
        {"group-writable file", 077, 0664, nullptr, 0664},
        {"link to a file in another folder", 022, 0640, "real/file.gsb", 0640},
        {"link to a missing file", 027, -1, "real/missing.gsb", 0640},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir / ("target" + std::to_string(n++) + ".gsb");
        std::string real = target;
        if (c.link) {
            real = dir / c.link;
            fs::remove(real);
            fs::create_symlink(c.link, target);
        }
        if (c.oldMode >= 0) {
            writeBytes(real, "old");
            ASSERT_EQ(::chmod(real.c_str(), mode_t(c.oldMode)), 0);
        }
        mode_t saved = ::umask(c.umask);
        int ok = convntvbin2gridexport(nested.c_str(), target.c_str(), 2);
        ::umask(saved);
        ASSERT_NE(ok, 0) << lastError();
        struct stat st {};
        ASSERT_EQ(::lstat(real.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(gridNames(real), "CHILD1 ");
        if (c.link) {
            ASSERT_EQ(::lstat(target.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), fs::directory_iterator()), 2);
}

// As an ordinary user: a write-protected target is refused with an error that names it and stays as
// it was; a writable one keeps its mode bits, a set-group-ID bit among them (writing clears that
// bit, so it is set once the data are in).
TEST_F(SafeWrites, OrdinaryUserKeepsModeBitsAndCannotWriteAProtectedTarget)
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
    const std::string source = user / "source.gsb"; // where the user can read it
    writeBytes(source, readBytes(nested));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = user / ("t" + std::to_string(n++) + ".gsb");
        const int result = user.run([&]() -> int {
            writeBytes(target, "old");
            if (::chmod(target.c_str(), c.mode) != 0)
                return 10;
            const bool written = convntvbin2gridexport(source.c_str(), target.c_str(), 1) != 0;
            const std::string error = lastError();
            struct stat st {};
            if (::stat(target.c_str(), &st) != 0)
                return 11;
            if (written != c.written)
                return 1;
            if ((st.st_mode & 07777) != c.mode)
                return 2;
            if (c.written ? readBytes(target).size() < 100 : readBytes(target) != "old")
                return 3;
            if (!c.written && error != "The target file \"" + target + "\" is write-protected.")
                return 4;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1 result, 2 mode, 3 content, 4 error text; 10, 11, -1 set-up";
    }
}

// A target another program keeps locked: the writer waits until its wait runs out (as it serves
// the event loop), then fails with an error that says the file is in use, and the target keeps its
// content.
TEST_F(SafeWrites, TargetLockedByAnotherProgramFailsAsInUseAfterTheWait)
{
    const std::string target = dir / "target.gsb";
    writeBytes(target, "old");
    LockHolder holder(target);
    ASSERT_TRUE(holder.holding());
    // The writer every conversion opens its target with (its wait run out at its first pulse: the
    // waits' clock moved on past it).
    const auto saved = lockWait();
    setLockWait(kEventWait);
    int pulses = 0;
    setPulse([&pulses] {
        if (++pulses == 1)
            targetfiles::advanceLockClockForTests(kEventWait);
    });
    Error error;
    bool opened = false;
    {
        TargetFile out;
        opened = out.open(target, error);
    }
    setPulse({});
    setLockWait(saved);
    holder.release();
    EXPECT_FALSE(opened);
    EXPECT_EQ(errorText(error, Language::English), "The target file \"" + target + "\" is in use by another program.");
    EXPECT_EQ(pulses, 1) << "not waited for";
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"target.gsb"});
}

// Any name the file system takes can be a target (the temporary file's name does not grow with it).
TEST_F(SafeWrites, TargetNameOfTheLongestAllowedLength)
{
    for (size_t length : {248u, 255u}) {
        std::string name = std::string(length - 4, 'n') + ".gsb";
        std::string target = dir / name;
        ASSERT_NE(convntvbin2gridexport(nested.c_str(), target.c_str(), 1), 0) << length << ": " << lastError();
        EXPECT_EQ(gridNames(target), "PARENT1 ");
    }
}

TEST(Api, MultithreadingIsRefusedWithAnError)
{
    setdllinit();
    setlanguage(2);
    EXPECT_EQ(setmultithreading(1), 0);
    EXPECT_NE(lastError().find("one thread"), std::string::npos) << lastError();
    EXPECT_NE(setmultithreading(0), 0);
}

// Reading the header of a small ASCII file takes memory in proportion to the file, not 4 MB.
TEST_F(SafeWrites, SmallAsciiReadTakesLittleMemory)
{
    const std::string gsa = dir / "small.gsa";
    ASSERT_NE(convntvbin2ascii(nested.c_str(), gsa.c_str()), 0) << lastError();
    ASSERT_LT(fs::file_size(gsa), 200000u);
    g_largestAllocation = 0;
    g_watchAllocations = true;
    const char* text = nullptr;
    int ok = getntvheader(gsa.c_str(), 1, &text);
    g_watchAllocations = false;
    ASSERT_NE(ok, 0) << lastError();
    EXPECT_LE(g_largestAllocation.load(), fs::file_size(gsa) + 1);
}

// The node memory of a loaded grid goes back to the system when the grid is dropped: ten loads
// and drops of a grid with 8 MiB of node memory leave the resident memory where the first left it.
TEST_F(SafeWrites, AGridsNodeMemoryIsReturnedWhenItIsDropped)
{
    Craft craft;
    CraftGrid& grid = craft.grids[0];
    grid.nLat = 999 * 3600.0; // 1000 x 1000 nodes, two shifts of 4 bytes each kept per node
    grid.eLong = -999 * 3600.0;
    const std::string file = dir / "large.gsb";
    writeBytes(file, craft.bytes());
    long long afterFirst = 0;
    for (int load = 0; load < 10; ++load) {
        ASSERT_NE(setntvbinaryfile(file.c_str()), 0) << lastError();
        ASSERT_NE(setntvbinaryfile(""), 0);
        if (load == 0)
            afterFirst = testmem::statusKiB("VmRSS");
    }
    const long long afterTen = testmem::statusKiB("VmRSS");
    ASSERT_GT(afterFirst, 0);
    EXPECT_LT(afterTen - afterFirst, 4096) << "KiB more after ten loads than after one";
}
