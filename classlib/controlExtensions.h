// What the class library adds to every platform control and font:
// - check boxes and radio buttons send their owner AUSWAHLNEU (WM_USER, wParam 225, lParam the
//   control's handle) when their check state is set while both are visible, before the new state is
//   applied, so that a transparent graphic window can repaint the control over its background;
// - fixed texts, check boxes and radio buttons on a transparent graphic data or dialog window get the
//   owner's background restored under them after their enabled state changed, and repaint on it;
// - fonts yield their logical-font record.
// The graphic windows are the graphics kit's window bases (GChildAppWindow, GTopAppWindow,
// GDialogWindow, GDataWindow); GraphicOwnerAccess can stand in for them (tests).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gui/window.h"

#include <functional>

class Graphics;

// Adds the behaviour to every check box, radio button and text control (once; later calls do nothing).
// The class library's own classes call it; the program calls it once at start-up.
void installControlExtensions();

// The logical-font record of a platform font (face name at most 31 characters).
LOGFONT getLogFontStruct(const Font& font);
// The stored height and width of a font, unconverted.
inline LONG fontHeight2(const Font& font) { return font.lfHeight; }
inline LONG fontWidth2(const Font& font) { return font.lfWidth; }

// How the class library sees the graphics kit's windows.
struct GraphicOwnerAccess {
    // The drawing context of a kit graphic window on the screen (device type 0); null for any other
    // window. Its backing bitmap (_pRefreshMemDc) holds the window's painted background.
    std::function<Graphics*(Window*)> screenGraphics;
    // The drawing context of a graphic data or dialog window that lets its texts, check boxes and
    // radio buttons draw transparently over its painted background; null for any other window.
    std::function<Graphics*(Window*)> transparentFormGraphics;
};
// Replaces the look-up (empty functions: no window counts as a graphic window).
void setGraphicOwnerAccess(GraphicOwnerAccess access);
Graphics* graphicOwnerScreenGraphics(Window* owner);
Graphics* graphicOwnerTransparentForm(Window* owner);
