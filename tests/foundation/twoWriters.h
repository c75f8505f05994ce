// The program's two writers of a whole file (the whole-file writer and the engine's), each replacing
// the file through a temporary file beside it, for tests that hold both to one rule.
#pragma once

#include "ntv2_io.h"
#include "platform/sys/files.h"

#include <chrono>
#include <string>
#include <sys/wait.h>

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

// The exit code of a child process, -1 when it did not exit.
inline int exitCodeOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Moved: the name no longer led to the file the writer held (nothing was written).
enum class Outcome { Written, InUse, Failed, Moved };

inline const char* nameOf(Outcome outcome)
{
    return outcome == Outcome::Written ? "written"
           : outcome == Outcome::InUse ? "in use"
           : outcome == Outcome::Moved ? "moved"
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
    return LastWriteFault() == WriteFault::InUse   ? Outcome::InUse
           : LastWriteFault() == WriteFault::Moved ? Outcome::Moved
                                                   : Outcome::Failed;
}

inline Outcome enginesWriter(const std::string& target, const std::string& content)
{
    pravix::Error error;
    pravix::TargetFile out;
    if (out.open(target, error) && out.write(content.data(), content.size(), error) && out.commit(error))
        return Outcome::Written;
    return error.code == pravix::Code::FileInUse   ? Outcome::InUse
           : error.code == pravix::Code::FileMoved ? Outcome::Moved
                                                   : Outcome::Failed;
}

inline const Writer kWriters[] = {{"whole-file writer", &wholeFileWriter}, {"engine's writer", &enginesWriter}};

} // namespace twowriters
