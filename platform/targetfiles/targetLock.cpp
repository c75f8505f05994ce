#include "platform/targetfiles/targetLock.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/stepHook.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

// The error number a write meets at a name that holds no ordinary file: a folder as the system
// tells it; a device, a pipe or a socket, which the writers never open, as not permitted.
int noOrdinaryFile(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EPERM; }

using Clock = std::chrono::steady_clock;

// The clock of the lock waits: the steady clock, ahead by what tests moved it on.
std::atomic<Clock::rep> g_clockAhead{0};
Clock::time_point now() { return Clock::now() + Clock::duration(g_clockAhead.load(std::memory_order_relaxed)); }

constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A folder where anyone may make files: writable by others (as /tmp), sticky or not.
bool sharedFolder(const struct stat& folder) { return (folder.st_mode & S_IWOTH) != 0; }

// A file in such a folder that belongs neither to the process's user nor to the folder's owner:
// anyone could have put it at the name, and its owner would read what the user saves there. This
// is narrower than "others may make files here" elsewhere (other bits, a group other than the
// user's private group, an ACL entry), on purpose: a folder that only its group or the users its
// ACL names may write is one its owner shares with those people, and a file of one of them there is
// a file the user shares with them, written keeping its owner; the refusal says "a folder where
// anyone may make files", and that is the folder it is for. The sticky bit does not count: it keeps
// others from removing what is not theirs, not from making files (without it anyone may also swap
// the user's own file there for one of theirs).
bool foreignFile(const struct stat& folder, const struct stat& file)
{
    return sharedFolder(folder) && file.st_uid != folder.st_uid && file.st_uid != ::geteuid();
}

// The targets the locks of this process claim, while they wait for them or hold them: a file's name
// in its folder, and the file itself (its device and inode, so that a second name of it counts).
// A save of a target that another lock of the same thread claims was started from inside that
// lock's wait: it can only wait for itself, and is told at once that the target is in use. Locks
// of other threads wait for each other as any writers do.
struct Claim {
    dev_t dev;
    ino_t ino;
    std::string name; // empty for the file itself
    std::thread::id thread;
    const void* by;
};
std::mutex g_claimGuard;
std::vector<Claim> g_claims;

bool claim(dev_t dev, ino_t ino, const std::string& name, const void* by)
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(g_claimGuard);
    for (const Claim& c : g_claims)
        if (c.by != by && c.thread == self && c.dev == dev && c.ino == ino && c.name == name)
            return false;
    g_claims.push_back({dev, ino, name, self, by});
    return true;
}

void unclaim(const void* by, bool fileOnly)
{
    std::lock_guard<std::mutex> guard(g_claimGuard);
    for (std::size_t i = 0; i < g_claims.size();) {
        if (g_claims[i].by == by && (!fileOnly || g_claims[i].name.empty())) {
            g_claims[i] = std::move(g_claims.back());
            g_claims.pop_back();
        } else {
            ++i;
        }
    }
}

// An open of the file for writing: its descriptor, or -1 with errno (EWOULDBLOCK for a lease whose
// holder is told to let go). readable tells whether it is open for reading too.
int openForWriting(int folder, const char* name, bool& readable)
{
    readable = true;
    int fd = ::openat(folder, name, O_RDWR | kOpenFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        readable = false;
        fd = ::openat(folder, name, O_WRONLY | kOpenFlags);
    }
    return fd;
}

// Whether an open refused with this error is refused because the file may not be written (by its
// mode or ACL, a read-only mount, or a program that runs it), not for another reason.
bool refusedForRights(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// How often a writer that waits for a lock serves the program's windows and looks at the name again.
constexpr std::chrono::milliseconds kTick{10};

// The wait for a lock held elsewhere: a helper thread asks for it blocking (F_OFD_SETLKW), so the
// kernel wakes it the moment the lock is let go, and the waiting writer gets its turn before the
// writer that just let go comes back for it. Tries every few milliseconds would come too late,
// again and again: a writer that saves often would keep the file to itself.
//
// The helper is stopped by cancelling it (pthread_cancel): the blocking request is a cancellation
// point, and the C library cancels through a signal of its own that no application can take or
// block, so the library takes none of the application's signals. The helper can be cancelled only
// inside that request (everywhere else cancellation is off), where it holds nothing but the request
// itself (or, where the cancellation meets the grant, the lock just granted, which the writer lets
// go as it closes the file), and blocks every signal: the application's signals go to its own
// threads.
} // namespace

