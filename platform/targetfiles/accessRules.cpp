#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/targetLock.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace targetfiles {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
constexpr char kCapabilities[] = "security.capability";

// The stored form of an ACL: a 32-bit version (2), then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id, all little-endian.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclUserObj = 0x01;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;

// Reads a list or a value whose size the call answers first (it may grow between the calls).
template <class Call>
bool readSized(std::string& out, Call call)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(static_cast<std::size_t>(size));
        if (size == 0)
            return true;
        const ssize_t got = call(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

std::uint32_t little(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The process's umask, read without changing it (setting it, even for a moment, would change the
// mode of a file another thread creates then). Where the kernel does not tell it, 077: a new file
// is then readable by its owner only, never wider than the user may want.
mode_t processUmask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    std::string status;
    if (fd >= 0) {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            status.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
    }
    const size_t at = status.find("\nUmask:");
    if (at != std::string::npos) {
        char* end = nullptr;
        const unsigned long mask = std::strtoul(status.c_str() + at + 7, &end, 8);
        if (end != status.c_str() + at + 7 && mask <= 0777)
            return static_cast<mode_t>(mask);
    }
    return 077;
}

// Mode bits for a file whose access ACL (acl) was lost: the group bits no wider than what the ACL
// gave the owning group; no group bits when the ACL cannot be read.
mode_t narrowedToAcl(mode_t mode, const std::string& acl)
{
    int group = -1;
    int mask = -1;
    if (acl.size() >= 4 && (acl.size() - 4) % 8 == 0 && little(acl, 0, 4) == kAclVersion)
        for (std::size_t at = 4; at < acl.size(); at += 8) {
            const std::uint32_t tag = little(acl, at, 2);
            const int permissions = static_cast<int>(little(acl, at + 2, 2) & 07);
            if (tag == kAclGroupObj)
                group = permissions;
            else if (tag == kAclMask)
                mask = permissions;
        }
    const int allowed = group < 0 ? 0 : mask < 0 ? group : (group & mask);
    return (mode & ~mode_t(0070)) | (mode & static_cast<mode_t>(allowed << 3));
}

// The access ACL a file created with `mode` gets from its folder's default ACL (both as the kernel
// stores them in the attribute): the owner, mask (or, without a mask, owning group) and others
// entries keep only what the mode grants; named users and groups stay. Empty when the default ACL
// cannot be read.
std::string aclForNewFile(const std::string& defaultAcl, mode_t mode)
{
    if (defaultAcl.size() < 4 || (defaultAcl.size() - 4) % 8 != 0 || little(defaultAcl, 0, 4) != kAclVersion)
        return {};
    bool hasMask = false;
    for (std::size_t at = 4; at < defaultAcl.size(); at += 8)
        hasMask = hasMask || little(defaultAcl, at, 2) == kAclMask;
    std::string acl = defaultAcl;
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        const std::uint32_t tag = little(acl, at, 2);
        int granted = 07;
        if (tag == kAclUserObj)
            granted = static_cast<int>(mode >> 6) & 07;
        else if (tag == kAclMask || (tag == kAclGroupObj && !hasMask))
            granted = static_cast<int>(mode >> 3) & 07;
        else if (tag == kAclOther)
            granted = static_cast<int>(mode) & 07;
        const int permissions = static_cast<int>(little(acl, at + 2, 2)) & granted;
        acl[at + 2] = static_cast<char>(permissions);
        acl[at + 3] = 0;
    }
    return acl;
}

// What any program's new file in the folder gets: where the folder has a default ACL, the access
// ACL the kernel makes from it for mode 0666 (the umask does not count then); else 0666 less the
// umask.
bool newFileAccess(int fd, const std::string& folder)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
    std::string defaultAcl;
    if (readSized(defaultAcl, [&path](char* data, std::size_t size) {
            return ::getxattr(path.c_str(), kDefaultAcl, data, size);
        }) &&
        !defaultAcl.empty()) {
        const std::string acl = aclForNewFile(defaultAcl, 0666);
        // Setting the access ACL sets the mode bits with it.
        if (!acl.empty() && ::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) == 0)
            return true;
    }
    return ::fchmod(fd, 0666 & ~processUmask()) == 0;
}

// Gives the new file (newFd) what the old one (oldFd, of state old) had: owner and group, every
// extended attribute the process can read there and set here (the access ACL among them, never a
// file capability), then the old mode bits, narrowed in the group bits to what the old ACL gave
// the owning group where that ACL cannot be carried.
bool keepAccess(int newFd, int oldFd, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    keepOwner(newFd, old);
    std::string names;
    bool oldHasAcl = false;
    bool aclCarried = false;
    std::string acl;
    if (readSized(names, [oldFd](char* list, std::size_t size) { return ::flistxattr(oldFd, list, size); })) {
        for (std::size_t at = 0; at < names.size();) {
            const std::string name = names.c_str() + at;
            at += name.size() + 1;
            if (name.empty() || name == kCapabilities)
                continue;
            const bool isAcl = name == kAccessAcl;
            oldHasAcl = oldHasAcl || isAcl;
            std::string value;
            if (!readSized(value, [oldFd, &name](char* data, std::size_t size) {
                    return ::fgetxattr(oldFd, name.c_str(), data, size);
                }))
                continue;
            if (isAcl)
                acl = value;
            if (::fsetxattr(newFd, name.c_str(), value.data(), value.size(), 0) == 0)
                aclCarried = aclCarried || isAcl;
        }
    }
    // What the new file inherited from a default ACL of the folder, where the old file's own ACL did
    // not take its place: it would give named users access the old file did not give them.
    if (!aclCarried)
        (void)::fremovexattr(newFd, kAccessAcl);
    if (oldHasAcl && !aclCarried)
        mode = narrowedToAcl(mode, acl);
    return ::fchmod(newFd, mode) == 0;
}

} // namespace

void keepOwner(int newFd, const struct stat& old)
{
    if (::fchown(newFd, old.st_uid, old.st_gid) != 0 && ::fchown(newFd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // not permitted: the writer's own user and group
    }
}

bool giveAccess(int fd, const TargetLock& lock, const std::string& folder)
{
    return lock.existed() ? keepAccess(fd, lock.fd(), lock.old()) : newFileAccess(fd, folder);
}

} // namespace targetfiles
