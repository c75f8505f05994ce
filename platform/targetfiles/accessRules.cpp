#include "platform/targetfiles/accessRules.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace targetfiles {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
constexpr char kCapabilities[] = "security.capability";

// Attributes that carry access beside the POSIX ACL: an NFSv4 ACL as Linux's NFS client shows it
// (whole, or, from NFSv4.1, its allow/deny and its audit part), as ZFS shows it, and a Rich ACL.
constexpr const char* kAccessNames[] = {"system.nfs4_acl", "system.nfs4_dacl", "system.nfs4_sacl",
                                        "system.nfs4_acl_xdr", "system.richacl", nullptr};

AttributeCalls& calls()
{
    static AttributeCalls current;
    return current;
}
const char* const* accessNames() { return calls().accessNames != nullptr ? calls().accessNames : kAccessNames; }
ssize_t getAttribute(int fd, const char* name, void* value, std::size_t size)
{
    return calls().get != nullptr ? calls().get(fd, name, value, size) : ::fgetxattr(fd, name, value, size);
}
int setAttribute(int fd, const char* name, const void* value, std::size_t size)
{
    return calls().set != nullptr ? calls().set(fd, name, value, size, 0) : ::fsetxattr(fd, name, value, size, 0);
}

bool carriesAccess(const std::string& name)
{
    for (const char* const* known = accessNames(); *known != nullptr; ++known)
        if (name == *known)
            return true;
    return false;
}

// The stored form of an ACL: a 32-bit version (2), then entries of a 16-bit tag, 16-bit
// permissions and a 32-bit id, all little-endian.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::uint16_t kAclUserObj = 0x01;
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclGroup = 0x08;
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

bool wellFormed(const std::string& acl)
{
    return acl.size() >= 4 && (acl.size() - 4) % 8 == 0 && little(acl, 0, 4) == kAclVersion;
}

// Calls f(tag, permissions) for each entry of a well-formed ACL.
template <class F>
void eachEntry(const std::string& acl, F f)
{
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8)
        f(static_cast<std::uint16_t>(little(acl, at, 2)), static_cast<int>(little(acl, at + 2, 2) & 07));
}

int maskOf(const std::string& acl)
{
    int mask = 07;
    eachEntry(acl, [&mask](std::uint16_t tag, int permissions) {
        if (tag == kAclMask)
            mask = permissions;
    });
    return mask;
}

// What an ACL of a file says, where it can be read.
enum class AclState { Absent, Present, Unknown };
AclState readAcl(int fd, std::string& acl)
{
    if (readSized(acl, [fd](char* data, std::size_t size) { return ::fgetxattr(fd, kAccessAcl, data, size); }))
        return wellFormed(acl) ? AclState::Present : AclState::Unknown;
    if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)
        return AclState::Absent;
    return AclState::Unknown;
}

// The attributes of a file (fd) that carry access (their names in `listed`, or, where the list
// could not be read, each known name asked for), with their values; false where one of them, or
// whether it is there, cannot be read.
using Attributes = std::vector<std::pair<std::string, std::string>>;
bool readAccessAttributes(int fd, const std::string* listed, Attributes& out)
{
    out.clear();
    std::vector<std::string> names;
    if (listed != nullptr) {
        for (std::size_t at = 0; at < listed->size();) {
            const std::string name = listed->c_str() + at;
            at += name.size() + 1;
            if (carriesAccess(name))
                names.push_back(name);
        }
    } else {
        for (const char* const* known = accessNames(); *known != nullptr; ++known)
            names.emplace_back(*known);
    }
    for (const std::string& name : names) {
        std::string value;
        if (readSized(value, [fd, &name](char* data, std::size_t size) {
                return getAttribute(fd, name.c_str(), data, size);
            })) {
            out.emplace_back(name, value);
            continue;
        }
        // Only a name that was not listed may be missing.
        if (listed == nullptr && (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP))
            continue;
        return false;
    }
    return true;
}

bool listAttributes(int fd, std::string& names)
{
    return readSized(names, [fd](char* list, std::size_t size) { return ::flistxattr(fd, list, size); });
}

