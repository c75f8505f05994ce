// What a new file takes over, so that writing a file changes no one's access to it: a replaced
// file's owner and group, extended attributes (the POSIX ACL among them) and mode bits; a new file
// what any program's new file in that folder gets. The rules are in README.md ("Access").
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace targetfiles {

// Gives the new file (newFd) the old file's owner and group; false where the process may not
// (the new file must then not take the old one's place: the file would change hands).
bool takeOwner(int newFd, const struct stat& old);

// Gives the new file (newFd, born private, its owner already given by takeOwner(), its data
// written: writing drops set-ID bits and file capabilities) what the old file (oldFd, of state
// old) had: every extended attribute the process can read there and set here, the access ACL
// ("system.posix_acl_access") among them, never a file capability ("security.capability"); then
// the old mode bits. Fails closed: where the old ACL cannot be read, or cannot be set here, or an
// ACL the new file took from its folder's default ACL cannot be removed, the group and other bits
// give no more than every entry of the old ACL gave (none, where it cannot be read). False when
// the mode bits cannot be set.
bool keepAccess(int newFd, int oldFd, const struct stat& old);

// Gives a new target (fd) what a file made in the folder with mode `requested` gets: where the
// folder has a default ACL, the access ACL the kernel makes from it (the umask does not count
// then); else `requested` less the umask (read from /proc/self/status, never set; 077 where the
// kernel does not tell it). The folder's default ACL is read through `folder` where that is open
// for reading. False when the mode cannot be set.
bool newFileAccess(int fd, int folder, mode_t requested);

// Whether the folder (its state) lets its owning group write: the group bits, or, where the folder
// has an ACL, its owning-group entry within the mask. False where the ACL cannot be read.
bool folderGroupWrites(int folder, const struct stat& folderState);

} // namespace targetfiles
