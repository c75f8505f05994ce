// Files, folders, drives and the user of the process.
#include "platform/sys/files.h"
#include "platform/sys/asciiCase.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/replacement.h"
#include "platform/targetfiles/stepHook.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A function-local static, made on first use, so SetDriveTypeProbe and GetDriveTypeA always share
// one probe whatever the order of static initialisation; it stays empty until a probe is set, and
// then GetDriveTypeA asks statfs.
std::function<UINT(const std::string&)>& driveProbe()
{
    static std::function<UINT(const std::string&)> probe;
    return probe;
}

// Length of the UTF-8 character that starts with this byte (1 for a stray byte).
size_t charLen(unsigned char c)
{
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    // Bytes 0xF8 and above also reach this test and count as 1, like a stray byte; 0xE0 to 0xEF
    // give 3, so "€" (E2 82 AC) is stepped over as one character.
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

// Recursive wildcard match of the pattern range [p, pe) against the name range [n, ne). It steps
// through the name by whole UTF-8 characters, so "?" and "*" never stop inside a multi-byte
// character. Example: "*.txt" against "a.txt" tries the rest ".txt" at "a.txt" (fails) and then at
// ".txt" (matches).
bool match(const char* p, const char* pe, const char* n, const char* ne)
{
    while (p < pe) {
        if (*p == '*') {
            ++p;
            // A trailing "*" takes whatever is left of the name, including nothing, so "a*"
            // matches "a".
            if (p == pe)
                return true;
            // Tries the rest of the pattern at n and at each later character start, and lastly at
            // ne, where only an empty rest or further stars can match.
            for (const char* s = n; s <= ne; s += (s < ne ? charLen(static_cast<unsigned char>(*s)) : 1)) {
                if (match(p, pe, s, ne))
                    return true;
                if (s == ne)
                    break;
            }
            return false;
        }
        // A literal or "?" needs at least one byte of name left; "a?" against "a" fails here.
        if (n >= ne)
            return false;
        if (*p == '?') {
            ++p;
            // "?" takes one whole character, held to ne so that a cut-off sequence at the end of
            // the name never steps past it. "?" against "é" (C3 A9) advances two bytes and
            // matches.
            n += std::min(charLen(static_cast<unsigned char>(*n)), static_cast<size_t>(ne - n));
            continue;
        }
        // Literals are compared byte by byte through asciiLower, so a multi-byte character in the
        // pattern matches only the same bytes in the name.
        if (asciiLower(*p) != asciiLower(*n))
            return false;
        ++p;
        ++n;
    }
    // The whole name must be used up: "a" against "ab" fails here.
    return n == ne;
}

// Keeps everything up to and including the last "/": "logs/old/x.txt" gives "logs/old/" and "/x"
// gives "/". A name without "/" gives an empty string, which FindFiles reads as the current
// folder.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// write may take fewer bytes than asked, so it loops until all are written, and it retries a call
// interrupted by a signal. On another error it returns false at once and leaves errno as write set
// it, which replaceFile reads after Fill::Fail. A size of 0 returns true without calling write.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Atomic because SetFileLockWait may run on one thread while another starts a replace; each
// replace reads it once per round. The t_ values below are per thread, so each thread reads back
// only the outcome of its own last write.
std::atomic<long long> g_lockWaitMs{10000};
thread_local WriteFault t_fault = WriteFault::None;
thread_local std::string t_keptCopy;
thread_local std::string t_detail;
thread_local int t_error = 0;

// One hook for the whole process, empty until SetWhileFileLockWaits sets it; replaceFile hands it
// to every begin.
std::function<void()>& whileLockWaits()
{
    static std::function<void()> hook;
    return hook;
}

// Records the outcome of a write as this thread's last one: fault, kept copy, detail and the
// system's error code of a fault without a reason of its own together, once the write is over (a
// save started while this one waited for a lock has recorded its own by then, and is overwritten).
bool report(WriteFault fault, const targetfiles::Replacement* replacement = nullptr, int error = 0)
{
    t_fault = fault;
    // A kept copy belongs only to Damaged and Moved; every other outcome clears it, so a path from
    // an earlier write never shows up in a later text.
    t_keptCopy = (fault == WriteFault::Damaged || fault == WriteFault::Moved) && replacement != nullptr
                     ? replacement->keptCopy()
                     : std::string();
    t_detail = replacement != nullptr ? replacement->detail() : std::string();
    // The error is kept only where LastWriteFaultText can show it: the generic sentence for
    // Failed, and WriteProtected when the error is EROFS.
    t_error = fault == WriteFault::Failed || fault == WriteFault::WriteProtected ? error : 0;
    // True only for None, so callers can end with "return report(...)".
    return fault == WriteFault::None;
}

bool report(targetfiles::Fault fault, const targetfiles::Replacement& replacement)
{
    // Starts as Failed, which the five faults at the end of the switch keep, together with
    // replacement.error(), so their text gives the system's reason.
    WriteFault write = WriteFault::Failed;
    switch (fault) {
    case targetfiles::Fault::None:
        write = WriteFault::None;
        break;
    case targetfiles::Fault::InUse:
        write = WriteFault::InUse;
        break;
    case targetfiles::Fault::WriteProtected:
        write = WriteFault::WriteProtected;
        break;
    case targetfiles::Fault::LinkRefused:
        write = WriteFault::LinkRefused;
        break;
    case targetfiles::Fault::Damaged:
        write = WriteFault::Damaged;
        break;
    case targetfiles::Fault::NoOldCopy:
        write = WriteFault::NoOldCopy;
        break;
    case targetfiles::Fault::ForeignFile:
        write = WriteFault::ForeignFile;
        break;
    case targetfiles::Fault::Appeared: // begun again too often: others keep making, moving or replacing the file
    case targetfiles::Fault::Moved:
        write = WriteFault::Moved;
        break;
    case targetfiles::Fault::FurtherNames:
        write = WriteFault::FurtherNames;
        break;
    case targetfiles::Fault::TemporaryReplaced:
        write = WriteFault::TemporaryReplaced;
        break;
    case targetfiles::Fault::NotAFile:
    case targetfiles::Fault::NotWritable:
    case targetfiles::Fault::LockFailed:
    case targetfiles::Fault::WriteFailed:
    case targetfiles::Fault::NotReplaced:
        break;
    }
    return report(write, &replacement, replacement.error());
}

// What a replace does between taking the target and putting the new content in place.
enum class Fill { Write, Skip, Fail };

// One replace of the file at path (platform/targetfiles/replacement.h): the target is taken (the
// program's windows are served while another writer holds it), `fill` writes the new content into
// the new file or says there is nothing to write (then the old file stays and the result is TRUE),
// and the new content is put in place. `fill` decides on what it finds under the lock (the old
// content, whether there is a file): where a file appeared at the name of a new target meanwhile, or
// the name no longer leads to the file taken (moved, removed or replaced while it was held), it is
// run again on what is there now.
bool replaceFile(const std::string& path, const std::function<Fill(targetfiles::Replacement&)>& fill,
                 targetfiles::Replacement::Finish finish = {})
{
    // Forced on so that the loop below sees Appeared and runs fill again. The rest of the caller's
    // Finish (CopyFileA's mtime and mode) is passed through as it was given.
    finish.beginAgainWhereAFileAppeared = true;
    targetfiles::Replacement replacement;
    // Starts as Appeared so that the loop runs at least once.
    targetfiles::Fault committed = targetfiles::Fault::Appeared;
    // At most 100 rounds. If the commit still says Appeared after the last one, that fault reaches
    // report and ends as WriteFault::Moved.
    for (int round = 0; round < 100 && committed == targetfiles::Fault::Appeared; ++round) {
        // The wait is read again each round, so a SetFileLockWait made between rounds applies to
        // the next begin.
        const targetfiles::Fault begun =
            replacement.begin(path, std::chrono::milliseconds(g_lockWaitMs.load()), whileLockWaits());
        // When begin fails, fill is never called and nothing was written.
        if (begun != targetfiles::Fault::None)
            return report(begun, replacement);
        // fill runs under the lock in every round, so existed() and the old content it reads are
        // those of that round.
        switch (fill(replacement)) {
        case Fill::Write:
            break;
        case Fill::Skip:
            // Nothing to write: the file as it stands is the write's result.
            targetfiles::Placing().done(true);
            // Reported without a replacement, so the kept copy, the detail and the error are all
            // cleared.
            return report(WriteFault::None);
        case Fill::Fail: {
            // A file written in place is put back as it was (or, where that fails, the fault says
            // where its old content is kept). The error is the failed read's or write's.
            const int error = errno;
            const targetfiles::Fault cancelled = replacement.cancel();
            return cancelled == targetfiles::Fault::None ? report(WriteFault::Failed, nullptr, error)
                                                         : report(cancelled, replacement);
        }
        }
        // Puts the new content in place; Appeared sends the loop round again, and fill runs anew
        // on what is there now.
        committed = replacement.commit(finish);
    }
    // Here committed is None, another fault, or Appeared after the hundredth round.
    return report(committed, replacement);
}

// Writes every piece whole and in order, marking a ContentPart step after each. An empty list
// writes nothing and still returns Write, which gives an empty file. On Fail, errno is the failed
// write's.
Fill writePieces(int fd, std::initializer_list<FilePiece> pieces)
{
    for (const FilePiece& piece : pieces) {
        if (!writeAll(fd, static_cast<const char*>(piece.data), piece.size))
            return Fill::Fail;
        targetfiles::reachStep(targetfiles::Step::ContentPart);
    }
    return Fill::Write;
}

// Copies what the file `from` holds, from its start to its end, to `to` (at its position): by the
// system from file to file (sendfile), or where it cannot, through a small buffer (pread).
Fill copyFile(int from, int to)
{
    // Starts at 0 whatever the descriptor's position. sendfile with an offset pointer and pread
    // both leave the file position of `from` unchanged, which is why writeWholeFileFrom leaves the
    // position as it was.
    off_t at = 0;
    for (;;) {
        // Asks for up to 1 GiB per call; sendfile advances `at` by the bytes it copied, and 0
        // means the end of `from`.
        ssize_t n = ::sendfile(to, from, &at, std::size_t(1) << 30);
        if (n < 0 && errno == EINTR)
            continue;
        // EINVAL or ENOSYS means these descriptors cannot be copied from file to file. The
        // buffered loop goes on from `at`, so bytes already sent are not copied twice.
        if (n < 0 && (errno == EINVAL || errno == ENOSYS))
            break;
        if (n < 0)
            return Fill::Fail;
        if (n == 0)
            return Fill::Write;
        targetfiles::reachStep(targetfiles::Step::ContentPart);
    }
    char buf[65536];
    for (;;) {
        // Reads at the explicit offset `at`, which is advanced by hand after each full write.
        ssize_t n = ::pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fill::Fail;
        if (n == 0)
            return Fill::Write;
        if (!writeAll(to, buf, static_cast<size_t>(n)))
            return Fill::Fail;
        at += n;
        targetfiles::reachStep(targetfiles::Step::ContentPart);
    }
}

} // namespace

