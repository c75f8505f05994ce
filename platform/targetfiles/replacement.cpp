#include "platform/targetfiles/replacement.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/ownFolder.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/tempFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    case LockResult::GivenUp: // the write was given up while it waited: nothing is written
        return Fault::WriteFailed;
    case LockResult::Failed:
        break;
    }
    return Fault::LockFailed;
}

// Copies `length` bytes from the start of one file to the start of another (reaching `part`, where
// given, once the first part is written). False with errno set where a read or a write fails; where
// `from` ends before `length` bytes (another program cut it short meanwhile), false with errno
// ENODATA.
bool copyFromStart(int from, int to, off_t length, const Step* part = nullptr)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    off_t at = 0;
    while (at < length) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(length - at, off_t(buffer.size())));
        const ssize_t got = ::pread(from, buffer.data(), want, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0) {
            errno = ENODATA;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return false;
            if (put == 0) {
                errno = EIO;
                return false;
            }
            done += put;
        }
        at += got;
        if (part != nullptr) {
            reachStep(*part);
            part = nullptr;
        }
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

// Whether a new file cannot be made in a folder because the folder takes none from this process
// (its access, a read-only mount), not for another reason (no room, no inodes, too many open files).
bool folderTakesNoFile(int error) { return error == EACCES || error == EPERM || error == EROFS; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

Fault Replacement::begin(const std::string& target, std::chrono::milliseconds wait,
                         const std::function<void()>& whileWaiting)
{
    abandon();
    registerOpenWrite(this);
    _cKept.clear();
    _cDetail.clear();
    _nError = 0;
    _nWait = wait;
    _fWhileWaiting = whileWaiting;
    const Fault walked = walkFault(_oPath.walk(target));
    if (walked != Fault::None) {
        // A path that names a folder ("/", "..", a trailing "/") is told as the system tells it.
        _nError = walked == Fault::NotWritable ? errno : walked == Fault::NotAFile ? (target.empty() ? ENOENT : EISDIR) : 0;
        return walked;
    }
    // The walk has just looked at the name: the lock's first look needs no call of its own.
    TargetLock::Seen seen;
    seen.state = _oPath.nameExisted() ? &_oPath.nameState() : nullptr;
    const Fault locked =
        lockFault(_oLock.take(_oPath.folder(), _oPath.folderState(), _oPath.name(), wait, whileWaiting, &seen));
    if (locked != Fault::None) {
        _cDetail = _oLock.detail();
        if (locked == Fault::NotAFile || locked == Fault::WriteProtected)
            _nError = _oLock.refusal();
        abandon();
        return locked;
    }
    if (furtherNamesRefused()) {
        abandon();
        return Fault::FurtherNames;
    }
    // The leftovers of writers now gone, and nothing else (tempFiles.h).
    sweepStale(_oPath.folder(), _oPath.folderKey(), _oPath.name(), existed() ? &old() : nullptr);
    if (!makeNewFile()) {
        const int error = errno;
        abandon();
        _nError = error;
        return folderTakesNoFile(error) ? Fault::NotWritable : Fault::WriteFailed;
    }
    // The lock was just taken and nothing has read the file: its state is the one read then, and
    // its descriptor is at its start.
    if (_bInPlace && !keepOldContent(true)) {
        abandon();
        return Fault::NoOldCopy;
    }
    return Fault::None;
}

// The new file beside the target, where the file it replaces can be renamed over. Where it cannot
// (see decideInPlace()), the new content goes into the file itself, and no new file is kept. False
// (errno set) where no new file can be made and none can be done without: a new target, or a folder
// that would take one but fails for another reason (no room, too many open files).
bool Replacement::makeNewFile()
{
    // A file of further names is written in place whatever else holds: no new file is made for it
    // (whether its folder takes one from the writer, the copy of its old content finds out).
    if (existed() && old().st_nlink > 1) {
        _bInPlace = true;
        return true;
    }
    _nFd = createLocked(_oPath.folder(), _cNamed, replaced(), _oPath.name());
    const int error = errno;
    _bNewFileAsked = true;
    _bNewFileHere = _nFd >= 0;
    if (_nFd < 0 && (!existed() || !folderTakesNoFile(error))) {
        errno = error;
        return false;
    }
    if (existed() && decideInPlace() && _nFd >= 0) {
        if (!_cNamed.empty())
            (void)removeNameOf(_nFd, _oPath.folder(), _cNamed);
        closeLocked(_nFd);
        _nFd = -1;
        _cNamed.clear();
    }
    return true;
}

// Whether the existing target is written in place: it has further links (they would keep the old
// content), its owner or group or an attribute that carries access cannot be given to a new file,
// or its folder takes no new file from this process.
bool Replacement::decideInPlace()
{
    _bInPlace = old().st_nlink > 1 || _nFd < 0 || !newFileOwned() || !carryAccessAttributes(_nFd, _oLock.fd());
    return _bInPlace;
}

// Gives the new file the old file's owner and group, where it has not got them from the start (a
// file of the writer's own, of the group a new file gets in its folder). Its state is read for that
// once (its inode names it for the rename).
bool Replacement::newFileOwned()
{
    if (::fstat(_nFd, &_newFileState) != 0) {
        _newFileState = {};
        return takeOwner(_nFd, old());
    }
    return (_newFileState.st_uid == old().st_uid && _newFileState.st_gid == old().st_gid) || takeOwner(_nFd, old());
}

// Before a file is written in place, its old content is copied into a file of its own, synced,
// named (beside the file, or in the user's own folder where the file's folder takes no new file)
// and its folder synced: from then until the new content is synced in the file, the old content is
// whole in the file or in that copy, whatever happens to the process. The copy opens to those who
// may read the file. False, with the reason in detail(), where no such copy can be made; the file
// is then untouched.
bool Replacement::keepOldContent(bool justLocked)
{
    const auto refuse = [this](const std::string& where, const std::string& why) {
        _cDetail = quoted(where) + " (" + why + ")";
        return false;
    };
    const int target = _oLock.fd();
    const std::string file = _oPath.shownFolder() + _oPath.name();
    if (!_oLock.readable())
        return refuse(file, errorText(EACCES));
    // The new content is written from the file's start on (write(), through this descriptor).
    _nOldSize = justLocked ? old().st_size : sizeOf(target);
    if (_nOldSize < 0 || (!justLocked && ::lseek(target, 0, SEEK_SET) != 0))
        return refuse(file, errorText(errno));
    _cCopyShown = _oPath.shownFolder();
    std::string temporary;
    // Beside the file where its folder takes a new file from the writer (where no new file was asked
    // of it, the copy's own tells), else in the user's own folder.
    if (_bNewFileHere || !_bNewFileAsked) {
        _nCopy = createLocked(_oPath.folder(), temporary);
        if (_nCopy < 0 && (_bNewFileHere || !folderTakesNoFile(errno)))
            return refuse(_cCopyShown, errorText(errno));
    }
    if (_nCopy < 0) {
        _nCopyFolder = openOwnFolder(_cCopyShown, _cDetail);
        if (_nCopyFolder < 0)
            return false;
        _nCopy = createLocked(_nCopyFolder, temporary);
        if (_nCopy < 0)
            return refuse(_cCopyShown, errorText(errno));
    }
    const int folder = copyFolder();
    reachStep(Step::CopyMade);
    const Step part = Step::CopyPart;
    bool made = copyFromStart(target, _nCopy, _nOldSize, &part);
    if (!made && errno == ENODATA) {
        // Another program (one that does not ask for locks) cut the file short meanwhile: what is
        // there now is not the content the save began from.
        if (!temporary.empty())
            (void)removeNameOf(_nCopy, folder, temporary);
        closeLocked(_nCopy);
        _nCopy = -1;
        const std::string from = std::to_string(_nOldSize);
        const std::string to = std::to_string(sizeOf(target));
        return refuse(file, language() == Language::German
                                ? "sie wurde von " + from + " auf " + to +
                                      " Bytes gekürzt, während ihr alter Inhalt kopiert wurde: ein anderes Programm "
                                      "hat sie geändert"
                                : "it was cut short from " + from + " to " + to +
                                      " bytes while its old content was copied: another program changed it");
    }
    if (made) {
        // The file's owner finds it as theirs where the process may give it; it opens to those who
        // may read the file (where that cannot be given, to its owner alone).
        (void)giveReadAccess(_nCopy, target, old(), &_copyState);
        made = ::fsync(_nCopy) == 0;
    }
    int error = errno;
    if (made) {
        _cCopyName = nameFree(_nCopy, folder, temporary, _oPath.name());
        made = !_cCopyName.empty();
        error = errno;
    }
    if (!temporary.empty())
        (void)removeNameOf(_nCopy, folder, temporary);
    if (!made) {
        closeLocked(_nCopy);
        _nCopy = -1;
        return refuse(_cCopyShown, errorText(error == 0 ? EEXIST : error));
    }
    // The name reaches the disk with its folder (where the folder can be opened for that).
    (void)::fsync(folder);
    reachStep(Step::CopyKept);
    // From here until its placing step the writer may overwrite the file.
    overwriteBegins(_cCopyShown, _cCopyName);
    return true;
}

int Replacement::readOld() const
{
    const int from = _bInPlace ? _nCopy : _oLock.fd();
    if (from < 0 || !_oLock.existed() || !_oLock.readable())
        return -1;
    const int fd = ::fcntl(from, F_DUPFD_CLOEXEC, 0);
    // It shares its offset with the file it reads: the locked file and the copy are read and
    // written only at given offsets (pread, pwrite), so the offset is at the start until a
    // descriptor handed out here has read on from it.
    if (fd >= 0 && _bOldRead)
        (void)::lseek(fd, 0, SEEK_SET);
    _bOldRead = fd >= 0;
    return fd;
}

Fault Replacement::commit(const Finish& finish)
{
    if (_bInPlace ? _nCopy < 0 : _nFd < 0)
        return Fault::WriteFailed;
    _nError = 0;
    const Fault placed = _bInPlace ? writeInPlace(finish) : existed() ? placeByRename(finish) : placeNew(finish);
    // The failing step's error, where that step returned at once (putting the old content back
    // keeps the error it was handed).
    if ((placed == Fault::WriteFailed || placed == Fault::NotReplaced) && _nError == 0)
        _nError = errno;
    if (placed == Fault::None)
        reachStep(Step::Placed);
    if (placed == Fault::None || placed == Fault::Appeared)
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
    if (!_cNamed.empty() ||
        nameForRename(_nFd, _newFileState.st_ino, _oPath.folder(), _cNamed, replaced(), _oPath.name()))
        return true;
    std::string named;
    const int copy = createLocked(_oPath.folder(), named, replaced(), _oPath.name());
    if (copy < 0)
        return false;
    if (named.empty() || !copyFromStart(_nFd, copy, sizeOf(_nFd)) || (existed() && !takeOwner(copy, old())) ||
        !finishNewFile(copy, finish)) {
        if (!named.empty())
            (void)removeNameOf(copy, _oPath.folder(), named);
        closeLocked(copy);
        return false;
    }
    closeLocked(_nFd);
    _nFd = copy;
    _newFileState = {};
    _cNamed = named;
    return true;
}

// The new file put in place of the target where the name still leads to the file locked, of no
// further name: a lock guards a file, a rename acts on a name. The two names are exchanged and what
// came out is looked at, so that a file put at the name meanwhile (a third program renamed the file
// away, another writer saved a new one there) is seen, given its name back and kept, and a later
// save at the name stays there (exchangeIntoPlace()). A name the
// file gained meanwhile (a hard link made while the writer held it) would keep the old content: the
// new content then goes into the file itself, as for any file of more than one name. Where names
// cannot be exchanged, the name is looked at once more and the new file renamed over it.
Fault Replacement::placeByRename(const Finish& finish)
{
    if (!finishNewFile(_nFd, finish) || !nameNewFile(finish))
        return Fault::WriteFailed;
    // The moment before the new file goes to the name is one step for tests: right before the
    // exchange, or, where names cannot be exchanged, between the look and the rename.
    const bool exchanging = renameFlagsTried();
    if (exchanging)
        reachStep(Step::Exchanging);
    // The new file's own state, by its descriptor: what goes to the name must be this file.
    struct stat fresh = _newFileState;
    if (exchanging && fresh.st_ino == 0 && ::fstat(_nFd, &fresh) != 0)
        return Fault::WriteFailed;
    std::string aside;
    switch (exchanging ? exchangeIntoPlace(_oPath.folder(), _oPath.folderState(), _nFd, _cNamed, _oPath.name(), old(),
                                         fresh, aside)
                       : Exchange::CannotExchange) {
    case Exchange::Placed:
        // Also where the exchange back failed or was left out with the new file at the name: the
        // name holds the new content (what came out is kept beside it).
        return Fault::None;
    case Exchange::Other:
        return nameMoved(finish);
    case Exchange::KeptAside:
        // A file that came out of the name could not go back: the user is told where it is, and the
        // save is not begun again (it would go on without saying so).
        _cKept = _oPath.shownFolder() + aside;
        return Fault::Moved;
    case Exchange::NotOwnFile:
        return Fault::TemporaryReplaced;
    case Exchange::Failed: {
        // Where the name is another file's now, that is what counts (a file mounted over the name
        // cannot be exchanged: EBUSY); else the exchange's error.
        const int error = errno;
        struct stat now {};
        if (_oLock.atName(now) == TargetLock::AtName::Other)
            return nameMoved(finish);
        errno = error;
        return Fault::NotReplaced;
    }
    case Exchange::GainedAName:
        return writeInPlaceAfterAll(finish, 2);
    case Exchange::CannotExchange:
        break;
    }
    struct stat now {};
    switch (_oLock.atName(now)) {
    case TargetLock::AtName::Same:
        break;
    case TargetLock::AtName::Other:
        return nameMoved(finish);
    case TargetLock::AtName::Unknown:
        return Fault::NotReplaced;
    }
    if (now.st_nlink > 1)
        return writeInPlaceAfterAll(finish, now.st_nlink);
    if (!exchanging)
        reachStep(Step::Exchanging);
    if (!renameIntoPlace(_oPath.folder(), _cNamed, _oPath.name()))
        return Fault::NotReplaced;
    return Fault::None;
}

// A file to be written by rename that gained a further name meanwhile: its old content kept in a
// copy, then the new file's content written into it.
Fault Replacement::writeInPlaceAfterAll(const Finish& finish, nlink_t links)
{
    if (furtherNamesRefused(links))
        return Fault::FurtherNames;
    _bInPlace = true;
    if (!keepOldContent(false))
        return Fault::NoOldCopy;
    return writeNewFileInPlace(finish);
}

// The name no longer leads to the file the writer locked: another program moved or removed it, or
// put another file there, meanwhile. Nothing is put at the name (another writer may have saved
// there since): the caller begins again where it asked to (Appeared), on what is there now; the
// engine's writers, which stream their content and cannot, are told so (Moved).
Fault Replacement::nameMoved(const Finish& finish) const
{
    return finish.beginAgainWhereAFileAppeared ? Fault::Appeared : Fault::Moved;
}

// A new target gets its name without replacing anything: locked already, a writer that finds it
// there waits for it. Where a file appeared at the name meanwhile (another writer's new file), it
// is taken as any existing target (its lock, then written over) or, where the caller asks, the
// caller begins again.
Fault Replacement::placeNew(const Finish& finish)
{
    if (!finishNewFile(_nFd, finish))
        return Fault::WriteFailed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (linkIntoPlace(_nFd, _oPath.folder(), _cNamed, _oPath.name()))
            return Fault::None;
        if (errno != EEXIST) {
            // An anonymous file the system will not link: its content goes into a named one.
            if (_cNamed.empty() && nameNewFile(finish))
                continue;
            return Fault::NotReplaced;
        }
        if (finish.beginAgainWhereAFileAppeared)
            return Fault::Appeared;
        const Fault taken = takeAppeared();
        if (taken != Fault::None)
            return taken;
        if (existed())
            return _bInPlace ? writeNewFileInPlace(finish) : placeByRename(finish);
        // Gone again before it was locked: the name is tried once more.
    }
    return Fault::NotReplaced;
}

