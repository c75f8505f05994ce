// Kit utility functions.
#include "graphics/graphicsUtil.h"

#include "platform/gdi/gdi.h"

std::uint16_t GNVOVERSION = 0;

namespace {
// The runtime this program is built on identifies itself as version 2.8.
constexpr const char* kRuntimeVersion = "2.8";
} // namespace

double GETGRAPHICSVERSION() { return 12.05; }

std::uint16_t versionCodeOf(const std::string& text)
{
    static const std::pair<const char*, std::uint16_t> codes[] = {
        {"2.0", 20}, {"2.5", 25}, {"2.6", 26}, {"2.7", 27}, {"2.8", 28}};
    for (const auto& [key, code] : codes)
        if (text.find(key) != std::string::npos)
            return code;
    return 27;
}

std::uint16_t GETVOVERSION()
{
    GNVOVERSION = versionCodeOf(kRuntimeVersion);
    return GNVOVERSION;
}

void INITFUNCTION() { GETVOVERSION(); }

LONG GETMONITORWIDTH() { return gdiMonitorArea().cx; }

LONG GETMONITORHEIGHT() { return gdiMonitorArea().cy; }

bool CONTROLSHARESAREA(POINT origin, SIZE size, const BoundingBox& area)
{
    RECT a{area.Left(), area.Bottom(), area.Right(), area.Top()};
    RECT c{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    RECT out;
    return IntersectRect(&out, &a, &c) != FALSE;
}
