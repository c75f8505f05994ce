#include "platform/targetfiles/targetLock.h"
#include "platform/targetfiles/stepHook.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A folder that is sticky and writable by others (as /tmp): anyone may make files there, and only
// owners may remove them.
bool sharedFolder(const struct stat& folder) { return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

// A file in such a folder that belongs neither to the process's user nor to the folder's owner.
bool foreignFile(const struct stat& folder, const struct stat& file)
{
    return sharedFolder(folder) && file.st_uid != folder.st_uid && file.st_uid != ::geteuid();
}

std::string userName(uid_t uid)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr && pw.pw_name != nullptr &&
        pw.pw_name[0] != '\0')
        return pw.pw_name;
    return std::to_string(static_cast<unsigned long long>(uid));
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
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        LockResult fault = LockResult::Failed;
        const Try step = takeFile(fault);
        if (step == Try::Done) {
            _bTaken = true;
            reachStep(existed() ? Step::Locked : Step::NewTarget);
            return LockResult::Locked;
        }
        if (step == Try::Fault || Clock::now() >= deadline) {
            release();
            return step == Try::Fault ? fault : LockResult::InUse;
        }
        if (whileWaiting)
            whileWaiting();
        ::usleep(10000);
        _bLooked = false;
    }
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
    if (!S_ISREG(_look.st_mode))
        return LockResult::NotAFile;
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
// the name taken; Busy while a lock (a writer's or a reader's) or a lease is held elsewhere.
TargetLock::Try TargetLock::takeFile(LockResult& fault)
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
            fault = refusedForRights(errno) ? LockResult::WriteProtected : LockResult::Failed;
            return Try::Fault;
        }
        reachStep(Step::TargetOpened);
        const int refused = lockForWriting(fd);
        if (refused != 0 || ::fstat(fd, &_old) != 0) {
            ::close(fd);
            _old = {};
            if (refused == EAGAIN)
                return Try::Busy;
            fault = LockResult::Failed;
            return Try::Fault;
        }
        // Still the file of that name, an ordinary file and not another user's (another program may
        // have replaced it between the look and the lock): then its state, as it is now.
        struct stat named {};
        if (S_ISREG(_old.st_mode) && !foreignFile(_folder, _old) && _old.st_nlink > 0 &&
            ::fstatat(_nFolder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, _old)) {
            _nFileFd = fd;
            _bReadable = readable;
            return Try::Done;
        }
        ::close(fd);
        _old = {};
    }
    fault = LockResult::Failed;
    return Try::Fault;
}

void TargetLock::release()
{
    if (_bTaken)
        reachStep(Step::Unlocking);
    _bTaken = false;
    if (_nFileFd >= 0)
        ::close(_nFileFd);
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
    error = 0;
    if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        found = {};
        if (error == ENOENT) {
            error = 0;
            return LockResult::Locked; // a new file: nothing is made
        }
        return error == EACCES ? LockResult::NotWritable : LockResult::Failed;
    }
    if (!S_ISREG(found.st_mode)) {
        error = S_ISDIR(found.st_mode) ? EISDIR : EPERM;
        return LockResult::NotAFile;
    }
    if (foreignFile(folderState, found)) {
        detail = userName(found.st_uid);
        error = EACCES;
        return LockResult::ForeignFile;
    }
    // Opened for writing, as a writer opens it, and its lock asked for without taking it.
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | kOpenFlags);
    if (fd < 0) {
        error = errno;
        if (error == EWOULDBLOCK)
            return LockResult::InUse;
        return refusedForRights(error) ? LockResult::WriteProtected : LockResult::Failed;
    }
    struct stat opened {};
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    LockResult result = LockResult::Failed;
    if (::fstat(fd, &opened) != 0 || ::fcntl(fd, F_OFD_GETLK, &held) != 0)
        error = errno;
    else if (!sameInode(opened, found) || !S_ISREG(opened.st_mode))
        error = EAGAIN; // replaced meanwhile: another program is at work on it
    else if (held.l_type != F_UNLCK)
        error = EAGAIN;
    else
        result = LockResult::Locked;
    if (result != LockResult::Locked && error == EAGAIN)
        result = LockResult::InUse;
    ::close(fd);
    return result;
}

} // namespace targetfiles
