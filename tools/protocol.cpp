// The protocol file.
#include "tools/protocol.h"

#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/gui/shellOpen.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/targetPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kName = "protocol_mvk.log";
const char* const kKeineDateiDe = "Unter dem Namen der Protokolldatei steht keine gewöhnliche Datei (ein Gerät, eine "
                                  "Pipe oder ein Socket).";
const char* const kKeineDateiEn = "What stands at the name of the protocol file is no ordinary file (a device, a pipe "
                                  "or a socket).";

std::function<int(int, const char*, int, mode_t)>& oeffnenFuerTests()
{
    static std::function<int(int, const char*, int, mode_t)> open;
    return open;
}

int oeffne(int folder, const char* name, int flags, mode_t mode)
{
    const auto& open = oeffnenFuerTests();
    return open ? open(folder, name, flags, mode) : ::openat(folder, name, flags, mode);
}

// The protocol path's folder (ending in "/", "." where the path names none) and the file's name.
void teile(const std::string& path, std::string& ordner, std::string& name)
{
    const size_t slash = path.rfind('/');
    ordner = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether someone other than the user (and root) may make files in the folder (fd), and so put one
// at the protocol's name or take it away: the writers' rule (its other bits, its group where that is
// not the user's own private group, the entries of its ACL), and the folder's owner where that is
// another user. Also where the folder's state cannot be read.
bool andereLegenAn(int fd, const struct stat& st)
{
    return (st.st_uid != ::geteuid() && st.st_uid != 0) || targetfiles::writableByOthers(fd, st);
}

bool andereLegenAn(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) != 0 || andereLegenAn(fd, st);
}

// What a refusal of a folder on the way is given for: the erase at start and the entries, or Show.
enum class Zweck { Schreiben, Zeigen };

// A folder on the way as the folder rules look at it: its descriptor where the walk holds one (also
// for lookups only), else -1 and its path, and its state. Where only the path is at hand and its ACL
// is to be read, the folder is opened by that path once (for lookups only) and closed with this: a
// folder on the way whose parents pass the rules cannot be swapped by anyone else meanwhile, and one
// found changed all the same (another folder, owner or mode) gives no descriptor.
class Blick {
public:
    Blick(int fd, const char* pfad, const struct stat& st) : fd(fd), st(st), _pfad(pfad) {}
    ~Blick()
    {
        if (_eigen >= 0)
            ::close(_eigen);
    }
    Blick(const Blick&) = delete;
    Blick& operator=(const Blick&) = delete;

