// Files, folders, drives and the user of the process, on POSIX. Paths use "/" and folders handed
// around end in "/"; case is kept and compared exactly. No function here shows a message.
#pragma once

#include "platform/sys/wintypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// Drive types, numbered as Windows numbers them.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

// Kind of the file system that holds the path (statfs): NFS, SMB/CIFS and FUSE network file
// systems are DRIVE_REMOTE, tmpfs/ramfs DRIVE_RAMDISK, ISO 9660/UDF DRIVE_CDROM, others
// DRIVE_FIXED; a path that does not exist gives DRIVE_NO_ROOT_DIR, another failure DRIVE_UNKNOWN.
UINT GetDriveTypeA(const std::string& path);
// Test seam: a probe that answers in place of statfs (an empty function restores the real one).
void SetDriveTypeProbe(std::function<UINT(const std::string&)> probe);

// One entry of a folder listing.
struct FindData {
    std::string name; // without folder
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // seconds since the epoch
};

// Ordinary files of the folder of the pattern whose names match its last part ("*" any run of
// characters, "?" one character), without regard to case, sorted by name.
std::vector<FindData> FindFiles(const std::string& pattern);
// Whether a name matches a pattern ("*", "?"), without regard to ASCII case.
bool MatchFileName(const std::string& pattern, const std::string& name);

bool PathIsDirectory(const std::string& path);
bool PathIsFile(const std::string& path); // an existing ordinary file (or a link to one)
bool CreateDirectoryA(const std::string& path); // one level; TRUE also when it exists as folder
bool DeleteFileA(const std::string& path);
// Modification time in seconds; FALSE when the file does not exist.
bool GetFileModTime(const std::string& path, std::int64_t& mtime);
// Local calendar day of a time, as year * 10000 + month * 100 + day.
std::int64_t LocalDateOf(std::int64_t time);

// Every writer below replaces its file by the one replace of platform/targetfiles, as the engine's
// writer does; platform/targetfiles/README.md gives the rules. A write that fails leaves the old
// file as it was, or says where its old content is kept; once the new content is in place the
// write succeeds.

// Why the last write of this thread failed.
enum class WriteFault {
    None,
    InUse,          // another writer or program held the file for the whole lock wait
    WriteProtected, // the file exists and may not be written by the process (also: it lies on a
                    // read-only file system, which the text names)
    LinkRefused,    // reached through a link the system would not follow (another user's, in a shared folder)
    Damaged,        // written over in part and not put back: the old content is in LastKeptCopy()
    NoOldCopy,      // a write in place refused, the file untouched: no copy of its old content could be
                    // made (LastFaultDetail(): where, and why)
    ForeignFile,    // another user's file in a folder where anyone may make files (LastFaultDetail(): whose)
    Moved,          // another program moved, removed or replaced the file while it was saved, again at
                    // every new start of the save: nothing was written; or a file another writer saved
                    // at the name meanwhile could not go back there: LastKeptCopy() is where it is kept
    FurtherNames,   // the file has further names (hard links) and lies in a folder where other users may
                    // make files, and the system lets them make such names (protected_hardlinks off or
                    // unreadable): not written
    TemporaryReplaced, // another program put a file of its own at the new file's temporary name: not
                    // put in place, nothing was written
    Failed,         // another fault (folder not writable, disk full, not a file, ...)
};
WriteFault LastWriteFault();
// After WriteFault::Damaged: where the old content of the file is kept (empty when it was lost); after
// WriteFault::Moved, where a file another writer saved at the name is kept, where it could not go back
// there (else empty).
std::string LastKeptCopy();
// After NoOldCopy and ForeignFile: what stands in the way.
std::string LastFaultDetail();
// Why the last write of this thread failed, one sentence in the language of the writers' texts,
// which is the program's (platform/targetfiles/language.h), with the kept copy or the detail where
// the fault has one; for another fault with the system's error of the step that failed where it is
// known ("The file cannot be written: No space left on device."), as for a file on a read-only file
// system ("The file cannot be written: Read-only file system.", not "write-protected").
std::string LastWriteFaultText();
// For tests only: records a fault as this thread's last write's, as a write that ends so does (the
// kept copy for Damaged, the detail for NoOldCopy and ForeignFile, the system's error for Failed and
// WriteProtected).
void SetLastWriteFaultForTests(WriteFault fault, const std::string& keptCopy, const std::string& detail, int error);
// How long a writer waits for a lock another writer or program holds (10 s unless set).
void SetFileLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds FileLockWait();
// Called every 10 ms or so while a writer waits for a lock (the program serves its windows there).
void SetWhileFileLockWaits(std::function<void()> hook);
// What the writers above would meet now at path, asked by their own rule without waiting and without
// making anything (links followed only as the writers follow them; a folder, a device or a pipe
// never opened): an existing file is opened for writing, never truncated, and its lock asked for
// without taking it; InUse where a lock is held on it, a writer's or a reader's. Writable for a file
// that does not exist yet; NoFolder where a folder on the way does not exist. error, where given,
// gets the system's error code of the refusal (0 where there is none).
enum class TargetCheck {
    Writable,
    InUse,
    WriteProtected, // the file, or a folder on the way, may not be written or searched
    LinkRefused,    // reached through a link the writers do not follow (another user's, in a shared folder)
    ForeignFile,    // another user's file in a folder where anyone may make files
    Folder,         // the path names a folder
    NotAFile,       // a device, a pipe, a socket
    NoFolder,       // a folder on the way is missing
    TooManyLinks,
    Failed,
};
TargetCheck CheckWriteTarget(const std::string& path, int* error = nullptr);

