// How a writer's locks and its wait end: nothing of either outlives the save, whatever ends it. A
// child forked without exec during a save (it shares the save's open files) keeps no lock once the
// save is done; a lock the wait's helper gets just as the write is given up is let go; a wait that
// ends without the lock leaves no descriptor; the helper can be cancelled only inside its request,
// so a helper that ends by itself is never cancelled on its way out; and a write given up while it
// waits is reported as not written, not as a lock that failed.
#include "lockTestKit.h"

#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/replacement.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace locktests;

namespace {

// How many descriptors the process has open now.
int openDescriptors()
{
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++open;
    }
    return open;
}

// A child forked without exec that only sleeps (as a helper process started by fork would), until
// the test ends it; it shares every file the process has open at the fork.
pid_t g_child = -1;
void forkSleeper()
{
    g_child = ::fork();
    if (g_child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;)
            ::pause();
    }
}
void endSleeper()
{
    if (g_child > 0) {
        ::kill(g_child, SIGKILL);
        ::waitpid(g_child, nullptr, 0);
    }
    g_child = -1;
}
void forkOnceAtContent(targetfiles::Step step)
{
    if (step == targetfiles::Step::ContentPart && g_child < 0)
        forkSleeper();
}
// Forked once the target is open, before its lock is asked for: the child shares the file the
// wait's helper asks the lock of.
void forkOnceAtTargetOpened(targetfiles::Step step)
{
    if (step == targetfiles::Step::TargetOpened && g_child < 0)
        forkSleeper();
}

// The helper of a wait has come to its end (its request granted, refused or cancelled).
std::atomic<bool> g_helperEnded{false};
void noteHelperEnd(targetfiles::Step step)
{
    if (step == targetfiles::Step::WaitEnding)
        g_helperEnded = true;
}

// Where the writer's cancellation of its wait meets the grant of the lock: the child forked once
// the target is open (as forkOnceAtTargetOpened), and the helper, its request just granted, waits in
// a cancellation point until the writer stops it, so that it is stopped holding the lock.
std::atomic<bool> g_granted{false};
void holdTheGrantUntilCancelled(targetfiles::Step step)
{
    forkOnceAtTargetOpened(step);
    if (step == targetfiles::Step::WaitGranted) {
        g_granted = true;
        for (;;)
            ::pause();
    }
}

} // namespace

// A child forked (without exec) while a save holds its locks: once the save is done, the file is
// free at once, for anyone's check and for the next save of the same process, whichever way it was
// written and by either writer; also where the lock is the one the wait's helper got (the child
// forked while the writer waited for another program's lock). On every file system at hand.
TEST(LockEnds, AChildForkedDuringASaveKeepsNoLock)
{
    struct Case {
        const char* what;
        bool fileThere;
        bool secondName; // the file has a second name: written in place
        bool waits;      // another program holds the file first; the child is forked while the writer waits
    };
    const Case cases[] = {
        {"a new file", false, false, false},
        {"an existing file, by rename", true, false, false},
        {"a file of two names, in place", true, true, false},
        {"a file of two names another program held, in place", true, true, true},
    };
    for (const FileSystem& fs : fileSystems())
        for (const Case& c : cases)
            for (const Writer& writer : kWriters) {
                SCOPED_TRACE(fs.what + ", " + c.what + ", " + writer.name);
                const auto dir = folderOn(fs);
                const std::string file = dir->path() + "grid.gsb";
                if (c.fileThere)
                    writeFile(file, "old");
                if (c.secondName) {
                    ASSERT_EQ(::link(file.c_str(), (dir->path() + "second.gsb").c_str()), 0);
                }
                std::unique_ptr<LockHolder> holder;
                if (c.waits) {
                    holder = std::make_unique<LockHolder>(file);
                    ASSERT_TRUE(holder->holding());
                }
                Outcome written = Outcome::Failed;
                {
                    const StepHookScope hook(c.waits ? nullptr : &forkOnceAtContent);
                    const WhileWaiting whileWaiting([&holder] {
                        if (g_child < 0 && holder != nullptr) {
                            forkSleeper();
                            holder->release();
                        }
                    });
                    const LockWait wait(kEventWait);
                    written = writer.write(file, "new");
                }
                EXPECT_GT(g_child, 0) << "no child was forked during the save";
                EXPECT_EQ(written, Outcome::Written) << nameOf(written);
                EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "a lock is left on the file";
                {
                    const LockWait atOnce(0ms);
                    const Outcome again = writer.write(file, "again");
                    EXPECT_EQ(again, Outcome::Written) << "the next save: " << nameOf(again);
                }
                endSleeper();
                EXPECT_EQ(readFile(file), "again");
            }

    // Another program lets go as the wait ends, and the wait's end meets the lock's grant: the helper
    // is stopped with the lock just granted (it waits for that in a cancellation point; the wait
    // runs out once it has the lock). A child forked with the file the helper waits on keeps no
    // lock: the save takes the file at its last look and is written, and the file is free after.
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(std::string("the wait's end meets the grant, ") + writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        g_granted = false;
        Outcome written = Outcome::Failed;
        {
            const StepHookScope hook(&holdTheGrantUntilCancelled);
            const WhileWaiting whileWaiting([&holder] {
                holder.release();
                if (g_granted)
                    targetfiles::advanceLockClockForTests(kEventWait);
            });
            const LockWait wait(kEventWait);
            written = writer.write(file, "new");
        }
        ASSERT_GT(g_child, 0) << "no child was forked during the save";
        EXPECT_TRUE(g_granted) << "the helper was not granted the lock";
        EXPECT_EQ(written, Outcome::Written) << nameOf(written);
        EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "the child forked during the save keeps a lock";
        endSleeper();
        EXPECT_EQ(readFile(file), written == Outcome::Written ? "new" : "old");
    }
}