    // The descriptor to read the ACL through; -1 where the folder cannot be opened as it was looked at.
    int acl()
    {
        if (fd >= 0)
            return fd;
        if (!_versucht) {
            _versucht = true;
            _eigen = ::open(_pfad, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat jetzt {};
            if (_eigen >= 0 && (::fstat(_eigen, &jetzt) != 0 || jetzt.st_dev != st.st_dev || jetzt.st_ino != st.st_ino ||
                                jetzt.st_uid != st.st_uid || jetzt.st_mode != st.st_mode)) {
                ::close(_eigen);
                _eigen = -1;
            }
        }
        return _eigen;
    }

    const int fd;
    const struct stat& st;

private:
    const char* _pfad;
    int _eigen = -1;
    bool _versucht = false;
};

// Why the protocol file's path may not be looked up in a folder (fd, also for lookups only, or -1
// where only its path is at hand; of state st, shown as `shown`; `protokollOrdner` where it is the
// folder that holds the file): where someone other than the user and root may rename or remove the
// user's names in it, they may put another folder (or a link) in the place of the user's one on the
// way, and with it lead the erase and the entries into any folder of the user's, whatever its owner
// (the rule OpenSSH keeps for its own files). So the folder must be the user's or root's, and where
// others may write it (its other bits, a group that is not the user's own private group, an ACL
// entry: writableByOthers()) it must be sticky (as /tmp), where only a name's owner (and the
// folder's) may take it away. Empty where it may; else the refusal, in the session's language, with
// what the user can do about it. The ACL is read only where the group bits alone let some group
// write. `ich` holds the process's user once asked for (kKeiner before: a folder of root's needs no
// call).
constexpr uid_t kKeiner = static_cast<uid_t>(-1);

uid_t ichSelbst(uid_t& ich)
{
    if (ich == kKeiner)
        ich = ::geteuid();
    return ich;
}

std::string ordnerGrund(Blick& ordner, const std::string& shown, bool protokollOrdner, Zweck zweck, bool deutsch,
                        uid_t& ich)
{
    const struct stat& st = ordner.st;
    const std::string wo = "\"" + shown + "\"";
    // What becomes of the protocol file, and what the user can do.
    const std::string folgeDe =
        std::string(protokollOrdner ? "; die Protokolldatei darin wird " : "; die Protokolldatei wird durch ihn ") +
        (zweck == Zweck::Zeigen ? "nicht angezeigt." : "weder gelöscht noch beschrieben.") +
        " Wählen Sie unter Programm > Dateiwerkzeuge einen anderen Protokollordner: einen, den nur Sie ändern "
        "dürfen, oder einen mit Sticky-Bit wie /tmp.";
    const std::string folgeEn =
        std::string(protokollOrdner ? "; the protocol file in it is " : "; the protocol file is ") +
        (zweck == Zweck::Zeigen ? "not shown" : "neither erased nor written") + (protokollOrdner ? "." : " through it.") +
        " Choose another protocol folder in Program > File tools: one that only you may change, or a sticky one "
        "such as /tmp.";
    // The folder as the sentence names it, at its start and inside it.
    const std::string derDe = (protokollOrdner ? "Der Protokollordner " : "Der Ordner ") + wo +
                              (protokollOrdner ? "" : " auf dem Weg zur Protokolldatei");
    const std::string denDe = (protokollOrdner ? "Den Protokollordner " : "Den Ordner ") + wo +
                              (protokollOrdner ? "" : " auf dem Weg zur Protokolldatei");
    const std::string theEn = (protokollOrdner ? "the protocol folder " : "the folder ") + wo +
                              (protokollOrdner ? "" : " on the way to the protocol file");
    if (st.st_uid != 0 && st.st_uid != ichSelbst(ich)) {
        const std::string wer = targetfiles::userName(st.st_uid);
        return deutsch ? derDe + " gehört dem Benutzer " + wer + ", der umbenennen oder entfernen darf, was darin liegt" +
                             folgeDe
                       : "T" + theEn.substr(1) + " belongs to the user " + wer +
                             ", who may rename or remove what lies in it" + folgeEn;
    }
    if ((st.st_mode & S_ISVTX) != 0)
        return {};
    gid_t gruppe = targetfiles::kNoGroup;
    bool andere = false;
    if (ordner.fd >= 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != S_IWGRP) {
        // The other bits, or none of the group class to write by, tell it without the ACL.
        andere = targetfiles::writableByOthers(ordner.fd, st, &gruppe);
    } else {
        const int acl = ordner.acl();
        andere = acl < 0 || targetfiles::writableByOthers(acl, st, &gruppe);
    }
    if (!andere)
        return {};
    if (gruppe == targetfiles::kNoGroup)
        return deutsch ? denDe + " dürfen andere Benutzer beschreiben, und er hat kein Sticky-Bit: sie dürfen "
                                 "umbenennen oder entfernen, was darin liegt" + folgeDe
                       : "Other users may write " + theEn +
                             ", and it has no sticky bit: they may rename or remove what lies in it" + folgeEn;
    std::string name = std::to_string(gruppe);
    struct group eintrag {};
    struct group* gefunden = nullptr;
    std::vector<char> texte(16384);
    if (::getgrgid_r(gruppe, &eintrag, texte.data(), texte.size(), &gefunden) == 0 && gefunden != nullptr &&
        eintrag.gr_name != nullptr && eintrag.gr_name[0] != '\0')
        name = eintrag.gr_name;
    return deutsch ? denDe + " darf die Gruppe " + name +
                         " beschreiben, und er hat kein Sticky-Bit: andere Benutzer in ihr dürfen umbenennen oder "
                         "entfernen, was darin liegt" + folgeDe
                   : "The group " + name + " may write " + theEn +
                         ", and it has no sticky bit: other users in it may rename or remove what lies in it" + folgeEn;
}

// Whether no one but the user and root may pass the folder to reach what lies below it: it is the
// user's or root's, and neither its other bits nor its group class let anyone else search it
// (othersMayPass(): its group only where that is the user's own private group or root's group 0, no
// named entry of its ACL for another user or group). No other user can then rename or remove a name
// in it or below it, nor put one there. The ACL is read only where the group bits let some group
// search.
bool keinAndererKommtDurch(Blick& ordner, uid_t& ich)
{
    const struct stat& st = ordner.st;
    if (st.st_uid != 0 && st.st_uid != ichSelbst(ich))
        return false;
    if ((st.st_mode & S_IXOTH) != 0)
        return false;
    if ((st.st_mode & S_IXGRP) == 0)
        return true; // no entry of the group class gets past a mask without it
    const int acl = ordner.acl();
    return acl >= 0 && !targetfiles::othersMayPass(acl, st);
}

// How deep a folder lies as a walk shows it (names ending in "/"): "/a/b/" 2, "a/../" 0, "../" -1,
// "/../" 0 (".." of "/" is "/").
int tiefe(const std::string& shown)
{
    int t = 0;
    const bool absolut = !shown.empty() && shown[0] == '/';
    std::size_t bei = 0;
    while (bei < shown.size()) {
        const std::size_t ende = std::min(shown.find('/', bei), shown.size());
        const std::string name = shown.substr(bei, ende - bei);
        bei = ende + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            t = absolut && t == 0 ? 0 : t - 1;
        else
            ++t;
    }
    return t;
}

// Why the protocol folder was not reached: a link on the way, in a folder others may change, that
// another user's or of further names (hard links, which another user may have made).
std::string linkText(uid_t wem, bool weitereNamen, bool deutsch)
{
    const std::string wer = targetfiles::userName(wem);
    if (weitereNamen)
        return deutsch ? "Auf dem Weg zum Protokollordner steht eine symbolische Verknüpfung des Benutzers " + wer +
                             " mit weiteren Namen (harten Verknüpfungen), die auch ein anderer Benutzer angelegt haben "
                             "kann, in einem Ordner, den andere Benutzer ändern dürfen; ihr wird nicht gefolgt."
                       : "A symbolic link of the user " + wer +
                             " with further names (hard links), which another user may have made, stands on the way "
                             "to the protocol folder, in a folder other users may change; it is not followed.";
    return deutsch ? "Auf dem Weg zum Protokollordner steht eine symbolische Verknüpfung des Benutzers " + wer +
                         " in einem Ordner, den andere Benutzer ändern dürfen; ihr wird nicht gefolgt."
                   : "A symbolic link of the user " + wer +
                         " stands on the way to the protocol folder, in a folder other users may change; it is not "
                         "followed.";
}

// The protocol file's folder, opened by its path for one entry (or the erase, or Show) for lookups
// only, and closed with it: no descriptor stays open between entries, so a folder renamed away gets
// no further entry, and the protocol's file system can be unmounted between entries. Every folder
// the path is looked up in ("/" or ".", each folder on the way, also one a link leads to, and the
// protocol folder) must pass ordnerGrund(), but for those that lie in a closed part of the way: a
// folder no one but the user and root may pass (keinAndererKommtDurch()), and the folders below it
// as long as the way stays below it (a ".." above it, or a link to an absolute path, leaves that
// part, and what follows is judged again). No other user can reach a folder there, so none can
// rename or remove a name in it (a user's disk mounted by the desktop under /media/USER, a folder
// of any mode in a home only its owner may pass). Where no link stands on the way, each folder is
// looked at by its path from the top down (below a closed folder, none but where a ".." follows),
// and then one call opens the folder: once every folder above a name is one that only the user and
// root may change (or sticky, the name's folder the user's or root's) or lies in a closed part, no
// one else can change what that name stands for, so the folder opened is the one looked at. Else
// the path is walked a name at a time as the writers walk theirs (targetPath.h), every folder judged
// by its descriptor, and a link is followed only where the system follows it and, outside a closed
// part, where it is no link of further names in a folder others may make names in
// (furtherNamesRefused()) and, where it is another user's (not root's), only where it lies in a
// folder no one else may change (see andereLegenAn()): another user who may put a link on the way
// steers no erase and no entry into a folder of the user's. fd -1 with errno set where it cannot be
// opened; grund then holds the program's own reason where one of its rules refused a folder or a
// link. geschlossen: the folder lies in a closed part of the way (no other user can make or take a
// name in it).
struct Ordner {
    int fd = -1;
    std::string grund;
    bool geschlossen = false;
    Ordner(const std::string& path, bool deutsch, Zweck zweck = Zweck::Schreiben) : _deutsch(deutsch), _zweck(zweck)
    {
        if (!oben(path))
            return;
        fd = targetfiles::openFolderAtOnce(path, O_PATH);
        if (fd >= 0)
            return;
        // A fault the walk would meet as well is told at once; a link on the way (ELOOP), and a
        // kernel or filter without openat2, go to the walk.
        if (errno != ELOOP && errno != ENOSYS && errno != EPERM && errno != EINVAL && errno != E2BIG &&
            errno != EAGAIN)
            return;
        gehe(path);
    }
    ~Ordner()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Ordner(const Ordner&) = delete;
    Ordner& operator=(const Ordner&) = delete;

