#include "platform/targetfiles/targetPath.h"

#include "platform/targetfiles/accessRules.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace targetfiles {
namespace {

constexpr int kMaxLinks = 40; // as the kernel

int openFolder(int at, const char* name)
{
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder part of a path that holds no link (ending in "/", or empty) as the walk shows it:
// without empty names and ".", with "../" for "..", from "/" where the path is absolute.
std::string shownOf(const std::string& folder)
{
    std::vector<std::string> names;
    pushNames(folder, names);
    std::string shown = !folder.empty() && folder[0] == '/' ? "/" : "";
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        if (*name != ".")
            shown += *name + "/";
    return shown;
}

Walk walkFault(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Walk::NoFolder;
    case EACCES:
    case EPERM:
        return Walk::NoAccess;
    case ELOOP:
        return Walk::TooManyLinks;
    default:
        return Walk::Failed;
    }
}

} // namespace

void pushNames(const std::string& path, std::vector<std::string>& stack)
{
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin)
            stack.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos)
            break;
        end = slash;
    }
}

// The kernel's own rule for links (protected_symlinks), as it stands, whatever the system's setting:
// a link is written through only where the system itself follows it for a process that guards
// itself. So only a sticky folder that anyone may write counts here, not every folder others may
// make files in (a group's, one an ACL opens): a save through a link goes where the system's own
// programs go, no further and no less far.
bool followsLink(const struct stat& folder, const struct stat& link)
{
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The link's count of names comes first (no call): a link of one name is the common case, and the
// folder's ACL and the system's setting are read only for one of more.
bool furtherNamesRefused(int fd, const struct stat& folder, const struct stat& link)
{
    return link.st_nlink > 1 && writableByOthers(fd, folder) && !hardLinksProtected();
}

int openFolderAtOnce(const std::string& folder, int flags)
{
#ifdef SYS_openat2
    struct open_how how {};
    how.flags = static_cast<unsigned>(flags) | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    return fd >= 0 ? static_cast<int>(fd) : -1;
#else
    (void)folder;
    (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}

// Keeps the folder reached, opened for reading where the process may read it (a folder is synced,
// listed and asked for its default ACL through such a descriptor).
void TargetPath::done(int folder, bool readable, const struct stat& state, const FolderKey& key,
                      const std::string& name, const std::string& shown, const struct stat* named)
{
    _key = key;
    _bNamed = named != nullptr;
    _named = {};
    if (named != nullptr)
        _named = *named;
    _folder = state;
    _cName = name;
    _cShown = shown;
    if (readable) {
        _nFolder = folder;
        _bReadable = true;
        return;
    }
    const int reopened = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (reopened >= 0 && ::fstat(reopened, &st) == 0 && st.st_dev == state.st_dev && st.st_ino == state.st_ino) {
        ::close(folder);
        _nFolder = reopened;
        _bReadable = true;
    } else {
        if (reopened >= 0)
            ::close(reopened);
        _nFolder = folder;
        _bReadable = false;
    }
}

bool TargetPath::atLastFolder() const
{
    if (_pNames == nullptr || _pNames->empty())
        return false;
    for (std::size_t i = 1; i < _pNames->size(); ++i)
        if ((*_pNames)[i] != ".")
            return false;
    return true;
}

void TargetPath::close()
{
    if (_nFolder >= 0)
        ::close(_nFolder);
    _nFolder = -1;
    _bReadable = false;
    _folder = {};
    _key = {};
    _bNamed = false;
    _named = {};
    _cName.clear();
    _cShown.clear();
}

// The names still to walk (the next one last) from a folder (open, its state `here`, shown as
// `shown`; `readable` where it is open for reading), name by name as the kernel walks them.
Walk TargetPath::walkNames(int folder, bool readable, struct stat here, FolderKey key, std::string shown,
                           std::vector<std::string>& names)
{
    _pNames = &names;
    const auto fail = [this, &folder](Walk why) {
        _pNames = nullptr;
        if (folder >= 0)
            ::close(folder);
        return why;
    };
    // Whether the caller's folder rule (where given) lets the walk look names up in the folder.
    const auto allowed = [&] { return !_folders || _folders(folder, here, shown); };
    if (!allowed())
        return fail(Walk::NoAccess);
    // Moves on to another folder (opened as `next`, or -1 with errno set).
    const auto enter = [&](int next) {
        if (next < 0)
            return walkFault(errno);
        ::close(folder);
        folder = next;
        readable = false;
        return folderStateOf(folder, here, key) ? Walk::Done : Walk::Failed;
    };
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        const bool last = names.empty();
        if (name == "." || name == "..") {
            if (last)
                return fail(Walk::NotAFile);
            if (name == "..") {
                const Walk up = enter(openFolder(folder, ".."));
                if (up != Walk::Done)
                    return fail(up);
                shown += "../";
                if (!allowed())
                    return fail(Walk::NoAccess);
            }
            continue;
        }
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && last) { // a new file
                _pNames = nullptr;
                done(folder, readable, here, key, name, shown, nullptr);
                return Walk::Done;
            }
            return fail(walkFault(error));
        }
        if (S_ISLNK(st.st_mode) && last && !_bFollowLast) {
            _pNames = nullptr;
            done(folder, readable, here, key, name, shown, &st);
            return Walk::Done;
        }
        if (S_ISLNK(st.st_mode)) {
            // Anywhere on the way, as the system guards every link of a path.
            if (++links > kMaxLinks)
                return fail(Walk::TooManyLinks);
            // The link is judged and read through a descriptor of its own: in a folder others may
            // change, another link put at the name after its owner was looked at is not the one read.
            const int link = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (link < 0)
                return fail(walkFault(errno));
            struct stat held {};
            if (::fstat(link, &held) != 0 || !S_ISLNK(held.st_mode)) {
                ::close(link);
                names.push_back(name); // something else stands there now: looked at anew
                continue;
            }
            if (!(_rule ? _rule(folder, here, held)
                        : followsLink(here, held) && !furtherNamesRefused(folder, here, held))) {
                ::close(link);
                return fail(Walk::LinkRefused);
            }
            char text[PATH_MAX];
            const ssize_t n = ::readlinkat(link, "", text, sizeof text);
            ::close(link);
            if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text)
                return fail(n == 0 ? Walk::NoFolder : Walk::Failed);
            const std::string target(text, static_cast<std::size_t>(n));
            if (last && target.back() == '/')
                return fail(Walk::NotAFile);
            pushNames(target, names);
            if (target[0] == '/') {
                const Walk root = enter(openFolder(AT_FDCWD, "/"));
                if (root != Walk::Done)
                    return fail(root);
                shown.assign(1, '/'); // (not = "/": a false warning of GCC 12)
                if (!allowed())
                    return fail(Walk::NoAccess);
            }
            if (names.empty()) // a link to "/"
                return fail(Walk::NotAFile);
            continue;
        }
        if (last) {
            _pNames = nullptr;
            done(folder, readable, here, key, name, shown, &st);
            return Walk::Done;
        }
        if (!S_ISDIR(st.st_mode))
            return fail(Walk::NoFolder);
        const Walk next = enter(openFolder(folder, name.c_str()));
        if (next != Walk::Done)
            return fail(next);
        shown += name + "/";
        if (!allowed())
            return fail(Walk::NoAccess);
    }
    return fail(Walk::NotAFile);
}

