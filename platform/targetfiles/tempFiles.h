// The temporary files of our writers, and the one rule by which a sweep tells them from every other
// file. Every call takes the folder as an open descriptor (see targetPath.h), never as a path.
//
// Their names, and what a sweep removes and what it never touches, are in README.md ("Leftovers").
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <tuple>

namespace targetfiles {

// Removes what writers now gone left in the folder, by the rule above, and gives a file that came
// out of a target's name in an exchange, left at a writer's temporary name, a name beside that
// target (or one of its own) that the user finds, whatever file the sweeping writer holds: once per
// folder in a run of the program (a leftover of ours can only come from a writer that ended
// half-way, and listing a large folder at every write would cost more than any leftover), where the
// folder can be listed.
// A folder is known by its device, inode and time of birth, so that a new folder that reuses the
// inode of a removed one is swept too. target: the name the sweeping writer saves to, which is never
// taken, whatever it looks like; held: the file it holds locked there, where it holds one (no other
// writer is at work on it, so a temporary name of it is judged without its lock).
void sweepStale(int folder, const std::string& target = std::string(), const struct stat* held = nullptr);

// A folder as the sweep knows it, from its statx: device, inode and time of birth (0 where the file
// system does not tell it). Two file systems may each have a folder of one inode number and no time
// of birth (the root of each, as /proc and /sys): the device tells them apart.
using FolderKey = std::tuple<dev_t, ino_t, long long, long long>;
FolderKey folderKeyOf(const struct statx& folder);
// A folder's state and its key in one call (a writer's walk takes both at once, so that the sweep
// asks for nothing more); false (errno set) where it cannot be read.
bool folderStateOf(int fd, struct stat& state, FolderKey& key);
// The sweep above for a folder whose key is known already.
void sweepStale(int folder, const FolderKey& key, const std::string& target, const struct stat* held);

// A new temporary file in the folder, mode 0600, locked for writing (targetLock.h: a writer that
// finds it at a target's name waits for it); its descriptor, or -1 (errno set). It is
// anonymous where the file system allows it (named stays empty: nameForRename() gives it a name
// once its data are complete); else named is its name (until its inode is known it has a pending
// name without its check, ".mvk~" and eight letters or digits, removed again where it cannot be
// renamed to the checked one).
// replaced: where the file is to take the place of an existing one, that file's inode, and target
// that file's name (the temporary name then carries a check of each too, see exchangeIntoPlace()
// and sweepStale()).
int createLocked(int folder, std::string& named, ino_t replaced = 0, const std::string& target = std::string());
// For tests: false makes createLocked() work as on a file system without anonymous files (NFS, CIFS,
// most FUSE file systems).
void setAnonymousTemporaries(bool allowed);
// For tests: false makes the writers work as on a file system without renameat2()'s flags (NFS
// among them): linkIntoPlace() gives a second name by linkat(), then removes the temporary name;
// exchangeIntoPlace() cannot exchange names.
void setRenameFlags(bool allowed);
// Whether the writers try renameat2()'s flags (false only where a test said so).
bool renameFlagsTried();

// Links an anonymous file (fd) into the folder under `name`: by its descriptor where the kernel lets
// the process (Linux 6.10 for files it opened itself, else the right to read and search everything),
// else through its open file in /proc. False (errno set; EEXIST where the name is taken) where not.
bool linkAnonymous(int fd, int folder, const std::string& name);

// Gives an anonymous temporary file (fd; inode its inode number where the caller has read it, else
// 0) a name of the rule in the folder; false (errno set) when it cannot be named (then the caller
// copies it into a named one). replaced, target: as for createLocked().
bool nameForRename(int fd, ino_t inode, int folder, std::string& named, ino_t replaced = 0,
                   const std::string& target = std::string());

// Gives a file (fd; `named` its name in the folder where it has one, else empty) the first free of
// keptName(target, 0), keptName(target, 1), ... as a further name in the folder, replacing nothing;
// the name given, or empty (errno set) where a name is refused for another reason than being taken.
std::string nameFree(int fd, int folder, const std::string& named, const std::string& target);

// Removes the name from the folder where it still leads to the file fd, and only then: anyone who
// may rename in the folder can move a writer's temporary file or kept copy away and put a file of
// their own at its name, which is theirs to keep. False where the name was left.
bool removeNameOf(int fd, int folder, const std::string& name);
// The same for a file whose state (device and inode) the caller has read already.
bool removeNameOf(const struct stat& file, int folder, const std::string& name);

// Gives a complete new file (fd; named its name in the folder, empty where it is anonymous; its data
// and access synced) the name `name` in the folder without replacing anything, then syncs the
// folder. False (errno EEXIST) where something stands at the name: it is then left as it was. Once
// the name is given, named is cleared.
bool linkIntoPlace(int fd, int folder, std::string& named, const std::string& name);

// Puts a complete temporary file (fd, at `named`, its data and access synced, its name made with the
// checks of the file it replaces and of the target's name) in place of `name` in the folder, where
// the name still leads to the file `held` (the caller's lock guards that file, not the name).
// fresh: the new file's state (device and inode, from its descriptor). The temporary name is looked
// at first: where it holds another file (someone who may write the folder put a file of their own
// there), nothing is done: NotOwnFile, that file left where it was put. Else the two names are
// exchanged at once (RENAME_EXCHANGE), then both looked at:
// - the new file at the name and the file held, of no other name, at the temporary one: that name
//   removed and the folder synced (a writer killed in between leaves it there, for the sweep, whose
//   check its name carries); Placed, named cleared (a folder that cannot be synced does not undo
//   that);
// - the new file at the name and at the temporary name a planted file (in a folder anyone may write
//   (folderState), a file of neither the user nor the folder's owner: one that stood at the name,
//   or one put at the temporary name since the exchange) or nothing: no exchange back puts that at
//   the name; that file goes beside it (below) and the result is Placed, `aside` naming
//   where it is kept where it is;
// - the new file at the name and at the temporary name the file held of a further name, or any other
//   ordinary file: exchanged back; where that brings out a file that reached the name since the
//   look in place of the new file, that goes back to the name at once (the later save stays);
// - the new file not at the name and without its temporary name: a file put at that name between
//   the look and the exchange went to the name; the exchange back puts it back where it was put:
//   NotOwnFile;
// - the new file not at the name but still named (it went there and was moved away, and the name
//   may hold another writer's later save now): no exchange back.
// No file that came out of the name is left at the temporary name: it goes back to the name without
// replacing anything where it may (the file held, or an ordinary file that is not planted), else, renamed (again
// replacing nothing) to the first free of keptName(name, 0), keptName(name, 1), ... beside it;
// `aside` is then the name it is kept under (the temporary name itself where no other could be
// given) and the result KeptAside, unless the new file stands at the name (an exchange back that
// failed): Placed. Else: Other (the caller puts nothing there), or, where the file held has gained a
// further name meanwhile and went back to the name, GainedAName (the new content is to go into the
// file itself). CannotExchange where the file system cannot exchange names (NFS among them):
// nothing done.
enum class Exchange { Placed, Failed, Other, GainedAName, CannotExchange, NotOwnFile, KeptAside };
Exchange exchangeIntoPlace(int folder, const struct stat& folderState, int fd, std::string& named,
                           const std::string& name, const struct stat& held, const struct stat& fresh,
                           std::string& aside);

// The name a file's old content (or a file that came out of its name and could not go back) is
// kept under beside it: number 0 is the name with ".old", a further one that with "." and the
// number; a name too long for that keeps its first part, cut where a character begins, and a hash
// of the whole name, then ".old" and the number. There is no last number.
std::string keptName(const std::string& name, unsigned long number = 0);

// Where names cannot be exchanged: the complete temporary file (named, its data and access synced)
// renamed over `name` in the folder, then the folder synced. Once the rename is done the file is in
// place (named is then cleared) and a folder that cannot be synced does not undo that.
bool renameIntoPlace(int folder, std::string& named, const std::string& name);

} // namespace targetfiles