// The lock of the file that appeared at a new target's name, waited for as at the start; once held,
// how it is written over is decided as for any existing target (the copy of its old content made
// first where it is written in place).
Fault Replacement::takeAppeared()
{
    const Fault locked =
        lockFault(_oLock.take(_oPath.folder(), _oPath.folderState(), _oPath.name(), _nWait, _fWhileWaiting));
    if (locked != Fault::None) {
        _cDetail = _oLock.detail();
        return locked;
    }
    if (furtherNamesRefused())
        return Fault::FurtherNames;
    if (existed() && decideInPlace() && !keepOldContent(true))
        return Fault::NoOldCopy;
    return Fault::None;
}

// A file of further names (hard links) is written in place, and so is whatever file those names
// lead to: in a folder where someone other than the user and root may make files (its owner, its
// other bits, a group other than the user's own private group, an entry of its ACL), another user
// may have put such a name there for a file of the user's, or of root's, elsewhere, where the
// system's protected_hardlinks lets them (only where it is off: where it is on, no one makes a
// further name for a file they could not write themselves). Such a file is refused where that
// setting is off or cannot be read; elsewhere, and in a folder only the user and root may change, it
// is written in place. Only a file of more than one name is asked about (a file of one name costs
// nothing more).
bool Replacement::furtherNamesRefused(nlink_t links) const
{
    if (!existed() || (links == 0 ? old().st_nlink : links) <= 1)
        return false;
    const struct stat& folder = _oPath.folderState();
    return ((folder.st_uid != ::geteuid() && folder.st_uid != 0) || writableByOthers(_oPath.folder(), folder)) &&
           !hardLinksProtected();
}

