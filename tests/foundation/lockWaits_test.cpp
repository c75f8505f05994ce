// A writer that waits for a file another writer or program holds: a save of the same file started
// inside the wait is in use at once, a lease is waited for, a file replaced meanwhile is taken, the
// wait leaves no thread and no lock behind and takes no signal the application handles, and
// writers of one file each get their turn.

#include "lockTestKit.h"

#include "ntv2.h"
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"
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

namespace {

std::string g_target;
std::unique_ptr<LockHolder> g_otherHolder;
std::string g_innerOutcome;
std::chrono::steady_clock::duration g_innerTook{};
int g_waits = 0;

// Inside the outer save's wait: once, a save of the same file (through `g_inner`); then the other
// process lets the file go.
std::string g_inner;
void saveInsideTheWait(bool engine)
{
    if (g_waits++ != 0)
        return;
    const auto start = std::chrono::steady_clock::now();
    if (engine) {
        pravix::Error error;
        pravix::TargetFile inner;
        const bool open = inner.open(g_inner, error);
        g_innerOutcome = open ? "open" : error.code == pravix::Code::FileInUse ? "in use" : "other";
    } else {
        const bool written = writeWholeFile(g_inner, "inner");
        g_innerOutcome = written ? "written" : LastWriteFault() == WriteFault::InUse ? "in use" : "other";
    }
    g_innerTook = std::chrono::steady_clock::now() - start;
    g_otherHolder.reset();
}

} // namespace

// A save started from inside a save's wait for the same file (the program serves its windows
// there), by its name or by another name of the file, is told at once that the file is in use; the
// waiting save then goes on and reports its own outcome.
TEST(TargetLocks, ASaveOfTheSameFileStartedWhileItWaitsIsInUseAtOnce)
{
    for (bool engine : {false, true})
        for (bool otherName : {false, true}) {
            SCOPED_TRACE(std::string(engine ? "engine's writer" : "whole-file writer") +
                         (otherName ? ", through another name" : ""));
            TempDir dir;
            g_target = dir / "grid.gsb";
            writeFile(g_target, "old");
            g_inner = g_target;
            if (otherName) {
                g_inner = dir / "second.gsb";
                ASSERT_EQ(::link(g_target.c_str(), g_inner.c_str()), 0);
            }
            g_otherHolder = std::make_unique<LockHolder>(g_target);
            ASSERT_TRUE(g_otherHolder->holding());
            g_waits = 0;
            g_innerOutcome.clear();
            LockWait wait(3s);
            bool outer = false;
            if (engine) {
                pravix::setPulse([] { saveInsideTheWait(true); });
                outer = enginesWriter(g_target, "outer") == Outcome::Written;
                pravix::setPulse({});
            } else {
                SetWhileFileLockWaits([] { saveInsideTheWait(false); });
                outer = writeWholeFile(g_target, "outer");
                EXPECT_EQ(LastWriteFault(), WriteFault::None);
                SetWhileFileLockWaits({});
            }
            g_otherHolder.reset();
            EXPECT_TRUE(outer) << "the waiting save did not go on";
            EXPECT_EQ(g_innerOutcome, "in use");
            EXPECT_LT(g_innerTook, 1s) << "the inner save waited";
            EXPECT_EQ(readFile(g_target), "outer");
        }
}

// A file its owner holds a lease on (a non-blocking open fails with EWOULDBLOCK until the lease is
// let go) is in use, waited for, not write-protected; the file stays as it was.
TEST(TargetLocks, ALeasedFileIsInUseNotWriteProtected)
{
    TempDir dir;
    const std::string file = dir / "leased.gsb";
    writeFile(file, "old");
    Background leaseHolder([&] {
        ::signal(SIGIO, SIG_IGN); // told to let go: keeps it until the system takes it
        const int fd = ::open(file.c_str(), O_RDONLY);
        return fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    });
    MVK_REQUIRE(leaseHolder.ready(), "leases on the file system of " + dir.path());
    LockWait wait(300ms);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = writer.write(file, "new");
        EXPECT_EQ(outcome, Outcome::InUse) << nameOf(outcome);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << "not waited for";
    }
    leaseHolder.stop();
    EXPECT_EQ(readFile(file), "old");
}