bool setAll(int fd, const Attributes& attributes)
{
    for (const auto& [name, value] : attributes)
        if (setAttribute(fd, name.c_str(), value.data(), value.size()) != 0)
            return false;
    return true;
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

// Mode bits for a file that loses the old file's ACL (acl): the group and other bits no wider than
// what every entry of the ACL gave anyone but the owner (named users and groups and the owning group
// within the mask, others), so that an entry that kept someone out still keeps them out.
mode_t narrowedToEveryEntry(mode_t mode, const std::string& acl)
{
    const int mask = maskOf(acl);
    int allowed = 07;
    eachEntry(acl, [&allowed, mask](std::uint16_t tag, int permissions) {
        if (tag == kAclUser || tag == kAclGroupObj || tag == kAclGroup)
            allowed &= permissions & mask;
        else if (tag == kAclOther)
            allowed &= permissions;
    });
    const mode_t keep = static_cast<mode_t>(allowed << 3 | allowed);
    return (mode & ~mode_t(0077)) | (mode & keep);
}

// The access ACL a file created with `mode` gets from its folder's default ACL (both as the kernel
// stores them in the attribute): the owner, mask (or, without a mask, owning group) and others
// entries keep only what the mode grants; named users and groups stay. Empty when the default ACL
// cannot be read.
std::string aclForNewFile(const std::string& defaultAcl, mode_t mode)
{
    if (!wellFormed(defaultAcl))
        return {};
    bool hasMask = false;
    eachEntry(defaultAcl, [&hasMask](std::uint16_t tag, int) { hasMask = hasMask || tag == kAclMask; });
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

// The mode bits an ACL stands for (owner, mask or owning group, others), for where it cannot be set.
mode_t modeOfAcl(const std::string& acl)
{
    int owner = 0;
    int group = 0;
    int other = 0;
    bool hasMask = false;
    eachEntry(acl, [&](std::uint16_t tag, int permissions) {
        if (tag == kAclUserObj)
            owner = permissions;
        else if (tag == kAclMask) {
            group = permissions;
            hasMask = true;
        } else if (tag == kAclGroupObj && !hasMask)
            group = permissions;
        else if (tag == kAclOther)
            other = permissions;
    });
    return static_cast<mode_t>(owner << 6 | group << 3 | other);
}

} // namespace

bool takeOwner(int newFd, const struct stat& old) { return ::fchown(newFd, old.st_uid, old.st_gid) == 0; }

bool carryAccessAttributes(int newFd, int oldFd)
{
    std::string names;
    const bool listed = listAttributes(oldFd, names);
    if (!listed && (errno == ENOTSUP || errno == EOPNOTSUPP))
        return true; // a file system without attributes
    Attributes access;
    return readAccessAttributes(oldFd, listed ? &names : nullptr, access) && setAll(newFd, access);
}

void setAttributeCallsForTests(const AttributeCalls& replaced) { calls() = replaced; }

bool keepAccess(int newFd, int oldFd, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    std::string acl;
    const AclState oldAcl = readAcl(oldFd, acl);
    // The other attributes, as far as they can be listed, read and set; those that carry access
    // are set after the mode bits, and only in full.
    std::string names;
    const bool listed = listAttributes(oldFd, names);
    const bool noAttributes = !listed && (errno == ENOTSUP || errno == EOPNOTSUPP);
    if (listed) {
        for (std::size_t at = 0; at < names.size();) {
            const std::string name = names.c_str() + at;
            at += name.size() + 1;
            if (name.empty() || name == kCapabilities || name == kAccessAcl || carriesAccess(name))
                continue;
            std::string value;
            if (readSized(value, [oldFd, &name](char* data, std::size_t size) {
                    return ::fgetxattr(oldFd, name.c_str(), data, size);
                }))
                (void)::fsetxattr(newFd, name.c_str(), value.data(), value.size(), 0);
        }
    }
    Attributes access;
    const bool accessRead = noAttributes || readAccessAttributes(oldFd, listed ? &names : nullptr, access);
    const bool carried = oldAcl == AclState::Present && ::fsetxattr(newFd, kAccessAcl, acl.data(), acl.size(), 0) == 0;
    // What the new file took from a default ACL of the folder, where the old file's own ACL did not
    // take its place: it would give named users access the old file did not give them.
    bool inheritedGone = carried;
    if (!carried)
        inheritedGone = ::fremovexattr(newFd, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP ||
                        errno == EOPNOTSUPP;
    if (oldAcl == AclState::Unknown)
        mode &= ~mode_t(0077);
    else if (oldAcl == AclState::Present && !carried)
        mode = narrowedToEveryEntry(mode, acl);
    if (!inheritedGone)
        mode &= ~mode_t(0070); // the mask then keeps every entry of the inherited ACL out
    // An attribute that carries access is set last: on NFSv4 a change of the mode bits rewrites the
    // ACL's owner@, group@ and everyone@ entries, and the ACL set after them is the file's access as
    // it was the old file's. Where one cannot be read or set, the write fails.
    return ::fchmod(newFd, mode) == 0 && accessRead && setAll(newFd, access);
}

bool newFileAccess(int fd, int folder, mode_t requested)
{
    requested &= 0777;
    std::string defaultAcl;
    if (readSized(defaultAcl, [folder](char* data, std::size_t size) {
            return ::fgetxattr(folder, kDefaultAcl, data, size);
        }) &&
        !defaultAcl.empty()) {
        const std::string acl = aclForNewFile(defaultAcl, requested);
        if (!acl.empty()) {
            // Setting the access ACL sets the mode bits with it; where it cannot be set, the bits it
            // stands for (its named users and groups lose access, no one gains it).
            if (::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) == 0)
                return true;
            return ::fchmod(fd, modeOfAcl(acl)) == 0;
        }
    }
    return ::fchmod(fd, requested & ~processUmask()) == 0;
}

bool giveReadAccess(int copyFd, int fileFd, const struct stat& file, struct stat* copyState)
{
    // The writer's alone: a copy root gave the file's owner goes back to root first (that owner may
    // be one the file keeps out).
    const auto alone = [copyFd] {
        struct stat given {};
        if (::fstat(copyFd, &given) != 0 || given.st_uid != ::geteuid())
            (void)::fchown(copyFd, ::geteuid(), ::getegid());
        (void)::fchmod(copyFd, 0600);
        return false;
    };
    struct stat copy {};
    const bool known = ::fstat(copyFd, &copy) == 0;
    // The file's owner finds the copy as theirs where the process may give it (asked only where the
    // copy has not got the file's owner and group from the start).
    if (known && (copy.st_uid != file.st_uid || copy.st_gid != file.st_gid) && takeOwner(copyFd, file)) {
        copy.st_uid = file.st_uid;
        copy.st_gid = file.st_gid;
    }
    if (copyState != nullptr) {
        *copyState = {};
        if (known)
            *copyState = copy;
    }
    if (!known)
        return alone();
    // An NFSv4 or Rich ACL speaks of owner@ and group@: it means the same people on the copy only
    // where the copy has the file's owner and group, and goes there whole; else the writer alone.
    std::string names;
    const bool listed = listAttributes(fileFd, names);
    Attributes access;
    if ((listed || (errno != ENOTSUP && errno != EOPNOTSUPP)) &&
        !readAccessAttributes(fileFd, listed ? &names : nullptr, access))
        return alone();
    if (!access.empty()) {
        if (copy.st_uid != file.st_uid || copy.st_gid != file.st_gid || ::fchmod(copyFd, 0600) != 0 ||
            !setAll(copyFd, access))
            return alone();
        return true;
    }
    std::string acl;
    const AclState fileAcl = readAcl(fileFd, acl);
    if (fileAcl == AclState::Unknown)
        return alone();

    // Who may read the file, entry by entry (read within the mask; an entry without it keeps out
    // whom it names): its owner, named users, the group class (owning group and named groups), others.
    bool ownerReads = (file.st_mode & S_IRUSR) != 0;
    bool othersRead = (file.st_mode & S_IROTH) != 0;
    std::map<std::uint32_t, bool> users;
    std::map<std::uint32_t, bool> groups;
    groups[file.st_gid] = (file.st_mode & S_IRGRP) != 0;
    // (An ACL whose mask gives nothing is not asked by the kernel: the mode bits then decide.)
    if (fileAcl == AclState::Present && maskOf(acl) != 0) {
        const int mask = maskOf(acl);
        groups.clear();
        for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
            const std::uint32_t tag = little(acl, at, 2);
            const bool reads = (little(acl, at + 2, 2) & 04) != 0;
            const std::uint32_t id = little(acl, at + 4, 4);
            if (tag == kAclUserObj)
                ownerReads = reads;
            else if (tag == kAclOther)
                othersRead = reads;
            else if (tag == kAclUser)
                users.emplace(id, reads && (mask & 04) != 0); // the first entry of an id decides
            else if (tag == kAclGroupObj || tag == kAclGroup)
                groups[tag == kAclGroupObj ? file.st_gid : id] |= reads && (mask & 04) != 0;
        }
    }

    // The copy's owner reads and writes it where that is the writer (who reads the file); where it
    // is the file's owner (root gave it the copy), it gets what the owner's entry gives, so that an
    // owner the file keeps out is kept out of the copy. The file's owner, where the copy has
    // another, is named with what the owner's entry gives.
    users.erase(copy.st_uid);
    const bool copyOwnerReads = file.st_uid != copy.st_uid || ownerReads;
    if (file.st_uid != copy.st_uid)
        users[file.st_uid] = ownerReads;
    // The group class: a user in any group the file names that grants reads, one in such groups
    // none of which grants does not, one in none of them is of the others. The copy takes the
    // file's group where the process may give it; it then means what it means on the file.
    if (copy.st_gid != file.st_gid && ::fchown(copyFd, static_cast<uid_t>(-1), file.st_gid) == 0)
        copy.st_gid = file.st_gid;
    bool groupReads = false;
    if (const auto own = groups.find(copy.st_gid); own != groups.end()) {
        groupReads = own->second;
        groups.erase(own);
    } else {
        // A group the file does not name: its members read the copy only where they would read the
        // file in any group they may be in besides, and as others.
        groupReads = othersRead;
        for (const auto& [id, reads] : groups)
            groupReads = groupReads && reads;
    }

    // Read for whom the file lets read, an entry for each it names (the kernel wants the entries
    // sorted by kind, each kind by id), and a mask that reads: the kernel asks no ACL whose mask
    // gives nothing, and an entry that keeps someone out would then not.
    std::string out;
    const auto put = [&out](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto entry = [&put](std::uint16_t tag, bool reads, std::uint32_t id) {
        put(tag, 2);
        put(reads ? 04u : 0u, 2);
        put(id, 4);
    };
    constexpr std::uint32_t kNoId = 0xFFFFFFFFu;
    put(kAclVersion, 4);
    put(kAclUserObj, 2);
    put(copyOwnerReads ? 06u : 0u, 2);
    put(kNoId, 4);
    for (const auto& [id, reads] : users)
        entry(kAclUser, reads, id);
    entry(kAclGroupObj, groupReads, kNoId);
    for (const auto& [id, reads] : groups)
        entry(kAclGroup, reads, id);
    const bool named = !users.empty() || !groups.empty();
    if (named)
        entry(kAclMask, true, kNoId);
    entry(kAclOther, othersRead, kNoId);
    // Set as an ACL also where the mode bits say it all, so that an ACL the copy took from its
    // folder's default ACL goes with it.
    if (::fsetxattr(copyFd, kAccessAcl, out.data(), out.size(), 0) == 0)
        return true;
    // A file system without ACLs: the mode bits, where they say it all.
    if (named || (errno != ENOTSUP && errno != EOPNOTSUPP))
        return alone();
    return ::fchmod(copyFd, static_cast<mode_t>((copyOwnerReads ? 0600 : 0) | (groupReads ? 040 : 0) |
                                                (othersRead ? 04 : 0))) == 0;
}

namespace {

// Each entry of the system's lists is read into a buffer that grows where the entry does not fit;
// its texts live there. An entry longer than the largest buffer leaves its list unread.
constexpr std::size_t kFirstTexts = 16384;
constexpr std::size_t kLargestTexts = std::size_t(1) << 20;

// The folders of systemd's own user, group and membership records ("*.user", "*.group",
// "*.membership"), which its source lists beside the files' entries: every folder the system's
// library reads them from, /lib/userdb too (where /lib is a link to usr/lib, as on a system whose
// /usr is merged, that is /usr/lib/userdb, and it is listed once: recordsIn()).
const std::vector<std::string> kRecordFolders = {"/etc/userdb",           "/run/userdb",     "/run/host/userdb",
                                                 "/usr/local/lib/userdb", "/usr/lib/userdb", "/lib/userdb"};

// The files the lists are read from, and the folders of systemd's records (a test's own, where it
// says so).
struct ListFiles {
    std::string passwd = "/etc/passwd";
    std::string group = "/etc/group";
    std::string nsswitch = "/etc/nsswitch.conf";
    std::vector<std::string> records = kRecordFolders;
};
bool operator==(const ListFiles& a, const ListFiles& b)
{
    return a.passwd == b.passwd && a.group == b.group && a.nsswitch == b.nsswitch && a.records == b.records;
}

// What a file was when it was read: where it stood (device, inode), its size and its times; or,
// where it could not be looked at, why. Two looks that find the same say the file did not change.
struct FileStamp {
    int error = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
};
FileStamp stampOf(const struct stat& st)
{
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}
FileStamp stampAt(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return stampOf(st);
    FileStamp missing;
    missing.error = errno;
    return missing;
}
bool operator==(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.error == b.error && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified == b.modified && a.changed == b.changed;
}

// How a list is opened (a test's own call, where it says so).
FILE* (*g_openList)(const char* path) = nullptr;

// One of the files, opened for reading on a stream of the library's own (no position shared with
// anyone), and its stamp as opened (as looked at by its path where it cannot be opened).
class ListFile {
public:
    explicit ListFile(const std::string& path)
        : _stream(g_openList != nullptr ? g_openList(path.c_str()) : std::fopen(path.c_str(), "rce"))
    {
        struct stat st {};
        _stamp = _stream != nullptr && ::fstat(::fileno(_stream), &st) == 0 ? stampOf(st) : stampAt(path);
    }
    ~ListFile()
    {
        if (_stream != nullptr)
            std::fclose(_stream);
    }
    ListFile(const ListFile&) = delete;
    ListFile& operator=(const ListFile&) = delete;

    FILE* stream() const { return _stream; }
    const FileStamp& stamp() const { return _stamp; }

private:
    FILE* _stream;
    FileStamp _stamp;
};

// The sources whose every entry can be read here: `files`, and `systemd`, which lists the files'
// users and groups (root and nobody too, where the files lack them), the static records an
// administrator puts in its record folders (kRecordFolders), which may give any user any number and
// any primary group, also one of the files' groups, and the users it makes itself (a service's
// dynamic user, a home directory's user, a container's), each with a group of its own number, in
// ranges of numbers it keeps for them. Its records are not read here: a group is not shown to be
// anyone's alone where systemd is named and one of its record folders holds a record
// (recordsIn()).
bool listsEveryEntry(const std::string& source) { return source == "files" || source == "systemd"; }

bool sameName(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && ::strncasecmp(a.c_str(), b, a.size()) == 0;
}

// What nsswitch.conf says of the sources of users and groups.
struct Sources {
    bool whole = false;   // only sources that list every entry (onlyWholeSources)
    bool systemd = false; // systemd among them
};

// Whether nsswitch.conf (read whole from `stream`) has the system take users (passwd), groups
// (group) and, where it has a line for them, the groups a user is put in at login (initgroups) only
// from sources that list every entry: a line for passwd and for group, every line of each naming
// at least one source and only such sources, no action ("[NOTFOUND=return]" and its like: each
// changes what a reading sees). A line is read as the C library (glibc 2.36) reads it: white space
// before the database's name, the name ended by white space or ":", the sources parted by any white
// space (tabs too); only a line that begins with "#" is taken as a comment: a "#" behind a source
// begins another source ("files #ldap" names the source "#ldap", which the library tries to load),
// and the line is refused. Names of databases in any case. No line for passwd or for group is
// refused too: the library's default for a missing line is not the same from one version and
// build to the next ("files", or "nis [NOTFOUND=return] files"), and its manual names none. False
// where the file cannot be read to its end.
Sources onlyWholeSources(FILE* stream)
{
    bool passwd = false;
    bool group = false;
    bool whole = true;
    bool systemd = false;
    char* line = nullptr;
    std::size_t room = 0;
    for (ssize_t got; (got = ::getline(&line, &room, stream)) >= 0;) {
        std::size_t at = 0;
        const auto length = static_cast<std::size_t>(got);
        while (at < length && std::isspace(static_cast<unsigned char>(line[at])) != 0)
            ++at;
        if (at == length || line[at] == '#')
            continue;
        const std::size_t nameAt = at;
        while (at < length && std::isspace(static_cast<unsigned char>(line[at])) == 0 && line[at] != ':')
            ++at;
        const std::string name(line + nameAt, at - nameAt);
        const bool isPasswd = sameName(name, "passwd");
        const bool isGroup = sameName(name, "group");
        if (!isPasswd && !isGroup && !sameName(name, "initgroups"))
            continue;
        passwd = passwd || isPasswd;
        group = group || isGroup;
        bool named = false;
        while (at < length) {
            while (at < length && (std::isspace(static_cast<unsigned char>(line[at])) != 0 || line[at] == ':'))
                ++at;
            const std::size_t sourceAt = at;
            while (at < length && std::isspace(static_cast<unsigned char>(line[at])) == 0)
                ++at;
            if (at == sourceAt)
                break;
            const std::string source(line + sourceAt, at - sourceAt);
            whole = whole && listsEveryEntry(source);
            systemd = systemd || source == "systemd";
            named = true;
        }
        whole = whole && named;
    }
    std::free(line);
    Sources sources;
    sources.whole = whole && passwd && group && std::ferror(stream) == 0;
    sources.systemd = systemd;
    return sources;
}

// Whether a name is one of systemd's records: "<name>.user", "<number>.user", "<name>.group",
// "<number>.group", "<user>:<group>.membership" (links among them).
bool recordName(const char* name)
{
    const std::size_t length = std::strlen(name);
    for (const char* suffix : {".user", ".group", ".membership"}) {
        const std::size_t size = std::strlen(suffix);
        if (length > size && std::strcmp(name + length - size, suffix) == 0)
            return true;
    }
    return false;
}

// What a folder of systemd's records held when it was looked into.
enum class Records { None, Some, Unknown };

// Looks into a folder of systemd's records: its stamp as opened (where it cannot be opened, as
// looked at by its path) and whether it holds a record. A folder that is not there (nor a folder at all) holds none; one
// that cannot be opened or listed to its end (a link that loops, a folder the user may not read)
// is not known to hold none. The stamp is taken before the folder is listed: a record made or
// removed after it changes the folder's times, and so the next look. A folder that is one looked
// into before (`seen`: the same device and inode, as /lib/userdb is /usr/lib/userdb where /lib is a
// link to usr/lib) is not listed again: what it holds is counted already.
Records recordsIn(const std::string& folder, FileStamp& stamp, const std::vector<FileStamp>& seen)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        stamp = stampAt(folder);
        return error == ENOENT || error == ENOTDIR ? Records::None : Records::Unknown;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        stamp = stampAt(folder);
        return Records::Unknown;
    }
    stamp = stampOf(st);
    for (const FileStamp& before : seen)
        if (before.error == 0 && before.device == stamp.device && before.inode == stamp.inode) {
            ::close(fd);
            return Records::None;
        }
    DIR* list = ::fdopendir(fd);
    if (list == nullptr) {
        ::close(fd);
        return Records::Unknown;
    }
    Records found = Records::None;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(list);
        if (entry == nullptr) {
            if (errno != 0)
                found = Records::Unknown;
            break;
        }
        if (recordName(entry->d_name)) {
            found = Records::Some;
            break;
        }
    }
    ::closedir(list);
    return found;
}

