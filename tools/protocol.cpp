// The protocol file.
#include "tools/protocol.h"

#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/gui/shellOpen.h"
#include "platform/targetfiles/accessRules.h"
#include "platform/targetfiles/language.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// The protocol file's folder, opened for lookups only, and the file's name in it.
struct Ort {
    int folder = -1;
    std::string name;
    explicit Ort(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        const std::string ordner = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        folder = ::open(ordner.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~Ort()
    {
        if (folder >= 0)
            ::close(folder);
    }
    Ort(const Ort&) = delete;
    Ort& operator=(const Ort&) = delete;
};

// Whether someone other than the user (and root) may make files in the folder (fd), and so put one
// at the protocol's name or take it away: the writers' rule (its other bits, its group where that is
// not the user's own private group, the entries of its ACL), and the folder's owner where that is
// another user. Also where the folder's state cannot be read.
bool andereLegenAn(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
           targetfiles::writableByOthers(fd, st);
}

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
    // at the name is the user's to erase.
    // What stands at the name is looked at right before it is erased, by name (there is no erasing
    // by descriptor): in a folder others may write that is not sticky, another user may put a file
    // of their own at the name in between, which is then erased. That is all the window allows:
    // whoever may move a file to that name may remove it anyway (in a sticky folder only its owner
    // may take the user's file away), and a further name (hard link) of a file elsewhere takes none
    // of that file's content with it. In a sticky folder the kernel refuses every user but root
    // the erasing of another's file in any case.
    const std::string path = pfad();
    _cGeleert.clear();
    const Ort ort(path);
    if (ort.folder < 0)
        return;
    struct stat st {};
    if (::fstatat(ort.folder, ort.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && (st.st_uid == ::geteuid() || !andereLegenAn(ort.folder)))
        ::unlinkat(ort.folder, ort.name.c_str(), 0);
    if (::fstatat(ort.folder, ort.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        _cGeleert = path;
}

int Protokoll::oeffneDatei(int folder, const std::string& name, bool deutsch)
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
    int fd = -1;
    bool machen = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        machen = false;
        fd = oeffne(folder, name.c_str(), flags, 0);
        if (fd >= 0 || errno != ENOENT)
            break;
        machen = true;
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
    else if (error == ENXIO)
        _cFehler = deutsch ? kKeineDateiDe : kKeineDateiEn;
    else if (error == EEXIST)
        _cFehler = deutsch ? "Ein anderes Programm legte unter dem Namen der Protokolldatei immer wieder eine Datei an "
                             "und entfernte sie, während sie geöffnet wurde; der Eintrag wird nicht geschrieben."
                           : "Another program kept making and removing a file at the name of the protocol file while "
                             "it was being opened; the entry is not written.";
    else if ((error == EACCES || error == EPERM) && machen)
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
    // session's and is kept. Another user's file is neither emptied nor written where others may
    // make files in the folder (pruefeDatei()).
    const Ort ort(path);
    if (ort.folder < 0) {
        _cFehler = systemText(errno, deutsch);
        return false;
    }
    const int fd = oeffneDatei(ort.folder, ort.name, deutsch);
    if (fd < 0)
        return false;
    bool ok = pruefeDatei(fd, ort.folder, deutsch);
    if (ok && !_lErzeugt && path != _cGeleert && ::ftruncate(fd, 0) != 0) {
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
    return ok;
}

bool Protokoll::pruefeDatei(int fd, int folder, bool deutsch)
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
    // Another user's file in a folder where others may make files (sticky as /tmp or not): whoever
    // put it there would read the entries. That holds for the folder owner's file too: the owner of
    // a shared folder may remove the user's file and put one of their own at the name (also in a
    // sticky folder), and reads what is written to it. In a folder no one else may write, a file
    // of another user's that the user may write is written to.
    if (st.st_uid == ::geteuid() || !andereLegenAn(folder))
        return true;
    const std::string wer = targetfiles::userName(st.st_uid);
    _cFehler = deutsch ? "Die Datei gehört dem Benutzer " + wer +
                             " und liegt in einem Ordner, in dem andere Benutzer Dateien anlegen dürfen; sie wird "
                             "nicht beschrieben."
                       : "The file belongs to the user " + wer +
                             " and lies in a folder where other users may make files; it is not written to.";
    return false;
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
    if (meldungFehler) {
        const std::string t = toolsTexte.size() >= 23 ? toolsTexte[22] : std::string("#");
        meldungFehler(Protokoll::fehlerText(t, Protokoll::pfad(), protokoll.fehler()));
    }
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

ProtokollAnzeige ProtokollAnzeige::standard(std::function<bool(const std::string& file)> fenster)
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

bool zeigeProtokoll(const ProtokollAnzeige& anzeige)
{
    const std::string path = Protokoll::pfad();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string viewer = getIniString("Config", "TextEditor", userIniFile(), 4096);
    if (!viewer.empty() && anzeige.starte) {
        // The setting names the viewer program as a whole (its path may hold blanks); a setting
        // that names no program file is read as a program with its arguments.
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
    // The plain viewer that is always there: the program's own window; then the desktop's way.
    if (anzeige.zeige && anzeige.zeige(path))
        return true;
    return anzeige.oeffne && anzeige.oeffne(path);
}
