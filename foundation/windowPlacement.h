// Placing windows: at a stored position and size kept inside the area the window may occupy,
// centred on its owner or on the screen; the caption close box of a busy window; text sizes.
// Positions are platform positions: a window's origin is its lower-left corner in its owner's
// canvas (the screen for a window without owner), y upward; its size is the outer size.
#pragma once

#include "platform/sys/wintypes.h"

#include <limits>
#include <string>

int getFirstMonitorWidth();
int getFirstMonitorHeight();
// The virtual screen when more than one monitor is attached, else the primary screen.
int getMonitorWidth();
int getMonitorHeight();

// A placement kept inside an area of areaWidth x areaHeight from (0, 0): width and height
// between 100 and the area, x and y between 0 and the area less the size. With yFromTop the given
// y counts from the top of the area down to the window's top edge. Returns {x, y, w, h} with y
// upward.
RECT placeInArea(int areaWidth, int areaHeight, int x, int y, int width, int height, bool yFromTop);

// Width or height not given to fenAufFenPositionieren: the window's current one.
constexpr int kGroesseFehlt = std::numeric_limits<int>::min();

// Sets the window's size, then its origin, kept inside its owner's canvas (or the screen). A size
// that is given is raised to 100 and cut to the area (also a negative one from a hand-edited file).
void fenAufFenPositionieren(HWND window, int x, int y, int width = kGroesseFehlt, int height = kGroesseFehlt,
                            bool yFromTop = false);
// Centres the window on its owner, or on the primary screen (less the caption height).
void fenAufFenZentrieren(HWND window);
// Centres the window on the primary screen.
void fenZentrieren(HWND window);
// Removes and restores the caption close box: without it every close request is refused.
void disableCaptionExit(HWND window);
void enableCaptionExit(HWND window);
// Pixel size of a text in the control's font; (0, 0) when there is no control.
SIZE getTextSize(HWND control, const std::string& text);