// Reads every entry of a list from its start (a stream of the library's own; next as fgetpwent_r or
// fgetgrent_r) into `each`; true where the list was read to its end. Where an entry does not fit the
// buffer, the list is read again from its start with a larger one, `start` called before each
// reading. An error of the stream is no end of the list. Each reading sets the stream's position
// first: the C library asks a stream for its position at each entry, which costs a call to the
// system at each entry where the stream does not know it yet (one only opened).
template <class Entry, class Next, class Start, class Each>
bool readWhole(FILE* list, Next next, Start start, Each each)
{
    std::vector<char> texts(kFirstTexts);
    for (;;) {
        if (::fseeko(list, 0, SEEK_SET) != 0)
            return false;
        std::clearerr(list);
        start();
        Entry entry {};
        Entry* found = nullptr;
        int error = 0;
        while ((error = next(list, &entry, texts.data(), texts.size(), &found)) == 0 && found != nullptr)
            each(entry);
        if (error == ERANGE && texts.size() < kLargestTexts) {
            texts.resize(texts.size() * 4);
            continue;
        }
        return error == ENOENT && std::ferror(list) == 0;
    }
}

// Whether a group entry lists no member but the user (`name`).
bool onlyTheUserListed(const struct group& entry, const std::string& name)
{
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member)
        if (name != *member)
            return false;
    return true;
}

