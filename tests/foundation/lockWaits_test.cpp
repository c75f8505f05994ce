// A writer that waits for a file another writer or program holds: a save of the same file started
// inside the wait is in use at once, a lease is waited for, a file replaced meanwhile is taken, the
// wait leaves no thread and no lock behind and takes no signal the application handles, and its
// request waits in the kernel's queue. (How soon a waiter gets its turn beside writers that save
// again and again is a benchmark's: bench/targetfiles_writes.cpp.)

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
int g_innerOpened = 0;
bool g_inInner = false;
int g_waits = 0;

// The inner save opening the file (to ask for its lock, and wait for it): counted, and its wait
// cut short (the waits' clock moved on), so that it ends at once.
void countInnerOpens(targetfiles::Step step)
{
    if (step == targetfiles::Step::TargetOpened && g_inInner) {
        ++g_innerOpened;
        targetfiles::advanceLockClockForTests(kEventWait);
    }
}

// Inside the outer save's wait: once, a save of the same file (through `g_inner`); then the other
// process lets the file go.
std::string g_inner;
void saveInsideTheWait(bool engine)
{
    if (g_waits++ != 0)
        return;
    g_inInner = true;
    if (engine) {
        pravix::Error error;
        pravix::TargetFile inner;
        const bool open = inner.open(g_inner, error);
        g_innerOutcome = open ? "open" : error.code == pravix::Code::FileInUse ? "in use" : "other";
    } else {
        const bool written = writeWholeFile(g_inner, "inner");
        g_innerOutcome = written ? "written" : LastWriteFault() == WriteFault::InUse ? "in use" : "other";
    }
    g_inInner = false;
    g_otherHolder.reset();
}

} // namespace

// A save started from inside a save's wait for the same file (the program serves its windows
// there), by its name or by another name of the file, is told at once that the file is in use (it
// does not even open the file to ask for its lock); the waiting save then goes on and reports its
// own outcome.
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
            g_innerOpened = 0;
            g_innerOutcome.clear();
            StepHookScope hook(&countInnerOpens);
            LockWait wait(kEventWait);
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
            EXPECT_EQ(g_innerOpened, 0) << "the inner save opened the file to wait for its lock";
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
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const WaitRunsOut wait;
        const Outcome outcome = writer.write(file, "new");
        EXPECT_EQ(outcome, Outcome::InUse) << nameOf(outcome);
        EXPECT_EQ(wait.served(), 1) << "not waited for";
    }
    leaseHolder.stop();
    EXPECT_EQ(readFile(file), "old");
}

// A writer that waits for a file whose holder never lets it go takes the file another program puts
// at the name meanwhile, while it waits (it looks at the name every time it serves the windows), and
// writes it: at its next look, not at the end of its wait (which runs out at the next serve).
TEST(TargetLocks, AWriterWaitingForAFileThatIsReplacedTakesTheNewOne)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        bool replaced = false;
        const WaitRunsOut wait(2, [&](int served) {
            if (served != 1)
                return;
            writeFile(dir / "replacing", "replacing");
            replaced = ::rename((dir / "replacing").c_str(), file.c_str()) == 0;
        });
        const Outcome outcome = writer.write(file, "new");
        ASSERT_TRUE(replaced) << "the file was not replaced while the writer waited";
        EXPECT_EQ(outcome, Outcome::Written) << nameOf(outcome);
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(wait.served(), 1) << "the writer sat out its wait for the file that was replaced";
    }
}

// A writer whose wait ends (the file held elsewhere the whole time; the wait runs out at the third
// time the windows are served) leaves no thread of its wait behind and holds nothing: once the
// holder lets go, the file is free for anyone. The program's windows are served again and again while
// it waits.
TEST(TargetLocks, AWaitThatEndsLeavesNoThreadAndNoLock)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        const int threads = threadsOfThisProcess();
        int served = 0;
        {
            // The wait's helper ends only once its writer waits for it: one the writer did not wait
            // for is still there below; a helper left waiting for the lock is too.
            StepHookScope slowEnd(&endOnceTheWriterWaits);
            const WaitRunsOut wait(3);
            EXPECT_EQ(writer.write(file, "new"), Outcome::InUse);
            served = wait.served();
        }
        EXPECT_EQ(served, 3) << "the windows were not served while the writer waited";
        EXPECT_EQ(threadsOfThisProcess(), threads) << "a thread of the wait stays";
        holder.release();
        EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "the writer holds the file after its wait";
        EXPECT_EQ(readFile(file), "old");
    }
}

namespace {

void applicationsHandler(int) {}

} // namespace

// The wait takes none of the application's signals: where the application handles every real-time
// signal and blocks SIGUSR1 in its threads, a writer still waits in the kernel's queue (its request
// for the lock is queued there while it waits, so that it is woken as the lock is let go: it does not
// try again now and then) and gets the file once its holder lets go; the application's handlers stay
// as it set them, and a SIGUSR1 sent to the process while the writer waits stays pending (the wait's
// helper thread takes no signal: one that took it would end the process).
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
        bool queued = false;
        struct stat asked {};
        if (::stat(file.c_str(), &asked) != 0)
            ::_exit(10);
        SetWhileFileLockWaits([&] {
            if (++served == 3) {
                ::kill(::getpid(), SIGUSR1);
                queued = waitUntil([&asked] { return requestQueuedOn(asked); });
                holder.release(); // the holder's process ends: its lock goes
            }
        });
        SetFileLockWait(kEventWait);
        if (!writeWholeFile(file, "new"))
            ::_exit(1);
        if (!queued)
            ::_exit(4);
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
                                         "changed, 3 the blocked signal was taken, 4 no request queued in the "
                                         "kernel while the writer waited; 10 set-up";
    EXPECT_EQ(readFile(file), "new");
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
