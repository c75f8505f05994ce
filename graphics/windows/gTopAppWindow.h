// GTOPAPPWINDOW: the kit's base of top-level application windows that paint their own content (the
// shell window). See gWindowBase.h for the protocol.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/windows/gWindowBase.h"

class GTopAppWindow : public GAppWindowT<TopAppWindow> {
public:
    explicit GTopAppWindow(Window* owner = nullptr);
};
