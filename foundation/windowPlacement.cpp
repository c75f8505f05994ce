// Placing windows.
#include "foundation/windowPlacement.h"

#include "platform/gui/winapi.h"

#include <algorithm>

namespace {

struct Area {
    int width = 0;
    int height = 0;
};

// The frame a window is placed in is its owner's canvas or, with no owner, the whole monitor area
// from getMonitorWidth and getMonitorHeight.
Area areaOf(HWND window)
{
    HWND owner = GetPlacementOwner(window);
    if (owner == nullptr)
        return {getMonitorWidth(), getMonitorHeight()};
    RECT r;
    GetCanvasRect(owner, &r);
    return {r.right - r.left, r.bottom - r.top};
}

// Outer size of the window; if GetWindowRect fails, the size is 0 by 0.
SIZE sizeOf(HWND window)
{
    RECT r;
    if (!GetWindowRect(window, &r))
        return {};
    return {r.right - r.left, r.bottom - r.top};
}

// Moves the window's lower-left corner to (x, y) of its owner's canvas (y upward), or of the primary
// screen for a window without an owner: the frame in which the window reports its origin.
void setOrigin(HWND window, int x, int y)
{
    SetWindowOrigin(window, x, y);
}

} // namespace

int getFirstMonitorWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int getFirstMonitorHeight() { return GetSystemMetrics(SM_CYSCREEN); }
// With more than one monitor, uses the virtual screen spanning all of them instead of the primary
// screen alone.
int getMonitorWidth()
{
    return GetSystemMetrics(SM_CMONITORS) > 1 ? GetSystemMetrics(SM_CXVIRTUALSCREEN) : GetSystemMetrics(SM_CXSCREEN);
}
int getMonitorHeight()
{
    return GetSystemMetrics(SM_CMONITORS) > 1 ? GetSystemMetrics(SM_CYVIRTUALSCREEN) : GetSystemMetrics(SM_CYSCREEN);
}

// The result uses right and bottom for width and height, not for corners. The top-based y is
// converted with the requested height, before that height is clamped. For example, an area of 800
// by 600 with x 750, y 10, width 200 and height 50 gives width 200, height 100 (the minimum), and
// x 600 (800 - 200), y 10.
RECT placeInArea(int areaWidth, int areaHeight, int x, int y, int width, int height, bool yFromTop)
{
    if (yFromTop)
        y = areaHeight - height - y;
    width = std::min(std::max(width, 100), areaWidth);
    height = std::min(std::max(height, 100), areaHeight);
    x = std::min(std::max(x, 0), areaWidth - width);
    y = std::min(std::max(y, 0), areaHeight - height);
    return RECT{x, y, width, height};
}

void fenAufFenPositionieren(HWND window, int x, int y, int width, int height, bool yFromTop)
{
    if (window == nullptr)
        return;
    SIZE current = sizeOf(window);
    // A negative width or height keeps the window's current size in that dimension.
    if (width < 0)
        width = current.cx;
    if (height < 0)
        height = current.cy;
    Area area = areaOf(window);
    RECT p = placeInArea(area.width, area.height, x, y, width, height, yFromTop);
    // The size is set before the origin: SWP_NOMOVE keeps the top-left corner, so resizing after
    // the origin was set would move the lower-left corner again.
    SetWindowPos(window, nullptr, 0, 0, p.right, p.bottom, SWP_NOMOVE | SWP_NOZORDER);
    setOrigin(window, p.left, p.top);
}

// Centres on the owner's outer size, or the primary screen, less one caption height. For example,
// for a 200 by 100 window on an 800 by 600 owner with a caption height of 20, cx is 400 and cy is
// 290, so the lower-left origin is (300, 240).
void fenAufFenZentrieren(HWND window)
{
    if (window == nullptr)
        return;
    SIZE s = sizeOf(window);
    HWND owner = GetPlacementOwner(window);
    int cx = 0;
    int cy = 0;
    if (owner == nullptr) {
        cx = getFirstMonitorWidth() / 2;
        cy = (getFirstMonitorHeight() - GetSystemMetrics(SM_CYCAPTION)) / 2;
    } else {
        SIZE o = sizeOf(owner);
        cx = o.cx / 2;
        cy = (o.cy - GetSystemMetrics(SM_CYCAPTION)) / 2;
    }
    setOrigin(window, cx - s.cx / 2, cy - s.cy / 2);
}

// Unlike fenAufFenZentrieren, this ignores any owner and the caption. It moves the window's
// top-left corner in screen coordinates with MoveWindow and does not repaint.
void fenZentrieren(HWND window)
{
    if (window == nullptr)
        return;
    SIZE s = sizeOf(window);
    MoveWindow(window, getFirstMonitorWidth() / 2 - s.cx / 2, getFirstMonitorHeight() / 2 - s.cy / 2, s.cx, s.cy,
               FALSE);
}

// Clearing WS_SYSMENU removes the system menu, and with it the caption's close button.
void disableCaptionExit(HWND window) { SetWindowStyleBits(window, WS_SYSMENU, FALSE); }
void enableCaptionExit(HWND window) { SetWindowStyleBits(window, WS_SYSMENU, TRUE); }

SIZE getTextSize(HWND control, const std::string& text)
{
    SIZE s{};
    // A failed measurement gives 0 by 0.
    if (!GetWindowTextExtent(control, text, &s))
        return SIZE{};
    return s;
}
