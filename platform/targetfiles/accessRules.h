// What a new file takes over, so that writing a file changes no one's access to it: a replaced
// file's owner and group, extended attributes (the POSIX ACL among them) and mode bits; a new file
// what any program's new file in that folder gets. The rules are in README.md ("Access").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// Gives the copy of a file's old content (copyFd, made by this process with mode 0600, its content
// written) the file's owner and group where the process may, and read access for those who may read
// the file (fileFd, of state `file`) and no one else: the file's whole access list, the entries that keep
// someone out and its mask included, with read bits only; the copy's owner reads and writes it
// where that is the writer, else (root gave it the file's owner) gets what the owner's entry gives;
// the file's owner, and its group where the copy cannot take that group (the process gives it where
// it may), named where the copy has another. Where the copy's group is one the file does not name,
// that group reads only where others and every group the file names read. An NFSv4 or Rich ACL (see
// carryAccessAttributes) goes to the copy whole where the copy has the file's owner and group.
// Where the list says no more than mode bits can, it is said by them also on a file system without
// ACLs. False, the copy the writer's alone (0600, given back to the process's user where root gave
// it the file's owner), where the file's access cannot be read, or cannot be given to the copy (no
// ACLs there, an NFSv4 or Rich ACL on a copy of another owner or group). copyState, where given,
// gets the copy's state as read on the way (zeroed where it could not be read).
bool giveReadAccess(int copyFd, int fileFd, const struct stat& file, struct stat* copyState = nullptr);

// Whether a group is this process's user's own private group, as user-private groups are made, and
// no one else is in it: the user's primary group in the system's list of users, named as the user,
// and listing no member but the user; no other user has it as primary group, and no other entry of
// the list of groups has its number (an entry of the user's own number is the user). What such a
// group may do, only the user may (and root). The lists are the files /etc/passwd and /etc/group,
// taken only where /etc/nsswitch.conf has the system take users and groups from sources that list
// every entry (`files`, `systemd`) and from no other; each is read whole on a stream of the
// library's own (no list position shared with the process's other readers), the user's own entry
// from the same file. Where nsswitch.conf names `systemd`, its static user, group and membership
// records (`*.user`, `*.group`, `*.membership` in /etc/userdb, /run/userdb, /run/host/userdb,
// /usr/local/lib/userdb, /usr/lib/userdb and /lib/userdb, each folder looked into once: where /lib
// is a link to usr/lib, /lib/userdb is /usr/lib/userdb, the same device and inode) are not read:
// any record in any of these folders, whatever it says, means no group is shown (a record may give
// any user the group as its primary group, or make any user a member). False where the group cannot
// be shown to be so: the user or the group not in the files; nsswitch.conf missing, unreadable,
// without a line (or a source) for users or for groups, or naming another source or an action; a
// record of systemd's, or a record folder that cannot be listed (a link that loops, a folder the
// user may not read); a file that cannot be read to its end, or an entry longer than 1 MiB. Not
// seen, and so not counted: members that only /etc/gshadow lists (users cannot read it; `newgrp`
// and `sg` let them, and anyone who knows the group's password there, into the group), groups PAM
// gives at login (`pam_group`, from /etc/security/group.conf), and users, groups and memberships
// that systemd's services give through their sockets in /run/systemd/userdb/ (systemd-homed's users
// and their `memberOf` groups, for one) rather than through a record. The files are read once in
// the process and again where one of the three changed, or, where systemd is named, one of its
// record folders (its device, inode, size, modification or change time: a look at each per call,
// never a reading) or the process's effective user did. Safe to call from any thread.
bool usersPrivateGroup(gid_t group);

// No group (othersMay()).
constexpr gid_t kNoGroup = static_cast<gid_t>(-1);

// A user as the system names it, else by number (as a refusal names another user).
std::string userName(uid_t uid);

