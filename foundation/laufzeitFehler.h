// Run-time errors: when the program meets an error it cannot handle (an exception nobody catches, a
// failed invariant that terminates), the writes under way are given up, the settings are saved once
// and the process ends at once, without running the windows' destruction.
//
// From the error on no window message is handled (platform/gui/application.h, EndWindowMessages):
// no timer, no input. An error on another thread than the GUI thread hands the work to the GUI
// thread (the windows and the writes under way are its), and the failing thread waits for the end.
// Nothing keeps the process from ending: the failing code may still hold a lock of the writers (an
// error nobody handles is not unwound), so a guard ends the process where giving up the writes
// takes longer than kAufgebenFrist, or the save longer than the writers' lock wait and
// kAufgebenFrist; it writes the one line that says the session was not saved on standard error, as
// does a second run-time error on the thread that saves, or a save that throws. A run-time error on
// any other thread meanwhile waits for the first to end the process.
#pragma once

#include <chrono>
#include <functional>
#include <string>

struct LaufzeitFehlerSicherung {
    // Gives up every write under way (the GUI thread's); false where they cannot be given up: the
    // session is then not saved.
    std::function<bool()> aufgeben;
    // The save, once (normally the session's); it says on standard error what was not saved.
    std::function<void()> sichern;
    // The one line (without its line end) saying the session was not saved, in the session's
    // language; asked for as the error comes, and once at installing.
    std::function<std::string()> nichtGesichert;
};

// Time beyond the writers' lock wait for giving up the writes and for the save's own steps.
constexpr std::chrono::seconds kAufgebenFrist{10};

// Installs the handler.
void installLaufzeitFehlerHandler(LaufzeitFehlerSicherung sicherung);
