#include "platform/targetfiles/replacement.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/tempFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

Fault walkFault(Walk walk)
{
    switch (walk) {
    case Walk::Done:
        return Fault::None;
    case Walk::LinkRefused:
        return Fault::LinkRefused;
    case Walk::NotAFile:
        return Fault::NotAFile;
    case Walk::NoFolder:
    case Walk::TooManyLinks:
    case Walk::NoAccess:
    case Walk::Failed:
        break;
    }
    return Fault::NotWritable;
}

Fault lockFault(LockResult result)
{
    switch (result) {
    case LockResult::Locked:
        return Fault::None;
    case LockResult::InUse:
        return Fault::InUse;
    case LockResult::WriteProtected:
        return Fault::WriteProtected;
    case LockResult::NotAFile:
        return Fault::NotAFile;
    case LockResult::NotWritable:
        return Fault::NotWritable;
    case LockResult::ForeignFile:
        return Fault::ForeignFile;
    case LockResult::Blocked:
        return Fault::LockBlocked;
    case LockResult::Failed:
        break;
    }
    return Fault::LockFailed;
}

// Copies `length` bytes from the start of one file to the start of another.
bool copyFromStart(int from, int to, off_t length)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    off_t at = 0;
    while (at < length) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(length - at, off_t(buffer.size())));
        const ssize_t got = ::pread(from, buffer.data(), want, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
        at += got;
    }
    return true;
}

// Makes `to` hold exactly the first `length` bytes of `from`, on the disk.
bool overwrite(int from, int to, off_t length)
{
    return copyFromStart(from, to, length) && ::ftruncate(to, length) == 0 && ::fsync(to) == 0;
}

off_t sizeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : off_t(-1);
}

int openFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The folder for the new content of a file written in place whose own folder takes no new file:
// $TMPDIR where it names a folder, else /tmp.
std::string folderElsewhere()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

Fault Replacement::begin(const std::string& target, std::chrono::milliseconds wait,
                         const std::function<void()>& whileWaiting)
{
    abandon();
    _cKept.clear();
    const Fault walked = walkFault(_oPath.walk(target));
    if (walked != Fault::None)
        return walked;
    const Fault locked =
        lockFault(_oLock.take(_oPath.folder(), _oPath.folderState(), _oPath.name(), wait, whileWaiting));
    if (locked != Fault::None) {
        _cDetail = _oLock.detail(_oPath.shownFolder());
        abandon();
        return locked;
    }
    // The leftovers of writers now gone, and nothing else (tempFiles.h).
    sweepStale(_oPath.folder());
    if (!makeNewFile()) {
        abandon();
        return existed() ? Fault::WriteFailed : Fault::NotWritable;
    }
    return Fault::None;
}

// The new file: beside the target, where the file it replaces can be renamed over; else (the file
// has further links, its owner or group cannot be given to a new file, or its folder takes no new
// file) the new content is made complete elsewhere first and then written into the file itself.
bool Replacement::makeNewFile()
{
    _nFd = createLocked(_oPath.folder(), _cNamed);
    if (existed()) {
        _bInPlace = old().st_nlink > 1 || _nFd < 0 || !takeOwner(_nFd, old());
        if (_nFd < 0) {
            _cTempShown = folderElsewhere();
            _nTempFolder = openFolder(_cTempShown);
            if (_nTempFolder < 0)
                return false;
            _nFd = createLocked(_nTempFolder, _cNamed);
        }
    }
    return _nFd >= 0;
}

int Replacement::readOld() const
{
    if (!_oLock.existed() || !_oLock.readable())
        return -1;
    const int fd = ::fcntl(_oLock.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd >= 0)
        (void)::lseek(fd, 0, SEEK_SET);
    return fd;
}

Fault Replacement::commit(const Finish& finish)
{
    if (_nFd < 0)
        return Fault::WriteFailed;
    const Fault placed = _bInPlace ? writeInPlace(finish) : placeByRename(finish);
    if (placed == Fault::None)
        abandon();
    return placed;
}

// Gives a new file (fd) its access, what the old file had or what any new file of its folder gets
// (set once the data are written, since writing clears a set-group-ID bit), and its time, and
// syncs it: the data reach the disk before the rename can, so a power loss never leaves an empty
// file in place of the old one.
bool Replacement::finishNewFile(int fd, const Finish& finish)
{
    const bool access = existed() ? keepAccess(fd, _oLock.fd(), old())
                                  : newFileAccess(fd, _oPath.folder(), finish.newFileMode);
    if (!access)
        return false;
    if (finish.mtime != nullptr) {
        const struct timespec times[2] = {*finish.mtime, *finish.mtime};
        if (::futimens(fd, times) != 0)
            return false;
    }
    return ::fsync(fd) == 0;
}

