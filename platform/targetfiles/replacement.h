// One replace of a whole file, the way every writer of the program replaces one (the engine's
// TargetFile and the whole-file writer of platform/sys use this object and nothing else of the
// library). The rules, and why they are as they are, are in README.md.
//
//   Replacement r;
//   if (r.begin(path, wait) != Fault::None) ...   // path walked, target locked, new file made
//   int old = r.readOld();                          // where the old content is needed
//   write(r.fd(), ...);                             // the new content, from the start
//   if (r.commit() != Fault::None) ...              // the new content takes the old one's place
//
// Until commit() succeeds the old content is whole (in the file, or in a write in place also in a
// named copy); the destructor gives up an unfinished write (cancel()) and lets the target go.
#pragma once

#include "platform/targetfiles/targetLock.h"
#include "platform/targetfiles/targetPath.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace targetfiles {

enum class Fault {
    None,
    InUse,          // another writer, or a program that may write the file, held it for the whole wait
    WriteProtected, // the file exists and the process may not write it
    LinkRefused,    // a link in the last place that the system would not follow for this process
    NotAFile,       // the target names a folder, a device, a pipe, ...
    NotWritable,    // the folder cannot be reached, or no new file can be made in it
    LockFailed,     // no lock could be taken for another reason
    WriteFailed,    // the new content could not be written or made safe: the old file is as it was
    NotReplaced,    // the new file could not take the old one's place: the old file is as it was
    Damaged,        // the file could not be written over completely and its old content could not
                    // be put back: that content is kept in keptCopy() (empty where even that failed)
    NoOldCopy,      // a write in place was refused before the file was touched: no copy of the old
                    // content could be made (detail(): where, and why)
    ForeignFile,    // an existing target in a folder where anyone may make files belongs to another
                    // user (detail(): whose it is)
    Moved,          // (commit() without Finish::beginAgainWhereAFileAppeared) the name no longer leads to
                    // the file locked: another program moved, removed or replaced it meanwhile;
                    // nothing is written (a file written in place has its old content back). Also
                    // (whatever the Finish) where a file that came out of the name as the new file
                    // went there could not be given its name back: keptCopy() is where it is kept
                    // then; the new file does not stand at the name (where it does, after an
                    // exchange back that failed or was left out, the save is made: None)
    FurtherNames,   // the file has further names (hard links) and lies in a folder where others than
                    // the user and root may make files, and the system's protected_hardlinks is off or
                    // cannot be read: it is not written (README.md, "The lock", 8)
    TemporaryReplaced, // what went to the name was not the new file: someone who may write the folder
                    // put a file of their own at its temporary name (before the writer's look at it,
                    // or between that look and the exchange); it was left there, or put back there,
                    // and left alone, the file at the name is as it was, nothing is written
    Appeared,       // (commit() where Finish::beginAgainWhereAFileAppeared) a file appeared at the name
                    // of a new target while its content was made, or the name no longer leads to the
                    // file locked (moved, removed or replaced meanwhile): nothing is written (a file
                    // written in place has its old content back), the target is let go; begin()
                    // again (a read-modify-write then reads what is there now)
};

class Replacement {
public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { abandon(); }

    // Walks the path (links followed only where the system follows them), takes the target's lock
    // (waiting up to `wait`, calling whileWaiting every 10 ms or so meanwhile) and makes the file
    // the new content goes to: a new file beside the target (locked before it gets any name), or,
    // for a write in place, the copy of the old content first (NoOldCopy where none can be made;
    // the file is then untouched).
    Fault begin(const std::string& target, std::chrono::milliseconds wait,
                const std::function<void()>& whileWaiting = {});

    // Whether the target existed when it was locked, and its state then.
    bool existed() const { return _oLock.existed(); }
    const struct stat& old() const { return _oLock.old(); }
    // A new descriptor of the old content, read through the lock (not by its name again; in a write
    // in place, the copy of it); the caller closes it. -1 for a new target or where the process may
    // not read the file.
    int readOld() const;

    // Where the new content goes: from offset 0 and in order (write(), not pwrite() past the end),
    // since in a write in place this is the file itself and its new length is where the writing
    // stopped. Not to be closed.
    int fd() const { return _bInPlace ? _oLock.fd() : _nFd; }
    bool inPlace() const { return _bInPlace; }

