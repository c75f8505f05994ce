// The few shapes the charts draw besides lines, rectangles and texts: a filled polygon, a polyline
// through many points, and a pie sector. Each is one draw object run through the device.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_CHARTS
#error "graphics/charts/ is for targets that link mvk_graphics_charts"
#endif

#include "graphics/graphics.h"

#include <vector>

struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
};

namespace chartdraw {
// A polygon filled with the fill colour and fill code and outlined with the line pen.
void polygon(Graphics& g, const std::vector<WorldPoint>& points);
// One polyline through the points with the context's line pen.
void polyline(Graphics& g, const std::vector<WorldPoint>& points);
// A filled pie sector of radius r around (cx, cy) from angle a1 to a2 (degrees, 0 up, 90 right),
// outlined with the line colour.
void sector(Graphics& g, double cx, double cy, double r, double a1, double a2);
} // namespace chartdraw