// Appends until read returns 0 at the end of the file and never clears content first. It retries
// on EINTR; on another error it returns false, with content holding what was read up to then.
bool readFd(int fd, std::string& content)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(buf, static_cast<size_t>(n));
    }
}

UINT GetDriveTypeA(const std::string& path)
{
    // A probe set by SetDriveTypeProbe answers instead of statfs.
    if (driveProbe())
        return driveProbe()(path);
    struct statfs fs {};
    // ENOENT or ENOTDIR means the path is not there (DRIVE_NO_ROOT_DIR); any other statfs failure
    // gives DRIVE_UNKNOWN.
    if (::statfs(path.c_str(), &fs) != 0)
        return errno == ENOENT || errno == ENOTDIR ? DRIVE_NO_ROOT_DIR : DRIVE_UNKNOWN;
    // Any file-system type not listed counts as DRIVE_FIXED. DRIVE_REMOVABLE comes only from a
    // probe, never from this switch.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs and other network file systems)
    case 0x564C0000UL: // NCP
    case 0x61756673UL: // AFS
        return DRIVE_REMOTE;
    case 0x01021994UL: // tmpfs
    case 0x858458F6UL: // ramfs
        return DRIVE_RAMDISK;
    case 0x9660UL:     // ISO 9660
    case 0x15013346UL: // UDF
        return DRIVE_CDROM;
    default:
        return DRIVE_FIXED;
    }
}

