// The lock a writer holds on the file it replaces, from before it reads the old content until the
// new content is in place: a write lock on the file itself, whatever name leads to it. Who can hold
// it up, how a writer that waits gets its turn, and how a new file is kept from two writers, is in
// README.md ("The lock").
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
    NotWritable,    // the folder cannot be looked into
    ForeignFile,    // in a folder writable by others (sticky or not), the file belongs neither to
                    // the process's user nor to the folder's owner (detail(): whose it is)
    Failed,         // no lock could be taken for another reason
    GivenUp,        // release() was called while take() waited (from inside whileWaiting)
};

class TargetLock {
public:
    TargetLock() = default;
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    ~TargetLock() { release(); }

    // folder: the target's folder (a descriptor that stays open while the lock is held), its state
    // and the file's name in it. A lock held elsewhere is waited for up to `wait`, blocking in a
    // helper thread (so the writer gets the lock as soon as it is let go), while whileWaiting is
    // called on this thread every 10 ms or so. seen: where the caller has just looked at the name,
    // what it found there (nullptr: nothing there), for the first look in place of another call.
    struct Seen {
        const struct stat* state = nullptr;
    };
    // A wait under way belongs to the lock: release() (also from inside whileWaiting, as a write given
    // up there lets its lock go) ends it, and take() then returns GivenUp at once.
    LockResult take(int folder, const struct stat& folderState, const std::string& name,
                    std::chrono::milliseconds wait, const std::function<void()>& whileWaiting = {},
                    const Seen* seen = nullptr);
    void release();

    // Whether the file existed when it was locked; then old() is its state (read once the lock was
    // held) and fd() the file, open for writing (and for reading where the process may read it).
    // Where it did not exist, nothing is locked: the new file is locked before it gets the name.
    bool existed() const { return _nFileFd >= 0; }
    const struct stat& old() const { return _old; }
    int fd() const { return _nFileFd; }
    bool readable() const { return _bReadable; }

    // Where the name leads now, while the lock is held (one look at it): Same where it still leads
    // to the file locked (now: its state as it is now, its link count among it), Other where
    // another file or nothing stands there (the file was moved, removed or replaced meanwhile),
    // Unknown where the name cannot be looked at (errno set).
    enum class AtName { Same, Other, Unknown };
    AtName atName(struct stat& now) const;

    // After ForeignFile: the owner's user name (its number where it has none).
    std::string detail() const;
    // After NotAFile: the error number, as probe() gives it (EISDIR for a folder, else EPERM). After
    // WriteProtected: the error of the refused open (EACCES, EPERM, EROFS for a read-only file
    // system, ETXTBSY).
    int refusal() const { return _nRefusal; }

    struct Wait; // a wait for the lock under way: its helper thread and what the helper holds

private:
    enum class Try { Done, Busy, Again, Fault };
    enum class Waited { Locked, TimedOut, Replaced, Failed, NoHelper, GivenUp };
    LockResult takeWaiting(std::chrono::steady_clock::time_point deadline, const std::function<void()>& whileWaiting);
    Try takeFile(LockResult& fault, int& held, bool& heldReadable);
    Try settle(int fd, bool readable, LockResult& fault);
    Waited waitForLock(int& fd, bool& readable, std::chrono::steady_clock::time_point deadline,
                       const std::function<void()>& whileWaiting);
    bool startWait(int& fd, bool readable);
    Waited endWait(int& fd, bool& readable);
    bool serve(const std::function<void()>& whileWaiting);
    LockResult look(const Seen* seen = nullptr);

    bool _bTaken = false; // take() succeeded, release() not yet called
    bool _bTaking = false;  // take() is under way (it may be waiting: whileWaiting is called from it)
    bool _bGivenUp = false; // release() was called while take() was under way
    Wait* _pWait = nullptr; // the wait under way, owned; ended (helper stopped and joined) by endWait()
    int _nFolder = -1;    // not owned
    struct stat _folder {};
    std::string _cName;
    bool _bLooked = false;     // _look is the file's state as of this try
    struct stat _look {};      // the file at the name, as looked at before it is opened (zeroed: none)
    int _nRefusal = 0;         // after NotAFile and WriteProtected: the error number of the refusal
    int _nFileFd = -1;
    bool _bReadable = false;
    struct stat _old {};
    bool _bForeign = false; // ForeignFile was found: _nForeignOwner is the file's owner
    uid_t _nForeignOwner = 0;
};

// A write lock on the whole open file fd for as long as its open file description lives, taken
// without waiting: 0, or the errno of the refusal (EAGAIN where a lock is held elsewhere, a
// writer's or a reader's).
int lockForWriting(int fd);

// Lets go of the lock that fd's open file description holds (where it holds one), then closes fd. A
// child forked without exec shares the description: a close alone would leave the lock to the
// child until it ends, and every later writer of the file would find it in use. Every descriptor
// that may hold a writer's lock is closed so.
void closeLocked(int fd);

// For tests only: moves the clock of this process's lock waits on, as if that much time had
// passed: a wait whose deadline that passes ends at its next look at the clock (within one tick, or
// at once from inside whileWaiting), however long its turns took.
void advanceLockClockForTests(std::chrono::milliseconds by);

// What a writer of the file `name` in the folder would meet now, found without waiting and
// without making anything: Locked where it could take the lock now (also for a new file: nothing is
// opened then), InUse where a lock is held on the file (a writer's or a reader's) or a lease, else
// the fault its lock would report. An existing ordinary file is opened for writing (never
// truncated) to ask for its lock, through a descriptor that holds it unopened (O_PATH, opened again
// through /proc): nothing else is opened, also where a pipe or a device takes the name between the
// look and the open; where the name leads elsewhere afterwards, what stands there now is looked at.
// found is the state of what stands at the name (zeroed where nothing does); error the system's
// error code of the refusal (0 where Locked); detail as TargetLock::detail() for ForeignFile.
LockResult probe(int folder, const struct stat& folderState, const std::string& name, struct stat& found,
                 int& error, std::string& detail);

} // namespace targetfiles