struct TargetLock::Wait {
    int folder = -1;   // the helper's own descriptor of the folder
    std::string name;  // the file's name in it
    struct stat folderState {};
    pthread_t helper {};
    std::mutex guard;
    std::condition_variable told;
    // Guarded: the file asked for (the writer's until the helper starts, the helper's while it runs,
    // the writer's again once it is joined), its state, whether it is open for reading too.
    int fd = -1;
    bool readable = false;
    struct stat asked {};
    bool done = false;     // the helper ended by itself (not cancelled)
    int error = 0;         // then: 0 where the lock on fd is held, else the errno of the refusal
};

namespace {

// The helper's end, however it ends (its request cancelled included: this runs as it unwinds).
struct Ending {
    Ending() = default;
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    ~Ending() { reachStep(Step::WaitEnding); }
};

// Asks for the lock, blocking, until it is held or the writer cancels the request. A writer by
// rename puts its new file at the name before it lets the old one go: the file now at the name is
// then opened and asked for at once, before the writer that let go can come back for it, and the
// lock of the old one let go.
void* askBlocking(void* handed)
{
    auto* wait = static_cast<TargetLock::Wait*>(handed);
    const Ending ending;
    (void)::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int error = 0;
    for (;;) {
        // Only here may the writer cancel the helper; nothing here has to be undone then.
        (void)::pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        const int asked = ::fcntl(wait->fd, F_OFD_SETLKW, &lock);
        const int refusal = errno;
        if (asked == 0)
            reachStep(Step::WaitGranted);
        (void)::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        if (asked != 0) {
            if (refusal == EINTR)
                continue;
            error = refusal;
            break;
        }
        struct stat named {};
        if (::fstatat(wait->folder, wait->name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            sameInode(named, wait->asked) || !S_ISREG(named.st_mode) || foreignFile(wait->folderState, named))
            break; // the writer settles it (where it was replaced, it looks again)
        bool readable = true;
        const int next = openForWriting(wait->folder, wait->name.c_str(), readable);
        struct stat opened {};
        if (next >= 0 && (::fstat(next, &opened) != 0 || !sameInode(opened, named))) {
            ::close(next);
            break;
        }
        if (next < 0)
            break;
        struct flock letGo {};
        letGo.l_type = F_UNLCK;
        letGo.l_whence = SEEK_SET;
        (void)::fcntl(wait->fd, F_OFD_SETLK, &letGo);
        std::lock_guard<std::mutex> guard(wait->guard);
        ::close(wait->fd);
        wait->fd = next;
        wait->readable = readable;
        wait->asked = opened;
    }
    std::lock_guard<std::mutex> guard(wait->guard);
    wait->done = true;
    wait->error = error;
    wait->told.notify_all();
    return nullptr;
}

} // namespace

int lockForWriting(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return 0;
        if (errno != EINTR)
            return errno == EACCES ? EAGAIN : errno;
    }
}

void closeLocked(int fd)
{
    struct flock letGo {};
    letGo.l_type = F_UNLCK;
    letGo.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &letGo);
    ::close(fd);
}

void advanceLockClockForTests(std::chrono::milliseconds by)
{
    g_clockAhead.fetch_add(std::chrono::duration_cast<Clock::duration>(by).count(), std::memory_order_relaxed);
}

std::string TargetLock::detail() const { return _bForeign ? userName(_nForeignOwner) : std::string(); }

LockResult TargetLock::take(int folder, const struct stat& folderState, const std::string& name,
                            std::chrono::milliseconds wait, const std::function<void()>& whileWaiting,
                            const Seen* seen)
{
    release();
    _nFolder = folder;
    _folder = folderState;
    _cName = name;
    _bForeign = false;
    _nRefusal = 0;
    if (!claim(folderState.st_dev, folderState.st_ino, name, this)) {
        release();
        return LockResult::InUse;
    }
    // What is no ordinary file, or another user's file in a shared folder, is refused unopened.
    const LockResult looked = look(seen);
    if (looked != LockResult::Locked) {
        release();
        return looked;
    }
    _bTaking = true;
    _bGivenUp = false;
    const LockResult result = takeWaiting(now() + wait, whileWaiting);
    _bTaking = false;
    if (result != LockResult::Locked && result != LockResult::GivenUp)
        release();
    return result;
}

