// GDATAWINDOW on the platform's data window.
#include "graphics/windows/gDataWindow.h"

GDataWindow::GDataWindow(Window* owner, const std::string& layoutName)
    : GFormWindowT<DataWindow>(7, owner, layoutName)
{
}
