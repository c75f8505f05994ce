// System colours of the class library's controls (the platform's GetSysColor indices), with the
// standard light desktop scheme's values.
#pragma once

#include "platform/sys/wintypes.h"

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;

// The colour of a system colour index; black for an index the scheme does not know.
COLORREF GetSysColor(int index);