// What the lists show of a user: the group that is the user's own private group, where there is one.
struct PrivateGroup {
    bool shown = false;
    gid_t group = 0;
};

// The user's private group as the files show it. The user is the first entry of the user's number
// in the list of users (as a look-up by number finds it), and only the files' entries count: a user
// only another source knows (systemd's own records) is not shown to have one. The group is that
// entry's primary group, named as the user and listing no member but the user; and no one else is
// in it by the system's other ways into a group: no other user has it as primary group, and no other
// entry of the list of groups has its number (as `groupadd -o` makes) with another name or other
// members. An entry of the user's own number is the user (the kernel knows users by their numbers).
PrivateGroup privateGroupIn(FILE* users, FILE* groups, uid_t me)
{
    bool found = false;
    std::string name;
    gid_t primary = 0;
    std::vector<gid_t> othersPrimary;
    const bool usersRead = readWhole<struct passwd>(
        users, &::fgetpwent_r,
        [&] {
            found = false;
            othersPrimary.clear();
        },
        [&](const struct passwd& user) {
            if (user.pw_uid != me)
                othersPrimary.push_back(user.pw_gid);
            else if (!found && user.pw_name != nullptr) {
                found = true;
                name = user.pw_name;
                primary = user.pw_gid;
            }
        });
    if (!usersRead || !found ||
        std::find(othersPrimary.begin(), othersPrimary.end(), primary) != othersPrimary.end())
        return {};
    bool listed = false;
    bool alone = true;
    const bool groupsRead = readWhole<struct group>(
        groups, &::fgetgrent_r,
        [&] {
            listed = false;
            alone = true;
        },
        [&](const struct group& entry) {
            if (entry.gr_gid != primary)
                return;
            listed = true;
            alone = alone && entry.gr_name != nullptr && name == entry.gr_name && onlyTheUserListed(entry, name);
        });
    if (!groupsRead || !listed || !alone)
        return {};
    return {true, primary};
}