// Takes the file at the name (looked at already), waiting for a lock held elsewhere until the
// deadline.
LockResult TargetLock::takeWaiting(Clock::time_point deadline, const std::function<void()>& whileWaiting)
{
    for (;;) {
        LockResult fault = LockResult::Failed;
        int held = -1; // the file, open, while a lock on it is held elsewhere
        bool heldReadable = false;
        Try step = takeFile(fault, held, heldReadable);
        if (held >= 0 && now() < deadline) {
            const Waited waited = waitForLock(held, heldReadable, deadline, whileWaiting);
            switch (waited) {
            case Waited::Locked:
                step = settle(held, heldReadable, fault);
                held = -1;
                if (step == Try::Again) {
                    _bLooked = false;
                    continue; // replaced while the writer waited: the file now at the name
                }
                break;
            case Waited::Failed:
                step = Try::Fault;
                break;
            case Waited::GivenUp:
                return LockResult::GivenUp;
            case Waited::Replaced:
            case Waited::TimedOut:
                // Replaced while the writer waited, or the wait is over: looked at once more (at
                // the deadline, a last try without waiting).
                _bLooked = false;
                continue;
            case Waited::NoHelper:
                break;
            }
        }
        if (held >= 0)
            ::close(held);
        if (step == Try::Done) {
            _bTaken = true;
            reachStep(existed() ? Step::Locked : Step::NewTarget);
            return LockResult::Locked;
        }
        if (step == Try::Fault || now() >= deadline)
            return step == Try::Fault ? fault : LockResult::InUse;
        // A lease (its holder is told to let go), or no helper to wait with: tried again.
        if (!serve(whileWaiting))
            return LockResult::GivenUp;
        std::this_thread::sleep_for(kTick);
        _bLooked = false;
    }
}

// Hands fd (the file at the name, open, its lock held elsewhere) to a helper that asks for the lock
// blocking; the wait is then the lock's own (_pWait), ended by endWait(). False where no helper can
// be started: fd is then still the caller's.
bool TargetLock::startWait(int& fd, bool readable)
{
    auto wait = std::make_unique<Wait>();
    wait->name = _cName;
    wait->folderState = _folder;
    wait->readable = readable;
    if (::fstat(fd, &wait->asked) != 0)
        return false;
    wait->folder = ::fcntl(_nFolder, F_DUPFD_CLOEXEC, 0);
    if (wait->folder < 0)
        return false;
    wait->fd = fd;
    // The helper takes no signal: the application's go to its other threads, as before.
    sigset_t none;
    sigset_t before;
    sigfillset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, &before);
    const int started = ::pthread_create(&wait->helper, nullptr, &askBlocking, wait.get());
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (started != 0) {
        ::close(wait->folder);
        return false;
    }
    fd = -1;
    _pWait = wait.release();
    return true;
}

// Ends the wait under way: the helper is cancelled where it still asks and joined, so no thread of
// the wait is left. Locked where the helper holds the lock (fd, readable: the file it holds, which
// may be the one that took the name meanwhile); otherwise nothing of the wait is kept: no lock, no
// descriptor (Failed, errno set, where the request was refused; else TimedOut).
TargetLock::Waited TargetLock::endWait(int& fd, bool& readable)
{
    Wait* wait = _pWait;
    _pWait = nullptr;
    fd = -1;
    if (wait == nullptr)
        return Waited::TimedOut;
    (void)::pthread_cancel(wait->helper);
    reachStep(Step::WaitStopping);
    (void)::pthread_join(wait->helper, nullptr);
    ::close(wait->folder);
    Waited result = Waited::TimedOut;
    if (wait->done && wait->error == 0) {
        fd = wait->fd;
        readable = wait->readable;
        result = Waited::Locked;
    } else {
        // The helper may have been stopped with the lock granted (the cancellation met the grant):
        // the lock is let go before the close, or a child forked meanwhile would keep it.
        closeLocked(wait->fd);
        if (wait->done) {
            errno = wait->error;
            result = Waited::Failed;
        }
    }
    delete wait;
    return result;
}

// Serves the program's windows while the writer waits. False where the lock was let go meanwhile
// (release() from inside whileWaiting: the write was given up): the wait is over, nothing is kept.
bool TargetLock::serve(const std::function<void()>& whileWaiting)
{
    if (whileWaiting)
        whileWaiting();
    return !_bGivenUp;
}