// A writer that waits for a file whose holder never lets it go takes the file another program puts
// at the name meanwhile, while it waits (it looks at the name every time it serves the windows), and
// writes it: it serves the windows a few times, not the 300 times of its whole wait.
TEST(TargetLocks, AWriterWaitingForAFileThatIsReplacedTakesTheNewOne)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        std::atomic<int> served{0};
        SetWhileFileLockWaits([&served] { ++served; });
        LockWait wait(3s);
        Outcome outcome = Outcome::Failed;
        std::thread waiting([&] { outcome = writer.write(file, "new"); });
        std::this_thread::sleep_for(100ms);
        writeFile(dir / "replacing", "replacing");
        ASSERT_EQ(::rename((dir / "replacing").c_str(), file.c_str()), 0);
        waiting.join();
        SetWhileFileLockWaits({});
        EXPECT_EQ(outcome, Outcome::Written) << nameOf(outcome);
        EXPECT_EQ(readFile(file), "new");
        EXPECT_LT(served.load(), 150) << "the writer sat out its wait for the file that was replaced";
    }
}

namespace {

void endSlowly(targetfiles::Step step)
{
    if (step == targetfiles::Step::WaitEnding)
        std::this_thread::sleep_for(100ms);
}

} // namespace

// A writer whose wait ends (the file held elsewhere the whole time) leaves no thread of its wait
// behind and holds nothing: once the holder lets go, the file is free for anyone. The program's
// windows are served while it waits.
TEST(TargetLocks, AWaitThatEndsLeavesNoThreadAndNoLock)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        int served = 0;
        SetWhileFileLockWaits([&served] { ++served; });
        pravix::setPulse([&served] { ++served; });
        const int threads = threadsOfThisProcess();
        {
            // The wait's helper is slow to end: one the writer did not wait for is still there below.
            StepHookScope slowEnd(&endSlowly);
            LockWait wait(300ms);
            EXPECT_EQ(writer.write(file, "new"), Outcome::InUse);
        }
        SetWhileFileLockWaits({});
        pravix::setPulse({});
        // Again and again (the engine serves its windows at a pace of its own).
        EXPECT_GT(served, writer.write == &wholeFileWriter ? 2 : 0)
            << "the windows were not served while the writer waited";
        EXPECT_EQ(threadsOfThisProcess(), threads) << "a thread of the wait stays";
        holder.release();
        std::this_thread::sleep_for(50ms); // a helper left waiting would take the lock now
        EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "the writer holds the file after its wait";
        EXPECT_EQ(readFile(file), "old");
    }
}

namespace {

void applicationsHandler(int) {}

} // namespace

// The wait takes none of the application's signals: where the application handles every real-time
// signal and blocks SIGUSR1 in its threads, a writer still waits in the kernel's queue and gets the
// file once its holder lets go; the application's handlers stay as it set them, and a SIGUSR1 sent to
// the process while the writer waits stays pending (the wait's helper thread takes no signal: one
// that took it would end the process).
TEST(TargetLocks, TheWaitTakesNoSignalOfTheApplications)
{
    TempDir dir;
    const std::string file = dir / "grid.gsb";
    writeFile(file, "old");
    LockHolder holder(file);
    ASSERT_TRUE(holder.holding());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            struct sigaction mine {};
            mine.sa_handler = &applicationsHandler;
            mine.sa_flags = SA_RESTART;
            if (::sigaction(signal, &mine, nullptr) != 0)
                ::_exit(10);
        }
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        int served = 0;
        SetWhileFileLockWaits([&] {
            if (++served == 3) {
                ::kill(::getpid(), SIGUSR1);
                holder.release(); // the holder's process ends: its lock goes
            }
        });
        SetFileLockWait(10s);
        if (!writeWholeFile(file, "new"))
            ::_exit(1);
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            struct sigaction now {};
            if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != &applicationsHandler ||
                (now.sa_flags & SA_RESTART) == 0)
                ::_exit(2);
        }
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        ::_exit(sigismember(&pending, SIGUSR1) == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the process ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not written once the holder let go, 2 a handler of the application "
                                         "changed, 3 the blocked signal was taken; 10 set-up";
    EXPECT_EQ(readFile(file), "new");
}

