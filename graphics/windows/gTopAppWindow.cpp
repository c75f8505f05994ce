// GTOPAPPWINDOW on the platform's top-level application window.
#include "graphics/windows/gTopAppWindow.h"

GTopAppWindow::GTopAppWindow(Window* owner) : GAppWindowT<TopAppWindow>(owner) {}
