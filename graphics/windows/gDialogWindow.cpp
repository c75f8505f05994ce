// GDIALOGWINDOW on the platform's dialog window.
#include "graphics/windows/gDialogWindow.h"

GDialogWindow::GDialogWindow(Window* owner, const std::string& layoutName, bool modal)
    : GFormWindowT<DialogWindow>(15, owner, layoutName, modal)
{
}

void GDialogWindow::Show() { DialogWindow::Show(); }
