// What a new file takes over, so that writing a file changes no one's access to it: a replaced
// file's owner and group, extended attributes (the POSIX ACL among them) and mode bits; a new file
// what any program's new file in that folder gets.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace targetfiles {

class TargetLock;

// The owner and group of the old file on the new one, where the process may give them (else it
// keeps the writer's user, and the group where only the owner cannot be given).
void keepOwner(int newFd, const struct stat& old);

// Gives the new file (fd, born private, its data written: writing drops set-ID bits and file
// capabilities) its access, by the target's lock (folder: the target's folder as a path prefix,
// empty for the current folder, else ending in "/").
// - A target that existed: what the old file had, owner and group as keepOwner(), then every
//   extended attribute the process can read there and set here, the access ACL
//   ("system.posix_acl_access") among them, and last the old mode bits. File capabilities
//   ("security.capability") are never carried; an attribute the process may not read or set
//   (trusted.* or security.* without privilege, user.* of a file it may not read) is left out. An
//   access ACL the new file got from its folder's default ACL is removed unless the old file's own
//   ACL took its place. When the old file's ACL cannot be carried, the group bits are narrowed to
//   what that ACL gave the owning group (its entry and the mask), so that no one gets more access
//   than before.
// - A new target: where the folder has a default ACL, the access ACL the kernel makes from it for
//   a file created with mode 0666 (the umask does not count then); else 0666 less the umask (read
//   from /proc/self/status, never set; 077 where the kernel does not tell it).
// False when the mode bits cannot be set.
bool giveAccess(int fd, const TargetLock& lock, const std::string& folder);

} // namespace targetfiles