// Copies a file completely or not at all; the copy keeps the source's modification time (where the
// process may set it). An existing target keeps its access as any replaced file does; a new one
// gets what a new file made with the source's permission bits gets in its folder (as cp does). An
// existing target is replaced unless failIfExists (decided under the target's lock).
bool CopyFileA(const std::string& source, const std::string& target, bool failIfExists);

// Appends what an open file holds from the descriptor's position to its end. FALSE on a read error.
bool readFd(int fd, std::string& content);
// Reads a whole file. FALSE when it cannot be read; exists tells whether it is there at all.
bool readWholeFile(const std::string& path, std::string& content, bool& exists);
// Writes a whole file. FALSE, leaving the old file, when it cannot be written.
bool writeWholeFile(const std::string& path, const std::string& content);
bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& content);
// The same for content made in parts: the file holds the pieces one after the other (the caller's
// buffers are written as they are, not gathered first).
struct FilePiece {
    const void* data;
    std::size_t size;
};
bool writeWholeFile(const std::string& path, std::initializer_list<FilePiece> pieces);
// The same for content that lies in an open file (a file of the process's own in memory, say): what
// it holds from its start to its end, copied by the system from that file into the new one (sendfile),
// so that it is never held a second time in the process's memory; only where the system cannot copy
// from file to file (sendfile refused) does it pass through a buffer of 64 KiB, a piece at a time. Its
// position is left as it was.
bool writeWholeFileFrom(const std::string& path, int contentFd);
// For a writer whose content could not be made: a file that does not exist yet is created empty, so
// that the caller sees nothing was written; an existing file (or the file a link names) is left whole
// (decided under the file's lock, so a file another writer finished meanwhile stays).
void createEmptyIfMissing(const std::string& path);
// Read-modify-write of a whole file under its lock: change gets the old content (empty for a new
// file) and makes the new one; when change returns false nothing is written and the result is TRUE.
bool rewriteFile(const std::string& path, const std::function<bool(std::string& content)>& change);

// Login name of the process's user; empty when it cannot be found.
std::string GetUserNameA();
// Folder of the running program file (links resolved), ending in "/".
std::string GetModuleFolder();
// Value of an environment variable; empty when unset.
std::string GetEnvironmentVariableA(const std::string& name);
// Parent of the per-user data folder: APPDATA when set, else XDG_DATA_HOME, else ~/.local/share;
// without "/" at the end; empty when none can be found.
std::string GetAppDataFolder();
