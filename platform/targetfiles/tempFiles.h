// The temporary files of our writers (the engine's and the program's whole-file writer), and the
// one rule by which a sweep tells them from every other file. Both writers use this code, so that
// each clears what the other left and neither removes anything else.
//
// A temporary file is named ".mvk~", eight letters or digits and six check characters (digits and
// small letters) that follow from the eight and the file's inode number: the name fits that one
// file and no copy of it. It is made with mode 0600 and locked by its writer (flock) from the moment
// it is made until it is renamed into place or removed. A sweep removes a file only when all of this
// holds: the name has that form and its check fits the file; it is an ordinary file with one link,
// owned by the process's user; no one holds a lock on it; it has not been changed for an hour.
// Nothing else is removed, whatever its name: the names earlier versions used (".mvk" and six
// letters or digits, ".mvk_tmp_" and six, "." + target + "." and six) tell a leftover from a user's
// file in no way and stay.
#pragma once

#include <string>
#include <sys/types.h>

namespace targetfiles {

// folder is a path prefix: empty for the current folder, else ending in "/".

// Removes the temporary files that writers now gone left in the folder, by the rule above.
void sweepStale(const std::string& folder);

// A new temporary file in the folder, mode 0600, locked; its descriptor, or -1 (errno set). It is
// anonymous where the file system allows it (named stays empty: renameIntoPlace() gives it a name
// once its data are complete); else named is its path (until its inode is known it has a name without
// its check, which no sweep takes).
int createLocked(const std::string& folder, std::string& named);

// Puts a complete temporary file (fd, its data and mode synced) in place of the file real: an
// anonymous one (named empty) gets its name first; then the rename, then a sync of the folder. Once
// the rename is done the file is in place (named is then cleared), and a folder that cannot be
// synced does not undo that. Else named is the name to remove, where the file got one.
enum class Placed { Done, NotNamed, NotRenamed };
Placed renameIntoPlace(int fd, std::string& named, const std::string& folder, const std::string& real);

} // namespace targetfiles