    // Whether someone other than the user (and root) may make files in the folder (andereLegenAn()):
    // never in a closed part of the way.
    bool geteilt() const { return !geschlossen && andereLegenAn(fd); }

private:
    bool oben(const std::string& path);
    void gehe(const std::string& path);
    bool darf(int folder, const char* pfad, const struct stat& st, const std::string& shown, bool letzter);
    bool _deutsch;
    Zweck _zweck;
    uid_t _ich = kKeiner;
    // The depth (tiefe()) of the closed folder the way is below, where it is.
    std::optional<int> _zu;
};

// Whether names may be looked up in a folder on the way (fd, or -1 with its path; of state st, shown
// as the walk shows it, `letzter` where it holds the protocol file): TRUE in a closed part of the
// way, or where ordnerGrund() has no objection; else grund is set.
bool Ordner::darf(int folder, const char* pfad, const struct stat& st, const std::string& shown, bool letzter)
{
    // The way starts at "/" anew (an absolute link) or leaves the closed folder by "..".
    const int hier = tiefe(shown);
    if (shown == "/" || (_zu && hier < *_zu))
        _zu.reset();
    Blick ordner(folder, pfad, st);
    if (!_zu && keinAndererKommtDurch(ordner, _ich))
        _zu = hier;
    geschlossen = _zu.has_value();
    if (geschlossen)
        return true;
    grund = ordnerGrund(ordner, shown.empty() ? std::string("./") : shown, letzter, _zweck, _deutsch, _ich);
    return grund.empty();
}

// The folders of a path that holds no link, looked at by their paths from the top down (one call
// each); FALSE where one is refused (grund set), or where a look fails (errno set) or meets a link
// (the walk then goes instead). Below a closed folder, the rest of the path is left to the one call
// that opens the folder where no ".." follows in it.
bool Ordner::oben(const std::string& path)
{
    std::vector<std::string> namen; // the names still to look at, the next one last
    targetfiles::pushNames(path, namen);
    const auto nurPunkte = [&namen] {
        return std::all_of(namen.begin(), namen.end(), [](const std::string& n) { return n == "."; });
    };
    std::string shown = !path.empty() && path[0] == '/' ? "/" : "";
    std::string teil = shown.empty() ? "." : "/";
    for (;;) {
        struct stat st {};
        if (::fstatat(AT_FDCWD, teil.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISLNK(st.st_mode)) {
            gehe(path);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        if (!darf(-1, teil.c_str(), st, shown, nurPunkte())) {
            errno = EACCES;
            return false;
        }
        if (geschlossen && std::find(namen.begin(), namen.end(), "..") == namen.end())
            return true;
        // The next name of the path ("." names the folder just looked at).
        std::string name;
        do {
            if (namen.empty())
                return true;
            name = namen.back();
            namen.pop_back();
        } while (name == ".");
        teil += (teil.back() == '/' ? "" : "/") + name;
        shown += name + "/";
    }
}

void Ordner::gehe(const std::string& path)
{
    // The walk goes to the protocol file's name in the folder (no link at that name is followed:
    // the entries follow none either) and ends at the folder that holds it, reached by the rules.
    targetfiles::TargetPath weg;
    const targetfiles::LinkRule regel = [this](int folder, const struct stat& ordner, const struct stat& link) {
        if (!targetfiles::followsLink(ordner, link) ||
            (!geschlossen && link.st_uid != ::geteuid() && link.st_uid != 0 && andereLegenAn(folder, ordner))) {
            grund = linkText(link.st_uid, false, _deutsch);
            return false;
        }
        if (!geschlossen && targetfiles::furtherNamesRefused(folder, ordner, link)) {
            grund = linkText(link.st_uid, true, _deutsch);
            return false;
        }
        return true;
    };
    const targetfiles::FolderRule ordnerRegel = [this, &weg](int folder, const struct stat& ordner,
                                                             const std::string& shown) {
        return darf(folder, nullptr, ordner, shown, weg.atLastFolder());
    };
    _zu.reset();
    switch (weg.walk(path == "." ? std::string(kName) : path + kName, regel, false, ordnerRegel)) {
    case targetfiles::Walk::Done: break;
    case targetfiles::Walk::LinkRefused: errno = EACCES; return;
    case targetfiles::Walk::NoFolder: errno = ENOENT; return;
    case targetfiles::Walk::NoAccess: errno = EACCES; return;
    case targetfiles::Walk::TooManyLinks: errno = ELOOP; return;
    case targetfiles::Walk::NotAFile: errno = ENOTDIR; return;
    case targetfiles::Walk::Failed:
        if (errno == 0)
            errno = EIO;
        return;
    }
    fd = ::openat(weg.folder(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Why a step failed, in the session's language (the library's text of the error; an error outside its
// table by its number, never the system's English inside a German sentence).
std::string systemText(int error, bool deutsch)
{
    return targetfiles::errorText(error, deutsch ? targetfiles::Language::German : targetfiles::Language::English);
}

bool schreibeAlles(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string Protokoll::pfad() { return state.gcPfadProto + kName; }

void Protokoll::setOeffnenForTests(std::function<int(int folder, const char* name, int flags, mode_t mode)> open)
{
    oeffnenFuerTests() = std::move(open);
}

void Protokoll::loeschen()
{
    // The user's own file, or the user's own link left at the name: later entries follow no link,
    // so it would stop them all. Where someone else may make files in the folder, what is theirs
    // stays (two users who share a protocol folder do not erase each other's protocol; the entries
    // do not write to it either). In a folder only the user may write, whatever file or link stands
    // at the name is the user's to erase. Anything else (a pipe, a device, a socket, a folder)
    // stays: it is no protocol of an earlier run, and the entries refuse it.
    // What stands at the name is looked at right before it is erased, by name (there is no erasing
    // by descriptor): in a folder others may write that is not sticky, another user may put a file
    // of their own at the name in between, which is then erased. That is all the window allows:
    // whoever may move a file to that name may remove it anyway (in a sticky folder only its owner
    // may take the user's file away), and a further name (hard link) of a file elsewhere takes none
    // of that file's content with it. In a sticky folder the kernel refuses every user but root
    // the erasing of another's file in any case.
    // What the erase leaves is looked at once more: the user's own file it could not erase is the
    // one the first entry may empty (by its device and inode, whatever stands at the name then); a
    // name it cleared is remembered with the folder it cleared it in (the folder's device and
    // inode: another folder put at the path since is not that folder).
    const std::string path = pfad();
    _cGeleert.clear();
    _cGesehen.clear();
    std::string ordnerPfad, name;
    teile(path, ordnerPfad, name);
    const Ordner ordner(ordnerPfad, state.gcSprache == "ger");
    const int folder = ordner.fd;
    if (folder < 0)
        return;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && (st.st_uid == ::geteuid() || !ordner.geteilt()))
        ::unlinkat(folder, name.c_str(), 0);
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        struct stat ort {};
        if (errno == ENOENT && ::fstat(folder, &ort) == 0) {
            _cGeleert = path;
            _geleertGeraet = ort.st_dev;
            _geleertInode = ort.st_ino;
        }
    } else if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        _cGesehen = path;
        _gesehenGeraet = st.st_dev;
        _gesehenInode = st.st_ino;
    }
}

int Protokoll::oeffneDatei(int folder, const std::string& name, bool deutsch, bool& gemacht)
{
    // What stands at the name is opened as it is, without O_CREAT: in a sticky folder the kernel's
    // protections (fs.protected_regular, fs.protected_fifos, where the system sets them) would
    // refuse another user's file or pipe before pruefeDatei() says why. Only a missing file is made,
    // never over what appeared at the name meanwhile (O_EXCL: that is opened as it is, on the next
    // round). Where something keeps appearing and going at the name, the rounds end after three.
    // A link at the name is not followed (in a shared folder another user may have put it there,
    // naming a file of the user's); a pipe without a reader does not block the open. A new file
    // gets the access a new file of that folder gets (umask, default ACL).
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // No new file is made in another user's folder (root's aside): that user may read what goes into
    // it, and may have put the folder at the path (an empty one renamed in where its parent lets
    // them). The folder's rule (ordnerGrund()) refuses such a folder before; this stays as a second
    // look at the folder the entry holds. A file of the user's already there is taken by the rules below, as in any folder others
    // may change.
    int fd = -1;
    gemacht = false;
    bool ordnerGesehen = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        gemacht = false;
        fd = oeffne(folder, name.c_str(), flags, 0);
        if (fd >= 0 || errno != ENOENT)
            break;
        if (!ordnerGesehen) {
            ordnerGesehen = true;
            struct stat ort {};
            if (::fstat(folder, &ort) != 0) {
                _cFehler = systemText(errno, deutsch);
                return -1;
            }
            if (ort.st_uid != ::geteuid() && ort.st_uid != 0) {
                const std::string wer = targetfiles::userName(ort.st_uid);
                _cFehler = deutsch ? "Der Protokollordner gehört dem Benutzer " + wer +
                                         "; in einem Ordner eines anderen Benutzers wird keine neue Protokolldatei "
                                         "angelegt."
                                   : "The protocol folder belongs to the user " + wer +
                                         "; no new protocol file is made in another user's folder.";
                return -1;
            }
        }
        gemacht = true;
        fd = oeffne(folder, name.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd >= 0)
        return fd;
    const int error = errno;
    struct stat st {};
    const bool da = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (da && S_ISLNK(st.st_mode))
        _cFehler = deutsch ? "Unter dem Namen der Protokolldatei steht eine symbolische Verknüpfung; ihr wird nicht "
                             "gefolgt."
                           : "A symbolic link stands at the name of the protocol file; it is not followed.";
    else if (error == EISDIR || (da && S_ISDIR(st.st_mode)))
        _cFehler = deutsch ? "Unter dem Namen der Protokolldatei steht ein Ordner; in ihn wird nicht geschrieben."
                           : "A folder stands at the name of the protocol file; it is not written to.";
    else if (error == ENXIO)
        _cFehler = deutsch ? kKeineDateiDe : kKeineDateiEn;
    else if (error == EEXIST)
        _cFehler = deutsch ? "Ein anderes Programm legte unter dem Namen der Protokolldatei immer wieder eine Datei an "
                             "und entfernte sie, während sie geöffnet wurde; der Eintrag wird nicht geschrieben."
                           : "Another program kept making and removing a file at the name of the protocol file while "
                             "it was being opened; the entry is not written.";
    else if ((error == EACCES || error == EPERM) && gemacht)
        _cFehler = deutsch ? "Im Protokollordner dürfen Sie keine Dateien anlegen."
                           : "You may not make files in the protocol folder.";
    else if ((error == EACCES || error == EPERM) && da && st.st_uid != ::geteuid())
        _cFehler = deutsch ? "Die Protokolldatei gehört dem Benutzer " + targetfiles::userName(st.st_uid) +
                                 ", und Sie dürfen sie nicht beschreiben."
                           : "The protocol file belongs to the user " + targetfiles::userName(st.st_uid) +
                                 ", and you may not write it.";
    else if ((error == EACCES || error == EPERM) && da)
        _cFehler = deutsch ? "Die Protokolldatei ist schreibgeschützt." : "The protocol file is write-protected.";
    else if (error == EACCES || error == EPERM)
        _cFehler = deutsch ? "Im Protokollordner dürfen Sie keine Dateien öffnen."
                           : "You may not open files in the protocol folder.";
    else
        _cFehler = systemText(error, deutsch);
    return -1;
}

bool Protokoll::schreibe(const std::string& text)
{
    _cFehler.clear();
    const std::string path = pfad();
    const bool deutsch = state.gcSprache == "ger";
    // Every entry appends and makes the file when it is missing: another start of the program with
    // the same protocol folder erases the file of a session still running, whose entries then go
    // on in a file of their own making. The first entry of a run empties a file of an earlier run
    // that the erase at start did not clear; a file that appeared after the erase is another
    // session's and is kept. Another user's file, a file of more names than one, and (at the first
    // entry) a file of the user's that the erase did not see are neither emptied nor written where
    // others may make files in the folder (pruefeDatei()).
    // The folder is opened by its path for this entry and closed with it: the folder now at the
    // path takes the entry, under the same rules (a folder renamed away gets none), and every check
    // looks at that folder.
    std::string ordnerPfad, name;
    teile(path, ordnerPfad, name);
    const Ordner ordner(ordnerPfad, deutsch);
    const int folder = ordner.fd;
    if (folder < 0) {
        _cFehler = !ordner.grund.empty() ? ordner.grund : systemText(errno, deutsch);
        return false;
    }
    bool gemacht = false;
    const int fd = oeffneDatei(folder, name, deutsch, gemacht);
    if (fd < 0)
        return false;
    bool leeren = false;
    bool ok = pruefeDatei(fd, folder, ordner.geschlossen, path, gemacht, deutsch, leeren);
    if (ok && leeren && ::ftruncate(fd, 0) != 0) {
        ok = false;
        _cFehler = systemText(errno, deutsch);
    }
    if (ok) {
        _lErzeugt = true;
        if (!schreibeAlles(fd, text + "\r\n")) {
            ok = false;
            _cFehler = systemText(errno, deutsch);
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        _cFehler = systemText(errno, deutsch);
    }
    if (ok)
        _cGemeldet.clear();
    return ok;
}

bool Protokoll::pruefeDatei(int fd, int folder, bool geschlossen, const std::string& path, bool gemacht, bool deutsch,
                            bool& leeren)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        _cFehler = systemText(errno, deutsch);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        _cFehler = deutsch ? kKeineDateiDe : kKeineDateiEn;
        return false;
    }
    // The first entry empties what an earlier run left: not a file it made, nor one that appeared
    // after the erase cleared the name (another session's).
    // The name the erase cleared counts only in the folder it cleared it in: another folder now at
    // the path (the one renamed or removed, another made there) holds a file of its own.
    const bool erste = !_lErzeugt;
    const bool gesehen = path == _cGesehen && st.st_dev == _gesehenGeraet && st.st_ino == _gesehenInode;
    bool geleert = false;
    if (erste && !gemacht && path == _cGeleert) {
        struct stat ort {};
        geleert = ::fstat(folder, &ort) == 0 && ort.st_dev == _geleertGeraet && ort.st_ino == _geleertInode;
    }
    leeren = erste && !gemacht && !geleert;
    const bool eigen = st.st_uid == ::geteuid();
    // The user's own file of one name that this entry made, that the erase saw or that appeared
    // after it, or that an entry of the run wrote: taken without a look at the folder.
    if (eigen && st.st_nlink == 1 && (!erste || gemacht || gesehen || geleert))
        return true;
    // In a folder no one else may write (or reach), a file of another user's that the user may
    // write, or of more names, is written to (and emptied at the first entry, as any file the erase
    // left).
    if (geschlossen || !andereLegenAn(folder))
        return true;
    // Where the kernel lets no one make a further name for a file they could not write
    // (fs.protected_hardlinks on), a further name of the user's file is the user's own doing (or
    // root's), or that of someone who may write the file anyway: such a file is taken as one of one
    // name. The setting is read only for a file of more names.
    const bool fremdeNamen = st.st_nlink != 1 && !targetfiles::hardLinksProtected();
    if (eigen && !fremdeNamen && (!erste || gemacht || gesehen || geleert))
        return true;
    // Where others may make files in the folder (a sticky one, as /tmp: ordnerGrund() lets no other
    // through), whoever put the file there
    // may read the entries: another user's file (also the folder owner's: the owner of a shared
    // folder may remove the user's file and put one of their own at the name, also in a sticky
    // folder). Another name (hard link) of a file of the user's elsewhere, which another user may
    // put at the name where the kernel lets them (fs.protected_hardlinks 0), would have that file
    // emptied or written. And a file of the user's that the erase did not see there: another user
    // may have swapped their own file, which the erase left, for a name of it.
    if (!eigen) {
        const std::string wer = targetfiles::userName(st.st_uid);
        _cFehler = deutsch ? "Die Datei gehört dem Benutzer " + wer +
                                 " und liegt in einem Ordner, in dem andere Benutzer Dateien anlegen dürfen; sie wird "
                                 "nicht beschrieben."
                           : "The file belongs to the user " + wer +
                                 " and lies in a folder where other users may make files; it is not written to.";
    } else if (fremdeNamen) {
        _cFehler = deutsch ? "Die Protokolldatei hat weitere Namen (harte Verknüpfungen) und liegt in einem Ordner, in "
                             "dem andere Benutzer Dateien anlegen dürfen; sie wird nicht beschrieben."
                           : "The protocol file has further names (hard links) and lies in a folder where other users "
                             "may make files; it is not written to.";
    } else {
        _cFehler = deutsch ? "Die Datei unter dem Namen der Protokolldatei ist nicht die, die das Programm bei seinem "
                             "Start dort vorfand, und liegt in einem Ordner, in dem andere Benutzer Dateien anlegen "
                             "dürfen; sie wird weder geleert noch beschrieben."
                           : "The file at the name of the protocol file is not the one the program found there at its "
                             "start, and it lies in a folder where other users may make files; it is neither emptied "
                             "nor written to.";
    }
    return false;
}

bool Protokoll::zuMelden(const std::string& text)
{
    if (text == _cGemeldet)
        return false;
    _cGemeldet = text;
    return true;
}

std::string Protokoll::fehlerText(const std::string& fensterText, const std::string& pfad,
                                  const std::string& systemText)
{
    std::string t = fensterText;
    size_t at = t.find('#');
    if (at != std::string::npos)
        t.replace(at, 1, pfad);
    return t + ":\r\n" + systemText;
}

bool schreibeProtoGemeldet(Protokoll& protokoll, const std::string& text, const std::vector<std::string>& toolsTexte,
                           const std::function<void(const std::string&)>& meldungFehler)
{
    if (protokoll.schreibe(text))
        return true;
    const std::string t = toolsTexte.size() >= 23 ? toolsTexte[22] : std::string("#");
    const std::string meldung = Protokoll::fehlerText(t, Protokoll::pfad(), protokoll.fehler());
    if (meldungFehler && protokoll.zuMelden(meldung))
        meldungFehler(meldung);
    return false;
}

std::vector<std::string> viewerArgumente(const std::string& setting)
{
    std::vector<std::string> args;
    std::string cur;
    bool inQuotes = false;
    bool have = false;
    for (char c : setting) {
        if (c == '"') {
            inQuotes = !inQuotes;
            have = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (have)
                args.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have)
        args.push_back(cur);
    return args;
}

ProtokollAnzeige
ProtokollAnzeige::standard(std::function<bool(const std::string& file, const std::string& text)> fenster)
{
    ProtokollAnzeige a;
    a.starte = [](const std::string& program, const std::vector<std::string>& args) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& s : args)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        // The viewer runs on its own: an intermediate child starts it and ends at once, so that
        // no finished viewer is left behind as a zombie. Its exit code tells whether the start
        // succeeded.
        pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            pid_t pid = 0;
            int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
            ::_exit(rc == 0 ? 0 : 1);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    a.oeffne = [](const std::string& file) { return DesktopOpen(file); };
    a.zeige = std::move(fenster);
    return a;
}

namespace {

std::function<ssize_t(int, void*, size_t)>& lesenFuerTests()
{
    static std::function<ssize_t(int, void*, size_t)> read;
    return read;
}

ssize_t lies(int fd, void* buf, size_t n)
{
    const auto& read = lesenFuerTests();
    return read ? read(fd, buf, n) : ::read(fd, buf, n);
}

// Closes a descriptor at the end of its scope.
struct Deskriptor {
    int fd;
    ~Deskriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// How many continuation bytes a byte announces as the lead of a UTF-8 character (0 for any other).
size_t folgeBytes(unsigned char b)
{
    return b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xC2 && b <= 0xDF ? 1 : 0;
}

// The length in bytes of the character that begins at text[i] in UTF-8: a lead byte with the
// continuation bytes that follow it, up to as many as it announces; any other byte (one of a broken
// sequence) counts as a character of its own, as the text field shows it.
size_t zeichenLaenge(const std::string& text, size_t i)
{
    const size_t folge = folgeBytes(static_cast<unsigned char>(text[i]));
    size_t n = 1;
    while (n <= folge && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// The length of the text up to its last whole character: where the text ends inside a character (its
// lead byte and fewer continuation bytes than that announces), the length before that lead byte.
size_t ganzeZeichen(const std::string& text)
{
    for (size_t zurueck = 1; zurueck <= 4 && zurueck <= text.size(); ++zurueck) {
        const size_t bei = text.size() - zurueck;
        const auto b = static_cast<unsigned char>(text[bei]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: its lead lies further back
        return folgeBytes(b) >= zurueck ? bei : text.size();
    }
    return text.size();
}

// Breaks each line of the text (ended by CR LF, LF or CR) longer than kZeileZeigen characters into
// lines of kZeileZeigen characters, the last one the rest; never inside a character. TRUE when a
// line was broken.
bool brichLangeZeilen(std::string& text)
{
    std::string aus;
    aus.reserve(text.size() + text.size() / kZeileZeigen * 2);
    size_t zeichen = 0;
    bool gebrochen = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            zeichen = 0;
            aus += c;
            ++i;
            continue;
        }
        if (zeichen == kZeileZeigen) {
            gebrochen = true;
            aus += "\r\n";
            zeichen = 0;
        }
        const size_t n = zeichenLaenge(text, i);
        aus.append(text, i, n);
        i += n;
        ++zeichen;
    }
    if (gebrochen)
        text = std::move(aus);
    return gebrochen;
}

// The text the program's window shows of the file (fd, of the size `groesse` when it was looked at):
// all of it, or, where it holds more than kProtokollZeigen bytes, its first part, up to the last line
// end in it, under a note saying so with its size. Never more than that is read. Lines longer than
// kZeileZeigen characters are broken into lines of that length, under a note that says so (the text
// field lays a line out as a whole, and one of millions of characters kept it busy for minutes).
// FALSE (errno set) where it cannot be read.
bool leseZumZeigen(int fd, off_t groesse, bool deutsch, std::string& text)
{
    // Read in steps, to one byte past the limit (which tells whether there is more): a file that
    // says it is small and grows meanwhile is read no further either.
    std::string inhalt;
    size_t gelesen = 0;
    while (gelesen <= kProtokollZeigen) {
        const size_t schritt = std::min<size_t>(size_t{1} << 16, kProtokollZeigen + 1 - gelesen);
        inhalt.resize(gelesen + schritt);
        const ssize_t n = lies(fd, inhalt.data() + gelesen, schritt);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        gelesen += static_cast<size_t>(n);
    }
    std::string hinweis;
    if (gelesen <= kProtokollZeigen) {
        inhalt.resize(gelesen);
    } else {
        inhalt.resize(kProtokollZeigen);
        const size_t zeile = inhalt.rfind('\n');
        if (zeile != std::string::npos)
            inhalt.resize(zeile + 1);
        else
            inhalt.resize(ganzeZeichen(inhalt));
        const std::string ganz = std::to_string(std::max<long long>(groesse, static_cast<long long>(gelesen)));
        const std::string teil = std::to_string(inhalt.size());
        hinweis = deutsch ? "[Die Datei ist zu groß, um sie ganz zu zeigen: sie umfasst " + ganz +
                                " Bytes; gezeigt werden nur ihre ersten " + teil + " Bytes.]\r\n"
                          : "[The file is too large to show whole: it holds " + ganz + " bytes; only its first " +
                                teil + " bytes are shown.]\r\n";
    }
    if (brichLangeZeilen(inhalt)) {
        const std::string laenge = std::to_string(kZeileZeigen);
        hinweis += deutsch ? "[Zeilen mit mehr als " + laenge + " Zeichen werden in Zeilen zu je " + laenge +
                                 " Zeichen umbrochen gezeigt.]\r\n"
                           : "[Lines longer than " + laenge + " characters are shown broken into lines of " + laenge +
                                 " characters.]\r\n";
    }
    text = hinweis.empty() ? std::move(inhalt) : hinweis + "\r\n" + inhalt;
    return true;
}

} // namespace

void Protokoll::setLesenForTests(std::function<ssize_t(int fd, void* buf, size_t n)> read)
{
    lesenFuerTests() = std::move(read);
}

bool zeigeProtokoll(const ProtokollAnzeige& anzeige, std::string* grund)
{
    // The file is opened once, by the entries' way to it (no link of another user's on the way where
    // others may change the folder that holds it; no link at the name), without waiting (a pipe
    // swapped in at the name does not hold the program), and looked at through that descriptor: only
    // an ordinary file is shown, and the program's window shows what is read from it.
    const std::string path = Protokoll::pfad();
    const bool deutsch = state.gcSprache == "ger";
    const auto nenne = [&](const std::string& warum) {
        if (grund != nullptr)
            *grund = warum;
        return false;
    };
    if (grund != nullptr)
        grund->clear();
    std::string ordnerPfad, name;
    teile(path, ordnerPfad, name);
    Deskriptor datei{-1};
    {
        const Ordner ordner(ordnerPfad, deutsch, Zweck::Zeigen);
        if (ordner.fd < 0) {
            if (!ordner.grund.empty())
                return nenne(ordner.grund);
            if (errno == ENOENT)
                return nenne(deutsch ? "Den Protokollordner gibt es nicht; wählen Sie unter Programm > "
                                       "Dateiwerkzeuge einen anderen."
                                     : "The protocol folder does not exist; choose another one in Program > File "
                                       "tools.");
            return nenne(systemText(errno, deutsch));
        }
        datei.fd = oeffne(ordner.fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
        if (datei.fd < 0) {
            const int error = errno;
            struct stat st {};
            if (error == ENOENT)
                return nenne(deutsch ? "Es gibt noch keine Protokolldatei: sie wird mit dem ersten Eintrag dieses "
                                       "Programmlaufs angelegt."
                                     : "There is no protocol file yet: it is made with the first entry of this "
                                       "program run.");
            if (error == ELOOP ||
                (::fstatat(ordner.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
                return nenne(deutsch ? "Unter dem Namen der Protokolldatei steht eine symbolische Verknüpfung; ihr "
                                       "wird nicht gefolgt."
                                     : "A symbolic link stands at the name of the protocol file; it is not followed.");
            return nenne(systemText(error, deutsch));
        }
    }
    struct stat st {};
    if (::fstat(datei.fd, &st) != 0)
        return nenne(systemText(errno, deutsch));
    if (S_ISDIR(st.st_mode))
        return nenne(deutsch ? "Unter dem Namen der Protokolldatei steht ein Ordner; er wird nicht gezeigt."
                             : "A folder stands at the name of the protocol file; it is not shown.");
    if (!S_ISREG(st.st_mode))
        return nenne(deutsch ? "Unter dem Namen der Protokolldatei steht keine gewöhnliche Datei (ein Gerät, eine "
                               "Pipe oder ein Socket); sie wird nicht gezeigt."
                             : "What stands at the name of the protocol file is no ordinary file (a device, a pipe or "
                               "a socket); it is not shown.");
    const std::string viewer = getIniString("Config", "TextEditor", userIniFile(), 4096);
    if (!viewer.empty() && anzeige.starte) {
        // The setting names the viewer program as a whole (its path may hold blanks); a setting
        // that names no program file is read as a program with its arguments. The user's own
        // viewer gets the path.
        std::vector<std::string> args =
            ::access(viewer.c_str(), X_OK) == 0 ? std::vector<std::string>{viewer} : viewerArgumente(viewer);
        if (!args.empty()) {
            std::string program = args.front();
            args.erase(args.begin());
            args.push_back(path);
            if (anzeige.starte(program, args))
                return true;
        }
    }
    // The plain viewer that is always there: the program's own window, given the text read from the
    // descriptor; then the desktop's way (with the path).
    if (anzeige.zeige) {
        std::string text;
        if (!leseZumZeigen(datei.fd, st.st_size, deutsch, text))
            nenne(systemText(errno, deutsch));
        else if (anzeige.zeige(path, text))
            return true;
    }
    return anzeige.oeffne && anzeige.oeffne(path);
}