// What was read of the lists: for which user, from which files and what they were then (systemd's
// record folders too, where nsswitch.conf named systemd), and what they showed.
struct ReadLists {
    bool read = false;
    uid_t user = 0;
    ListFiles files;
    FileStamp passwd, group, nsswitch;
    std::vector<FileStamp> records; // one per folder of files.records, or none
    PrivateGroup found;
};

// The lists, read once in the process and again only where one of their files changed; one
// reading, and one look at them, at a time.
struct Lists {
    std::mutex lock;
    ListFiles files;
    ReadLists known;
};
Lists& lists()
{
    static Lists shared;
    return shared;
}

// A test's call at the moments of a check (setListsHookForTests).
std::atomic<void (*)(ListsStep)> g_listsHook{nullptr};
void reachListsStep(ListsStep step)
{
    if (const auto hook = g_listsHook.load(std::memory_order_relaxed))
        hook(step);
}

// Reads the lists for the user (the caller holds the lock).
void readLists(Lists& state, uid_t me)
{
    ReadLists& known = state.known;
    known = ReadLists{};
    const ListFile nsswitch(state.files.nsswitch);
    const ListFile users(state.files.passwd);
    const ListFile groups(state.files.group);
    known.user = me;
    known.files = state.files;
    known.nsswitch = nsswitch.stamp();
    known.passwd = users.stamp();
    known.group = groups.stamp();
    known.read = true;
    reachListsStep(ListsStep::Reading); // what was read before is gone, the new reading not done
    if (nsswitch.stream() == nullptr || users.stream() == nullptr || groups.stream() == nullptr)
        return;
    const Sources sources = onlyWholeSources(nsswitch.stream());
    if (!sources.whole)
        return;
    bool noRecords = true;
    if (sources.systemd) {
        for (const std::string& folder : state.files.records) {
            FileStamp stamp;
            noRecords = recordsIn(folder, stamp, known.records) == Records::None && noRecords;
            known.records.push_back(stamp);
        }
    }
    if (noRecords)
        known.found = privateGroupIn(users.stream(), groups.stream(), me);
}

