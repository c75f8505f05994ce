// The lock a writer holds on the file it replaces, from before it reads the old content (where it
// reads it) until the new content is in place. Writers of one file follow one another; writers of
// different files, also of new files in one folder, never wait for each other; and no one who may
// not write there can hold a writer up. The rules and the reasons are in README.md ("The lock").
//
// Two locks, always taken in this order:
// 1. The name lock: a lock file beside the target, ".mvk~" + 40 hexadecimal digits of the SHA-256
//    of the file's name + ".lock", locked for writing (an open file description lock, F_OFD_SETLK)
//    and removed by its holder when the write is done, while still locked; a later writer reuses
//    and removes one that a writer now gone left. It is made readable and writable only for those
//    who may write the folder (the owner; the folder's group where the folder lets its group write;
//    others where it lets others write), so that no one else can open it, let alone lock it. A
//    folder that everyone may write and only owners may delete from (sticky, as /tmp) gets no lock
//    file: anyone there could make one first. Nor does a folder the writer may not write (it then
//    writes an existing file in place).
// 2. The file lock, on an existing file: the file, opened for writing (also the test that the
//    process may write it; never before it is known to be an ordinary file), locked for writing
//    with an open file description lock. Only someone who may write the file can hold such a lock;
//    a read lock (which anyone who may read the file can take) does not stop the writer. It is
//    re-checked to still be the file of that name once it is held; the old file's state is read
//    then.
// A lock held elsewhere is waited for, both together up to the given wait; then the file is in use.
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

// Whether someone holds a write lock (a writer's lock) on the open file fd; read locks do not count.
bool writeLockedElsewhere(int fd);

} // namespace targetfiles