// Waits until the lock on fd (the file at the name, held elsewhere) is the writer's, the deadline
// passes, or another file takes the name; whileWaiting is called every tick meanwhile. Locked:
// fd (and readable) is now the file whose lock is held, which may be the one that took the name
// meanwhile. Otherwise fd is closed (-1), no helper is left and no lock kept; GivenUp where the lock
// was let go from inside whileWaiting. NoHelper: no helper could be started, fd is as given.
TargetLock::Waited TargetLock::waitForLock(int& fd, bool& readable, Clock::time_point deadline,
                                           const std::function<void()>& whileWaiting)
{
    if (!startWait(fd, readable))
        return Waited::NoHelper;
    Waited result = Waited::TimedOut;
    for (;;) {
        struct stat asked {};
        {
            Wait* wait = _pWait;
            std::unique_lock<std::mutex> lock(wait->guard);
            const Clock::duration left = deadline - now();
            if (wait->told.wait_for(lock, std::min(left, Clock::duration(kTick)), [wait] { return wait->done; }))
                break;
            asked = wait->asked;
        }
        if (now() >= deadline)
            break;
        if (!serve(whileWaiting))
            return Waited::GivenUp; // release() ended the wait
        // Another file at the name (another program put a file there) is the one to wait for
        // now; this one may never be let go.
        struct stat named {};
        if (::fstatat(_nFolder, _cName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameInode(named, asked)) {
            result = Waited::Replaced;
            break;
        }
    }
    const Waited ended = endWait(fd, readable);
    return ended == Waited::TimedOut ? result : ended;
}
// Looks at the file at the name, without opening it: Locked where a writer may go on to open it
// (or it does not exist), else the fault.
LockResult TargetLock::look(const Seen* seen)
{
    _bLooked = true;
    const bool there = seen != nullptr ? seen->state != nullptr
                                       : ::fstatat(_nFolder, _cName.c_str(), &_look, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen != nullptr && there)
        _look = *seen->state;
    if (!there) {
        const int error = seen != nullptr ? ENOENT : errno;
        _look = {};
        unclaim(this, true);
        return error == ENOENT ? LockResult::Locked : error == EACCES ? LockResult::NotWritable : LockResult::Failed;
    }
    // Never opened unless it is an ordinary file (opening a device or a pipe can do things).
    if (!S_ISREG(_look.st_mode)) {
        _nRefusal = noOrdinaryFile(_look.st_mode);
        return LockResult::NotAFile;
    }
    if (foreignFile(_folder, _look)) {
        _bForeign = true;
        _nForeignOwner = _look.st_uid;
        return LockResult::ForeignFile;
    }
    unclaim(this, true);
    if (!claim(_look.st_dev, _look.st_ino, std::string(), this))
        return LockResult::InUse;
    reachStep(Step::TargetLooked);
    return LockResult::Locked;
}

// The file at the name, opened for writing and locked for writing; Done also where there is no file
// (a new file gets its lock before its name). A file replaced meanwhile is let go and the one now at
// the name taken; Busy while a lock (a writer's or a reader's) or a lease is held elsewhere: for a
// lock, held is then the file, open, to wait for (a lease lets no one open it).
TargetLock::Try TargetLock::takeFile(LockResult& fault, int& held, bool& heldReadable)
{
    const char* name = _cName.c_str();
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!_bLooked) {
            const LockResult looked = look();
            if (looked != LockResult::Locked) {
                fault = looked;
                return Try::Fault;
            }
        }
        _bLooked = false;
        if (_look.st_mode == 0)
            return Try::Done; // a new file
        bool readable = true;
        const int fd = openForWriting(_nFolder, name, readable);
        if (fd < 0) {
            if (errno == ENOENT || errno == ELOOP)
                continue; // replaced meanwhile: looked at again
            if (errno == EWOULDBLOCK)
                return Try::Busy; // a lease: its holder is told to let go
            _nRefusal = errno;
            fault = refusedForRights(errno) ? LockResult::WriteProtected : LockResult::Failed;
            return Try::Fault;
        }
        reachStep(Step::TargetOpened);
        const int refused = lockForWriting(fd);
        if (refused == EAGAIN) {
            held = fd;
            heldReadable = readable;
            return Try::Busy;
        }
        if (refused != 0) {
            ::close(fd);
            fault = LockResult::Failed;
            return Try::Fault;
        }
        const Try settled = settle(fd, readable, fault);
        if (settled != Try::Again)
            return settled;
    }
    fault = LockResult::Failed;
    return Try::Fault;
}