    struct Finish {
        const struct timespec* mtime = nullptr; // the new file's modification time (else now)
        mode_t newFileMode = 0666;              // asked for a new target (as open() would be asked)
        // A new target gets its name without replacing anything. Where a file appeared there
        // meanwhile, its lock is taken and the new content written over it as over any existing
        // target; where the new content depends on the old (a read-modify-write, a write only where
        // there is no file yet), true makes commit() answer Appeared instead, so the caller begins
        // again and decides on what is there.
        // Where the name no longer leads to the file locked (another program moved, removed or
        // replaced it meanwhile), nothing is written: true answers Appeared (begin again), false
        // Moved.
        bool beginAgainWhereAFileAppeared = false;
    };
    // Puts the new content in place (see README.md, "Putting the new file in place").
    Fault commit(const Finish& finish);
    Fault commit() { return commit(Finish()); }

    // Gives up before commit(): drops the new file, puts a file written in place back as it was, and
    // lets the target go. None, or Damaged where the old content could not be put back (it then
    // stays in keptCopy()). The destructor does the same.
    Fault cancel();
    void abandon() { (void)cancel(); }

    // After Fault::Damaged: where the old content is kept; after Fault::Moved, where a file another
    // writer saved at the name is kept where it could not go back there (else empty).
    const std::string& keptCopy() const { return _cKept; }
    // After NoOldCopy and ForeignFile: what stands in the way, for the fault's text.
    const std::string& detail() const { return _cDetail; }
    // After NotWritable, WriteFailed, NotReplaced and Damaged from begin() or commit(): the system's
    // error code of the step that failed (no room, a full quota, an I/O error, ...), 0 where it is
    // not known. After NotAFile: EISDIR for a folder, EPERM for a device, a pipe or a socket. After
    // WriteProtected: the error of the refused open (EROFS where the file system is read-only).
    int error() const { return _nError; }

private:
    Fault placeByRename(const Finish& finish);
    Fault writeInPlaceAfterAll(const Finish& finish, nlink_t links);
    // Whether the file locked (of `links` names, 0: as it was when locked) is refused for its further
    // names in a folder others may make files in, where protected_hardlinks lets them make such names
    // (Fault::FurtherNames).
    bool furtherNamesRefused(nlink_t links = 0) const;
    // The inode of the file a new file is to replace (its temporary name carries that file's check
    // too), or 0 for a new target.
    ino_t replaced() const { return existed() ? old().st_ino : 0; }
    Fault nameMoved(const Finish& finish) const;
    Fault placeNew(const Finish& finish);
    Fault takeAppeared();
    Fault writeNewFileInPlace(const Finish& finish);
    Fault writeInPlace(const Finish& finish);
    bool makeNewFile();
    bool decideInPlace();
    bool newFileOwned();
    bool keepOldContent(bool justLocked);
    Fault putOldContentBack(int error);
    void dropCopy();
    bool finishNewFile(int fd, const Finish& finish);
    bool nameNewFile(const Finish& finish);
    // The folder the copy of the old content is made in: the target's, or the user's own.
    int copyFolder() const { return _nCopyFolder >= 0 ? _nCopyFolder : _oPath.folder(); }

    TargetPath _oPath;
    TargetLock _oLock;
    std::chrono::milliseconds _nWait{0};
    std::function<void()> _fWhileWaiting;
    int _nFd = -1;           // the new file, locked (not in a write in place)
    struct stat _newFileState {}; // its state where read (zeroed: not known)
    std::string _cNamed;     // its name in the target's folder while it has one
    bool _bInPlace = false;  // the new content goes into the old file itself
    bool _bNewFileHere = false; // the process may make files in the target's folder
    bool _bNewFileAsked = false; // a new file was asked of that folder (else _bNewFileHere tells nothing)
    int _nCopy = -1;         // (in place) the copy of the old content, named _cCopyName
    struct stat _copyState {}; // its state where read (zeroed: not known)
    std::string _cCopyName;
    int _nCopyFolder = -1;   // its folder where that is not the target's (the user's own)
    std::string _cCopyShown; // its folder as a path, for texts
    off_t _nOldSize = 0;
    mutable bool _bOldRead = false; // readOld() handed out a descriptor (which may have moved the offset)
    std::string _cKept;
    std::string _cDetail;
    int _nError = 0;
};

} // namespace targetfiles
