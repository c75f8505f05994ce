// The protocol file "protocol_mvk.log": what the user did in one program run. The tools window
// owns one Protokoll object; every writer hands its entry to schreibe(). The file of the previous
// run is erased when the tools window is built (only a file that is the user's own, where others
// may make files in the protocol folder); every entry appends to the file and makes it when it is
// missing (a second start of the program with the same protocol folder erases the file of a
// session still running, which then goes on in a file it makes anew). Each entry opens, writes and
// closes the file. A write that fails is reported to the caller with a text for the error box, in
// the session's language; nothing is lost silently.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class Protokoll {
public:
    // gcPfadProto + "protocol_mvk.log", formed anew at each use.
    static std::string pfad();

    // Erase at start: deletes the file of the previous run (or a link left at its name) when it
    // exists (not reported). Where someone other than the user (and root) may make files in the
    // folder (its other bits, a group other than the user's own private group, an ACL entry, another
    // user's folder), only the user's own file or link is deleted; another user's stays.
    void loeschen();

    // Appends the text and CR LF, making the file when it is missing. The first entry of a run
    // empties a file that the erase at start did not clear; a file that appeared at the erased name
    // since (another session's) keeps its entries. FALSE when the entry could not be written;
    // fehler() then holds why, in the session's language: ours where a link, something other than
    // a file, or another user's file in a folder where others may make files stands at the name
    // (none of them is written to or emptied), where the user may not write the file or make it,
    // and where something kept appearing and going at the name while it was opened; else the
    // system's description of the failure.
    bool schreibe(const std::string& text);

    bool erzeugt() const { return _lErzeugt; }
    const std::string& fehler() const { return _cFehler; }

    // The error-box text of a failed entry: the tools window's text with "#" replaced by the
    // protocol path, ":", a line break and the system's description.
    static std::string fehlerText(const std::string& fensterText, const std::string& pfad,
                                  const std::string& systemText);

    // For tests only: the call that opens the file at its name in its folder, in place of openat
    // (empty: openat again). A test puts something at the name, or takes it away, between the
    // opens of one entry.
    static void setOeffnenForTests(std::function<int(int folder, const char* name, int flags, mode_t mode)> open);

private:
    int oeffneDatei(int folder, const std::string& name, bool deutsch);
    bool pruefeDatei(int fd, int folder, bool deutsch);

    bool _lErzeugt = false;  // an entry has been written in this run
    std::string _cGeleert;   // the path whose file the erase at start removed (or found missing);
                             // empty where something it left stands at the name
    std::string _cFehler;
};

// The tools window's schreibeProto: appends the entry; when it cannot be written the error box
// shows the tools window's text 23 with the protocol path, ":", a line break and the system's
// description. Returns whether the entry was written.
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
    // Shows the file in a window of this program; TRUE when the window shows it.
    std::function<bool(const std::string& file)> zeige;

    // The standard ways: posix_spawnp for programs, the desktop's "open" (DesktopOpen) for the file,
    // and the given window of the program.
    static ProtokollAnzeige standard(std::function<bool(const std::string& file)> fenster = {});
};

// Splits a viewer setting ("TextEditor") into program and arguments at blanks, keeping text in
// double quotes together; the file is appended as one further argument.
std::vector<std::string> viewerArgumente(const std::string& setting);

// Shows the protocol file: the viewer of the "TextEditor" setting (section "Config" of the user
// settings file) when it is set and can be started, else the program's own window (the plain text
// viewer that is always there, where the system has none of its own), else the desktop's default
// application for the file (which may only say it was started). Each way that is missing or fails
// hands on to the next.
// FALSE when the file does not exist or no way succeeded: the caller reports window text 19.
bool zeigeProtokoll(const ProtokollAnzeige& anzeige);
