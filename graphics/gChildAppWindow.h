// GCHILDAPPWINDOW: the kit's base of child application windows that paint their own content (the map
// views). See gWindowBase.h for the protocol.
#pragma once

#include "graphics/gWindowBase.h"

class GChildAppWindow : public GAppWindowT<ChildAppWindow> {
public:
    explicit GChildAppWindow(Window* owner);
};