// The file (fd, its lock just taken) kept where it is still the file of that name, an ordinary file
// and not another user's (another program may have replaced it between the look and the lock, or
// while the writer waited): Done, its state read now. Else it is let go: Again.
TargetLock::Try TargetLock::settle(int fd, bool readable, LockResult& fault)
{
    if (::fstat(fd, &_old) != 0) {
        closeLocked(fd);
        _old = {};
        fault = LockResult::Failed;
        return Try::Fault;
    }
    // The file that took the name while the writer waited is claimed as the one looked at was.
    if (!sameInode(_old, _look)) {
        unclaim(this, true);
        _look = _old;
        if (!claim(_old.st_dev, _old.st_ino, std::string(), this)) {
            closeLocked(fd);
            _old = {};
            fault = LockResult::InUse;
            return Try::Fault;
        }
    }
    struct stat named {};
    if (S_ISREG(_old.st_mode) && !foreignFile(_folder, _old) && _old.st_nlink > 0 &&
        ::fstatat(_nFolder, _cName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, _old)) {
        _nFileFd = fd;
        _bReadable = readable;
        return Try::Done;
    }
    closeLocked(fd);
    _old = {};
    return Try::Again;
}

TargetLock::AtName TargetLock::atName(struct stat& now) const
{
    if (_nFileFd < 0) {
        errno = EBADF;
        return AtName::Unknown;
    }
    if (::fstatat(_nFolder, _cName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? AtName::Other : AtName::Unknown;
    return sameInode(now, _old) ? AtName::Same : AtName::Other;
}

void TargetLock::release()
{
    // A wait under way ends with the lock: its helper stopped and joined, whatever it holds let go.
    if (_pWait != nullptr) {
        int fd = -1;
        bool readable = false;
        if (endWait(fd, readable) == Waited::Locked)
            closeLocked(fd);
    }
    if (_bTaking)
        _bGivenUp = true;
    if (_bTaken)
        reachStep(Step::Unlocking);
    _bTaken = false;
    if (_nFileFd >= 0)
        closeLocked(_nFileFd);
    if (_nFolder >= 0)
        unclaim(this, false);
    _nFileFd = -1;
    _bReadable = false;
    _bLooked = false;
    _look = {};
    _old = {};
    _nFolder = -1;
}

LockResult probe(int folder, const struct stat& folderState, const std::string& name, struct stat& found,
                 int& error, std::string& detail)
{
    detail.clear();
    for (int attempt = 0; attempt < 100; ++attempt) {
        error = 0;
        // What stands at the name, held without being opened for reading or writing (O_PATH): a
        // pipe or a device put there, also one swapped in after a look, is never opened.
        const int held = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0 || ::fstat(held, &found) != 0) {
            error = errno;
            found = {};
            if (held >= 0)
                ::close(held);
            if (error == ENOENT) {
                error = 0;
                return LockResult::Locked; // a new file: nothing is made
            }
            return error == EACCES ? LockResult::NotWritable : LockResult::Failed;
        }
        if (!S_ISREG(found.st_mode)) {
            ::close(held);
            error = noOrdinaryFile(found.st_mode);
            return LockResult::NotAFile;
        }
        if (foreignFile(folderState, found)) {
            ::close(held);
            detail = userName(found.st_uid);
            error = EACCES;
            return LockResult::ForeignFile;
        }
        reachStep(Step::Probed);
        // Opened for writing, as a writer opens it, through what is held (the ordinary file looked
        // at, whatever stands at the name now), and its lock asked for without taking it.
        const std::string reopened = "/proc/self/fd/" + std::to_string(held);
        const int fd = ::open(reopened.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        error = errno;
        ::close(held);
        if (fd < 0) {
            if (error == EWOULDBLOCK)
                return LockResult::InUse;
            return refusedForRights(error) ? LockResult::WriteProtected : LockResult::Failed;
        }
        error = 0;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        struct stat named {};
        const bool asked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0;
        if (!asked)
            error = errno;
        const bool still = ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, found);
        ::close(fd);
        if (!asked)
            return LockResult::Failed;
        // Replaced meanwhile: what stands at the name now is looked at, as a writer would.
        if (!still)
            continue;
        if (lock.l_type != F_UNLCK) {
            error = EAGAIN;
            return LockResult::InUse;
        }
        return LockResult::Locked;
    }
    error = EAGAIN; // replaced again and again: another program is at work on it
    return LockResult::InUse;
}

} // namespace targetfiles
