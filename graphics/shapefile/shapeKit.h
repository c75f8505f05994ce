// What shape painting takes from the rest of the kit, in one place: single pixels and pixel groups,
// the random source of the random colours, the integer part, and keeping and putting back the clip.
#pragma once

#include "graphics/shapefile/shapeFile.h"

#include <cstdint>
#include <vector>

// One pixel in the line colour at a world point (the context's raster mode).
void shapePaintPoint(Graphics& g, double x, double y);
// One pixel in the line colour per row {x, y} (world units).
void shapePaintPointGroup(Graphics& g, const std::vector<ShapeXY>& rows);

// Seeds the random source from the clock (once per process, by the caller); next: 0 <= r < 1.
void shapeRandomSeed();
double shapeRandomNext();
// The integer part toward zero.
double shapeInteg(double n);

// The clip a paint replaces, and putting it back afterwards.
struct ShapeClip {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
ShapeClip keepShapeClip(const Graphics& g);
void restoreShapeClip(Graphics& g, const ShapeClip& clip);
