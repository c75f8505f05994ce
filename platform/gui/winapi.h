// Window placement on real top-level and child windows, spelled as Win32 spells it. Rectangles are
// Windows rectangles: top left origin, y downward; a top-level window's rectangle is its outer
// (framed) rectangle in screen coordinates, a child window's its rectangle in its parent's client
// area. A null or unknown handle makes every call fail harmlessly.
#pragma once

#include "platform/sys/wintypes.h"

#include <string>

// GetSystemMetrics indices.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// SetWindowPos places: at the top or the bottom of the window order (insertAfter), or below the
// window given.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_BOTTOM = reinterpret_cast<HWND>(1);

// Window style bits the program switches.
constexpr LONG WS_SYSMENU = 0x00080000;
constexpr LONG WS_MINIMIZEBOX = 0x00020000;

int GetSystemMetrics(int index);

BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The window's canvas: its client area without the menu bar, tool bar and status bar it holds, in
// client coordinates.
BOOL GetCanvasRect(HWND hwnd, RECT* rect);
// Puts the window's lower-left corner at (x, y), y upward, in its owner's canvas, or for a window
// without an owner in the primary screen: the frame in which the window reports its origin.
BOOL SetWindowOrigin(HWND hwnd, int x, int y);
// Without SWP_NOZORDER the window goes to the top of the window order (HWND_TOP), to its bottom
// (HWND_BOTTOM) or right below the sibling window insertAfter; SWP_SHOWWINDOW / SWP_HIDEWINDOW show or
// hide it. A top-level window shown or raised by the call is activated unless SWP_NOACTIVATE is set:
// with it, the active window and its focus widget stay as they are.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// TRUE when the window was visible before. SW_SHOWNOACTIVATE and SW_SHOWNA show the window without
// activating it.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsIconic(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
// The window a window is placed in: the parent of a child window, the owner of an owned top-level
// window; null for a window of its own on the screen.
HWND GetPlacementOwner(HWND hwnd);

// The caption boxes: without WS_SYSMENU the window refuses every close request (caption close box,
// Alt+F4, close()), without WS_MINIMIZEBOX it refuses to be minimised. Top-level windows start
// with both bits set.
LONG GetWindowStyleBits(HWND hwnd);
void SetWindowStyleBits(HWND hwnd, LONG bits, BOOL on);

// Pixel size of a text in the window's font (a control's own font for a control).
BOOL GetWindowTextExtent(HWND hwnd, const std::string& text, SIZE* size);