// The new content, made in a new file, written into the file that appeared at the name (the copy of
// its old content kept), and put in place there.
Fault Replacement::writeNewFileInPlace(const Finish& finish)
{
    const off_t size = sizeOf(_nFd);
    const int target = _oLock.fd();
    if (size < 0 || ::lseek(target, 0, SEEK_SET) != 0)
        return putOldContentBack(errno);
    reachStep(Step::ContentPart);
    if (!copyFromStart(_nFd, target, size) || ::lseek(target, size, SEEK_SET) != size)
        return putOldContentBack(errno);
    return writeInPlace(finish);
}

// The new content is in the file up to where the writer stopped: cut there and synced, and only
// then is the copy of the old content removed. A step that fails puts the old content back.
Fault Replacement::writeInPlace(const Finish& finish)
{
    const int target = _oLock.fd();
    const off_t newSize = ::lseek(target, 0, SEEK_CUR);
    reachStep(Step::ContentWritten);
    if (newSize < 0 || ::ftruncate(target, newSize) != 0)
        return putOldContentBack(errno);
    reachStep(Step::ContentCut);
    if (::fsync(target) != 0)
        return putOldContentBack(errno);
    reachStep(Step::ContentSynced);
    // The new content counts only where the name still leads to the file: where it was moved or
    // removed meanwhile, the file gets its old content back, as where the write is given up.
    struct stat now {};
    const TargetLock::AtName at = _oLock.atName(now);
    if (at != TargetLock::AtName::Same) {
        const Fault back = putOldContentBack(at == TargetLock::AtName::Unknown ? errno : 0);
        if (back != Fault::WriteFailed || at == TargetLock::AtName::Unknown)
            return back;
        return nameMoved(finish);
    }
    // From here on the new content stays.
    Placing().done(true);
    if (finish.mtime != nullptr) {
        // Only the owner may set another time than now: for anyone else the file keeps the time of
        // the write.
        const struct timespec times[2] = {*finish.mtime, *finish.mtime};
        (void)::futimens(target, times);
    }
    dropCopy();
    reachStep(Step::CopyRemoved);
    _bInPlace = false;
    return Fault::None;
}

