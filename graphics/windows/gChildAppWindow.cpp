// GCHILDAPPWINDOW on the platform's child application window.
#include "graphics/windows/gChildAppWindow.h"

GChildAppWindow::GChildAppWindow(Window* owner) : GAppWindowT<ChildAppWindow>(owner, true) {}
