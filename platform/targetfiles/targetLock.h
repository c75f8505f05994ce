// The lock a writer holds on the file it replaces, from before it reads the old content until the
// new content is in place: first the lock file beside the target (where the folder takes one), then
// a write lock on the file itself (where it exists), waited for together up to the given wait. Who
// can hold them, and why, is in README.md ("The lock").
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace targetfiles {

enum class LockResult {
    Locked,
    InUse,          // a lock on the file was held elsewhere for the whole wait
    WriteProtected, // the file exists and may not be written by the process
    NotAFile,       // the name holds something else than an ordinary file (a folder, a device, ...)
    NotWritable,    // a new file cannot be made in the folder
    Failed,         // no lock could be taken for another reason
};

class TargetLock {
public:
    TargetLock() = default;
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    ~TargetLock() { release(); }

    // folder: the target's folder (a descriptor that stays open while the lock is held), its state
    // and the file's name in it; whileWaiting is called between the tries while a lock is held
    // elsewhere.
    LockResult take(int folder, const struct stat& folderState, const std::string& name,
                    std::chrono::milliseconds wait, const std::function<void()>& whileWaiting = {});
    void release();

    // Whether the file existed when it was locked; then old() is its state (read once the lock was
    // held) and fd() the file, open for writing (and for reading where the process may read it).
    bool existed() const { return _nFileFd >= 0; }
    const struct stat& old() const { return _old; }
    int fd() const { return _nFileFd; }
    bool readable() const { return _bReadable; }

private:
    enum class Step { Done, Busy, Fault };
    Step takeLockFile(LockResult& fault);
    Step takeFile(LockResult& fault);

    int _nFolder = -1; // not owned
    struct stat _folder {};
    std::string _cName;
    std::string _cLockName;
    int _nLockFd = -1;
    int _nFileFd = -1;
    bool _bReadable = false;
    struct stat _old {};
};

// The name of the lock file of the file `name`.
std::string lockFileName(const std::string& name);

// Who else holds a lock on the whole open file fd that would keep a writer's lock out: a writer (a
// write lock, which only a process that may write the file can take), only readers (read locks),
// no one; Unknown where the system cannot tell.
enum class Holder { None, Writer, Readers, Unknown };
Holder writeLockHeld(int fd);

} // namespace targetfiles
