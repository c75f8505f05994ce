/*
 * Holds the single process-wide copy of the window surface hooks; setting replaces both function
 * pointers at once.
 */
#include "platform/gdi/windowSurface_qt.h"

namespace {
// Both pointers stay null until gdiSetWindowSurfaceHooks is called.
WindowSurfaceHooks g_hooks;
}

void gdiSetWindowSurfaceHooks(const WindowSurfaceHooks& hooks) { g_hooks = hooks; }
const WindowSurfaceHooks& gdiWindowSurfaceHooks() { return g_hooks; }
