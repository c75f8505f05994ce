// Run-time errors: when the program meets an error it cannot handle (an exception nobody catches, a
// failed invariant that terminates), the writes under way are given up, the settings are saved once
// and the process ends at once, without running the windows' destruction.
//
// From the error on no window message is handled (platform/gui/application.h, EndWindowMessages):
// no timer, no input. An error on another thread than the GUI thread hands the work to the GUI
// thread (the windows and the writes under way are its), and the failing thread waits for the end.
// Nothing keeps the process from ending: the failing code may still hold a lock of the writers (an
// error nobody handles is not unwound), so one deadline, set at the error and never set anew, ends
// the process within the writers' lock wait and kAufgebenFrist of the error (20 s at the default
// 10 s wait), whatever the hand-over, giving up the writes or the save still wait for. A run-time
// error on any other thread meanwhile waits for the first to end the process.
//
// The last line on standard error says what is on disk: that the session was saved, or that it was
// not (and why, where the save itself failed). It follows the settings file: once the save has put
// the new content at the file's name, every end says it was saved, also the deadline's; before that,
// every end says it was not (the deadline's, a second run-time error on the thread that saves, a
// save that throws, writes that cannot be given up). The deadline's signal is held back on the
// saving thread for the one step that puts the file in place, so no end falls between that step and
// the line that tells of it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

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
};

// The deadline's margin beyond the writers' lock wait (FileLockWait(), platform/sys/files.h): the
// hand-over, giving up the writes and the save's own steps besides its one wait.
constexpr std::chrono::seconds kAufgebenFrist{10};

// Installs the handler.
void installLaufzeitFehlerHandler(LaufzeitFehlerSicherung sicherung);

// For tests: the margin in place of kAufgebenFrist, for the errors that come after this call.
void setLaufzeitFehlerSpielraum(std::chrono::milliseconds spielraum);
