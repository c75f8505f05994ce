// The screen configuration the windows are placed on: the primary screen and the virtual screen made
// of all screens, in Windows screen coordinates (top left, y down).
#pragma once

#include "platform/sys/wintypes.h"

#include <vector>

RECT PrimaryScreenArea();
RECT VirtualScreenArea();
int MonitorCount();

// Test seam: replaces the system's screens by these (the first is the primary screen); an empty list
// goes back to the system's screens.
void SetScreenConfiguration(const std::vector<RECT>& screens);