// Setting an empty function makes the test in GetDriveTypeA false again, so statfs answers once
// more.
void SetDriveTypeProbe(std::function<UINT(const std::string&)> probe) { driveProbe() = std::move(probe); }

bool MatchFileName(const std::string& pattern, const std::string& name)
{
    return match(pattern.data(), pattern.data() + pattern.size(), name.data(), name.data() + name.size());
}

std::vector<FindData> FindFiles(const std::string& pattern)
{
    std::vector<FindData> result;
    std::string folder = folderOf(pattern);
    std::string mask = pattern.substr(folder.size());
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    // A folder that is missing or cannot be opened gives an empty list, the same as no match.
    if (dir == nullptr)
        return result;
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        // "." and ".." are skipped before matching because "*" would match them.
        if (name == "." || name == ".." || !MatchFileName(mask, name))
            continue;
        struct stat st {};
        // folder + name is a valid path because folder is empty or ends in "/". stat follows
        // links, so a link to an ordinary file is listed with its target's size and time, while
        // folders, devices and broken links are left out.
        if (::stat((folder + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        result.push_back({name, static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtime)});
    }
    ::closedir(dir);
    // Sorted by byte order of the names, case-sensitive, so the order does not depend on readdir.
    std::sort(result.begin(), result.end(), [](const FindData& a, const FindData& b) { return a.name < b.name; });
    return result;
}

bool PathIsDirectory(const std::string& path)
{
    struct stat st {};
    // An empty path is false without calling stat; stat follows links, so a link to a folder
    // counts.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathIsFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateDirectoryA(const std::string& path)
{
    if (path.empty())
        return false;
    // The permission 0777 is narrowed by the process's umask. A missing parent folder gives
    // ENOENT, and the result is false.
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    // EEXIST counts as success only when the path is a folder; an ordinary file at that name gives
    // false.
    return errno == EEXIST && PathIsDirectory(path);
}

// Removes the name directly with unlink, outside the lock and replace path of the writers; errno
// tells why it failed.
bool DeleteFileA(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool GetFileModTime(const std::string& path, std::int64_t& mtime)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // mtime is written only on success and left untouched on failure.
    mtime = static_cast<std::int64_t>(st.st_mtime);
    return true;
}

std::int64_t LocalDateOf(std::int64_t time)
{
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm {};
    ::localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, hence the added 1900 and 1; localtime_r uses the
    // process's time zone.
    return (tm.tm_year + 1900) * 10000LL + (tm.tm_mon + 1) * 100LL + tm.tm_mday;
}

bool CopyFileA(const std::string& source, const std::string& target, bool failIfExists)
{
    t_fault = WriteFault::None;
    // O_NONBLOCK keeps the open from waiting on a pipe; the fstat that follows refuses anything
    // that is not an ordinary file.
    int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return report(WriteFault::Failed);
    struct stat st {};
    std::string data;
    // The whole source is read into memory before the target is locked, so a source that cannot be
    // read leaves the target untouched. That failure carries no error code and gets the generic
    // sentence.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readFd(fd, data);
    ::close(fd);
    if (!ok)
        return report(WriteFault::Failed);
    targetfiles::Replacement::Finish finish;
    // Points at st, which lives until replaceFile returns.
    finish.mtime = &st.st_mtim;
    // Only the permission bits are kept; the setuid, setgid and sticky bits are dropped.
    finish.newFileMode = st.st_mode & 0777;
    return replaceFile(
        target,
        [&](targetfiles::Replacement& r) {
            // Decided under the lock: a file another writer made meanwhile counts.
            if (failIfExists && r.existed())
                return Fill::Fail;
            return writePieces(r.fd(), {{data.data(), data.size()}});
        },
        finish);
}

bool readWholeFile(const std::string& path, std::string& content, bool& exists)
{
    content.clear();
    // Set apart from the read, so exists can be true while the result is false (a folder, or a
    // file the process may not read).
    exists = ::access(path.c_str(), F_OK) == 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A folder opens read-only without error; fstat catches it here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const bool ok = readFd(fd, content);
    ::close(fd);
    return ok;
}

bool rewriteFile(const std::string& path, const std::function<bool(std::string& content)>& change)
{
    return replaceFile(path, [&](targetfiles::Replacement& r) {
        std::string content;
        // For a file that does not exist yet, content stays empty and change starts from nothing.
        if (r.existed()) {
            // Through the locked file, not by its name again.
            const int old = r.readOld();
            // The descriptor from readOld is closed here whether or not the read succeeded.
            const bool read = old >= 0 && readFd(old, content);
            if (old >= 0)
                ::close(old);
            if (!read)
                return Fill::Fail;
        }
        // When change declines, Skip leaves the file as it stands and the call returns TRUE.
        if (!change(content))
            return Fill::Skip;
        // change may have edited content in place; that edited text is what gets written.
        return writePieces(r.fd(), {{content.data(), content.size()}});
    });
}

bool writeWholeFile(const std::string& path, std::initializer_list<FilePiece> pieces)
{
    // Every round writes the same pieces again from the first, into the new file of that round.
    return replaceFile(path, [pieces](targetfiles::Replacement& r) { return writePieces(r.fd(), pieces); });
}

bool writeWholeFileFrom(const std::string& path, int contentFd)
{
    // Each new start of the save copies from the start again.
    return replaceFile(path, [contentFd](targetfiles::Replacement& r) { return copyFile(contentFd, r.fd()); });
}

bool writeWholeFile(const std::string& path, const std::string& content)
{
    // The piece points into the caller's string; the content is not copied.
    return writeWholeFile(path, {{content.data(), content.size()}});
}

bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& content)
{
    return writeWholeFile(path, {{content.data(), content.size()}});
}

void createEmptyIfMissing(const std::string& path)
{
    // Decided under the lock: a file another writer finished meanwhile stays as it is.
    replaceFile(path, [](targetfiles::Replacement& r) { return r.existed() ? Fill::Skip : Fill::Write; });
}

// Only this thread's last write; other threads' writes never change it.
WriteFault LastWriteFault() { return t_fault; }

void SetFileLockWait(std::chrono::milliseconds wait) { g_lockWaitMs = wait.count(); }

std::chrono::milliseconds FileLockWait() { return std::chrono::milliseconds(g_lockWaitMs.load()); }

void SetWhileFileLockWaits(std::function<void()> hook) { whileLockWaits() = std::move(hook); }

std::string LastKeptCopy() { return t_keptCopy; }

std::string LastFaultDetail() { return t_detail; }

// Keeps the same rules as report: a kept copy only for Damaged and Moved, an error only for Failed
// and WriteProtected.
void SetLastWriteFaultForTests(WriteFault fault, const std::string& keptCopy, const std::string& detail, int error)
{
    t_fault = fault;
    t_keptCopy = fault == WriteFault::Damaged || fault == WriteFault::Moved ? keptCopy : std::string();
    t_detail = detail;
    t_error = fault == WriteFault::Failed || fault == WriteFault::WriteProtected ? error : 0;
}

std::string LastWriteFaultText()
{
    using targetfiles::inLanguage;
    // None, Failed, and WriteProtected with EROFS leave the switch and get the generic sentence
    // after it.
    switch (t_fault) {
    case WriteFault::InUse:
        return inLanguage("Die Datei wird von einem anderen Programm benutzt.", "The file is in use by another program.");
    case WriteFault::WriteProtected:
        // A file on a read-only file system is not protected itself: the system's reason is told.
        if (t_error == EROFS)
            break;
        return inLanguage("Die Datei ist schreibgeschützt.", "The file is write-protected.");
    case WriteFault::LinkRefused:
        return inLanguage("Die Datei wird über eine symbolische Verknüpfung in einem gemeinsamen Ordner erreicht, die "
                          "ein anderer Benutzer dort angelegt haben kann (eine Verknüpfung eines anderen Benutzers "
                          "oder eine mit weiteren Namen); der Verknüpfung wird nicht gefolgt.",
                          "The file is reached through a symbolic link in a shared folder that another user may have "
                          "put there (a link of another user's, or one of further names); the link is not followed.");
    case WriteFault::Damaged:
        // An empty kept copy after Damaged means the old content could not be kept.
        if (t_keptCopy.empty())
            return inLanguage("Die Datei konnte nicht vollständig überschrieben werden, und ihr alter Inhalt konnte "
                              "nicht erhalten werden.",
                              "The file could not be written over completely, and its old content could not be kept.");
        return inLanguage("Die Datei konnte nicht vollständig überschrieben werden; ihr alter Inhalt ist in \"",
                          "The file could not be written over completely; its old content is kept in \"") +
               t_keptCopy + inLanguage("\" erhalten.", "\".");
    case WriteFault::NoOldCopy:
        return inLanguage("Die Datei wird nicht überschrieben, weil keine Kopie ihres alten Inhalts angelegt werden "
                          "kann: ",
                          "The file is not written over because no copy of its old content can be made: ") +
               t_detail + inLanguage(". Die Datei ist unverändert.", ". The file is unchanged.");
    case WriteFault::Moved:
        if (!t_keptCopy.empty())
            return inLanguage("Die Datei wurde von einem anderen Programm ersetzt, während sie gespeichert wurde; die "
                              "Datei, die ein anderes Programm dort gespeichert hatte, konnte nicht an ihren Namen "
                              "zurück und ist in \"",
                              "The file was replaced by another program while it was being saved; the file another "
                              "program had saved there could not go back to its name and is kept in \"") +
                   t_keptCopy +
                   inLanguage("\". Die Speicherung gilt als nicht erfolgt.", "\". The save counts as not made.");
        return inLanguage("Die Datei wurde von einem anderen Programm verschoben, gelöscht oder ersetzt, während sie "
                          "geschrieben wurde; es wurde nichts geschrieben.",
                          "The file was moved, removed or replaced by another program while it was being written; "
                          "nothing was written.");
    case WriteFault::FurtherNames:
        return inLanguage("Die Datei hat weitere Namen (harte Verknüpfungen) und liegt in einem Ordner, in dem andere "
                          "Benutzer Dateien anlegen dürfen; sie wird nicht überschrieben.",
                          "The file has further names (hard links) and lies in a folder where other users may make "
                          "files; it is not written over.");
    case WriteFault::TemporaryReplaced:
        return inLanguage("Ein anderes Programm hat eine eigene Datei an den Namen der neuen Datei gelegt, bevor sie "
                          "an ihren Platz kam; sie wurde nicht an den Platz der Datei gestellt. Es wurde nichts "
                          "geschrieben.",
                          "Another program put a file of its own at the new file's temporary name before it went to "
                          "its place; that file was not put in the file's place. Nothing was written.");
    case WriteFault::ForeignFile:
        return inLanguage("Die Datei gehört dem Benutzer ", "The file belongs to the user ") + t_detail +
               inLanguage(" und liegt in einem Ordner, in dem jeder Dateien anlegen darf; sie wird nicht "
                          "überschrieben.",
                          " and lies in a folder where anyone may make files; it is not written over.");
    case WriteFault::None:
    case WriteFault::Failed:
        break;
    }
    // Without an error code the sentence gives no reason; with one, it adds the text
    // targetfiles::errorText gives for that code.
    if (t_error == 0)
        return inLanguage("Die Datei kann nicht geschrieben werden.", "The file cannot be written.");
    return inLanguage("Die Datei kann nicht geschrieben werden: ", "The file cannot be written: ") +
           targetfiles::errorText(t_error) + ".";
}

TargetCheck CheckWriteTarget(const std::string& path, int* error)
{
    // Writes the code only where the caller passed a pointer, and returns the check unchanged.
    const auto refused = [error](TargetCheck check, int code) {
        if (error != nullptr)
            *error = code;
        return check;
    };
    targetfiles::TargetPath way;
    // A walk that does not reach the name ends here with a fitting errno, and probe is never
    // called.
    switch (way.walk(path)) {
    case targetfiles::Walk::Done:
        break;
    case targetfiles::Walk::LinkRefused:
        return refused(TargetCheck::LinkRefused, EACCES);
    case targetfiles::Walk::NotAFile:
        return refused(TargetCheck::Folder, EISDIR);
    case targetfiles::Walk::NoFolder:
        return refused(TargetCheck::NoFolder, ENOENT);
    case targetfiles::Walk::TooManyLinks:
        return refused(TargetCheck::TooManyLinks, ELOOP);
    case targetfiles::Walk::NoAccess:
        return refused(TargetCheck::WriteProtected, EACCES);
    case targetfiles::Walk::Failed:
        return refused(TargetCheck::Failed, EIO);
    }
    struct stat found {};
    std::string detail;
    int refusal = 0;
    const targetfiles::LockResult result =
        targetfiles::probe(way.folder(), way.folderState(), way.name(), found, refusal, detail);
    // Written for every probe result, Locked included, so the caller always gets this call's
    // value.
    if (error != nullptr)
        *error = refusal;
    switch (result) {
    case targetfiles::LockResult::Locked:
        return TargetCheck::Writable;
    case targetfiles::LockResult::InUse:
        return TargetCheck::InUse;
    case targetfiles::LockResult::WriteProtected:
    case targetfiles::LockResult::NotWritable:
        return TargetCheck::WriteProtected;
    case targetfiles::LockResult::NotAFile:
        // probe fills `found`: a folder gives Folder, anything else that is not an ordinary file
        // gives NotAFile.
        return S_ISDIR(found.st_mode) ? TargetCheck::Folder : TargetCheck::NotAFile;
    case targetfiles::LockResult::ForeignFile:
        return TargetCheck::ForeignFile;
    case targetfiles::LockResult::Failed:
    case targetfiles::LockResult::GivenUp: // only a writer's wait is given up
        break;
    }
    return TargetCheck::Failed;
}

std::string GetUserNameA()
{
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buf[4096];
    // An entry that does not fit the 4096-byte buffer makes getpwuid_r fail with ERANGE, which
    // also gives an empty name.
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &result) != 0 || result == nullptr || pw.pw_name == nullptr)
        return {};
    return pw.pw_name;
}

