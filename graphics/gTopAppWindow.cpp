// GTOPAPPWINDOW on the platform's top-level application window.
#include "graphics/gTopAppWindow.h"

GTopAppWindow::GTopAppWindow(Window* owner) : GAppWindowT<TopAppWindow>(owner) {}
