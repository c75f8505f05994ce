#include "platform/targetfiles/ownFolder.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/targetPath.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

constexpr int kMaxLinks = 40; // as the kernel

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Whether a file system keeps its files only in memory (tmpfs, ramfs): a copy there is gone with a
// power loss, and the system may age it out.
bool heldInMemory(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return true; // cannot tell: not trusted with the only copy
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == 0x01021994UL || type == 0x858458F6UL;
}

// The reasons a place is refused for, German and English.
struct Reason {
    const char* german;
    const char* english;
};
constexpr Reason kOtherUsersLink{"eine Verknüpfung eines anderen Benutzers", "a link of another user"};
constexpr Reason kFurtherNamedLink{"eine Verknüpfung mit weiteren Namen (harten Verknüpfungen) in einem Ordner, in "
                                   "dem andere Benutzer Namen anlegen dürfen",
                                   "a link of further names (hard links) in a folder other users may make names in"};
constexpr Reason kOtherUsersFolder{"ein Ordner eines anderen Benutzers", "a folder of another user"};
constexpr Reason kOthersMayWrite{"ein Ordner, in den andere Benutzer schreiben dürfen", "a folder other users may write"};
constexpr Reason kOpenToOthers{"ein Ordner, der anderen Benutzern offensteht", "a folder open to other users"};
constexpr Reason kHeldInMemory{"ein Dateisystem, das seine Dateien nur im Arbeitsspeicher hält",
                               "a file system held in memory"};
constexpr Reason kNotAFolder{"kein Ordner", "not a folder"};

// A reason of a refusal, in the language set, naming where it stands.
std::string reason(const Reason& why, const std::string& shown)
{
    return std::string(inLanguage(why.german, why.english)) + ": " + quoted(shown);
}

// A group as the system names it ("mvk", quoted), else by its number.
std::string groupShown(gid_t group)
{
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> texts(16384);
    int error = 0;
    while ((error = ::getgrgid_r(group, &entry, texts.data(), texts.size(), &found)) == ERANGE &&
           texts.size() < (std::size_t(1) << 20))
        texts.resize(texts.size() * 4);
    return error == 0 && found != nullptr && entry.gr_name != nullptr && entry.gr_name[0] != '\0'
               ? quoted(entry.gr_name)
               : std::to_string(group);
}

// A refusal because of a group that may not be the user's alone (othersMay()): the group named, and
// what it may do (write, on the way; anything, at the folder itself).
std::string groupReason(gid_t group, bool atTheFolder, const std::string& shown)
{
    const std::string named = groupShown(group);
    const std::string why =
        atTheFolder ? inLanguage("ein Ordner, der der Gruppe ", "a folder open to the group ") + named +
                          inLanguage(" offensteht, in der auch andere Benutzer sein können", ", which other users may be in")
                    : inLanguage("ein Ordner, in den die Gruppe ", "a folder the group ") + named +
                          inLanguage(" schreiben darf, in der auch andere Benutzer sein können",
                                     " may write, which other users may be in");
    return why + ": " + quoted(shown);
}

// A path as the shell takes it in a command (in single quotes).
std::string forTheShell(const std::string& path)
{
    std::string quotedPath = "'";
    for (const char c : path)
        quotedPath += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quotedPath + "'";
}

// Why a folder or link on the way (fd, of state st, shown as `shown`) could let another user steer
// where the copy goes; empty where nothing can. A folder of root's that is sticky (as /tmp) may be
// written by others: they may not remove or rename what is not theirs there, and what the walk
// takes from it must be the user's or root's. The user's own private group, one no one else is in,
// counts as the user (othersMay(), usersPrivateGroup(): the system's lists are asked only where
// such a group's bits or ACL entry would let someone write). Where a group is what lets others
// write a folder of the user's, `remedy` gets the command that takes its right away.
std::string untrusted(int fd, const struct stat& st, const std::string& shown, std::string* remedy = nullptr)
{
    const bool link = S_ISLNK(st.st_mode);
    const std::string named = link || shown.back() == '/' ? shown : shown + "/";
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return reason(link ? kOtherUsersLink : kOtherUsersFolder, named);
    if (link || (st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0))
        return {};
    gid_t group = kNoGroup;
    if (!writableByOthers(fd, st, &group))
        return {};
    if (group == kNoGroup)
        return reason(kOthersMayWrite, named);
    if (remedy != nullptr && st.st_uid == ::geteuid())
        *remedy = "chmod g-w " + forTheShell(named);
    return groupReason(group, false, named);
}

// Why the folder at the end of the way (fd, of state st, shown as `shown`, ending in "/") will not
// do as the user's own: it must be the user's, open to no one else (a folder that exists is taken as
// it is or not at all; group bits of the user's own private group, one no one else is in, count as
// the user's), on a disk. Where a group is what it is open to, `remedy` gets the command that takes
// the group's rights away.
// Empty where it will do.
std::string notTheUsersOwn(int fd, const struct stat& st, const std::string& shown, std::string* remedy = nullptr)
{
    if (st.st_uid != ::geteuid())
        return reason(kOtherUsersFolder, shown);
    gid_t group = kNoGroup;
    if (othersMay(fd, st, 07, &group)) {
        if (group == kNoGroup)
            return reason(kOpenToOthers, shown);
        if (remedy != nullptr)
            *remedy = "chmod g-rwx " + forTheShell(shown);
        return groupReason(group, true, shown);
    }
    if (heldInMemory(fd))
        return reason(kHeldInMemory, shown);
    return {};
}

