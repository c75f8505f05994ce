#include "platform/targetfiles/targetLock.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/sha256.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace targetfiles {
namespace {

using Clock = std::chrono::steady_clock;

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A write lock on the whole file, for as long as this open file description lives. Busy when a
// writer holds one; done also when only read locks stand in the way (anyone who may read the file
// can take those: they must not hold a writer up, and the write goes on without the lock then).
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

// The mode of a lock file in the folder: read and write for the owner, and for the folder's group
// and others where they may write the folder (a folder's ACL counts: its owning group entry within
// the mask, where the ACL can be read; where the folder's access cannot be read, its group is left
// out).
mode_t lockFileMode(int folder, const struct stat& folderState)
{
    mode_t mode = 0600;
    if ((folderState.st_mode & S_IWOTH) != 0)
        mode |= 0006;
    if ((folderState.st_mode & S_IWGRP) != 0 && folderGroupWrites(folder, folderState))
        mode |= 0060;
    return mode;
}

} // namespace

std::string lockFileName(const std::string& name) { return ".mvk~" + sha256Hex(name).substr(0, 40) + ".lock"; }

Holder writeLockHeld(int fd)
{
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &held) != 0)
        return Holder::Unknown;
    return held.l_type == F_WRLCK ? Holder::Writer : held.l_type == F_RDLCK ? Holder::Readers : Holder::None;
}

LockResult TargetLock::take(int folder, const struct stat& folderState, const std::string& name,
                            std::chrono::milliseconds wait, const std::function<void()>& whileWaiting)
{
    release();
    _nFolder = folder;
    _folder = folderState;
    _cName = name;
    _cLockName = lockFileName(name);
    // What is no ordinary file is refused before anything is made beside it.
    struct stat target {};
    if (::fstatat(folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(target.st_mode))
        return LockResult::NotAFile;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        LockResult fault = LockResult::Failed;
        Step step = takeLockFile(fault);
        if (step == Step::Done)
            step = takeFile(fault);
        if (step == Step::Done)
            return LockResult::Locked;
        if (step == Step::Fault || Clock::now() >= deadline) {
            release();
            return step == Step::Fault ? fault : LockResult::InUse;
        }
        if (whileWaiting)
            whileWaiting();
        ::usleep(10000);
    }
}

// The lock file, where the folder gets one (see the header); Done also where it gets none.
TargetLock::Step TargetLock::takeLockFile(LockResult& fault)
{
    if (_nLockFd >= 0)
        return Step::Done;
    if ((_folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH))
        return Step::Done;
    const char* lockName = _cLockName.c_str();
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::openat(_nFolder, lockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Only those who may write the folder may open it; an ACL the folder hands down would
            // name others.
            struct stat made {};
            (void)::fremovexattr(fd, "system.posix_acl_access");
            mode_t mode = lockFileMode(_nFolder, _folder);
            if ((mode & 0060) != 0 && ::fstat(fd, &made) == 0 && made.st_gid != _folder.st_gid &&
                ::fchown(fd, static_cast<uid_t>(-1), _folder.st_gid) != 0)
                mode &= ~mode_t(0060);
            (void)::fchmod(fd, mode);
        } else if (errno == EEXIST) {
            fd = ::openat(_nFolder, lockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue; // removed meanwhile
                return Step::Busy; // a lock file this process may not open: someone's who may write here
            }
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                return Step::Busy;
            }
        } else {
            // The process may not make files here: no name lock (an existing file is written in
            // place under its file lock; a new one cannot be made, which the file step tells).
            return Step::Done;
        }
        const Locking locking = lockForWriting(fd);
        if (locking != Locking::Locked) {
            ::close(fd);
            if (locking == Locking::Error) {
                fault = LockResult::Failed;
                return Step::Fault;
            }
            return Step::Busy;
        }
        // Still the lock file of that name: its last holder removes it while it holds it.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
            ::fstatat(_nFolder, lockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(held, named)) {
            _nLockFd = fd;
            return Step::Done;
        }
        ::close(fd);
    }
    fault = LockResult::Failed;
    return Step::Fault;
}

TargetLock::Step TargetLock::takeFile(LockResult& fault)
{
    const char* name = _cName.c_str();
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat before {};
        if (::fstatat(_nFolder, name, &before, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                fault = errno == EACCES ? LockResult::NotWritable : LockResult::Failed;
                return Step::Fault;
            }
            if (_nLockFd < 0 && (_folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) {
                // A new file, and no lock file could be made: no file can be made here either.
                fault = LockResult::NotWritable;
                return Step::Fault;
            }
            return Step::Done; // a new file
        }
        // Never opened unless it is an ordinary file (opening a device or a pipe can do things).
        if (!S_ISREG(before.st_mode)) {
            fault = LockResult::NotAFile;
            return Step::Fault;
        }
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        bool readable = true;
        int fd = ::openat(_nFolder, name, O_RDWR | kFlags);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            readable = false;
            fd = ::openat(_nFolder, name, O_WRONLY | kFlags);
        }
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            fault = errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY
                        ? LockResult::WriteProtected
                        : LockResult::Failed;
            return Step::Fault;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameInode(opened, before)) {
            ::close(fd);
            continue; // replaced between the look and the open
        }
        const Locking locking = lockForWriting(fd);
        if (locking == Locking::Busy || locking == Locking::Error) {
            ::close(fd);
            if (locking == Locking::Busy)
                return Step::Busy;
            fault = LockResult::Failed;
            return Step::Fault;
        }
        // Still the file of that name (another program may have replaced it while it was waited
        // for): then its state, as it is now.
        struct stat named {};
        if (::fstat(fd, &_old) == 0 && _old.st_nlink > 0 &&
            ::fstatat(_nFolder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(named, _old)) {
            _nFileFd = fd;
            _bReadable = readable;
            return Step::Done;
        }
        ::close(fd);
        _old = {};
    }
    fault = LockResult::Failed;
    return Step::Fault;
}

void TargetLock::release()
{
    if (_nFileFd >= 0)
        ::close(_nFileFd);
    if (_nLockFd >= 0) {
        // Removed while it is held, so that a writer waiting for it finds it gone and makes anew.
        struct stat held {};
        struct stat named {};
        if (::fstat(_nLockFd, &held) == 0 &&
            ::fstatat(_nFolder, _cLockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(held, named))
            (void)::unlinkat(_nFolder, _cLockName.c_str(), 0);
        ::close(_nLockFd);
    }
    _nFileFd = -1;
    _nLockFd = -1;
    _bReadable = false;
    _old = {};
}

} // namespace targetfiles