// A writer that saves the file again and again, by rename, holding it a millisecond each time (a
// read-modify-write), does not keep a writer with a short wait out: the one that waits is woken when
// the lock is let go and asks for the file now at the name at once, before the other comes back for
// it. 20 saves with a wait of 200 ms each on a tmpfs, none in use (a writer that tried again every
// 10 ms would find the file held at every try, now and then for a whole wait). Where no tmpfs of the
// test's own can be had (a chroot), on the disk: there each save of the other writer holds the file
// for its sync, so the waiter's rounds are fewer and slower, and the waiter is given 2 s.
TEST(TargetLocks, AWriterInATightLoopKeepsNoWaiterOut)
{
    filesystems::OtherFileSystem memory(filesystems::Kind::Tmpfs);
    TempDir dir(memory.ready() ? memory.path() : std::string());
    const std::string file = dir / "shared.ini";
    writeFile(file, "start\n");
    Background saver([file] {
        SetFileLockWait(10s);
        Background::sayReady();
        for (;;)
            (void)addKey(file, "s", 1ms);
        return true;
    });
    ASSERT_TRUE(saver.ready());
    LockWait wait(memory.ready() ? 200ms : 2000ms);
    int inUse = 0;
    for (int i = 0; i < 20; ++i)
        inUse += addKey(file, "w" + std::to_string(i)) == Outcome::InUse ? 1 : 0;
    saver.stop();
    EXPECT_EQ(inUse, 0) << "saves of the waiter found the file in use";
}

namespace {

// Once the target is looked at: the process may open no further file, so the target's open fails
// for want of a descriptor, not for the file's rights.
std::vector<int> g_filled;
void fillDescriptorsWhenLooked(targetfiles::Step step)
{
    if (step != targetfiles::Step::TargetLooked || !g_filled.empty())
        return;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        g_filled.push_back(fd);
}

} // namespace

// An open of the target refused for another reason than its rights (here: no descriptor left) is a
// fault of the save, not "write-protected"; the file stays as it was.
TEST(TargetLocks, AnOpenRefusedForAnotherReasonThanRightsIsNoWriteProtection)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        writeFile(dir / "grid.gsb", "old");
        g_filled.clear();
        WriteFault fault = WriteFault::None;
        pravix::Code code = pravix::Code::None;
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        struct rlimit few = before;
        few.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        {
            StepHookScope hook(&fillDescriptorsWhenLooked);
            if (writer.write == &wholeFileWriter) {
                EXPECT_FALSE(writeWholeFile(dir / "grid.gsb", "new"));
                fault = LastWriteFault();
            } else {
                pravix::Error error;
                pravix::TargetFile out;
                EXPECT_FALSE(out.open(dir / "grid.gsb", error));
                code = error.code;
            }
        }
        for (int fd : g_filled)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &before);
        ASSERT_FALSE(g_filled.empty()) << "the target was not looked at";
        if (writer.write == &wholeFileWriter) {
            EXPECT_EQ(fault, WriteFault::Failed);
        } else {
            EXPECT_EQ(code, pravix::Code::FileLock);
        }
        EXPECT_EQ(readFile(dir / "grid.gsb"), "old");
    }
}

// Three writers of one file, each saving it 1000 times (saves of microseconds on a tmpfs, where
// the test can mount one), with no reader: each gets its turn within its wait, none reports the
// file in use. A writer that waits is woken when the lock is let go and asks for the file now at the
// name at once; one that tried again every few milliseconds would find the file taken each time
// by the writer that just let it go.
TEST(TargetLocks, ThreeWritersOfOneFileEachGetTheirTurn)
{
    constexpr int kSaves = 1000;
    filesystems::OtherFileSystem memory(filesystems::Kind::Tmpfs);
    TempDir dir(memory.ready() ? memory.path() : std::string());
    const std::string file = dir / "shared.ini";
    std::vector<pid_t> children;
    for (int w = 0; w < 3; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            SetFileLockWait(3s);
            int inUse = 0;
            for (int i = 0; i < kSaves; ++i)
                inUse += addKey(file, "w" + std::to_string(w) + "k" + std::to_string(i)) == Outcome::InUse ? 1 : 0;
            ::_exit(std::min(inUse, 200));
        }
        children.push_back(child);
    }
    for (pid_t child : children)
        EXPECT_EQ(exitCodeOf(child), 0) << "saves found the file in use";
    EXPECT_EQ(linesOf(readFile(file)).size(), 3u * kSaves);
}
