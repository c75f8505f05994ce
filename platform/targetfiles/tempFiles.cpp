#include "platform/targetfiles/tempFiles.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

constexpr char kTempMarker[] = ".mvk~";
constexpr size_t kTempMarkerLength = sizeof kTempMarker - 1;
constexpr size_t kTempRandom = 8;
constexpr size_t kTempCheck = 6;
constexpr std::time_t kTempStaleSeconds = 3600;
constexpr char kLockSuffix[] = ".lock";
constexpr size_t kLockHex = 40;

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Six check characters (digits and small letters) of a text: FNV-1a (64 bits) of it, written in
// base 36 from its lowest digit.
std::string checkOf(const std::string& text)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ULL;
    }
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string check;
    for (size_t i = 0; i < kTempCheck; ++i) {
        check += kDigits[hash % 36];
        hash /= 36;
    }
    return check;
}

// The check characters of a temporary file's name: those of "morvaskel temporary ", the random
// part, a blank and the inode number in decimal.
std::string tempCheck(const std::string& random, ino_t inode)
{
    return checkOf("morvaskel temporary " + random + " " + std::to_string(static_cast<unsigned long long>(inode)));
}

// The check of the name of the target a new file is to replace: those of "morvaskel target ", the
// random part, a blank and the name.
std::string targetCheck(const std::string& random, const std::string& target)
{
    return checkOf("morvaskel target " + random + " " + target);
}

// The process's id, asked of the system once, and once more in a child after a fork.
std::atomic<pid_t> g_processId{0};
pid_t processId()
{
    static std::once_flag registered;
    std::call_once(registered, [] { (void)::pthread_atfork(nullptr, nullptr, [] { g_processId.store(0); }); });
    pid_t id = g_processId.load(std::memory_order_relaxed);
    if (id == 0) {
        id = ::getpid();
        g_processId.store(id, std::memory_order_relaxed);
    }
    return id;
}

std::string tempRandom()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                               (static_cast<std::uint64_t>(processId()) << 32) ^
                               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    std::mt19937_64 random(seed);
    std::string text;
    for (size_t i = 0; i < kTempRandom; ++i)
        text += kChars[random() % (sizeof kChars - 1)];
    return text;
}

// A temporary name: the marker, the random part and the check of the file's inode; for a new file
// that is to replace another (replaced: that file's inode, else 0; target: its name), the check of
// that inode and the check of the target's name behind it, since the file replaced, or a file that
// came out of the target's name in its place, may be left at this name (see exchangeIntoPlace()).
std::string tempName(const std::string& random, ino_t inode, ino_t replaced = 0, const std::string& target = {})
{
    std::string name = kTempMarker + random + tempCheck(random, inode);
    if (replaced != 0) {
        name += tempCheck(random, replaced);
        if (!target.empty())
            name += targetCheck(random, target);
    }
    return name;
}

// Splits a name of the temporary files' form into its random part and its check (of one inode, of
// two, or of two and the target's name; a name of two checks is the form of the version before).
bool splitTempName(const char* name, std::string& random, std::string& check)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(name, kTempMarker, kTempMarkerLength) != 0 ||
        (length != kTempMarkerLength + kTempRandom + kTempCheck &&
         length != kTempMarkerLength + kTempRandom + 2 * kTempCheck &&
         length != kTempMarkerLength + kTempRandom + 3 * kTempCheck))
        return false;
    const char* tail = name + kTempMarkerLength;
    for (size_t i = 0; i < kTempRandom; ++i)
        if (std::isalnum(static_cast<unsigned char>(tail[i])) == 0)
            return false;
    for (size_t i = kTempRandom; i < length - kTempMarkerLength; ++i)
        if (std::isdigit(static_cast<unsigned char>(tail[i])) == 0 && (tail[i] < 'a' || tail[i] > 'z'))
            return false;
    random.assign(tail, kTempRandom);
    check.assign(tail + kTempRandom);
    return true;
}

// Whether one of a temporary name's checks of an inode (one or two) fits the inode.
bool checkFits(const std::string& random, const std::string& check, ino_t inode)
{
    const std::string fits = tempCheck(random, inode);
    return check.compare(0, kTempCheck, fits) == 0 ||
           (check.size() >= 2 * kTempCheck && check.compare(kTempCheck, kTempCheck, fits) == 0);
}

