// GCHILDAPPWINDOW: the kit's base of child application windows that paint their own content (the map
// views). See gWindowBase.h for the protocol.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/windows/gWindowBase.h"

class GChildAppWindow : public GAppWindowT<ChildAppWindow> {
public:
    explicit GChildAppWindow(Window* owner);
};
