// The pixels shape painting sets for point and multipoint records, in one place.
#pragma once

#include "graphics/shapefile/shapeFile.h"

#include <cstdint>
#include <vector>

// One pixel in the line colour at a world point (the context's raster mode).
void shapePaintPoint(Graphics& g, double x, double y);
// One pixel in the line colour per row {x, y} (world units).
void shapePaintPointGroup(Graphics& g, const std::vector<ShapeXY>& rows);

