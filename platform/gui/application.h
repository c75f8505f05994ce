// The application object: one per process, on QApplication. It makes the process's GUI
// (display-server choice, device-pixel ratio 1, the C numeric locale) and runs the event loop.
#pragma once

#include "platform/sys/wintypes.h"

#include <functional>

// ApplicationExec modes.
constexpr int EXECNORMAL = 0;    // run the event loop until Quit
constexpr int EXECWHILEEVENT = 1; // process the pending messages and return

class App {
public:
    // Makes the GUI application unless the process already has one (tests make their own).
    // Asks for the xcb platform when none is chosen, turns Qt's automatic scaling off, and sets
    // the C numeric locale once the application exists.
    App(int& argc, char** argv);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the event loop until Quit; returns at once when Quit came first.
    int Exec();
    // Asks the event loop to end (also before Exec runs).
    void Quit();
    bool QuitRequested() const { return _lQuit; }

private:
    struct Private;
    Private* _p;
    bool _lQuit = false;
};

// A plain window that stands in for a program window not built yet: top-level when owner is null,
// else a child in the owner's client area. Shown at once; the process's event loop ends when the
// last top-level window closes.
HWND CreatePlaceholderWindow(HWND owner, const char* caption, int width, int height);
// Destroys a window made by CreatePlaceholderWindow.
void DestroyPlaceholderWindow(HWND hwnd);

// EXECWHILEEVENT: processes the window messages that are pending and returns. EXECNORMAL runs the
// event loop of the process until it is asked to quit.
void ApplicationExec(int mode);
// Processes pending messages but holds back user input (mouse, keys) for later.
void ProcessPendingMessagesNoInput();
// The display going away under the running program (the X server ends, a remote session is lost):
// the toolkit cannot go on and ends the process. The application object notices it before the
// toolkit does, by the connection's hang-up (and, as a second way in, at the toolkit's last word,
// whatever the logging rules say; README.md), before anything is destroyed; then no window message
// is handled any more (ApplicationExec, ProcessPendingMessages and their kin return at once), the
// handler runs once on the GUI thread, and the process ends at once with DISPLAY_LOST_EXIT_CODE,
// destroying nothing (neither windows nor static objects). A null handler only ends the process.
constexpr int DISPLAY_LOST_EXIT_CODE = 1;
void SetDisplayLostHandler(std::function<void()> handler);
// TRUE once the display's connection was found gone.
bool DisplayLost();
// A run-time error: from now on no window message is handled, as after the display's loss
// (ApplicationExec, ProcessPendingMessages and their kin return at once, handing no message to
// anyone; a timer, input or a posted event that an event loop of the GUI thread would handle, the
// toolkit's own loops included, is dropped by the application's filter). Called on the GUI thread (or
// without an application), it returns false and the caller goes on there. Called on another thread
// while the application runs, the GUI thread is woken and runs `handler` in place of the next
// message it would handle (also inside a writer's lock wait, which serves the windows): the windows
// and the writes under way belong to it. It returns true then, and the caller must wait without
// touching what the GUI thread uses; `handler` is expected to end the process.
bool EndWindowMessages(std::function<void()> handler);
// TRUE once no window message is handled any more (the display lost, or EndWindowMessages).
bool WindowMessagesEnded();

// TRUE once the application was asked to quit (App::Quit, or the event loop told to end) and its
// event loop has not run since: long work that hands messages on stops, so that the loop can end.
bool ApplicationQuitRequested();
