#include "platform/targetfiles/tempFiles.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace targetfiles {
namespace {

constexpr char kTempMarker[] = ".mvk~";
constexpr size_t kTempMarkerLength = sizeof kTempMarker - 1;
constexpr size_t kTempRandom = 8;
constexpr size_t kTempCheck = 6;
constexpr std::time_t kTempStaleSeconds = 3600;

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string dirPath(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

// The check characters of a temporary file's name: FNV-1a (64 bits) of "morvaskel temporary ", the
// random part, a blank and the inode number in decimal, written in base 36 from its lowest digit.
std::string tempCheck(const std::string& random, ino_t inode)
{
    const std::string text =
        "morvaskel temporary " + random + " " + std::to_string(static_cast<unsigned long long>(inode));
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

std::string tempRandom()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                               (static_cast<std::uint64_t>(::getpid()) << 32) ^
                               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
    std::mt19937_64 random(seed);
    std::string text;
    for (size_t i = 0; i < kTempRandom; ++i)
        text += kChars[random() % (sizeof kChars - 1)];
    return text;
}

std::string tempPath(const std::string& folder, const std::string& random, ino_t inode)
{
    return folder + kTempMarker + random + tempCheck(random, inode);
}

// Splits a name of the temporary files' form into its random part and its check.
bool splitTempName(const char* name, std::string& random, std::string& check)
{
    if (std::strncmp(name, kTempMarker, kTempMarkerLength) != 0 ||
        std::strlen(name) != kTempMarkerLength + kTempRandom + kTempCheck)
        return false;
    const char* tail = name + kTempMarkerLength;
    for (size_t i = 0; i < kTempRandom; ++i)
        if (std::isalnum(static_cast<unsigned char>(tail[i])) == 0)
            return false;
    for (size_t i = kTempRandom; i < kTempRandom + kTempCheck; ++i)
        if (std::isdigit(static_cast<unsigned char>(tail[i])) == 0 && (tail[i] < 'a' || tail[i] > 'z'))
            return false;
    random.assign(tail, kTempRandom);
    check.assign(tail + kTempRandom, kTempCheck);
    return true;
}

// Links an anonymous temporary file (fd) into the folder under a name of the rule; that path, or
// empty when it cannot be named.
std::string nameForCommit(const std::string& folder, int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::string();
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = tempPath(folder, tempRandom(), st.st_ino);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0))
            return name;
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

} // namespace

void sweepStale(const std::string& folder)
{
    DIR* dir = ::opendir(dirPath(folder).c_str());
    if (dir == nullptr)
        return;
    const uid_t user = ::geteuid();
    const std::time_t now = std::time(nullptr);
    std::string random;
    std::string check;
    while (struct dirent* e = ::readdir(dir)) {
        if (!splitTempName(e->d_name, random, check))
            continue;
        const std::string path = folder + e->d_name;
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat again {};
        if (::fstat(fd, &opened) == 0 && sameInode(opened, named) && S_ISREG(opened.st_mode) &&
            opened.st_nlink == 1 && opened.st_uid == user && tempCheck(random, opened.st_ino) == check &&
            now - opened.st_mtime >= kTempStaleSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &again) == 0 && sameInode(opened, again))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

int createLocked(const std::string& folder, std::string& named)
{
    named.clear();
#ifdef O_TMPFILE
    int fd = ::open(dirPath(folder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        ::close(fd);
        return -1;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string random = tempRandom();
        const std::string pending = folder + kTempMarker + random;
        const int made = ::open(pending.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (made < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat st {};
        if (::flock(made, LOCK_EX | LOCK_NB) != 0 || ::fstat(made, &st) != 0 ||
            ::rename(pending.c_str(), tempPath(folder, random, st.st_ino).c_str()) != 0) {
            const int saved = errno;
            ::unlink(pending.c_str());
            ::close(made);
            errno = saved;
            return -1;
        }
        named = tempPath(folder, random, st.st_ino);
        return made;
    }
    errno = EEXIST;
    return -1;
}

Placed renameIntoPlace(int fd, std::string& named, const std::string& folder, const std::string& real)
{
    if (named.empty()) {
        named = nameForCommit(folder, fd);
        if (named.empty())
            return Placed::NotNamed;
    }
    if (::rename(named.c_str(), real.c_str()) != 0)
        return Placed::NotRenamed;
    named.clear();
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(dirPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return Placed::Done;
}

} // namespace targetfiles
