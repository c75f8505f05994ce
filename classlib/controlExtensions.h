// What the class library adds to every platform control and font:
// - check boxes and radio buttons send their owner AUSWAHLNEU (WM_USER, wParam 225, lParam the
//   control's handle) when their check state is set while both are visible, before the new state is
//   applied, so that a transparent graphic window can repaint the control over its background;
// - fixed texts, check boxes and radio buttons on a transparent graphic data or dialog window get the
//   owner's background restored under them after their enabled state changed, and repaint on it;
// - fonts yield their logical-font record.
// The graphic windows are the graphics kit's window bases (GChildAppWindow, GTopAppWindow,
// GDialogWindow, GDataWindow).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gui/window.h"

// Adds the behaviour to every check box, radio button and text control (once; later calls do nothing).
// The class library's own classes call it; the program calls it once at start-up.
void installControlExtensions();

// The logical-font record of a platform font (face name at most 31 characters).
LOGFONT getLogFontStruct(const Font& font);
// The stored height and width of a font, unconverted.
inline LONG fontHeight2(const Font& font) { return font.lfHeight; }
inline LONG fontWidth2(const Font& font) { return font.lfWidth; }

