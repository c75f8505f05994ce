// What a new file takes over from the file it replaces, so that replacing a file changes no one's
// access to it: owner and group, extended attributes (the POSIX ACL among them) and the mode bits.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace targetfiles {

// The owner and group of the old file on the new one, where the process may give them (else it
// keeps the writer's user, and the group where only the owner cannot be given).
void keepOwner(int newFd, const struct stat& old);

// Gives the new file (newFd, its data written: writing drops set-ID bits and file capabilities)
// what the old one (oldFd, open, of state old) had: owner and group as keepOwner(), then every
// extended attribute the process can read there and set here, the access ACL
// ("system.posix_acl_access") among them, and last the mode bits `mode`. File capabilities
// ("security.capability") are never carried; an attribute the process may not read or set
// (trusted.* or security.* without privilege, user.* of a file it may not read) is left out. An
// access ACL the new file got from its folder's default ACL, where the old file had none, is
// removed. When the old file's ACL cannot be carried, the group bits are narrowed to what that ACL
// gave the owning group (its entry and the mask), so that no one gets more access than before.
// False when the mode bits cannot be set.
bool keepAccess(int newFd, int oldFd, const struct stat& old, mode_t mode);

// Gives a new target (fd, born private, its data written) the access any program's new file
// would get in that folder (folder: a path prefix, empty for the current folder, else ending in
// "/"): where the folder has a default ACL, the access ACL the kernel makes from it for a file
// created with mode 0666 (the umask does not count then); else 0666 less the umask. False when
// neither can be set.
bool newFileAccess(int fd, const std::string& folder);

// The access ACL a file created with `mode` gets from its folder's default ACL (both as the kernel
// stores them in the attribute): the owner, mask (or, without a mask, owning group) and others
// entries keep only what the mode grants; named users and groups stay. Empty when the default ACL
// cannot be read.
std::string aclForNewFile(const std::string& defaultAcl, mode_t mode);

// Mode bits for a file whose access ACL (acl, as the kernel stores it in the attribute) was lost:
// the group bits no wider than what the ACL gave the owning group; no group bits when the ACL
// cannot be read.
mode_t narrowedToAcl(mode_t mode, const std::string& acl);

} // namespace targetfiles