Walk TargetPath::walk(const std::string& path, LinkRule rule, bool followLastLink, FolderRule folders)
{
    close();
    _rule = std::move(rule);
    _folders = std::move(folders);
    _bFollowLast = followLastLink;
    if (path.empty() || path.back() == '/')
        return Walk::NotAFile;
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last == "." || last == "..")
        return Walk::NotAFile;
    std::vector<std::string> names; // the names still to walk, the next one last
    // Where no link stands on the way to the folder, one call reaches it, open for reading; the
    // last name is then walked as below. Anything else (a link, a fault, a kernel without openat2)
    // is left to the walk name by name, which finds what the kernel would.
    const int fast = _folders ? -1 : openFolderAtOnce(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1));
    if (fast >= 0) {
        struct stat here {};
        FolderKey key;
        if (!folderStateOf(fast, here, key)) {
            ::close(fast);
            return Walk::Failed;
        }
        names.push_back(last);
        return walkNames(fast, true, here, key, shownOf(path.substr(0, slash == std::string::npos ? 0 : slash + 1)), names);
    }
    const bool absolute = path[0] == '/';
    const int folder = openFolder(AT_FDCWD, absolute ? "/" : ".");
    if (folder < 0)
        return walkFault(errno);
    struct stat here {};
    FolderKey key;
    if (!folderStateOf(folder, here, key)) {
        ::close(folder);
        return Walk::Failed;
    }
    pushNames(path, names);
    return walkNames(folder, false, here, key, absolute ? "/" : "", names);
}

} // namespace targetfiles