// Names an anonymous new file for the rename (only now: a writer that ends before leaves nothing);
// where the system cannot name it, its content goes into a named one, finished the same way.
bool Replacement::nameNewFile(const Finish& finish)
{
    if (!_cNamed.empty() || nameForRename(_nFd, _oPath.folder(), _cNamed))
        return true;
    std::string named;
    const int copy = createLocked(_oPath.folder(), named);
    if (copy < 0)
        return false;
    if (named.empty() || !copyFromStart(_nFd, copy, sizeOf(_nFd)) || (existed() && !takeOwner(copy, old())) ||
        !finishNewFile(copy, finish)) {
        if (!named.empty())
            ::unlinkat(_oPath.folder(), named.c_str(), 0);
        ::close(copy);
        return false;
    }
    ::close(_nFd);
    _nFd = copy;
    _cNamed = named;
    return true;
}

Fault Replacement::placeByRename(const Finish& finish)
{
    if (!finishNewFile(_nFd, finish) || !nameNewFile(finish))
        return Fault::WriteFailed;
    if (!renameIntoPlace(_oPath.folder(), _cNamed, _oPath.name()))
        return Fault::NotReplaced;
    return Fault::None;
}

// The new content, complete and synced in its own file, is written over the old file through the
// locked descriptor: the file keeps its inode, so its owner, group, access, attributes and further
// links stay as they are. The old content is first copied aside (and synced), so that a failure
// while the file is written over puts it back, or, where even that fails, keeps it under a name
// that the fault reports.
Fault Replacement::writeInPlace(const Finish& finish)
{
    const int target = _oLock.fd();
    const off_t newSize = sizeOf(_nFd);
    const off_t oldSize = sizeOf(target);
    if (newSize < 0 || oldSize < 0 || ::fsync(_nFd) != 0 || !_oLock.readable())
        return Fault::WriteFailed;
    const int folder = newFileFolder();
    std::string named;
    const int copy = createLocked(folder, named);
    if (copy < 0)
        return Fault::WriteFailed;
    const auto dropCopy = [&] {
        if (!named.empty())
            ::unlinkat(folder, named.c_str(), 0);
        ::close(copy);
    };
    if (!copyFromStart(target, copy, oldSize) || ::fsync(copy) != 0) {
        dropCopy();
        return Fault::WriteFailed;
    }
    if (!overwrite(_nFd, target, newSize)) {
        const bool restored = overwrite(copy, target, oldSize);
        if (restored) {
            dropCopy();
            return Fault::WriteFailed;
        }
        _cKept = keepOldContent(copy, named);
        ::close(copy);
        return Fault::Damaged;
    }
    dropCopy();
    if (finish.mtime != nullptr) {
        // Only the owner may set another time than now: for anyone else the file keeps the time of
        // the write.
        const struct timespec times[2] = {*finish.mtime, *finish.mtime};
        (void)::futimens(target, times);
    }
    return Fault::None;
}

// Gives the copy of the old content a name beside where it was made: the file's name with ".old"
// (".1", ".2", ... behind it where that is taken); the path, or empty where it cannot be named.
std::string Replacement::keepOldContent(int copy, const std::string& named)
{
    std::string wanted = _oPath.name() + ".old";
    if (wanted.size() > 240)
        wanted = ".mvk~" + sha256Hex(_oPath.name()).substr(0, 40) + ".old";
    const std::string name = nameFree(copy, newFileFolder(), named, wanted);
    if (name.empty())
        return {};
    if (!named.empty())
        ::unlinkat(newFileFolder(), named.c_str(), 0);
    return (_nTempFolder >= 0 ? _cTempShown : _oPath.shownFolder()) + name;
}

void Replacement::abandon()
{
    if (_nFd >= 0) {
        if (!_cNamed.empty())
            ::unlinkat(newFileFolder(), _cNamed.c_str(), 0);
        ::close(_nFd);
    }
    _nFd = -1;
    _cNamed.clear();
    if (_nTempFolder >= 0)
        ::close(_nTempFolder);
    _nTempFolder = -1;
    _cTempShown.clear();
    _bInPlace = false;
    _oLock.release();
    _oPath.close();
}

} // namespace targetfiles
