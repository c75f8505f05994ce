#include "platform/targetfiles/targetLock.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/tempFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sstream>
#include <sys/sysmacros.h>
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

// Who else holds a lock on the whole open file fd that would keep a writer's lock out: a writer (a
// write lock, which only a process that may write the file can take), only readers (read locks),
// no one; Unknown where the system cannot tell.
enum class Holder { None, Writer, Readers, Unknown };
Holder writeLockHeld(int fd)
{
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &held) != 0)
        return Holder::Unknown;
    return held.l_type == F_WRLCK ? Holder::Writer : held.l_type == F_RDLCK ? Holder::Readers : Holder::None;
}

// A write lock on the whole file, for as long as this open file description lives. Busy when a
// writer holds one; ReadersOnly when only read locks stand in the way (anyone who may read the file
// can take those: whether they hold the writer up is decided by the caller).
enum class Locking { Locked, Busy, ReadersOnly, Error };
Locking lockForWriting(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return Locking::Locked;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
            return Locking::Error;
        switch (writeLockHeld(fd)) {
        case Holder::Writer:
            return Locking::Busy;
        case Holder::Readers:
            return Locking::ReadersOnly;
        case Holder::Unknown:
            return Locking::Error;
        case Holder::None: // released meanwhile: again
            break;
        }
    }
    return Locking::Busy;
}

// Whether the system's lock table (/proc/locks) shows a write lock (fcntl, open file description or
// flock; not a lease) held on the file of that device and inode. Read only where the file cannot be
// opened to ask.
bool writeLockInTable(const struct stat& file)
{
    std::string table;
    if (!kernelText("/proc/locks", table))
        return true; // cannot tell: counted as held (the writer waits, never goes on beside a writer)
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // "1: OFDLCK ADVISORY  WRITE -1 08:02:1234 0 EOF"; a waiter's line has "->" after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, type, pid, where;
        if (!(fields >> number >> kind) || kind == "->" || !(fields >> mode >> type >> pid >> where))
            continue;
        if ((kind != "POSIX" && kind != "OFDLCK" && kind != "FLOCK") || type != "WRITE")
            continue;
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 && major == major(file.st_dev) &&
            minor == minor(file.st_dev) && inode == static_cast<unsigned long long>(file.st_ino))
            return true;
    }
    return false;
}

// Whether a writer holds the file `name` (looked at as `file`, an ordinary file) with a write lock:
// asked through the file where the process may open it for reading, else in the system's table.
bool heldByWriter(int folder, const char* name, const struct stat& file)
{
    const int fd = ::openat(folder, name, O_RDONLY | kOpenFlags);
    if (fd >= 0) {
        struct stat opened {};
        Holder holder = Holder::Unknown;
        if (::fstat(fd, &opened) == 0 && sameInode(opened, file) && S_ISREG(opened.st_mode))
            holder = writeLockHeld(fd);
        ::close(fd);
        if (holder != Holder::Unknown)
            return holder == Holder::Writer;
    }
    return writeLockInTable(file);
}

