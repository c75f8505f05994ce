// GCurHand: the hand cursor (a pointing hand) of the self-painting push buttons.
#pragma once

#include "platform/gui/window.h"

#include <string>

class GCurHand {
public:
    // The picture of the cursor and its hot spot (the finger tip).
    static constexpr const char* File = ":/art/CURHAND.png";
    static constexpr int HotX = 7;
    static constexpr int HotY = 1;
    // Makes the hand the mouse pointer over the window; FALSE when the picture cannot be read.
    static bool apply(Window& window) { return window.SetPointerFile(File, HotX, HotY); }
};
