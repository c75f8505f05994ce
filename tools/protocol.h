// The protocol file "protocol_mvk.log": what the user did in one program run. The tools window
// owns one Protokoll object; every writer hands its entry to schreibe(). The file of the previous
// run is erased when the tools window is built (only a file that is the user's own, where others
// may make files in the protocol folder); every entry appends to the file and makes it when it is
// missing (a second start of the program with the same protocol folder erases the file of a
// session still running, which then goes on in a file it makes anew). Each entry forms the path
// anew, opens the protocol folder at it and the file in that folder, writes, and closes both: no
// descriptor stays open between entries. So the entries follow the path: a folder renamed away gets
// no further entry, the folder now at the path (made anew, put there by someone else, or the folder
// under an unmounted file system) takes them under the same rules, and the protocol's file system
// can be unmounted between entries. The erase and the entries go only through folders no one but
// the user and root may rename or remove names in: the protocol folder and every folder the path is
// looked up in ("/" or ".", and each on the way, also one a link leads to) must be the user's or
// root's, and sticky where someone else may write it; where one is not, nothing is erased and the
// entry is refused, naming that folder, why, and what the user can do. A folder no one but the user
// and root may pass (a home of mode 0700, /media/USER where the desktop mounts the user's disks)
// closes what lies below it to every other user: there no folder is held to that rule, nor taken
// as one others may make files in, as far as the way stays below it. On the way to the folder, a symbolic link of another
// user's (root's aside) is followed only where it lies in a folder no one but the user and root may
// change (and where the system itself follows it), and a link of more names than one (hard links)
// not in a folder others may make names in where fs.protected_hardlinks is 0: a link refused there
// means no erase and a refused entry. A write that fails is
// reported to the caller with a text for the error box, in the session's language: once, until an
// entry is written again or it fails for another reason.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class Protokoll {
public:
    Protokoll() = default;
    Protokoll(const Protokoll&) = delete;
    Protokoll& operator=(const Protokoll&) = delete;

    // gcPfadProto + "protocol_mvk.log", formed anew at each use.
    static std::string pfad();

    // Erase at start: deletes the file of the previous run (or a link left at its name) when it
    // exists (not reported). Where someone other than the user (and root) may make files in the
    // folder (a sticky one: its other bits, a group other than the user's own private group, an ACL
    // entry), only the user's own file or link is deleted; another user's stays. A pipe, a
    // device, a socket or a folder at the name always stays. Remembers the user's own file it could
    // not delete (its device and inode): the file the first entry may empty there; and, where the
    // name is clear afterwards, the folder it is clear in (its device and inode). Where the folder
    // cannot be reached (also where a folder or a link on the way to it is refused), nothing is
    // erased.
    void loeschen();

    // Appends the text and CR LF, making the file when it is missing. The first entry of a run
    // empties a file that the erase at start did not clear; a file that appeared at the erased name
    // since (another session's) keeps its entries: in the folder the erase cleared the name in,
    // not in another folder put at its path since. Where others may make files in the folder, no
    // entry writes to another user's file or to a file of more names than one (a hard link to a
    // file elsewhere), and the first one empties only the user's file the erase saw there: any
    // other file of the user's it finds there (not made by it, the name not cleared by the erase
    // in that folder) is refused. A file of more names counts as one of one name where
    // fs.protected_hardlinks is on. Later entries append to any file of the user's of one name at
    // the path. FALSE when the entry could not be written; fehler() then holds why, in the
    // session's language, as a sentence of the program's own: where a link, a folder, something
    // else other than a file, or a file refused as above stands at the name (none of them is
    // written to or emptied), where a folder or a link on the way to the folder is refused, where
    // the user may not write the file or make it, and where
    // something kept appearing and going at the name while it was opened; else the program's
    // description of the system's error (for an error it has no text for: its name and number).
    bool schreibe(const std::string& text);

    bool erzeugt() const { return _lErzeugt; }
    const std::string& fehler() const { return _cFehler; }

    // Whether a failed entry's error-box text is to be shown: not where it was the last one shown
    // and no entry has been written since.
    bool zuMelden(const std::string& text);

    // The error-box text of a failed entry: the tools window's text with "#" replaced by the
    // protocol path, ":", a line break and the system's description.
    static std::string fehlerText(const std::string& fensterText, const std::string& pfad,
                                  const std::string& systemText);

    // For tests only: the call that opens the file at its name in its folder, in place of openat
    // (empty: openat again). A test puts something at the name, or takes it away, between the
    // opens of one entry.
    static void setOeffnenForTests(std::function<int(int folder, const char* name, int flags, mode_t mode)> open);
    // For tests only: the call that reads the file Show gives the program's window, in place of read
    // (empty: read again).
    static void setLesenForTests(std::function<ssize_t(int fd, void* buf, size_t n)> read);