// Writes the copy of the old content back over the file: WriteFailed (the file is as it was, the
// copy removed) or, where that fails, Damaged (the copy stays, its path in keptCopy()). error: the
// system's error code of the step that failed (0: none known), kept for error().
Fault Replacement::putOldContentBack(int error)
{
    _nError = error;
    const int target = _oLock.fd();
    if (!overwrite(_nCopy, target, _nOldSize)) {
        _cKept = _cCopyShown + _cCopyName;
        closeLocked(_nCopy);
        _nCopy = -1;
        _cCopyName.clear();
        _bInPlace = false;
        return Fault::Damaged;
    }
    oldContentPutBack();
    // Its time too, where the process may set it (the file's owner).
    const struct timespec times[2] = {old().st_atim, old().st_mtim};
    (void)::futimens(target, times);
    dropCopy();
    _bInPlace = false;
    return Fault::WriteFailed;
}

void Replacement::dropCopy()
{
    if (_nCopy < 0)
        return;
    if (!_cCopyName.empty()) {
        if (_copyState.st_ino != 0)
            (void)removeNameOf(_copyState, copyFolder(), _cCopyName);
        else
            (void)removeNameOf(_nCopy, copyFolder(), _cCopyName);
    }
    closeLocked(_nCopy);
    _nCopy = -1;
    _copyState = {};
    _cCopyName.clear();
}