// Another program lets the file go while the writer waits, and the wait's helper gets its lock just
// as the write is given up (from the windows served during the wait; a child forked during the wait
// shares the helper's open file): nothing of the wait is left, no thread, no descriptor and no lock;
// the file is free at once, for anyone's check and for the next save of the same process.
TEST(LockEnds, ALockTheHelperGetsAsTheWriteIsGivenUpIsLetGo)
{
    TempDir dir;
    const std::string file = dir / "grid.gsb";
    writeFile(file, "old");
    LockHolder holder(file);
    ASSERT_TRUE(holder.holding());
    const int descriptors = openDescriptors();
    const int threads = threadsOfThisProcess();
    int given = -1;
    bool helperEnded = false;
    bool written = true;
    {
        g_helperEnded = false;
        const StepHookScope hook(&noteHelperEnd);
        const WhileWaiting whileWaiting([&] {
            if (given >= 0)
                return;
            forkSleeper();
            holder.release();
            helperEnded = waitUntil([] { return g_helperEnded.load(); });
            given = targetfiles::abandonOpenWrites();
        });
        const LockWait wait(kEventWait);
        written = writeWholeFile(file, "new");
    }
    ASSERT_TRUE(helperEnded) << "the helper did not get the lock";
    EXPECT_EQ(given, 1);
    EXPECT_FALSE(written);
    EXPECT_EQ(threadsOfThisProcess(), threads) << "a thread of the wait is left";
    EXPECT_EQ(openDescriptors(), descriptors) << "a descriptor of the wait is left";
    EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "the helper's lock is left on the file";
    {
        const LockWait atOnce(0ms);
        EXPECT_TRUE(writeWholeFile(file, "again")) << "the next save is in use";
    }
    endSleeper();
    EXPECT_EQ(readFile(file), "again");
}

