// The device box of an ellipse: twice the half axes in pixels, placed by its reference point.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_OBJECTS
#error "graphics/objects/ is for targets that link mvk_graphics_objects"
#endif

#include "platform/gdi/gdi.h"

#include <cstdint>

class Graphics;

// Half axes whole(r * factor), no offset; the world point mapped to its device pixel and moved
// from the named reference point (alignment code, 0 none) to the box's lower-left corner. The box
// runs from (left, top) = that corner to (right, bottom) = the corner plus twice the half axes.
RECT ellipseBox(Graphics& g, double x, double y, double rx, double ry, std::uint32_t align);