// Whether a folder of systemd's records is still as it was read (known.records).
bool recordsUnchanged(const ReadLists& known)
{
    for (std::size_t i = 0; i < known.records.size(); ++i)
        if (!(stampAt(known.files.records[i]) == known.records[i]))
            return false;
    return true;
}

} // namespace

bool usersPrivateGroup(gid_t group)
{
    const uid_t me = ::geteuid();
    Lists& state = lists();
    std::unique_lock<std::mutex> hold(state.lock, std::try_to_lock);
    if (!hold.owns_lock()) {
        reachListsStep(ListsStep::Waiting);
        hold.lock();
    }
    const ReadLists& known = state.known;
    if (!known.read || known.user != me || !(known.files == state.files) ||
        !(stampAt(state.files.nsswitch) == known.nsswitch) ||
        !(stampAt(state.files.passwd) == known.passwd) || !(stampAt(state.files.group) == known.group) ||
        !recordsUnchanged(known))
        readLists(state, me);
    return known.found.shown && known.found.group == group;
}

void setListFilesForTests(const char* passwd, const char* group, const char* nsswitch,
                          const std::vector<std::string>* recordFolders)
{
    Lists& state = lists();
    const std::lock_guard<std::mutex> hold(state.lock);
    const ListFiles system;
    state.files.passwd = passwd != nullptr ? passwd : system.passwd;
    state.files.group = group != nullptr ? group : system.group;
    state.files.nsswitch = nsswitch != nullptr ? nsswitch : system.nsswitch;
    state.files.records = recordFolders != nullptr ? *recordFolders : system.records;
}

