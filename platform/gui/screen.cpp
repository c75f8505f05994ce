/*
 * Answers screen queries from a list of rectangles when one is set, otherwise from the toolkit's
 * screens; every query checks that list first, and SetScreenConfiguration replaces it.
 */
#include "platform/gui/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {
std::vector<RECT>& overrideScreens()
{
    static std::vector<RECT> screens;
    return screens;
}

RECT rectOf(const QRect& r)
{
    // Right and bottom are exclusive edges: left 0 and width 1920 give right 1920.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
} // namespace

RECT PrimaryScreenArea()
{
    if (!overrideScreens().empty())
        return overrideScreens().front();
    const QScreen* s = QGuiApplication::primaryScreen();
    // A missing primary screen gives an all-zero rectangle.
    return s == nullptr ? RECT{} : rectOf(s->geometry());
}

RECT VirtualScreenArea()
{
    // The virtual area is the bounding box of all the rectangles: {0,0,1920,1080} and
    // {1920,0,3200,1024} give {0,0,3200,1080}.
    if (!overrideScreens().empty()) {
        RECT all = overrideScreens().front();
        for (const RECT& r : overrideScreens()) {
            all.left = std::min(all.left, r.left);
            all.top = std::min(all.top, r.top);
            all.right = std::max(all.right, r.right);
            all.bottom = std::max(all.bottom, r.bottom);
        }
        return all;
    }
    const QScreen* s = QGuiApplication::primaryScreen();
    return s == nullptr ? RECT{} : rectOf(s->virtualGeometry());
}

int MonitorCount()
{
    if (!overrideScreens().empty())
        return static_cast<int>(overrideScreens().size());
    return static_cast<int>(QGuiApplication::screens().size());
}

void SetScreenConfiguration(const std::vector<RECT>& screens)
{
    overrideScreens() = screens;
}
