// GTOPAPPWINDOW: the kit's base of top-level application windows that paint their own content (the
// shell window). See gWindowBase.h for the protocol.
#pragma once

#include "graphics/gWindowBase.h"

class GTopAppWindow : public GAppWindowT<TopAppWindow> {
public:
    explicit GTopAppWindow(Window* owner = nullptr);
};
