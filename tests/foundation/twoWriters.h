// The program's two writers of a whole file (the whole-file writer and the engine's), each replacing
// the file through a temporary file beside it, for tests that hold both to one rule.
#pragma once

#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/targetLock.h"
#include "../common/eventWait.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace twowriters {

// Both writers' lock wait, for a scope.
class LockWait {
public:
    explicit LockWait(std::chrono::milliseconds wait)
    {
        SetFileLockWait(wait);
        pravix::setLockWait(wait);
    }
    ~LockWait()
    {
        SetFileLockWait(std::chrono::seconds(10));
        pravix::setLockWait(std::chrono::seconds(10));
    }
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;
};

// Both writers' hook while they wait for a lock (the whole-file writer's whileWaiting, the engine's
// pulse), for a scope.
class WhileWaiting {
public:
    explicit WhileWaiting(const std::function<void()>& hook)
    {
        SetWhileFileLockWaits(hook);
        pravix::setPulse(hook);
    }
    ~WhileWaiting()
    {
        SetWhileFileLockWaits({});
        pravix::setPulse({});
    }
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;
};

// Both writers' lock wait kEventWait for a scope, and a wait that runs out where the test says: the
// `after`-th time a writer serves the program's windows in a wait (the whole-file writer's
// whileWaiting, the engine's pulse), the waits' clock moves on past the wait, so that the wait ends
// there as at its deadline, however long each of its turns took. served() counts the serves of the
// scope; onServe, where given, is called at each with its number (before the clock moves on).
class WaitRunsOut {
public:
    explicit WaitRunsOut(int after = 1, std::function<void(int)> onServe = {})
        : _wait(kEventWait), _after(after), _onServe(std::move(onServe))
    {
        SetWhileFileLockWaits([this] { serve(); });
        pravix::setPulse([this] { serve(); });
    }
    ~WaitRunsOut()
    {
        SetWhileFileLockWaits({});
        pravix::setPulse({});
    }
    WaitRunsOut(const WaitRunsOut&) = delete;
    WaitRunsOut& operator=(const WaitRunsOut&) = delete;
    int served() const { return _served.load(); }

private:
    void serve()
    {
        const int served = ++_served;
        if (_onServe)
            _onServe(served);
        if (served == _after)
            targetfiles::advanceLockClockForTests(kEventWait);
    }
    LockWait _wait;
    int _after;
    std::function<void(int)> _onServe;
    std::atomic<int> _served{0};
};

// An object in memory shared with the children this process forks once it is made (counters that
// a test's threads and processes step together); null where no such memory can be had.
template <class T>
class Shared {
public:
    Shared()
    {
        void* at = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        _p = at == MAP_FAILED ? nullptr : new (at) T{};
    }
    ~Shared()
    {
        if (_p != nullptr) {
            _p->~T();
            ::munmap(_p, sizeof(T));
        }
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    T* get() const { return _p; }
    T* operator->() const { return _p; }

private:
    T* _p = nullptr;
};

// Waits until `done` holds, looking every millisecond (a wait for an event another thread or
// process brings about); false only where it has not come within kEventWait (a hang).
inline bool waitUntil(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + kEventWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        ::usleep(1000);
    }
    return true;
}

// The exit code of a child process, -1 when it did not exit.
inline int exitCodeOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Moved: the name no longer led to the file the writer held (nothing was written). FurtherNames: a
// file of further names refused where others may make names in its folder.
enum class Outcome { Written, InUse, Failed, Moved, FurtherNames };

inline const char* nameOf(Outcome outcome)
{
    return outcome == Outcome::Written        ? "written"
           : outcome == Outcome::InUse        ? "in use"
           : outcome == Outcome::Moved        ? "moved"
           : outcome == Outcome::FurtherNames ? "further names"
                                              : "failed";
}

struct Writer {
    const char* name;
    Outcome (*write)(const std::string& target, const std::string& content);
};

inline Outcome wholeFileWriter(const std::string& target, const std::string& content)
{
    if (writeWholeFile(target, content))
        return Outcome::Written;
    return LastWriteFault() == WriteFault::InUse          ? Outcome::InUse
           : LastWriteFault() == WriteFault::Moved        ? Outcome::Moved
           : LastWriteFault() == WriteFault::FurtherNames ? Outcome::FurtherNames
                                                          : Outcome::Failed;
}

inline Outcome enginesWriter(const std::string& target, const std::string& content)
{
    pravix::Error error;
    pravix::TargetFile out;
    if (out.open(target, error) && out.write(content.data(), content.size(), error) && out.commit(error))
        return Outcome::Written;
    return error.code == pravix::Code::FileInUse          ? Outcome::InUse
           : error.code == pravix::Code::FileMoved        ? Outcome::Moved
           : error.code == pravix::Code::FileFurtherNames ? Outcome::FurtherNames
                                                          : Outcome::Failed;
}

inline const Writer kWriters[] = {{"whole-file writer", &wholeFileWriter}, {"engine's writer", &enginesWriter}};

} // namespace twowriters