// The text of a path with its last name taken off ("/a/b/" gives "/a/"; "/" stays).
std::string up(const std::string& shown)
{
    if (shown.size() <= 1)
        return shown;
    const std::size_t slash = shown.rfind('/', shown.size() - 2);
    return slash == std::string::npos ? std::string(1, '/') : shown.substr(0, slash + 1);
}

// "/" for lookups, where it is root's and writable by no one else; -1 with why set where not.
int openRoot(std::string& why)
{
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = errorText(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    why = untrusted(fd, st, "/");
    if (why.empty())
        return fd;
    ::close(fd);
    return -1;
}

// Walks from "/" to the place (an absolute path) a name at a time, by descriptors, making missing
// folders with mode 0700, and opens it for reading; -1 with why set where it will not do (and
// remedy, where a group's right on a folder of the user's stands in the way: untrusted()).
int openPlace(const std::string& place, std::string& why, std::string& remedy)
{
    int fd = openRoot(why);
    if (fd < 0)
        return -1;
    const auto fail = [&fd, &why](const std::string& reason) {
        ::close(fd);
        why = reason;
        return -1;
    };
    std::string shown = "/"; // where the walk is, for texts
    std::vector<std::string> names;
    pushNames(place, names);
    int links = 0;
    bool making = false;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name == ".")
            continue;
        const std::string nextShown = name == ".." ? up(shown) : shown + name;
        int next = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // Missing: made, with its mode as it is made. Whether the file system is held in memory
            // is seen at the nearest folder that exists, before anything is made.
            if (!making && heldInMemory(fd))
                return fail(reason(kHeldInMemory, shown));
            making = true;
            if (::mkdirat(fd, name.c_str(), 0700) != 0 && errno != EEXIST)
                return fail(errorText(errno) + ": " + quoted(nextShown));
            next = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        struct stat st {};
        if (next < 0 || ::fstat(next, &st) != 0) {
            const int error = errno;
            if (next >= 0)
                ::close(next);
            return fail(errorText(error) + ": " + quoted(nextShown));
        }
        const std::string refusal = untrusted(next, st, nextShown, &remedy);
        if (!refusal.empty()) {
            ::close(next);
            return fail(refusal);
        }
        // A link of the user's or root's in a sticky folder of root's: a further name of it may be
        // another user's doing (furtherNamesRefused()). The folder's state is read for it only here.
        if (S_ISLNK(st.st_mode) && st.st_nlink > 1) {
            struct stat here {};
            if (::fstat(fd, &here) != 0) {
                const int error = errno;
                ::close(next);
                return fail(errorText(error) + ": " + quoted(shown));
            }
            if (furtherNamesRefused(fd, here, st)) {
                ::close(next);
                return fail(reason(kFurtherNamedLink, nextShown));
            }
        }
        if (S_ISLNK(st.st_mode)) {
            char text[PATH_MAX];
            const ssize_t n = ::readlinkat(next, "", text, sizeof text);
            const int error = errno;
            ::close(next);
            if (++links > kMaxLinks)
                return fail(errorText(ELOOP) + ": " + quoted(nextShown));
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text)
                return fail(errorText(n == 0 ? ENOENT : error) + ": " + quoted(nextShown));
            const std::string target(text, static_cast<std::size_t>(n));
            pushNames(target, names);
            if (target[0] == '/') {
                ::close(fd);
                fd = openRoot(why);
                if (fd < 0)
                    return -1;
                shown = "/";
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(next);
            return fail(reason(kNotAFolder, nextShown));
        }
        ::close(fd);
        fd = next;
        shown = name == ".." ? nextShown : nextShown + "/";
    }
    // The folder itself.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errorText(errno));
    const std::string refusal = notTheUsersOwn(fd, st, shown, &remedy);
    if (!refusal.empty())
        return fail(refusal);
    const int opened = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return fail(errorText(errno));
    ::close(fd);
    return opened;
}

// The home folder in the system's list of users (empty where there is none).
std::string homeOfUser()
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        pw.pw_dir == nullptr || pw.pw_dir[0] != '/')
        return {};
    return pw.pw_dir;
}

// The path without the slashes at its end ("/" gives "", for a name to be put behind it).
std::string withoutEndingSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// The place of the given rank (0, 1, 2): $XDG_STATE_HOME/morvaskel (only an absolute
// $XDG_STATE_HOME counts), then .local/state/morvaskel in $HOME, then in the user's home of the list
// of users (looked up only where it is asked for); empty where there is none.
std::string place(int rank)
{
    if (rank == 0) {
        const char* state = std::getenv("XDG_STATE_HOME");
        return state != nullptr && state[0] == '/' ? withoutEndingSlashes(state) + "/morvaskel" : std::string();
    }
    if (rank == 1) {
        const char* home = std::getenv("HOME");
        return home != nullptr && home[0] == '/' ? withoutEndingSlashes(home) + "/.local/state/morvaskel"
                                                 : std::string();
    }
    const std::string home = homeOfUser();
    return home.empty() ? std::string() : withoutEndingSlashes(home) + "/.local/state/morvaskel";
}

