// The program's own start steps and its end, shared by main() and the tests that run the program as
// it runs.
#pragma once

#include "foundation/appStart.h"

#include <memory>

class DtaCalcTools;
class LaufzeitFehlerHandler;
class WinShell;

// One run of the program: the shell and the tools window its start steps make. The object lives in
// main()'s scope (a local there), never in static storage: when something ends the process with
// exit() from inside the event loop (the toolkit does so when the display goes away, should the
// program not have ended first), no window is destroyed by the static destructors after the
// registries it reads are gone.
class Programm {
public:
    Programm();
    // Destroys the tools window, then the shell (after the event loop, as a normal end does), then
    // ends the run-time error's handler.
    ~Programm();
    Programm(const Programm&) = delete;
    Programm& operator=(const Programm&) = delete;

    // The standard start steps with this run's shell and tools window.
    StartSchritte schritte();

private:
    std::unique_ptr<WinShell> _oShell;
    std::unique_ptr<DtaCalcTools> _oTools;
    std::unique_ptr<LaufzeitFehlerHandler> _oLaufzeitFehler;
};