// A temporary file's pending name, before it carries its check: ".mvk~" and eight letters or
// digits, nothing more.
bool isPendingName(const char* name)
{
    if (std::strncmp(name, kTempMarker, kTempMarkerLength) != 0 ||
        std::strlen(name) != kTempMarkerLength + kTempRandom)
        return false;
    for (size_t i = kTempMarkerLength; i < kTempMarkerLength + kTempRandom; ++i)
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0)
            return false;
    return true;
}

// The name of a lock file that earlier versions of the writers made beside a target (".mvk~", 40
// hexadecimal digits, ".lock"), or a spare name of one (that name, "~" and eight letters or
// digits), which such a writer killed half-way can leave.
bool isLockFileName(const char* name)
{
    constexpr size_t kLength = kTempMarkerLength + kLockHex + sizeof kLockSuffix - 1;
    const size_t length = std::strlen(name);
    if ((length != kLength && length != kLength + 1 + kTempRandom) ||
        std::strncmp(name, kTempMarker, kTempMarkerLength) != 0 ||
        std::strncmp(name + kTempMarkerLength + kLockHex, kLockSuffix, sizeof kLockSuffix - 1) != 0)
        return false;
    for (size_t i = kTempMarkerLength; i < kTempMarkerLength + kLockHex; ++i)
        if (std::isdigit(static_cast<unsigned char>(name[i])) == 0 && (name[i] < 'a' || name[i] > 'f'))
            return false;
    if (length == kLength)
        return true;
    if (name[kLength] != '~')
        return false;
    for (size_t i = kLength + 1; i < length; ++i)
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0)
            return false;
    return true;
}

// Whether the folder is swept already in this run; marks it swept.
bool sweptBefore(const FolderKey& key)
{
    static std::mutex guard;
    static std::set<FolderKey> swept;
    std::lock_guard<std::mutex> lock(guard);
    return !swept.insert(key).second;
}

// The kinds of names a sweep takes, each for what a writer of ours can have left there.
enum class Leftover {
    Temporary, // ".mvk~", eight letters or digits and the check: a new file, or a copy of a file's
               // old content, whole or in part, of any mode (its access is the target's), and of a
               // second name where its writer was killed between giving it one and removing this one
    Pending,   // ".mvk~" and eight letters or digits: made empty (mode 0600) and renamed at once
    LockFile,  // an earlier version's lock file: made empty and never written into; its access was
               // the folder's writers', so its mode tells nothing
};

// Whether the file (its state) can be what a writer of ours left at a name of that kind, and has
// been left long enough: an ordinary file of our user, and by its kind (README.md, "Leftovers").
// random, check: the parts of a temporary name (its kind only).
bool mayBeLeftover(Leftover kind, const struct stat& st, const std::string& random, const std::string& check,
                   std::time_t now)
{
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    switch (kind) {
    case Leftover::Temporary:
        return checkFits(random, check, st.st_ino) && now - st.st_mtime >= kTempStaleSeconds;
    case Leftover::Pending:
        return st.st_size == 0 && (st.st_mode & 07777) == 0600 && st.st_nlink == 1 &&
               now - st.st_mtime >= kTempStaleSeconds;
    case Leftover::LockFile:
        return st.st_size == 0 && st.st_nlink == 1;
    }
    return false;
}

