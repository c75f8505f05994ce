// The picture of a window as the screen shows it: its client area (surface and controls), or the
// whole window with frame and caption. Under a window manager (xcb) the whole window is taken from
// the screen; elsewhere it is the window's widgets under a caption strip drawn by the layer (the
// window's title on the highlight colour) for top-level windows.
#pragma once

#include "platform/gdi/pixelBuffer.h"
#include "platform/gui/window.h"

// False (empty picture) for a window without a widget.
bool WindowPicture(const Window& window, bool wholeWindow, PixelBuffer& picture);