Fault Replacement::cancel()
{
    unregisterOpenWrite(this);
    Fault result = Fault::None;
    if (_bInPlace && _nCopy >= 0) {
        // Untouched (nothing written: the writer writes in order from the start, so its descriptor
        // is still at 0, and the length and change time are the old ones): the copy goes. A change
        // time alone would not do: it may stay the same within a tick of the clock.
        struct stat now {};
        const bool untouched = ::lseek(_oLock.fd(), 0, SEEK_CUR) == 0 && ::fstat(_oLock.fd(), &now) == 0 &&
                               now.st_size == old().st_size && now.st_ctim.tv_sec == old().st_ctim.tv_sec &&
                               now.st_ctim.tv_nsec == old().st_ctim.tv_nsec;
        if (untouched) {
            oldContentPutBack();
            dropCopy();
        }
        else if (putOldContentBack(0) == Fault::Damaged)
            result = Fault::Damaged;
    }
    dropCopy();
    // The lock on the target goes first: a new file that is in place stays locked until its
    // descriptor is closed, so a writer that finds it there waits for it until then.
    _oLock.release();
    if (_nFd >= 0) {
        if (!_cNamed.empty())
            (void)removeNameOf(_nFd, _oPath.folder(), _cNamed);
        closeLocked(_nFd);
    }
    _nFd = -1;
    _newFileState = {};
    _cNamed.clear();
    if (_nCopyFolder >= 0)
        ::close(_nCopyFolder);
    _nCopyFolder = -1;
    _cCopyShown.clear();
    _bInPlace = false;
    _bNewFileHere = false;
    _bNewFileAsked = false;
    _bOldRead = false;
    _nOldSize = 0;
    _oPath.close();
    return result;
}

} // namespace targetfiles
