// Private to the platform layer (may include Qt; never included by program code).
// The gui layer owns windows and the surface image each window shows in its paint event; the gdi
// layer draws into those images through window DCs (GetDC, BeginPaint). The gui layer installs
// these hooks once at start; without them a window DC is a null DC (every call a no-op).
#pragma once

#include "platform/sys/wintypes.h"

class QImage;

struct WindowSurfaceHooks {
    // The client-area surface image of the window, or null when it has none.
    QImage* (*surface)(HWND window) = nullptr;
    // The given area of the surface changed (null: all of it): the window schedules a repaint.
    void (*changed)(HWND window, const RECT* area) = nullptr;
};

void gdiSetWindowSurfaceHooks(const WindowSurfaceHooks& hooks);
const WindowSurfaceHooks& gdiWindowSurfaceHooks();
