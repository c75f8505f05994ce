// Run-time errors: when the program meets an error it cannot handle (an exception nobody catches, a
// failed invariant that terminates), the writes under way are given up, the settings are saved once
// and the process ends at once, without running the windows' destruction.
//
// From the error on no window message is handled (platform/gui/application.h, EndWindowMessages):
// no timer, no input. An error on another thread than the GUI thread hands the work to the GUI
// thread (the windows and the writes under way are its), and the failing thread waits for the end.
// Nothing keeps the process from ending: the failing code may still hold a lock of the writers (an
// error nobody handles is not unwound), and a thread may sit in a wait that no signal handler
// interrupts (a hung network file system). One deadline, set at the error and never set anew, ends
// the process within the writers' lock wait and kAufgebenFrist of the error (20 s at the default
// 10 s wait), whatever the hand-over, giving up the writes or the save still wait for: a thread of
// the handler's own, started with it and waiting for nothing the failing code holds, sleeps until
// the deadline, writes the last line and ends the process (_exit, which ends every other thread of
// it, also one in a wait only the process's end can end). A run-time error on any other thread
// meanwhile waits for the first to end the process.
//
// The last line on standard error says what is on disk: that the session was saved, that it was not
// (and why, where the save itself failed), or, where the deadline comes while the save is putting
// the file in place, that it cannot be known whether it was. It follows the settings file: once the
// save has put the new content at the file's name, every end says it was saved, also the deadline's;
// before that step has begun, every end says it was not (the deadline's, a second run-time error on
// the thread that saves, a save that throws, writes that cannot be given up, a placing step that
// failed); the deadline that comes during that one step (a rename, an exchange of names, or the
// moment a write in place keeps its new content: a system call that a file system may hold up) says
// that it cannot be known. Once the deadline has come, the saving thread begins no placing step.
//
// A save that writes the file in place (a file of further names, platform/targetfiles/README.md,
// "In place") overwrites it before its placing step: from the moment its copy of the old content is
// named until that step, an end (the deadline's, a second run-time error inside the save) says that
// the settings file may hold part of the session's settings and part of its old content, and names
// the copy that keeps the old content whole; the copy stays. Where the save puts the old content
// back (a write that failed, or one given up as a throw unwinds it), the line says again that the
// session was not saved; where it cannot, the save's own line names the copy. Such a file holds the new content from
// its start up to where the writing stopped and the old content after it (the file is not yet cut
// to its new length). The program reads it at the next start as any settings file, without a word:
// each key from the first section of its name, and there from its first line; so a key the new part
// holds is read as the session left it, a key only the old part holds in that section as it was
// before, any other with its default, and the line where the two meet joins the start of a new line
// to the end of an old one (a key nobody reads, or a value read as any value is: one that does not
// fit gets its default). The copy is not put back by the program; the user may.
//
// A child of a fork without exec takes no part of the deadline: it has no deadline's thread (the
// parent's is not copied), so its run-time error ends it at once, unsaved, as where no thread could
// be started; it never wakes the parent's thread, whose deadline holds for the parent's own error,
// and the end of the handler object in the child neither wakes nor joins it.
//
// What the promise does not cover: the line itself goes to standard error with a blocking write, so
// a standard error that takes nothing (a full pipe nobody reads) holds the end until it does; and a
// thread in a wait that not even the process's end interrupts (the system's uninterruptible waits)
// keeps the process from being gone, though it runs nothing more, until that wait ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct LaufzeitFehlerSicherung {
    // Gives up every write under way (the GUI thread's); false where they cannot be given up: the
    // session is then not saved.
    std::function<bool()> aufgeben;
    // The save, once (normally the session's): "" where the session is in the settings file, else
    // the one line (without its line end) saying what was not saved and why.
    std::function<std::string()> sichern;
    // The one line (without its line end) saying the session was not saved, in the session's
    // language; asked for as the error comes, and once at installing.
    std::function<std::string()> nichtGesichert;
    // The one line (without its line end) saying the session was saved; asked for as above.
    std::function<std::string()> gesichert;
    // The one line (without its line end) saying it cannot be known whether the session was saved
    // (the deadline came while the save put the file in place); asked for as above.
    std::function<std::string()> ungewiss;
    // The one line (without its line end) saying the settings file may hold part of the session's
    // settings and part of its old content, which is kept whole in `kopie` (the path of the copy, as
    // shown); asked for by the saving thread as a save in place begins to overwrite the file. Where
    // it is not given, the line that it cannot be known is said.
    std::function<std::string(const std::string& kopie)> teilweise;
};

// The deadline's margin beyond the writers' lock wait (FileLockWait(), platform/sys/files.h): the
// hand-over, giving up the writes and the save's own steps besides its one wait.
constexpr std::chrono::seconds kAufgebenFrist{10};

// The handler, installed for as long as the object lives (one at a time), with the thread that
// keeps its deadline. The object's end puts back the terminate handler it found and ends that
// thread; where a run-time error is under way by then, it waits for the process's end. In a child of
// a fork it leaves the parent's thread alone.
class LaufzeitFehlerHandler {
public:
    explicit LaufzeitFehlerHandler(LaufzeitFehlerSicherung sicherung);
    ~LaufzeitFehlerHandler();
    LaufzeitFehlerHandler(const LaufzeitFehlerHandler&) = delete;
    LaufzeitFehlerHandler& operator=(const LaufzeitFehlerHandler&) = delete;

private:
    int _nWecker = -1; // wakes the deadline's thread at the error, or at the object's end
    std::unique_ptr<std::thread> _oFrist;
    unsigned _nGabelungen = 0; // forks counted in children when it was made (another count: a child's)
    void (*_pVorher)() = nullptr;
};

// For tests: the margin in place of kAufgebenFrist, for the errors that come after this call.
void setLaufzeitFehlerSpielraum(std::chrono::milliseconds spielraum);

// For tests: when the deadline ends the process (on the steady clock); its epoch before an error.
std::chrono::steady_clock::time_point laufzeitFehlerFrist();

// For tests: the deadline of the error under way comes now (async-signal-safe), so that a test
// holding the failing code at a point of its choice decides where the end comes, whatever the load.
void laufzeitFehlerFristJetzt();
