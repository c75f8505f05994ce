// The lock a writer holds on the file it replaces, from before it reads the old content (where it
// reads it) until the new file is in place. Writers of one file follow one another; writers of
// different files, also of new files in one folder, never wait for each other.
//
// Two locks, always taken in this order, whether the file exists or not, so that writers of one file
// always meet:
// 1. The name lock: an abstract Unix socket bound under a name made of the folder's device and inode
//    numbers and the SHA-256 of the file's name ("mvk/<device>/<inode>/<hash>", at most 102
//    bytes). Binding is atomic, only one socket can hold the name, and the kernel releases it when
//    its holder ends, however it ends; no file is left anywhere. It serves the writers of this
//    program only. Abstract socket names belong to a network namespace: a writer in another one
//    does not see the lock; each file stays whole (the new content is renamed into place), but a
//    read-modify-write there may take a new file's content from before the other's write. Anyone
//    on the machine can bind any such name, as anyone who can open a file can flock it: a lock held
//    elsewhere only ever makes a writer wait and then report the file in use.
// 2. The file lock, on an existing file only: the file opened for writing (without creating or
//    truncating it), which is also the test that the process may write it, and an exclusive flock,
//    so that the lock another program takes on the file (as the program's own check of a chosen
//    target does) counts too. It is re-checked to still be the file at that path once it is held.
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
    NotWritable,    // the folder is not there, the target is not an ordinary file, ...
    Failed,         // no lock could be taken for another reason
};

class TargetLock {
public:
    TargetLock() = default;
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    ~TargetLock() { release(); }

    // real: the file replaced (symbolic links already followed); whileWaiting is called between
    // the tries while a lock is held elsewhere.
    LockResult take(const std::string& real, std::chrono::milliseconds wait,
                    const std::function<void()>& whileWaiting = {});
    void release();

    // Whether the file existed when it was locked; then old() is its state and fd() the file,
    // open for writing and locked.
    bool existed() const { return _nFileFd >= 0; }
    const struct stat& old() const { return _old; }
    int fd() const { return _nFileFd; }

private:
    int _nNameFd = -1;
    int _nFileFd = -1;
    struct stat _old {};
};

// The file a path names once symbolic links of its last part are followed (the path itself when it
// is no link): a writer writes through a link into the file it names, also when that file does not
// exist yet. After 40 links (a loop) the path reached is given, which is still a link, and the
// lock refuses it. Both writers take their target's name from here, so that they meet at one lock.
std::string followLinks(const std::string& path);

// The name of the lock of the file `name` in the folder `folder` (its stat), without the leading
// NUL of an abstract socket address.
std::string lockName(const struct stat& folder, const std::string& name);

} // namespace targetfiles
