// What a new file takes over, so that writing a file changes no one's access to it: a replaced
// file's owner and group, extended attributes (the POSIX ACL among them) and mode bits; a new file
// what any program's new file in that folder gets. The rules are in README.md ("Access").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace targetfiles {

// Gives the new file (newFd) the old file's owner and group; false where the process may not
// (the new file must then not take the old one's place: the file would change hands).
bool takeOwner(int newFd, const struct stat& old);

// Attributes that carry access beside the POSIX ACL, which a new file must have in full or not take
// the old file's place: an NFSv4 ACL ("system.nfs4_acl"; from NFSv4.1 also "system.nfs4_dacl" and
// "system.nfs4_sacl"; as ZFS shows it "system.nfs4_acl_xdr") and a Rich ACL ("system.richacl").
//
// Sets every such attribute of the old file (oldFd) on the new one (newFd), as they are; true where
// all are set (also where the old file has none), false where one of them cannot be read or set, or
// where it cannot be told which the old file has (its attributes cannot be listed and a known name
// cannot be asked for). Called once the new file of an existing target is made, before its data:
// where it is false, the new file must not take the old one's place (the old file is then written in
// place, which keeps its inode and so every attribute).
bool carryAccessAttributes(int newFd, int oldFd);

// Gives the new file (newFd, born private, its owner already given by takeOwner(), its data
// written: writing drops set-ID bits and file capabilities) what the old file (oldFd, of state
// old) had: every extended attribute the process can read there and set here, the access ACL
// ("system.posix_acl_access") among them, never a file capability ("security.capability"); then
// the old mode bits; then, last, the attributes that carry access (above; on NFSv4 a change of the
// mode bits rewrites the ACL's owner@, group@ and everyone@ entries, so the ACL set after it is the
// old file's). Fails closed: where the old ACL cannot be read, or cannot be set here, or an ACL the
// new file took from its folder's default ACL cannot be removed, the group and other bits give no
// more than every entry of the old ACL gave (none, where it cannot be read). False when the mode
// bits cannot be set or an attribute that carries access cannot be read or set.
bool keepAccess(int newFd, int oldFd, const struct stat& old);

// Gives a new target (fd) what a file made in the folder with mode `requested` gets: where the
// folder has a default ACL, the access ACL the kernel makes from it (the umask does not count
// then); else `requested` less the umask (read from /proc/self/status, never set; 077 where the
// kernel does not tell it). The folder's default ACL is read through `folder` where that is open
// for reading. False when the mode cannot be set.
bool newFileAccess(int fd, int folder, mode_t requested);

// Who a folder's access ACL lets write it, each within its mask: its owning group, and the named
// users and groups. False where the folder has no ACL or it cannot be read;
// the folder is read through `folder`, also where that is open for lookups only.
struct AclWriters {
    bool owningGroup = false;
    std::vector<std::uint32_t> users;
    std::vector<std::uint32_t> groups;
};
bool folderAclWriters(int folder, AclWriters& writers);

// Gives a file (fd) an access ACL of exactly: read and write for its owner, for the named users and
// groups of `writers` (an id may stand more than once), for its owning group where
// writers.owningGroup, for others where `others`, and nothing for anyone else; set whole, so nothing
// of an ACL the file took from its folder stays. Where the file system has no ACLs, the mode bits of
// the owner, the owning group and others.
void giveOnlyWriteAccess(int fd, AclWriters writers, bool others);

// The whole text of a small file of the kernel's (as /proc/locks); false where it cannot be opened.
bool kernelText(const char* path, std::string& text);

// For tests only: the calls that read and set an attribute that carries access, and the names taken
// as carrying access (ended by nullptr); nullptr each: fgetxattr, fsetxattr, the names above.
struct AttributeCalls {
    ssize_t (*get)(int fd, const char* name, void* value, std::size_t size) = nullptr;
    int (*set)(int fd, const char* name, const void* value, std::size_t size, int flags) = nullptr;
    const char* const* accessNames = nullptr;
};
void setAttributeCallsForTests(const AttributeCalls& calls);

} // namespace targetfiles
