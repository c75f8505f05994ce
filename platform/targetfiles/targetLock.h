// The lock a writer holds on the file it replaces, from before it reads the old content until the
// new content is in place: first the lock file beside the target (where the folder takes one), then
// a write lock on the file itself (where it exists), waited for together up to the given wait. Who
// can hold them, what is put aside, and where a reader's lock delays a writer, is in README.md
// ("The lock").
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace targetfiles {

enum class LockResult {
    Locked,
    InUse,          // a lock on the file was held elsewhere for the whole wait (or by a save of this
                    // thread that waits for it)
    WriteProtected, // the file exists and may not be written by the process
    NotAFile,       // the name holds something else than an ordinary file (a folder, a device, ...)
    NotWritable,    // a new file cannot be made in the folder
    ForeignFile,    // in a folder that is sticky and writable by others, the file belongs neither to
                    // the process's user nor to the folder's owner (detail(): whose it is)
    Blocked,        // something no writer holds stands at the lock file's name and can be neither
                    // taken over nor put aside (detail(): what and whose it is)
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
    // elsewhere. seen: where the caller has just looked at the name, what it found there (nullptr:
    // nothing there), for the first look in place of another call.
    struct Seen {
        const struct stat* state = nullptr;
    };
    LockResult take(int folder, const struct stat& folderState, const std::string& name,
                    std::chrono::milliseconds wait, const std::function<void()>& whileWaiting = {},
                    const Seen* seen = nullptr);
    void release();

    // Whether the file existed when it was locked; then old() is its state (read once the lock was
    // held) and fd() the file, open for writing (and for reading where the process may read it).
    bool existed() const { return _nFileFd >= 0; }
    const struct stat& old() const { return _old; }
    int fd() const { return _nFileFd; }
    bool readable() const { return _bReadable; }

    // After ForeignFile: the owner's user name (its number where it has none). After Blocked: the
    // path of what stands at the lock file's name (shownFolder is the folder as a path, ending in
    // "/") and its owner, as in "/dir/.mvk~….lock" (user nobody).
    std::string detail(const std::string& shownFolder) const;

private:
    enum class Try { Done, Busy, Again, Fault };
    Try takeLockFile(LockResult& fault);
    Try putAside(LockResult& fault);
    int linkLockFile();
    Try takeFile(LockResult& fault);
    LockResult look(const Seen* seen = nullptr);
    void giveLockFileAccess(int fd, const struct stat& made);

    bool _bTaken = false; // take() succeeded, release() not yet called
    int _nFolder = -1; // not owned
    struct stat _folder {};
    std::string _cName;
    std::string _cLockName;
    // How this process makes the lock file here: anonymous, then linked in; at its name (the file
    // system makes no anonymous file); not at all (it may not make files here).
    enum class LockFile { Anonymous, Named, None };
    LockFile _eLockFile = LockFile::Anonymous;
    int _nLockFd = -1;
    bool _bLooked = false;     // _look is the file's state as of this try
    struct stat _look {};      // the file at the name, as looked at before it is opened (zeroed: none)
    int _nFileFd = -1;
    bool _bReadable = false;
    struct stat _old {};
    enum class Detail { None, Owner, LockName };
    Detail _eDetail = Detail::None; // what detail() tells: the owner of the file, or what stands at
    uid_t _nDetailOwner = 0;        // the lock file's name and its owner
};

// The name of the lock file of the file `name`.
std::string lockFileName(const std::string& name);

// What a writer of the file `name` in the folder would meet now, found without waiting, without
// making anything and without opening anything for writing but an ordinary file that may be
// written: Locked where it could take the lock now (also for a new file), InUse where a writer
// holds the file or the lock file of its name, else the fault its lock would report. found is the
// state of what stands at the name (zeroed where nothing does); detail as TargetLock::detail() for
// ForeignFile.
LockResult probe(int folder, const struct stat& folderState, const std::string& name, struct stat& found,
                 std::string& detail);

} // namespace targetfiles
