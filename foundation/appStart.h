// Start-up and shutdown: the application's start method. It settles the data folders and the
// settings file, fixes the text formats, initialises the geodetic library, creates the shell and
// the tools window and runs the event loop until the shell asks the application to quit.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class App;

// The steps the start method calls; standard() gives the program's own, tests replace some.
struct StartSchritte {
    std::function<bool()> getPfade;
    std::function<std::int32_t()> setDllInit;
    // The library's last error text, copied at once.
    std::function<std::string()> getErrorCode;
    std::function<void()> setMultithreading0;
    std::function<void()> setStaticUse1;
    std::function<void()> setStringAllocate1;
    // Creates and shows the shell window (owner: the application object), then the tools window.
    std::function<void(App&)> shellErzeugen;
    std::function<void()> toolsErzeugen;

    static StartSchritte standard();
};

// Runs the start method once; returns when the event loop has ended (or at once after a failed
// folder step or library start).
void appStart(App& app, const StartSchritte& schritte);

// The run-time text formats: numbers with "." (C numeric locale), dates as day.month.year with the
// century, times in 24-hour form.
void setzeLaufzeitFormate();
std::string datumText(const std::tm& t); // "dd.mm.yyyy"
std::string zeitText(const std::tm& t);  // "hh:mm:ss"