void setListsHookForTests(void (*hook)(ListsStep)) { g_listsHook.store(hook); }

void setListOpenForTests(FILE* (*open)(const char* path))
{
    Lists& state = lists();
    const std::lock_guard<std::mutex> hold(state.lock);
    g_openList = open;
    state.known.read = false;
}

namespace {

// othersMay(), where rootCounts has root's own group (0) and a named entry of root count as root.
bool othersMayAs(int fd, const struct stat& st, int access, gid_t* throughGroup, bool rootCounts)
{
    if (throughGroup != nullptr)
        *throughGroup = kNoGroup;
    access &= 07;
    if ((static_cast<int>(st.st_mode) & access) != 0)
        return true;
    if ((static_cast<int>(st.st_mode >> 3) & access) == 0)
        return false; // no entry of the group class gets past a mask without it
    // A group that lets others in, where no other entry does.
    const auto group = [throughGroup](gid_t id) {
        if (throughGroup != nullptr)
            *throughGroup = id;
        return true;
    };
    // The ACL of a descriptor for lookups only is read through its name in /proc (fgetxattr refuses
    // such a descriptor).
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    std::string acl;
    if (!readSized(acl, [&path](char* data, std::size_t size) { return ::getxattr(path.c_str(), kAccessAcl, data, size); })) {
        // Without an ACL the group bits are the owning group's; one unread is not trusted.
        const bool noAcl = errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
        if (!noAcl)
            return true;
        return !(rootCounts && st.st_gid == 0) && !usersPrivateGroup(st.st_gid) && group(st.st_gid);
    }
    if (!wellFormed(acl))
        return true;
    const int mask = maskOf(acl);
    const uid_t me = ::geteuid();
    // The entries in the kernel's order: named users before the owning and the named groups.
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        const std::uint32_t tag = little(acl, at, 2);
        const std::uint32_t id = little(acl, at + 4, 4);
        if ((little(acl, at + 2, 2) & static_cast<std::uint32_t>(mask & access)) == 0)
            continue;
        if (rootCounts && id == 0 && (tag == kAclUser || tag == kAclGroup))
            continue;
        if (rootCounts && tag == kAclGroupObj && st.st_gid == 0)
            continue;
        if (tag == kAclUser && id != me)
            return true;
        if (tag == kAclGroupObj && !usersPrivateGroup(st.st_gid))
            return group(st.st_gid);
        if (tag == kAclGroup && !usersPrivateGroup(static_cast<gid_t>(id)))
            return group(static_cast<gid_t>(id));
    }
    return false;
}

} // namespace

