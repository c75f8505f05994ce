// GDATAWINDOW: the kit's base of data windows built from a dialog layout that paint their background
// (the tools window). As GDialogWindow, with a light grey background (7) to start with; the form's
// controls sit directly on the window, so the end of a drag needs no scrolling back.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/windows/gWindowBase.h"
#include "platform/gui/formWindow.h"

class GDataWindow : public GFormWindowT<DataWindow> {
public:
    GDataWindow(Window* owner, const std::string& layoutName);
};