// Gives the file at the temporary name `from` the first free name of `nameNo` 0, 1, 2, ... by a
// rename that replaces nothing; the name given, or empty (errno set; ENOENT where nothing is at
// `from` any more), the file then staying where it is. There is no last number: a folder has only
// so many names.
template <typename NameNo> std::string renameToFree(int folder, const std::string& from, NameNo nameNo)
{
    for (unsigned long n = 0;; ++n) {
        const std::string aside = nameNo(n);
        if (::renameat2(folder, from.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
}

// The file at the temporary name `from` beside the target `name`: the first free of keptName(name),
// ".1", ".2", ...
std::string putAside(int folder, const std::string& from, const std::string& name)
{
    return renameToFree(folder, from, [&name](unsigned long n) { return keptName(name, n); });
}

// A file at a temporary name of a new file that was to replace another, that fits neither of its
// checks of an inode: it came out of the target's name in an exchange, and its writer did not give
// it a name again (killed between the exchange and the exchange back, or before it put the file
// back; or no other name could be given to it). No one would find it here.
struct CameOut {
    std::string name;
    std::string random;
    std::string check;
};

bool cameOutOfAName(const std::string& check, const struct stat& looked, const std::string& random)
{
    return check.size() >= 2 * kTempCheck && S_ISREG(looked.st_mode) && !checkFits(random, check, looked.st_ino);
}

// Whether a writer may still be at work on the file that came out: the file at its target's name
// is that writer's new file (the name's first check fits it), and someone holds its lock (the
// writer between its exchange and the exchange back, or another writer saving the file now). The
// sweeping writer's own file (held) is held by no one else; a file the sweeping writer cannot open
// for writing cannot be asked, and counts as held.
bool writerAtWork(int folder, const std::string& target, const CameOut& file, const struct stat* held)
{
    struct stat there {};
    if (::fstatat(folder, target.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        file.check.compare(0, kTempCheck, tempCheck(file.random, there.st_ino)) != 0)
        return false;
    if (held != nullptr && sameInode(there, *held))
        return false;
    const int fd = ::openat(folder, target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return true;
    struct stat opened {};
    const bool free = ::fstat(fd, &opened) == 0 && sameInode(opened, there) && lockForWriting(fd) == 0;
    if (free)
        closeLocked(fd);
    else
        ::close(fd);
    return !free;
}

// Gives every file that came out of a name a name the user finds, replacing nothing: beside its
// target (the first free of keptName(target), ".1", ...), the entry of the folder whose name fits
// its name's check of the target (for a name of the version before, which has none: the target the
// sweeping writer saves to where its first check fits the file held there); where no name of the
// folder fits, a name of its own ("morvaskel-kept-", its random part, and ".1", ... where that is
// taken). Never removed, whoever's it is; left for a later sweep only while a writer may be at work
// on it (writerAtWork()). dir: the folder's listing, read once more only where such a file is found.
void keepWhatCameOut(int folder, DIR* dir, const std::vector<CameOut>& found, const std::string& target,
                     const struct stat* held)
{
    std::vector<std::string> targets(found.size());
    if (std::any_of(found.begin(), found.end(), [](const CameOut& f) { return f.check.size() == 3 * kTempCheck; })) {
        ::rewinddir(dir);
        while (struct dirent* e = ::readdir(dir)) {
            if (std::strncmp(e->d_name, kTempMarker, kTempMarkerLength) == 0 || std::strcmp(e->d_name, ".") == 0 ||
                std::strcmp(e->d_name, "..") == 0)
                continue;
            for (std::size_t i = 0; i < found.size(); ++i)
                if (targets[i].empty() && found[i].check.size() == 3 * kTempCheck &&
                    found[i].check.compare(2 * kTempCheck, kTempCheck, targetCheck(found[i].random, e->d_name)) == 0)
                    targets[i] = e->d_name;
        }
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const CameOut& file = found[i];
        if (file.check.size() == 2 * kTempCheck && held != nullptr && !target.empty() &&
            file.check.compare(0, kTempCheck, tempCheck(file.random, held->st_ino)) == 0)
            targets[i] = target;
        if (!targets[i].empty()) {
            if (!writerAtWork(folder, targets[i], file, held))
                (void)putAside(folder, file.name, targets[i]);
        } else {
            (void)renameToFree(folder, file.name, [&file](unsigned long n) {
                return "morvaskel-kept-" + file.random + (n == 0 ? std::string() : "." + std::to_string(n));
            });
        }
    }
}

// Removes a leftover at that name by the rule of README.md ("Leftovers"), as its writer would have:
// where the file there can be what a writer of ours left and no writer holds it (locked here, still
// the file of that name), the name goes. held: the file the sweeping writer holds locked, which no
// other writer is at work on; a temporary name of it (a second name, the target's being the other)
// is judged without its lock. What is no ordinary file of ours is never opened. A file that came out
// of a name goes to cameOut (keepWhatCameOut()).
void sweepLeftover(int folder, const char* name, Leftover kind, const std::string& random, const std::string& check,
                   std::time_t now, const struct stat* held, std::vector<CameOut>& cameOut)
{
    struct stat looked {};
    if (::fstatat(folder, name, &looked, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!mayBeLeftover(kind, looked, random, check, now)) {
        if (kind == Leftover::Temporary && cameOutOfAName(check, looked, random))
            cameOut.push_back({name, random, check});
        return;
    }
    // Open for writing: only so can it be asked for the lock its writer holds.
    const int fd = ::openat(folder, name, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat again {};
    const bool mayBe =
        ::fstat(fd, &opened) == 0 && sameInode(opened, looked) && mayBeLeftover(kind, opened, random, check, now);
    const bool heldHere = mayBe && kind == Leftover::Temporary && held != nullptr && sameInode(opened, *held);
    const bool locked = mayBe && !heldHere && lockForWriting(fd) == 0;
    if ((heldHere || locked) && ::fstatat(folder, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(opened, again))
        ::unlinkat(folder, name, 0);
    if (locked)
        closeLocked(fd);
    else
        ::close(fd);
}

} // namespace

bool linkAnonymous(int fd, int folder, const std::string& name)
{
    // Where the kernel refused it once, it refuses it to this process every time.
    static std::atomic<bool> s_throughProc{false};
    if (!s_throughProc.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        if (errno == ENOENT)
            s_throughProc.store(true, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

FolderKey folderKeyOf(const struct statx& folder)
{
    const bool born = (folder.stx_mask & STATX_BTIME) != 0;
    return FolderKey(makedev(folder.stx_dev_major, folder.stx_dev_minor), folder.stx_ino,
                     born ? folder.stx_btime.tv_sec : 0, born ? folder.stx_btime.tv_nsec : 0);
}

bool folderStateOf(int fd, struct stat& state, FolderKey& key)
{
    struct statx stx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return false;
    state = {};
    state.st_dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    state.st_ino = stx.stx_ino;
    state.st_mode = stx.stx_mode;
    state.st_nlink = stx.stx_nlink;
    state.st_uid = stx.stx_uid;
    state.st_gid = stx.stx_gid;
    state.st_rdev = makedev(stx.stx_rdev_major, stx.stx_rdev_minor);
    state.st_size = static_cast<off_t>(stx.stx_size);
    state.st_blksize = static_cast<blksize_t>(stx.stx_blksize);
    state.st_blocks = static_cast<blkcnt_t>(stx.stx_blocks);
    state.st_atim = {stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec};
    state.st_mtim = {stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec};
    state.st_ctim = {stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec};
    key = folderKeyOf(stx);
    return true;
}

void sweepStale(int folder, const std::string& target, const struct stat* held)
{
    struct stat state {};
    FolderKey key;
    if (folderStateOf(folder, state, key))
        sweepStale(folder, key, target, held);
}

void sweepStale(int folder, const FolderKey& key, const std::string& target, const struct stat* held)
{
    if (sweptBefore(key))
        return;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::string random;
    std::string check;
    std::vector<CameOut> cameOut;
    while (struct dirent* e = ::readdir(dir)) {
        if (target == e->d_name)
            continue; // the file being saved, whatever its name
        if (splitTempName(e->d_name, random, check))
            sweepLeftover(folder, e->d_name, Leftover::Temporary, random, check, now, held, cameOut);
        else if (isPendingName(e->d_name))
            sweepLeftover(folder, e->d_name, Leftover::Pending, random, check, now, held, cameOut);
        else if (isLockFileName(e->d_name))
            sweepLeftover(folder, e->d_name, Leftover::LockFile, random, check, now, held, cameOut);
    }
    if (!cameOut.empty())
        keepWhatCameOut(folder, dir, cameOut, target, held);
    ::closedir(dir);
}

namespace {
std::atomic<bool> g_anonymous{true};
std::atomic<bool> g_renameFlags{true};

// Where a renameat2() flag is not known to the file system (NFS among them): the caller then does
// what the flag would have done another way.
bool flagUnknown(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }
} // namespace

void setAnonymousTemporaries(bool allowed) { g_anonymous.store(allowed); }
void setRenameFlags(bool allowed) { g_renameFlags.store(allowed); }
bool renameFlagsTried() { return g_renameFlags.load(std::memory_order_relaxed); }

int createLocked(int folder, std::string& named, ino_t replaced, const std::string& target)
{
    named.clear();
#ifdef O_TMPFILE
    int fd = g_anonymous.load(std::memory_order_relaxed) ? ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)
                                                         : -1;
    if (fd >= 0) {
        const int refused = lockForWriting(fd);
        if (refused == 0)
            return fd;
        ::close(fd);
        errno = refused;
        return -1;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string random = tempRandom();
        const std::string pending = kTempMarker + random;
        const int made = ::openat(folder, pending.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (made < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat st {};
        const int refused = lockForWriting(made);
        if (refused == 0)
            reachStep(Step::TemporaryPending);
        if (refused != 0 || ::fstat(made, &st) != 0 ||
            ::renameat(folder, pending.c_str(), folder, tempName(random, st.st_ino, replaced, target).c_str()) != 0) {
            const int saved = refused != 0 ? refused : errno;
            (void)removeNameOf(made, folder, pending);
            if (refused == 0)
                closeLocked(made);
            else
                ::close(made);
            errno = saved;
            return -1;
        }
        named = tempName(random, st.st_ino, replaced, target);
        return made;
    }
    errno = EEXIST;
    return -1;
}

bool nameForRename(int fd, ino_t inode, int folder, std::string& named, ino_t replaced, const std::string& target)
{
    struct stat st {};
    if (inode == 0) {
        if (::fstat(fd, &st) != 0)
            return false;
        inode = st.st_ino;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = tempName(tempRandom(), inode, replaced, target);
        if (linkAnonymous(fd, folder, name)) {
            named = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

std::string nameFree(int fd, int folder, const std::string& named, const std::string& target)
{
    for (unsigned long n = 0;; ++n) {
        const std::string name = keptName(target, n);
        if (named.empty() ? linkAnonymous(fd, folder, name)
                          : ::linkat(folder, named.c_str(), folder, name.c_str(), 0) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
}

bool removeNameOf(int fd, int folder, const std::string& name)
{
    struct stat held {};
    return ::fstat(fd, &held) == 0 && removeNameOf(held, folder, name);
}

bool removeNameOf(const struct stat& file, int folder, const std::string& name)
{
    struct stat named {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(file, named) &&
           ::unlinkat(folder, name.c_str(), 0) == 0;
}

bool linkIntoPlace(int fd, int folder, std::string& named, const std::string& name)
{
    bool placed = false;
    if (named.empty()) {
        Placing placing;
        placed = linkAnonymous(fd, folder, name);
        placing.done(placed);
    } else {
        const bool flags = g_renameFlags.load(std::memory_order_relaxed);
        if (flags) {
            Placing placing;
            placed = ::renameat2(folder, named.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0;
            placing.done(placed);
        }
        if (!placed && (!flags || flagUnknown(errno))) {
            // A file system that cannot rename without replacing (NFS among them): a second name,
            // which is never made over anything, then the temporary name goes (a writer killed in
            // between leaves it to a sweep an hour later).
            Placing placing;
            placed = ::linkat(folder, named.c_str(), folder, name.c_str(), 0) == 0;
            placing.done(placed);
            if (placed) {
                reachStep(Step::NamedTwice);
                (void)removeNameOf(fd, folder, named);
            }
        }
    }
    if (!placed)
        return false;
    named.clear();
    (void)::fsync(folder);
    return true;
}

namespace {
// Whether a file that came out of the name may go back there by the writer's hand: the file it
// holds, or an ordinary file that is no planted file (README.md, "The lock", 1: in a folder anyone
// may write, a file of neither the user nor the folder's owner). A planted file is never put at the
// name by the writer: it may be one put at the temporary name, which never stood at the name. (A
// folder only its group or the people its ACL names may write is one its owner shares with them:
// a member's save that came out goes back, as a member's file there is written.)
bool mayGoBack(const struct stat& file, const struct stat& held, const struct stat& folder)
{
    if (sameInode(file, held))
        return true;
    const bool planted =
        (folder.st_mode & S_IWOTH) != 0 && file.st_uid != folder.st_uid && file.st_uid != ::geteuid();
    return S_ISREG(file.st_mode) && !planted;
}

// A file at the temporary name that is not the new file: back to the name without replacing
// anything where it may go there, else beside it (`aside`: the name it is kept under, the temporary
// name itself where no other could be given); where it is gone meanwhile, nothing.
void giveANameBack(int folder, const std::string& named, const std::string& name, const struct stat& file,
                   const struct stat& held, const struct stat& folderState, std::string& aside)
{
    if (mayGoBack(file, held, folderState) &&
        ::renameat2(folder, named.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return;
    aside = putAside(folder, named, name);
    if (aside.empty() && errno != ENOENT)
        aside = named;
}
} // namespace

Exchange exchangeIntoPlace(int folder, const struct stat& folderState, int fd, std::string& named,
                           const std::string& name, const struct stat& held, const struct stat& fresh,
                           std::string& aside)
{
    aside.clear();
    if (!g_renameFlags.load(std::memory_order_relaxed))
        return Exchange::CannotExchange;
    // What is to go to the name is the new file itself (the writer's descriptor), not a file someone
    // who may write the folder put at its temporary name: such a file is left where it was put.
    struct stat before {};
    if (::fstatat(folder, named.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Exchange::Other : Exchange::Failed;
    if (!sameInode(before, fresh))
        return Exchange::NotOwnFile;
    Placing placing;
    if (::renameat2(folder, named.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0) {
        if (flagUnknown(errno))
            return Exchange::CannotExchange;
        // Nothing at the name (or the new file moved away): the name is not the file's any more.
        return errno == ENOENT ? Exchange::Other : Exchange::Failed;
    }
    reachStep(Step::Swapped);
    struct stat out {};
    struct stat in {};
    const bool cameOut = ::fstatat(folder, named.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0;
    const bool isHeld = cameOut && sameInode(out, held);
    // And once more what went to the name: a file swapped in at the temporary name in the moment
    // since that look, or put at the name since the exchange, is not placed either.
    const bool own = ::fstatat(folder, name.c_str(), &in, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(in, fresh);
    if (own && isHeld && out.st_nlink == 1) {
        placing.done(true);
        reachStep(Step::Exchanged);
        // The name was looked at right now: the file held goes (a file put at the temporary name in
        // between would go in its place, as for removeNameOf()).
        (void)::unlinkat(folder, named.c_str(), 0);
        named.clear();
        (void)::fsync(folder);
        return Exchange::Placed;
    }
    if (own && !(cameOut && mayGoBack(out, held, folderState))) {
        // The new file is at the name, and what is at its temporary name is a planted file (one that
        // stood at the name, or one put at the temporary name since the exchange) or nothing:
        // no exchange back puts that at the name. The new content stays; that file goes beside it.
        reachStep(Step::ExchangedBack);
        if (cameOut) {
            aside = putAside(folder, named, name);
            if (aside.empty() && errno != ENOENT)
                aside = named;
        }
        placing.done(true);
        named.clear();
        (void)::fsync(folder);
        return Exchange::Placed;
    }
    // Where the new file is not at the name and has lost its temporary name, a file put at that name
    // before the exchange went to the name in its place: the exchange back puts it back where it was
    // put. Where the new file went to the name and was moved away since, no exchange back is made:
    // it would take away what stands at the name now (another writer's later save).
    struct stat self {};
    const bool replacedAtTemporary = !own && ::fstat(fd, &self) == 0 && self.st_nlink == 0;
    const bool back = (own || replacedAtTemporary) &&
                      ::renameat2(folder, named.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0;
    reachStep(Step::ExchangedBack);
    if (replacedAtTemporary && back) {
        placing.done(false);
        return Exchange::NotOwnFile;
    }
    // Now the temporary name holds the new file again, where it went back. Anything else there came
    // out of the name, and no one would find it here.
    struct stat now {};
    bool there = ::fstatat(folder, named.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    bool newFileBack = there && sameInode(now, fresh);
    if (back && there && !newFileBack &&
        ::renameat2(folder, named.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
        // A file that reached the name after the look came out in place of the new file: it goes back
        // to the name (the later save stays), and what came out before comes here again.
        there = ::fstatat(folder, named.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
        newFileBack = there && sameInode(now, fresh);
    }
    if (there && !newFileBack)
        giveANameBack(folder, named, name, now, held, folderState, aside);
    if (own && !back) {
        // The exchange back failed: where the new file still stands at the name, its content is what
        // the name holds.
        struct stat at {};
        if (::fstatat(folder, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0 && sameInode(at, fresh)) {
            placing.done(true);
            named.clear();
            (void)::fsync(folder);
            return Exchange::Placed;
        }
    }
    placing.done(false);
    if (!aside.empty())
        return Exchange::KeptAside;
    return own && isHeld && back && newFileBack ? Exchange::GainedAName : Exchange::Other;
}

std::string keptName(const std::string& name, unsigned long number)
{
    constexpr std::size_t kLongestName = 255;
    const std::string suffix = ".old";
    const std::string tail = number == 0 ? std::string() : "." + std::to_string(number);
    // Room for ".99" at least, so that a name keeps its form up to there; a longer number takes more.
    const std::size_t room = std::max<std::size_t>(3, tail.size());
    if (name.size() + suffix.size() + room <= kLongestName)
        return name + suffix + tail;
    const std::string hash = "~" + sha256Hex(name).substr(0, 16);
    std::size_t keep = kLongestName - room - suffix.size() - hash.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep) + hash + suffix + tail;
}

bool renameIntoPlace(int folder, std::string& named, const std::string& name)
{
    Placing placing;
    const bool placed = ::renameat(folder, named.c_str(), folder, name.c_str()) == 0;
    placing.done(placed);
    if (!placed)
        return false;
    named.clear();
    // The rename itself reaches the disk with the folder (where the folder is open for reading).
    (void)::fsync(folder);
    return true;
}

} // namespace targetfiles