// Whether a writer holds the lock file `lockName` in the folder (nothing there, or no ordinary
// file, is held by no writer).
bool lockFileHeldAt(int folder, const std::string& lockName)
{
    struct stat there {};
    if (::fstatat(folder, lockName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return errno != ENOENT;
    return S_ISREG(there.st_mode) && heldByWriter(folder, lockName.c_str(), there);
}

} // namespace

std::string lockFileName(const std::string& name) { return ".mvk~" + sha256Hex(name).substr(0, 40) + ".lock"; }

std::string TargetLock::detail(const std::string& shownFolder) const
{
    switch (_eDetail) {
    case Detail::None:
        break;
    case Detail::Owner:
        return userName(_nDetailOwner);
    case Detail::LockName:
        return "\"" + shownFolder + _cLockName + "\" (user " + userName(_nDetailOwner) + ")";
    }
    return {};
}

LockResult TargetLock::take(int folder, const struct stat& folderState, const std::string& name,
                            std::chrono::milliseconds wait, const std::function<void()>& whileWaiting,
                            const Seen* seen)
{
    release();
    _nFolder = folder;
    _folder = folderState;
    _cName = name;
    _cLockName = lockFileName(name);
    _eDetail = Detail::None;
    if (!claim(folderState.st_dev, folderState.st_ino, name, this))
        return LockResult::InUse;
    // What is no ordinary file, or another user's file in a shared folder, is refused before
    // anything is made beside it.
    const LockResult looked = look(seen);
    if (looked != LockResult::Locked) {
        release();
        return looked;
    }
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        LockResult fault = LockResult::Failed;
        Try step = takeLockFile(fault);
        if (step == Try::Done)
            step = takeFile(fault);
        if (step == Try::Done) {
            _bTaken = true;
            reachStep(Step::Locked);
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
        _eDetail = Detail::Owner;
        _nDetailOwner = _look.st_uid;
        return LockResult::ForeignFile;
    }
    unclaim(this, true);
    if (!claim(_look.st_dev, _look.st_ino, std::string(), this))
        return LockResult::InUse;
    reachStep(Step::TargetLooked);
    return LockResult::Locked;
}

// The lock file, where the folder gets one; Done also where it gets none (a folder that is sticky
// and writable by others; a writer that may not make files in the folder).
TargetLock::Try TargetLock::takeLockFile(LockResult& fault)
{
    if (_nLockFd >= 0 || sharedFolder(_folder) || _eLockFile == LockFile::None)
        return Try::Done;
    const char* lockName = _cLockName.c_str();
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = -1;
        bool made = false;
        if (_eLockFile == LockFile::Anonymous) {
            fd = linkLockFile(); // turns to Named where the file system makes no anonymous file
            if (fd >= 0) {
                _nLockFd = fd;
                return Try::Done;
            }
        }
        if (_eLockFile == LockFile::Named) {
            fd = ::openat(_nFolder, lockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            made = fd >= 0;
        }
        if (fd < 0 && errno != EEXIST) { // no files to be made here by this process
            _eLockFile = LockFile::None;
            return Try::Done;
        }
        if (!made) {
            fd = ::openat(_nFolder, lockName, O_RDWR | kOpenFlags);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue; // removed meanwhile
                // Not to be opened by this process (another user's file, a link, a folder, ...):
                // waited for where a writer holds it, else put aside.
                const Try step = putAside(fault);
                if (step == Try::Again)
                    continue;
                return step;
            }
        }
        reachStep(Step::LockFileOpened);
        const Locking locking = lockForWriting(fd);
        struct stat held {};
        if (locking == Locking::Error || ::fstat(fd, &held) != 0) {
            ::close(fd);
            fault = LockResult::Failed;
            return Try::Fault;
        }
        if (locking == Locking::Busy) {
            ::close(fd);
            return Try::Busy;
        }
        if (locking == Locking::ReadersOnly || !S_ISREG(held.st_mode)) {
            // A reader's lock on it, or no ordinary file (a pipe): no writer holds it.
            ::close(fd);
            const Try step = putAside(fault);
            if (step == Try::Again)
                continue;
            return step;
        }
        if (made)
            giveLockFileAccess(fd, held);
        // Still the lock file of that name: its last holder removes it while it holds it, and one
        // put aside has another name.
        struct stat named {};
        if (::fstatat(_nFolder, lockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(held, named)) {
            _nLockFd = fd;
            return Try::Done;
        }
        ::close(fd);
    }
    fault = LockResult::Failed;
    return Try::Fault;
}

// A new lock file that appears at its name already locked and with its access: made anonymous
// (O_TMPFILE), locked, then linked in, so that no one ever finds it there unheld and it needs no
// look afterwards. Its descriptor; else -1, errno EEXIST where something stands at the name, another
// errno where the process may not make files here. Where the file system makes no anonymous file,
// _eLockFile turns to Named (the lock file is then made at its name, and looked at once it is locked).
int TargetLock::linkLockFile()
{
    const int fd = ::openat(_nFolder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EACCES && errno != EPERM && errno != EROFS)
            _eLockFile = LockFile::Named;
        return -1;
    }
    // Where no one but the folder's owner may write the folder, its maker (the owner, or a process
    // that may write anywhere) keeps it to itself: should it be left behind, the owner puts it
    // aside.
    const bool shared = (_folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    struct stat made {};
    if ((shared && ::fstat(fd, &made) != 0) || lockForWriting(fd) != Locking::Locked) {
        ::close(fd);
        _eLockFile = LockFile::Named;
        return -1;
    }
    if (shared)
        giveLockFileAccess(fd, made);
    if (!linkAnonymous(fd, _nFolder, _cLockName)) {
        const int error = errno;
        ::close(fd);
        if (error != EEXIST)
            _eLockFile = LockFile::Named;
        errno = error;
        return -1;
    }
    return fd;
}

// Something at the lock file's name that this process cannot take as its lock: where a writer
// holds it, waited for; else exchanged for a lock file of this process's own, made and locked under
// a name of its own first, so that the name never stands empty (where it did, another writer could
// make a lock file there and go on beside the one the exchange moved away). What the exchange
// brought out is looked at once more: a writer that took it meanwhile gets its name back; else it is
// removed (a folder that holds something stays under the spare name).
TargetLock::Try TargetLock::putAside(LockResult& fault)
{
    const char* lockName = _cLockName.c_str();
    struct stat there {};
    if (::fstatat(_nFolder, lockName, &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Try::Again;
        fault = LockResult::Failed;
        return Try::Fault;
    }
    if (S_ISREG(there.st_mode) && heldByWriter(_nFolder, lockName, there))
        return Try::Busy;
    const std::string spare = spareLockName(_cLockName);
    const int fd = ::openat(_nFolder, spare.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return Try::Again; // the spare name taken: another one
        fault = LockResult::Failed;
        return Try::Fault;
    }
    struct stat ours {};
    if (lockForWriting(fd) != Locking::Locked || ::fstat(fd, &ours) != 0) {
        ::unlinkat(_nFolder, spare.c_str(), 0);
        ::close(fd);
        fault = LockResult::Failed;
        return Try::Fault;
    }
    giveLockFileAccess(fd, ours);
    reachStep(Step::SpareMade);
    if (::renameat2(_nFolder, spare.c_str(), _nFolder, lockName, RENAME_EXCHANGE) != 0) {
        const int error = errno;
        ::unlinkat(_nFolder, spare.c_str(), 0);
        ::close(fd);
        if (error == ENOENT)
            return Try::Again;
        // Not to be moved by this process (another user's, in a sticky folder), or a file system
        // that cannot exchange two names.
        _eDetail = Detail::LockName;
        _nDetailOwner = there.st_uid;
        fault = LockResult::Blocked;
        return Try::Fault;
    }
    struct stat aside {};
    if (::fstatat(_nFolder, spare.c_str(), &aside, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISREG(aside.st_mode) && heldByWriter(_nFolder, spare.c_str(), aside)) {
            struct stat back {};
            if (::renameat2(_nFolder, spare.c_str(), _nFolder, lockName, RENAME_EXCHANGE) == 0) {
                if (::fstatat(_nFolder, spare.c_str(), &back, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(back, ours))
                    ::unlinkat(_nFolder, spare.c_str(), 0);
            } else if (::renameat2(_nFolder, spare.c_str(), _nFolder, lockName, RENAME_NOREPLACE) != 0) {
                // Its holder let go, and the name holds a lock file made since.
                ::unlinkat(_nFolder, spare.c_str(), 0);
            }
            ::close(fd);
            return Try::Busy;
        }
        ::unlinkat(_nFolder, spare.c_str(), S_ISDIR(aside.st_mode) ? AT_REMOVEDIR : 0);
    }
    struct stat named {};
    if (::fstatat(_nFolder, lockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, ours)) {
        _nLockFd = fd;
        return Try::Done;
    }
    ::close(fd);
    return Try::Again;
}

// Gives a lock file this process made (fd, its state) access for exactly those who may write the
// folder: its maker, the folder's owner, the folder's owning group and the users and groups its ACL
// lets write, others where the folder lets others write, by an ACL of this process's making, which
// replaces the one the folder hands down. Where only the folder's owner may write the folder, the
// file stays as it was made, its maker's alone (mode 0600: an ACL the folder hands down is then
// masked to nothing; a lock file left there is put aside by the owner).
void TargetLock::giveLockFileAccess(int fd, const struct stat& made)
{
    const mode_t folderMode = _folder.st_mode;
    const bool othersWrite = (folderMode & S_IWOTH) != 0;
    // Without the group's write bit (the mask, where the folder has an ACL) no group and no named
    // user may write the folder.
    const bool classWrites = (folderMode & S_IWGRP) != 0;
    if (!othersWrite && !classWrites)
        return;
    AclWriters writers;
    if (!classWrites || !folderAclWriters(_nFolder, writers)) {
        writers = {};
        writers.owningGroup = classWrites;
    }
    writers.users.erase(std::remove(writers.users.begin(), writers.users.end(), made.st_uid), writers.users.end());
    if ((folderMode & S_IWUSR) != 0 && _folder.st_uid != made.st_uid)
        writers.users.push_back(_folder.st_uid);
    // The folder's group, as the file's own group where the process may give it (a member may),
    // else named.
    if (writers.owningGroup && made.st_gid != _folder.st_gid &&
        ::fchown(fd, static_cast<uid_t>(-1), _folder.st_gid) != 0) {
        writers.owningGroup = false;
        writers.groups.push_back(_folder.st_gid);
    }
    giveOnlyWriteAccess(fd, std::move(writers), othersWrite);
}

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
        if (_look.st_mode == 0) {
            if (_nLockFd < 0 && !sharedFolder(_folder)) {
                // A new file, and no lock file could be made: no file can be made here either.
                fault = LockResult::NotWritable;
                return Try::Fault;
            }
            return Try::Done; // a new file
        }
        bool readable = true;
        int fd = ::openat(_nFolder, name, O_RDWR | kOpenFlags);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            readable = false;
            fd = ::openat(_nFolder, name, O_WRONLY | kOpenFlags);
        }
        if (fd < 0) {
            if (errno == ENOENT || errno == ELOOP)
                continue; // replaced meanwhile: looked at again
            if (errno == EWOULDBLOCK)
                return Try::Busy; // a lease: its holder is told to let go
            fault = errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY
                        ? LockResult::WriteProtected
                        : LockResult::Failed;
            return Try::Fault;
        }
        reachStep(Step::TargetOpened);
        const Locking locking = lockForWriting(fd);
        if (locking == Locking::Error || locking == Locking::Busy || ::fstat(fd, &_old) != 0) {
            ::close(fd);
            _old = {};
            if (locking == Locking::Busy)
                return Try::Busy;
            fault = LockResult::Failed;
            return Try::Fault;
        }
        bool busy = false;
        if (!S_ISREG(_old.st_mode) || foreignFile(_folder, _old)) {
            // Replaced between the look and the open: looked at again (and refused).
        } else if (locking == Locking::ReadersOnly && (_nLockFd < 0 || _old.st_nlink != 1)) {
            // Only a writer that holds the lock file of the file's only name may go on beside
            // readers' locks: nothing else keeps another writer of the file out.
            busy = true;
        } else if (_nLockFd < 0 && !sharedFolder(_folder) && lockFileHeldAt(_nFolder, _cLockName)) {
            // A writer that holds the lock file may be writing beside a reader's lock.
            busy = true;
        } else {
            // Still the file of that name (another program may have replaced it while it was
            // waited for): then its state, as it is now.
            struct stat named {};
            if (_old.st_nlink > 0 && ::fstatat(_nFolder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameInode(named, _old)) {
                _nFileFd = fd;
                _bReadable = readable;
                return Try::Done;
            }
        }
        ::close(fd);
        _old = {};
        if (busy)
            return Try::Busy;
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
    if (_nLockFd >= 0) {
        // Removed while it is held, so that a writer waiting for it finds it gone and makes anew.
        // Only a writer that puts aside what stands at the name can have put its own there for a
        // moment (while it looks at what it brought out): it looks again before it goes on, and
        // finds its own gone.
        (void)::unlinkat(_nFolder, _cLockName.c_str(), 0);
        ::close(_nLockFd);
    }
    if (_nFolder >= 0)
        unclaim(this, false);
    _nFileFd = -1;
    _nLockFd = -1;
    _bReadable = false;
    _eLockFile = LockFile::Anonymous;
    _bLooked = false;
    _look = {};
    _old = {};
    _nFolder = -1;
}

LockResult probe(int folder, const struct stat& folderState, const std::string& name, struct stat& found,
                 std::string& detail)
{
    detail.clear();
    const bool shared = sharedFolder(folderState);
    if (::fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        found = {};
        if (error != ENOENT)
            return error == EACCES ? LockResult::NotWritable : LockResult::Failed;
        // A writer making the file holds the lock file of its name.
        return !shared && lockFileHeldAt(folder, lockFileName(name)) ? LockResult::InUse : LockResult::Locked;
    }
    if (!S_ISREG(found.st_mode))
        return LockResult::NotAFile;
    if (foreignFile(folderState, found)) {
        detail = userName(found.st_uid);
        return LockResult::ForeignFile;
    }
    // An ordinary file: opened for reading where the process may read it, to ask for its lock.
    int fd = ::openat(folder, name.c_str(), O_RDONLY | kOpenFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM))
        fd = ::openat(folder, name.c_str(), O_WRONLY | kOpenFlags);
    if (fd < 0) {
        if (errno == EWOULDBLOCK)
            return LockResult::InUse;
        return errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY ? LockResult::WriteProtected
                                                                                      : LockResult::Failed;
    }
    struct stat opened {};
    const Holder holder = ::fstat(fd, &opened) == 0 && sameInode(opened, found) && S_ISREG(opened.st_mode)
                              ? writeLockHeld(fd)
                              : Holder::Unknown;
    ::close(fd);
    if (holder == Holder::Writer)
        return LockResult::InUse;
    if (holder == Holder::Unknown)
        return LockResult::Failed;
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        return LockResult::WriteProtected;
    if (!shared && lockFileHeldAt(folder, lockFileName(name)))
        return LockResult::InUse;
    return LockResult::Locked;
}

} // namespace targetfiles
