// The picture of a window as the screen shows it: its client area (surface and controls), or the
// whole window with frame and caption. Under a window manager (xcb) the whole window is taken from
// the screen; where the window lies partly off the screen, the part the screen cannot show is the
// window's own picture in its place (its client area as it draws it, the frame in the colour of the
// caption strip below, with the title above the client area). Elsewhere it is the window's widgets
// under a caption strip drawn by the layer (the window's title on the highlight colour) for
// top-level windows.
#pragma once

#include "platform/gdi/pixelBuffer.h"
#include "platform/gui/window.h"

// False (empty picture) for a window without a widget.
bool WindowPicture(const Window& window, bool wholeWindow, PixelBuffer& picture);

// Waits, handling events, until a top-level window that a window manager shows lies on top of
// everything over its place and is painted there: the screen at its client area, as far as the
// screen shows it, shows what the window draws (a window partly off the screen is on top when its
// visible part is). Used before its whole picture is taken from the screen, so that the picture shows
// this window and not one that lay over it a moment ago; after false a picture from the screen
// would not show this window, and the caller takes none. True at once where the picture does not
// come from the screen (no window manager's screen, a child window); false when ms milliseconds
// passed without that.
bool WaitForWindowOnScreen(const Window& window, int ms = 2000);