bool othersMay(int fd, const struct stat& st, int access, gid_t* throughGroup)
{
    return othersMayAs(fd, st, access, throughGroup, false);
}

bool othersMayPass(int fd, const struct stat& st)
{
    return othersMayAs(fd, st, 01, nullptr, true);
}

std::string userName(uid_t uid)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> texts(4096);
    if (::getpwuid_r(uid, &pw, texts.data(), texts.size(), &found) == 0 && found != nullptr && pw.pw_name != nullptr &&
        pw.pw_name[0] != '\0')
        return pw.pw_name;
    return std::to_string(static_cast<unsigned long long>(uid));
}

bool writableByOthers(int fd, const struct stat& st, gid_t* throughGroup)
{
    return othersMay(fd, st, 02, throughGroup);
}

namespace {
std::atomic<const char*> g_hardLinkSetting{nullptr};
} // namespace

bool hardLinksProtected()
{
    const char* path = g_hardLinkSetting.load();
    const int fd = ::open(path != nullptr ? path : "/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[32];
    ssize_t got = 0;
    do
        got = ::read(fd, text, sizeof text - 1);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno != 0 || (*end != '\0' && *end != '\n'))
        return false;
    return value != 0;
}

void setHardLinkSettingForTests(const char* path) { g_hardLinkSetting.store(path); }

} // namespace targetfiles