// The folders walked to, kept open for the process (closed on exec) by place, so that a place is
// walked once and not at every write in place. A kept descriptor keeps what the walk made sure of:
// - no one can redirect a descriptor: it leads to the folder it was opened on, whatever happens to
//   the names on the way afterwards (the walk guarded the way only to reach that folder);
// - the folder itself is looked at again at each use, through the descriptor, by the walk's rule:
//   still a folder, not removed, still the user's, open to no one else, not on a file system held
//   in memory (where its group bits let its group in, whether that is the user's private group is
//   asked again: usersPrivateGroup() reads the lists again where their files changed, and else
//   answers from what it read). A folder open to no one else cannot be looked into or written by
//   another user, whatever happens to the folders above it: one who comes to write a folder on the
//   way can move it away or put another folder at its name, never read or make anything in it;
// - where the place's path no longer leads to it (moved, or another folder put at its name), the
//   place is walked again, and the new way judged as any: the copy is always where its path says.
// A place of another path ($XDG_STATE_HOME or $HOME changed) is another place, walked anew.
std::mutex& keptLock()
{
    static std::mutex lock;
    return lock;
}
std::map<std::string, int>& kept()
{
    static std::map<std::string, int> folders;
    return folders;
}

// Whether a kept folder (fd) will still do for the place: a few calls, no walk.
bool stillWillDo(int fd, const std::string& place)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_nlink == 0 ||
        !notTheUsersOwn(fd, st, place + "/").empty())
        return false;
    struct stat named {};
    return ::stat(place.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
}

// A descriptor of its own (the caller closes it) of the place's folder: the kept one where it will
// still do, else the place walked (and its folder kept); -1 with why (and remedy: openPlace()) set
// where it will not do.
int openKept(const std::string& place, std::string& why, std::string& remedy)
{
    std::map<std::string, int>& folders = kept();
    if (const auto known = folders.find(place); known != folders.end()) {
        if (stillWillDo(known->second, place)) {
            const int fd = ::fcntl(known->second, F_DUPFD_CLOEXEC, 0);
            if (fd >= 0)
                return fd;
        }
        ::close(known->second);
        folders.erase(known);
    }
    const int fd = openPlace(place, why, remedy);
    if (fd < 0)
        return -1;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return fd; // not kept: walked again next time
    folders.emplace(place, fd);
    return own;
}

} // namespace

int openOwnFolder(std::string& shown, std::string& refused)
{
    refused.clear();
    const std::lock_guard<std::mutex> hold(keptLock());
    std::vector<std::string> tried;
    std::vector<std::string> remedies; // commands that take a group's right off a folder of the user's
    for (int rank = 0; rank < 3; ++rank) {
        const std::string next = place(rank);
        if (next.empty() || std::find(tried.begin(), tried.end(), next) != tried.end())
            continue;
        tried.push_back(next);
        std::string why;
        std::string remedy;
        const int fd = openKept(next, why, remedy);
        if (fd >= 0) {
            shown = next + "/";
            refused.clear();
            return fd;
        }
        refused += (refused.empty() ? "" : "; ") + quoted(next + "/") + " (" + why + ")";
        if (!remedy.empty() && std::find(remedies.begin(), remedies.end(), remedy) == remedies.end())
            remedies.push_back(remedy);
    }
    if (tried.empty())
        refused = quoted("~/.local/state/morvaskel/") + " (" +
                  inLanguage("der Home-Ordner des Benutzers ist nicht bekannt", "the user's home folder is not known") +
                  ")";
    // What the user can do, as one sentence behind the places (the fault's text ends it): where a
    // group's right on a folder of the user's stood in the way, first the simpler way, taking it off.
    std::string commands;
    for (const std::string& remedy : remedies)
        commands += (commands.empty() ? "" : "; ") + remedy;
    const bool several = remedies.size() > 1;
    if (!remedies.empty())
        refused += std::string(". ") +
                   (several ? inLanguage("Entziehen Sie den Gruppen die Rechte an den Ordnern (",
                                         "Take away the groups' rights to the folders (")
                            : inLanguage("Entziehen Sie der Gruppe die Rechte an dem Ordner (",
                                         "Take away the group's rights to the folder (")) +
                   commands +
                   inLanguage(") oder setzen Sie XDG_STATE_HOME auf einen eigenen Ordner, in den niemand sonst "
                              "schreiben darf",
                              ") or set XDG_STATE_HOME to a folder of your own that no one else may write");
    else
        refused += std::string(". ") + inLanguage("Setzen Sie XDG_STATE_HOME auf einen eigenen Ordner, in den niemand "
                                                  "sonst schreiben darf",
                                                  "Set XDG_STATE_HOME to a folder of your own that no one else may "
                                                  "write");
    return -1;
}

} // namespace targetfiles