// A wait that ends without the lock leaves no descriptor behind: at its deadline (which passes as
// the windows are served), given up from the windows served during it, and where another file took
// the name meanwhile (then written). Ten waits of each, by both writers.
TEST(LockEnds, AWaitThatEndsWithoutTheLockLeavesNoDescriptor)
{
    enum class End { Deadline, GivenUp, Replaced };
    const struct {
        const char* what;
        End end;
        Outcome outcome;
    } cases[] = {
        {"the deadline", End::Deadline, Outcome::InUse},
        {"given up", End::GivenUp, Outcome::Failed},
        {"another file at the name", End::Replaced, Outcome::Written},
    };
    for (const auto& c : cases)
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(c.what) + ", " + writer.name);
            TempDir dir;
            const std::string file = dir / "grid.gsb";
            writeFile(file, "old");
            const int descriptors = openDescriptors();
            for (int round = 0; round < 10; ++round) {
                LockHolder holder(file);
                ASSERT_TRUE(holder.holding());
                bool served = false;
                const WhileWaiting whileWaiting([&] {
                    if (served)
                        return;
                    served = true;
                    if (c.end == End::Deadline)
                        targetfiles::advanceLockClockForTests(kEventWait);
                    if (c.end == End::GivenUp)
                        (void)targetfiles::abandonOpenWrites();
                    if (c.end == End::Replaced) {
                        writeFile(dir / "replacing", "replacing");
                        (void)::rename((dir / "replacing").c_str(), file.c_str());
                    }
                });
                const LockWait wait(kEventWait);
                const Outcome outcome = writer.write(file, "new");
                EXPECT_EQ(outcome, c.outcome) << nameOf(outcome);
                EXPECT_TRUE(served) << "the writer did not wait";
            }
            EXPECT_EQ(openDescriptors(), descriptors) << "descriptors of the waits are left";
        }
}

// The wait's helper gets the lock once the other program lets go, and takes its time on its way out
// (calls that are cancellation points, until the writer has cancelled it and waits for it): the
// writer, which ends every wait by cancelling its helper, must not cancel it there (it can be
// cancelled only inside its request). The save is done and the process lives on.
TEST(LockEnds, AHelperThatEndsByItselfIsNotCancelledOnItsWayOut)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LockHolder holder(file);
            if (!holder.holding())
                ::_exit(10);
            targetfiles::setStepHook(&endOnceTheWriterWaits);
            bool released = false;
            const WhileWaiting whileWaiting([&] {
                if (!released)
                    holder.release();
                released = true;
            });
            const LockWait wait(kEventWait);
            ::_exit(writer.write(file, "new") == Outcome::Written ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFSIGNALED(status)) << "the process ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not written, 10 set-up";
        EXPECT_EQ(readFile(file), "new");
    }
}

// A write given up while it waits for a lock (from the windows served during the wait) has written
// nothing and is told so: the replace reports a write that did not happen (WriteFailed), the engine's
// writer that the target cannot be written, never that its lock failed; whether it waited for the
// target's lock or, in its commit, for a file that appeared at a new target's name.
TEST(LockEnds, AWriteGivenUpWhileItWaitsIsNotWrittenNotALockThatFailed)
{
    using targetfiles::Fault;
    for (const bool inCommit : {false, true}) {
        SCOPED_TRACE(inCommit ? "waiting in its commit for a file that appeared" : "waiting for the target's lock");
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        std::unique_ptr<LockHolder> holder;
        if (!inCommit) {
            writeFile(file, "old");
            holder = std::make_unique<LockHolder>(file);
            ASSERT_TRUE(holder->holding());
        }
        const auto giveUp = [] { (void)targetfiles::abandonOpenWrites(); };
        targetfiles::Replacement write;
        Fault fault = write.begin(file, kEventWait, giveUp);
        if (inCommit) {
            ASSERT_EQ(fault, Fault::None);
            ASSERT_EQ(::write(write.fd(), "new", 3), 3);
            writeFile(file, "appeared");
            holder = std::make_unique<LockHolder>(file);
            ASSERT_TRUE(holder->holding());
            fault = write.commit();
        }
        EXPECT_EQ(fault, Fault::WriteFailed);
        EXPECT_EQ(readFile(file), inCommit ? "appeared" : "old");
    }
    TempDir dir;
    const std::string file = dir / "grid.gsb";
    writeFile(file, "old");
    LockHolder holder(file);
    ASSERT_TRUE(holder.holding());
    const WhileWaiting whileWaiting([] { (void)targetfiles::abandonOpenWrites(); });
    const LockWait wait(kEventWait);
    pravix::Error error;
    pravix::TargetFile out;
    EXPECT_FALSE(out.open(file, error));
    EXPECT_EQ(error.code, pravix::Code::FileWrite);
    EXPECT_EQ(readFile(file), "old");
}