// Whether a user other than this process's user (and root) may do any of `access` (read 4, write 2,
// search 1, as in the mode's other bits) on the file or folder (fd, also one opened for lookups
// only, of state st): through its other bits, or through its group class: the owning group where it
// has no ACL, else (the group bits then show the ACL's mask) the owning group, a named group or a
// named user other than this process's user within the mask. The user's own private group
// (usersPrivateGroup) counts as the user. True where its ACL cannot be read. Where it is true
// through a group alone (no other bit, no named user, the ACL read), throughGroup (where given) gets
// the first such group, else kNoGroup.
bool othersMay(int fd, const struct stat& st, int access, gid_t* throughGroup = nullptr);
// Whether a user other than this process's user and root may pass the folder (fd, also one opened
// for lookups only, of state st), to reach what lies below it: othersMay(fd, st, 1), where root's own
// group (0) and a named entry of root's count as root, as the folders of root's that a desktop makes
// for a user's disks have them (/media/USER: root's group, and an ACL entry for that user alone). Its
// owner is not asked (another user who owns it may open it to anyone).
bool othersMayPass(int fd, const struct stat& st);
// Whether a user other than this process's user (and root) may write it: othersMay(..., 2). This is
// what "others may make files here" means for the writers and the protocol: the folders on the way
// to the user's own folder (ownFolder.h), that folder itself, the protocol's folder and every folder
// on its way (where it is not sticky), and the folder that holds a link of more names than one on a
// walk (furtherNamesRefused() in targetPath.h). Three tests
// differ from it on purpose, each saying why where it is: a planted file is refused only in a folder
// anyone may write (its other bits, sticky or not: foreignFile() in targetLock.cpp); a link is not
// followed only in a sticky folder anyone may write, as the kernel's rule has it (followsLink() in
// targetPath.h); and a file of further names is refused where this holds or the folder is another
// user's, and only where hardLinksProtected() is false (furtherNamesRefused() in replacement.cpp).
bool writableByOthers(int fd, const struct stat& st, gid_t* throughGroup = nullptr);

// Whether the kernel keeps a user from making a further name (hard link) for a file they could not
// write themselves (fs.protected_hardlinks not 0: a further name then needs the file's owner, a user
// who may read and write it where it is an ordinary file and neither set-user-ID nor set-group-ID
// and executable, or a process with CAP_FOWNER, as root's). False where the setting reads 0 or
// cannot be read (no /proc, a kernel without it, a value that is no number): another user may then
// have made such a name for any file of the user's, or of root's, or for a symbolic link. Read anew
// at each call (the setting may change while the program runs; a name made while it was 0 stays,
// and this cannot tell). Asked only for a file or a link of several names in a folder others may
// make names in.
bool hardLinksProtected();
// For tests only: the file read in place of /proc/sys/fs/protected_hardlinks (nullptr: that one).
void setHardLinkSettingForTests(const char* path);

// For tests only: the calls that read and set an attribute that carries access, and the names taken
// as carrying access (ended by nullptr); nullptr each: fgetxattr, fsetxattr, the names above.
struct AttributeCalls {
    ssize_t (*get)(int fd, const char* name, void* value, std::size_t size) = nullptr;
    int (*set)(int fd, const char* name, const void* value, std::size_t size, int flags) = nullptr;
    const char* const* accessNames = nullptr;
};
void setAttributeCallsForTests(const AttributeCalls& calls);

// For tests only: the files read as the lists in place of /etc/passwd, /etc/group and
// /etc/nsswitch.conf (nullptr each: those), and the folders of systemd's records in place of the
// system's six (nullptr: those); the lists are read from them at the next check.
void setListFilesForTests(const char* passwd, const char* group, const char* nsswitch,
                          const std::vector<std::string>* recordFolders = nullptr);

// For tests only: a call at two moments of usersPrivateGroup() (nullptr: none), on the thread that
// checks: Reading, while it reads the lists (their lock held, what was read before gone, the new
// reading not done); Waiting, where it finds the lists' lock held by another thread (reading them,
// or looking at their files) and is about to wait for it.
enum class ListsStep { Reading, Waiting };
void setListsHookForTests(void (*hook)(ListsStep));

// For tests only: the call that opens a list (nsswitch.conf, passwd, group) for reading, in place
// of fopen(path, "rce") (nullptr: that); the lists are read again at the next check.
void setListOpenForTests(FILE* (*open)(const char* path));

} // namespace targetfiles
