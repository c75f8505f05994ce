// OBJECTMARKERGROUP: one marker symbol of the context's marker style at every point of a list, each
// point in its own colour or in the colour of the nearest earlier point that has one.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_OBJECTS
#error "graphics/objects/ is for targets that link mvk_graphics_objects"
#endif

#include "foundation/systemFunc.h"
#include "graphics/objectShape.h"

#include <vector>

class ObjectMarkerGroup : public ObjectShape {
public:
    ObjectMarkerGroup(Graphics* g, std::vector<MarkerPoint> points, double dx, double dy)
        : ObjectShape(g), _aPoints(std::move(points)), _fOffsetX(dx), _fOffsetY(dy)
    {
    }
    void draw() override;

    // The rows of a point array ({x, y} or {x, y, colour}; a colour is a code of the colour table or
    // a colour object) as marker points. A row of more than three elements counts as a coloured row;
    // rows without two numbers are left out.
    static std::vector<MarkerPoint> fromArray(const Array& rows);

    std::vector<MarkerPoint> _aPoints;
    double _fOffsetX = 0.0;
    double _fOffsetY = 0.0;
};
