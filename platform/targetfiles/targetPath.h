// The way from a path to the file a writer replaces: the folder that holds it, opened once, and the
// file's name there. Every later step of a write (lock, temporary file, rename, sync) works on that
// folder's descriptor, so a folder renamed or swapped for a link while the writer waits cannot move
// the write elsewhere.
//
// How the path is walked and which links are followed is in README.md ("The path").
#pragma once

#include "platform/targetfiles/tempFiles.h"

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace targetfiles {

enum class Walk {
    Done,
    LinkRefused,   // a link on the way that the rule above refuses
    NotAFile,      // the path names a folder ("", "/", ".", "..", a trailing "/")
    NoFolder,      // a folder on the way is missing or is no folder
    TooManyLinks,  // more than 40 links (a loop)
    NoAccess,      // a folder on the way may not be searched (or the caller's FolderRule refuses it)
    Failed,        // another fault of the file system
};

// A rule for the links on the way in place of followsLink() and furtherNamesRefused(): asked for each
// link met, with the folder that holds it (open, also for lookups only), that folder's state and the
// link's state (read through a descriptor of the link's own); the link is followed where it says so,
// else the walk ends with Walk::LinkRefused.
using LinkRule = std::function<bool(int folder, const struct stat& folderState, const struct stat& link)>;

// A rule for the folders the walk looks names up in: asked for the folder it starts in ("/" or ".")
// and for each folder it enters (also through a link, and by ".."), with the folder (open for lookups
// only), its state and its path as the walk shows it (ending in "/"), before a name is looked up in
// it; where it says no, the walk ends with Walk::NoAccess. A caller that gives one also walks every
// path name by name (the one call that opens a folder where no link stands on the way does not show
// the folders on the way).
using FolderRule = std::function<bool(int folder, const struct stat& folderState, const std::string& shown)>;

class TargetPath {
public:
    TargetPath() = default;
    TargetPath(const TargetPath&) = delete;
    TargetPath& operator=(const TargetPath&) = delete;
    ~TargetPath() { close(); }

    // The walk to the file's folder and the look at its name; links by followsLink() and
    // furtherNamesRefused(), or where a rule is given (a stricter one, for a caller that refuses more
    // links than the system does) by it. Where followLastLink is false, a link at the last name is
    // not followed: the walk ends at the folder that holds it, the link as the name's state. Where a
    // folder rule is given, each folder the walk looks a name up in must pass it.
    Walk walk(const std::string& path, LinkRule rule = {}, bool followLastLink = true, FolderRule folders = {});
    void close();

    // The folder, open for reading where the process may read it (else for lookups only, O_PATH),
    // and its state when it was reached.
    int folder() const { return _nFolder; }
    bool folderReadable() const { return _bReadable; }
    const struct stat& folderState() const { return _folder; }
    // The folder's key for the sweep (tempFiles.h), read with its state.
    const FolderKey& folderKey() const { return _key; }
    // The file's name in it (what the last link named, where the path ends in links).
    const std::string& name() const { return _cName; }
    // Whether the name was there when the walk reached it, and its state then (never a link: the
    // walk follows a link, but for followLastLink false); for a first look only (it may change
    // before the file is opened).
    bool nameExisted() const { return _bNamed; }
    const struct stat& nameState() const { return _named; }
    // The folder as a path with "/" at its end (for texts; never used to reach the folder again).
    const std::string& shownFolder() const { return _cShown; }
    // For a folder rule, while the walk asks it: whether the folder is the one that holds the path's
    // last name as far as the walk knows (nothing but "." is left to walk before that name; a link
    // at it, where followed, may still lead on).
    bool atLastFolder() const;

private:
    Walk walkNames(int folder, bool readable, struct stat here, FolderKey key, std::string shown,
                   std::vector<std::string>& names);
    void done(int folder, bool readable, const struct stat& state, const FolderKey& key, const std::string& name,
              const std::string& shown, const struct stat* named);
    int _nFolder = -1;
    bool _bReadable = false;
    struct stat _folder {};
    FolderKey _key {};
    bool _bNamed = false;
    struct stat _named {};
    std::string _cName;
    std::string _cShown;
    LinkRule _rule;
    FolderRule _folders;
    const std::vector<std::string>* _pNames = nullptr; // the names still to walk, during a walk
    bool _bFollowLast = true;
};

// Puts the names of a path, without empty ones (so "a//b/" gives "a", "b"), on a stack of names
// still to walk (the next one last), its first name on top.
void pushNames(const std::string& path, std::vector<std::string>& stack);

// Whether the system follows a link (its state) met in a folder (its state) on the way for
// this process: anywhere but in a sticky folder others may write, there only a link of the
// process's user or of the folder's owner.
bool followsLink(const struct stat& folder, const struct stat& link);

// Whether a link met on the way (its state, read through a descriptor of its own) is not followed
// for its further names: a symbolic link of more names than one (hard links of the link itself), in
// a folder (fd, of state st) others may make names in (writableByOthers()), where the kernel lets a
// user make a further name for a file they could not write (hardLinksProtected() false). Such a
// name says nothing about who put it there: another user may have made it for a link of the
// writer's own, or of root's, and put it where the system follows it. Where the setting is on, only
// the link's owner (or root) can have made the name, and the link is judged as any other.
bool furtherNamesRefused(int fd, const struct stat& folder, const struct stat& link);

// A folder, opened in one call (with `flags`, O_DIRECTORY and O_CLOEXEC added) where no symbolic link
// stands on the way; -1 with errno set where anything stands in the way of that (a link: ELOOP; no
// openat2: ENOSYS, or EPERM under a filter; a folder that may not be read; any fault).
int openFolderAtOnce(const std::string& folder, int flags = O_RDONLY);

} // namespace targetfiles
