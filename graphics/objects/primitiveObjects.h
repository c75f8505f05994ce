// The draw objects for points, polylines, polygons, flood fills, pixel colours, ellipses, ellipse
// parts and rounded rectangles. Each is made by a method of Graphics with the method's arguments,
// drawn once through the device and destroyed; it only reads the context's state.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_OBJECTS
#error "graphics/objects/ is for targets that link mvk_graphics_objects"
#endif

#include "foundation/systemFunc.h"
#include "graphics/objectShape.h"

#include <cstdint>
#include <vector>

// One pixel in the line colour.
class ObjectPoint : public ObjectShape {
public:
    ObjectPoint(Graphics* g, double x, double y) : ObjectShape(g), _fX(x), _fY(y) {}
    void draw() override;
    double _fX, _fY;
};

// One pixel per row {x, y[, colour]}; a colour (code or colour object) holds for the later rows.
class ObjectPointGroup : public ObjectShape {
public:
    ObjectPointGroup(Graphics* g, Array points, const ArrayValue& dx, const ArrayValue& dy)
        : ObjectShape(g), _aPoints(std::move(points)), _fOffsetX(dx.numberOr(0.0)), _fOffsetY(dy.numberOr(0.0))
    {
    }
    void draw() override;
    Array _aPoints;
    double _fOffsetX, _fOffsetY;
};

// A polyline of vertex rows {x, y} with segment rows {x1, y1, x2, y2} of their own.
class ObjectLinienGroup : public ObjectShape {
public:
    ObjectLinienGroup(Graphics* g, Array points, const ArrayValue& dx, const ArrayValue& dy)
        : ObjectShape(g), _aPoints(std::move(points)), _fOffsetX(dx.numberOr(0.0)), _fOffsetY(dy.numberOr(0.0))
    {
    }
    void draw() override;
    Array _aPoints;
    double _fOffsetX, _fOffsetY;
};

// A closed polygon of rows {x, y}, filled by the fill code when the fill switch is 1.
class ObjectPolygon : public ObjectShape {
public:
    ObjectPolygon(Graphics* g, Array points, const ArrayValue& fill);
    void draw() override;
    Array _aPoints;
    std::uint16_t _wFill;
};

// A flood fill of the area of the start pixel's colour with the fill brush.
class ObjectFilling : public ObjectShape {
public:
    ObjectFilling(Graphics* g, double x, double y) : ObjectShape(g), _fX(x), _fY(y) {}
    void draw() override;
    double _fX, _fY;
};

// Reads the colour of one canvas pixel (0xFFFFFFFF when there is none).
class ObjectPointColor : public ObjectShape {
public:
    ObjectPointColor(Graphics* g, double x, double y) : ObjectShape(g), _fX(x), _fY(y) {}
    void draw() override;
    std::uint32_t getColor() const { return _nColor; }
    double _fX, _fY;
    std::uint32_t _nColor = 0xFFFFFFFFu;
};

// A whole ellipse in the box of twice the half axes around the reference point (device pixels).
class ObjectEllipse : public ObjectShape {
public:
    ObjectEllipse(Graphics* g, double x, double y, double rx, double ry, int fill = 0, int align = 10)
        : ObjectShape(g), _fX(x), _fY(y), _fRadiusX(rx), _fRadiusY(ry), _nFill(static_cast<std::uint32_t>(fill)),
          _nAlign(static_cast<std::uint32_t>(align))
    {
    }
    void draw() override;
    double _fX, _fY, _fRadiusX, _fRadiusY;
    std::uint32_t _nFill, _nAlign;
};

// A part of an ellipse between two bearings (degrees clockwise from the top): 0 an open arc,
// 1 a segment (chord), 2 a sector (pie); any other kind draws a segment.
class ObjectEllipsePart : public ObjectShape {
public:
    ObjectEllipsePart(Graphics* g, double x, double y, double rx, double ry, double startAngle, double endAngle,
                      int partKind = 2, int fill = 0, int align = 10)
        : ObjectShape(g), _fX(x), _fY(y), _fRadiusX(rx), _fRadiusY(ry), _fStartAngle(startAngle),
          _fEndAngle(endAngle), _nPartKind(static_cast<std::uint16_t>(partKind)),
          _wFill(static_cast<std::uint16_t>(fill)), _nAlign(static_cast<std::uint16_t>(align))
    {
    }
    void draw() override;
    double _fX, _fY, _fRadiusX, _fRadiusY, _fStartAngle, _fEndAngle;
    std::uint16_t _nPartKind, _wFill, _nAlign;
};

// A rectangle with corners rounded by an ellipse of the corner width and height (world units).
class ObjectRectangleRounded : public ObjectShape {
public:
    ObjectRectangleRounded(Graphics* g, double x, double y, double width, double height, double cornerWidth,
                           double cornerHeight, int fill = 0, int align = 0)
        : ObjectShape(g), _fX(x), _fY(y), _fWidth(width), _fHeight(height), _fCornerWidth(cornerWidth),
          _fCornerHeight(cornerHeight), _wFill(static_cast<std::uint16_t>(fill)),
          _nAlign(static_cast<std::uint16_t>(align))
    {
    }
    void draw() override;
    double _fX, _fY, _fWidth, _fHeight, _fCornerWidth, _fCornerHeight;
    std::uint16_t _wFill, _nAlign;
};