namespace {

// Where the file leaves its name while the writer takes its lock: as the writer has opened it (its
// lock not yet asked for), once the lock it waited for was granted, or while it waits (another
// writer puts its file at the name by rename, then lets the old one go).
enum class Leaves { AsOpened, OnceGranted, WhileWaiting };
std::string g_leavingFile;
bool g_leavingReplaced = false;
bool g_left = false;

// The file at the name renamed away (to "moved" beside it), a new file put there where asked.
void leaveTheName()
{
    const std::string moved = g_leavingFile.substr(0, g_leavingFile.rfind('/') + 1) + "moved";
    (void)::rename(g_leavingFile.c_str(), moved.c_str());
    if (g_leavingReplaced)
        writeFile(g_leavingFile, "replacing");
    g_left = true;
}

// The first time the writer has opened the target: a child forked (it shares the open file, and
// the lock asked for next), then the file renamed away.
void forkAndLeaveAsOpened(targetfiles::Step step)
{
    if (step == targetfiles::Step::TargetOpened && !g_left) {
        forkSleeper();
        leaveTheName();
    }
}

// Whether a lock is held on the open file fd by anyone else (another open file description).
bool lockedElsewhere(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

} // namespace

// A file that leaves its name while the writer takes its lock (renamed away, with or without a new
// file put at the name), while a child forked without exec during the save shares the file the
// writer opened: the writer lets go of the file it locked before it turns to what is at the name
// now, and the child keeps no lock on it. Afterwards the file that left is free for anyone (asked
// through an open of its own); the save is written to the name. By both writers, on every file
// system at hand.
TEST(LockEnds, AFileThatLeftItsNameWhileItsLockWasTakenIsLeftFreeOfAForkedChild)
{
    const struct {
        const char* what;
        Leaves leaves;
        bool replaced;
    } cases[] = {
        {"renamed away as the writer opened it", Leaves::AsOpened, false},
        {"renamed away and replaced as the writer opened it", Leaves::AsOpened, true},
        {"renamed away and replaced once the lock it waited for was granted", Leaves::OnceGranted, true},
        {"replaced by another writer's rename while the writer waited", Leaves::WhileWaiting, true},
    };
    for (const FileSystem& fs : fileSystems())
        for (const auto& c : cases)
            for (const Writer& writer : kWriters) {
                SCOPED_TRACE(fs.what + ", " + c.what + ", " + writer.name);
                const auto dir = folderOn(fs);
                const std::string file = dir->path() + "grid.gsb";
                writeFile(file, "old");
                // The file that will leave the name, watched through an open of the test's own.
                const int watch = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
                ASSERT_GE(watch, 0);
                g_leavingFile = file;
                g_leavingReplaced = c.replaced;
                g_left = false;
                g_helperEnded = false;
                std::unique_ptr<LockHolder> holder;
                if (c.leaves != Leaves::AsOpened) {
                    holder = std::make_unique<LockHolder>(file);
                    ASSERT_TRUE(holder->holding());
                }
                Outcome written = Outcome::Failed;
                {
                    const StepHookScope hook(c.leaves == Leaves::AsOpened ? &forkAndLeaveAsOpened : &noteHelperEnd);
                    const WhileWaiting whileWaiting([&] {
                        if (g_left || holder == nullptr)
                            return;
                        forkSleeper();
                        // While it waits: as a writer by rename does, its file at the name first,
                        // then the old one let go.
                        if (c.leaves == Leaves::WhileWaiting)
                            leaveTheName();
                        holder->release();
                        // The helper of the wait has the lock (of the file now at the name, where
                        // it was replaced while the helper asked).
                        (void)waitUntil([] { return g_helperEnded.load(); });
                        if (c.leaves == Leaves::OnceGranted)
                            leaveTheName();
                    });
                    const LockWait wait(kEventWait);
                    written = writer.write(file, "new");
                }
                EXPECT_TRUE(g_left) << "the file did not leave its name during the save";
                EXPECT_GT(g_child, 0) << "no child was forked during the save";
                EXPECT_EQ(written, Outcome::Written) << nameOf(written);
                EXPECT_EQ(readFile(file), "new");
                EXPECT_FALSE(lockedElsewhere(watch)) << "a lock is left on the file that left the name";
                EXPECT_EQ(targetfiles::lockForWriting(watch), 0) << "the file that left the name cannot be locked";
                EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "a lock is left on the file at the name";
                endSleeper();
                ::close(watch);
            }
}