std::string GetModuleFolder()
{
    char buf[PATH_MAX];
    // realpath resolves the /proc/self/exe link to the running program's file; folderOf then keeps
    // the trailing "/".
    if (::realpath("/proc/self/exe", buf) == nullptr)
        return {};
    return folderOf(buf);
}

std::string GetEnvironmentVariableA(const std::string& name)
{
    const char* v = std::getenv(name.c_str());
    // An unset variable and an empty one both give an empty string, which GetAppDataFolder treats
    // the same way.
    return v != nullptr ? std::string(v) : std::string();
}

std::string GetAppDataFolder()
{
    // APPDATA is read first, then XDG_DATA_HOME, then the home folder; an empty value counts as
    // unset at each step.
    std::string dir = GetEnvironmentVariableA("APPDATA");
    if (dir.empty())
        dir = GetEnvironmentVariableA("XDG_DATA_HOME");
    if (dir.empty()) {
        std::string home = GetEnvironmentVariableA("HOME");
        if (home.empty()) {
            struct passwd pw {};
            struct passwd* result = nullptr;
            char buf[4096];
            // Used only when HOME is unset or empty; the home folder of the passwd entry stands in
            // for it.
            if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &result) == 0 && result != nullptr && pw.pw_dir != nullptr)
                home = pw.pw_dir;
        }
        if (!home.empty())
            dir = home + "/.local/share";
    }
    // Trailing slashes are stripped, except that a lone "/" stays: "/data//" gives "/data".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}