private:
    int oeffneDatei(int folder, const std::string& name, bool deutsch, bool& gemacht);
    bool pruefeDatei(int fd, int folder, bool geschlossen, const std::string& path, bool gemacht, bool deutsch,
                     bool& leeren);

    bool _lErzeugt = false;  // an entry has been written in this run
    std::string _cGeleert;   // the path whose file the erase at start removed (or found missing),
                             // empty where something it left stands at the name, and the folder
                             // it did that in:
    dev_t _geleertGeraet = 0;
    ino_t _geleertInode = 0;
    std::string _cGesehen;   // the path where the erase left a file of the user's, and that file:
    dev_t _gesehenGeraet = 0;
    ino_t _gesehenInode = 0;
    std::string _cFehler;
    std::string _cGemeldet;  // the error-box text shown last, until an entry is written
};

// The tools window's schreibeProto: appends the entry; when it cannot be written the error box
// shows the tools window's text 23 with the protocol path, ":", a line break and why (fehler()),
// once until an entry is written again or an entry fails for another reason (zuMelden()): a
// refused file in a shared folder does not open a box at every entry. Returns whether the entry
// was written.
bool schreibeProtoGemeldet(Protokoll& protokoll, const std::string& text, const std::vector<std::string>& toolsTexte,
                           const std::function<void(const std::string&)>& meldungFehler);

// Showing the protocol file: in a viewer program, with the desktop's program for it, or in a window
// of this program. The viewer program is started with the program and the file as separate
// arguments, never through a shell command line.
struct ProtokollAnzeige {
    // Starts a program with its arguments; TRUE when it could be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> starte;
    // Opens a file with the desktop's default application; TRUE on success.
    std::function<bool(const std::string& file)> oeffne;
    // Shows the text read from the file (its path for the caption) in a window of this program; TRUE
    // when the window shows it.
    std::function<bool(const std::string& file, const std::string& text)> zeige;

    // The standard ways: posix_spawnp for programs, the desktop's "open" (DesktopOpen) for the file,
    // and the given window of the program.
    static ProtokollAnzeige
    standard(std::function<bool(const std::string& file, const std::string& text)> fenster = {});
};

// The most the program's window is given of the protocol file (4 MiB): of a larger file, its first
// part, up to its last line end (where that part holds none, up to its last whole character), under
// a note that says so and gives the file's size.
constexpr size_t kProtokollZeigen = size_t{4} << 20;

// The longest line the program's window is given of the protocol file, in characters: a longer
// line is broken into lines of this length, under a note that says so. The text field lays out a
// line as a whole, each time it is drawn anew; a line of this length takes it a moment.
constexpr size_t kZeileZeigen = 1000;

// Splits a viewer setting ("TextEditor") into program and arguments at blanks, keeping text in
// double quotes together; the file is appended as one further argument.
std::vector<std::string> viewerArgumente(const std::string& setting);

// Shows the protocol file: the viewer of the "TextEditor" setting (section "Config" of the user
// settings file) when it is set and can be started, else the program's own window (the plain text
// viewer that is always there, where the system has none of its own), else the desktop's default
// application for the file (which may only say it was started). Each way that is missing or fails
// hands on to the next. The file is opened once, as the entries reach it (through the folders and
// links the entries go through, none at the name), without waiting for anything (a pipe at the
// name), and looked at through that descriptor: only an ordinary file is shown; the program's window
// gets what is read from that descriptor (at most kProtokollZeigen bytes of it, its lines longer than
// kZeileZeigen characters broken), the viewer and the desktop its path.
// FALSE when the file does not exist, is refused, or no way succeeded: the caller reports window
// text 19, and with it the reason where grund (given) is not empty (no protocol file or folder yet, a
// link, a folder or something else than an ordinary file at the name, a folder or a link on the way
// refused, a fault of the system), in the session's language.
bool zeigeProtokoll(const ProtokollAnzeige& anzeige, std::string* grund = nullptr);
