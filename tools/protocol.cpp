// The protocol file.
#include "tools/protocol.h"

#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/gui/shellOpen.h"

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

void Protokoll::loeschen()
{
    // A file, or a link left at the name: later entries follow no link, so it would stop them all.
    const std::string path = pfad();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(path.c_str());
    _cGeleert = ::lstat(path.c_str(), &st) != 0 && errno == ENOENT ? path : std::string();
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
    // session's and is kept.
    // A link at the name is not followed (in a shared folder another user may have put it there,
    // naming a file of the user's); a device or a pipe is not written to and a pipe without a
    // reader does not block the open. What stands at the name is opened as it is, without O_CREAT:
    // in a sticky folder the kernel's protections (fs.protected_regular, fs.protected_fifos, where
    // the system sets them) would refuse another user's file or pipe with a bare "Permission
    // denied" before pruefeDatei() says why. Only a missing file is made, never over what appeared
    // at the name meanwhile (that is opened as it is). A new file gets the access a new file of
    // that folder gets (umask, default ACL).
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        fd = ::open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT)
            break;
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            _cFehler = deutsch ? "Unter dem Namen der Protokolldatei steht eine symbolische Verknüpfung; ihr wird nicht "
                                 "gefolgt."
                               : "A symbolic link stands at the name of the protocol file; it is not followed.";
        else if (error == ENXIO)
            _cFehler = deutsch ? kKeineDateiDe : kKeineDateiEn;
        else
            _cFehler = std::strerror(error);
        return false;
    }
    bool ok = pruefeDatei(fd, deutsch);
    if (ok && !_lErzeugt && path != _cGeleert && ::ftruncate(fd, 0) != 0) {
        ok = false;
        _cFehler = std::strerror(errno);
    }
    if (ok) {
        _lErzeugt = true;
        if (!schreibeAlles(fd, text + "\r\n")) {
            ok = false;
            _cFehler = std::strerror(errno);
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        _cFehler = std::strerror(errno);
    }
    return ok;
}

bool Protokoll::pruefeDatei(int fd, bool deutsch)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        _cFehler = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        _cFehler = deutsch ? kKeineDateiDe : kKeineDateiEn;
        return false;
    }
    // Another user's file in a folder where anyone may make files (writable by others, sticky as
    // /tmp or not), unless it is the folder owner's: whoever planted it would read the entries. In
    // a folder that is not sticky anyone may also put a file of their own at the name at any moment.
    if (st.st_uid == ::geteuid())
        return true;
    struct stat folder {};
    if (::stat(state.gcPfadProto.empty() ? "." : state.gcPfadProto.c_str(), &folder) == 0 &&
        (folder.st_mode & S_IWOTH) != 0 && st.st_uid != folder.st_uid) {
        _cFehler = deutsch ? "Die Datei gehört einem anderen Benutzer und liegt in einem Ordner, in dem jeder Dateien "
                             "anlegen darf; sie wird nicht beschrieben."
                           : "The file belongs to another user and lies in a folder where anyone may make files; it "
                             "is not written to.";
        return false;
    }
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
