// How a control's background is shown on a window that paints its own background: see-through (the
// owner's surface shows through it) or filled in the platform's own colour. A fill in a chosen colour
// is Control::BackgroundColor.
#pragma once

#include "platform/gui/controls.h"

// The control fills nothing: the owner's painted surface shows around its text, box or frame.
void ControlSeeThroughBackground(Control& control);
// The control fills its background in the platform's standard window colour.
void ControlPlatformBackground(Control& control);
// TRUE when the control fills its background (a colour of its own or the platform's).
bool ControlFillsBackground(const Control& control);
