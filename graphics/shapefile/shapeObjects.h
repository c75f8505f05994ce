// The device-pixel draw objects of shape painting and the cross marker. The polygon and line objects
// draw a caller's buffer of points already in device pixels with one GDI call (all parts of a record
// at once in the group objects); they neither copy nor free the buffers. The cross marks one world
// point with five pixels.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_SHAPEFILE
#error "graphics/shapefile/ is for targets that link mvk_graphics_shapefile"
#endif

#include "graphics/objectShape.h"

#include <cstdint>

class ObjectPolygonDev : public ObjectShape {
public:
    ObjectPolygonDev(Graphics* g, const POINT* points, int count, std::uint16_t fill = 0)
        : ObjectShape(g), _pPoints(points), _nPoints(count), _wFill(fill)
    {
    }
    void draw() override;
    void destroy()
    {
        ObjectShape::destroy();
        _pPoints = nullptr;
    }
    const POINT* _pPoints;
    std::int32_t _nPoints;
    std::uint16_t _wFill;
};

class ObjectPolygonGroupDev : public ObjectShape {
public:
    ObjectPolygonGroupDev(Graphics* g, const POINT* points, const int* counts, int parts, std::uint16_t fill = 0)
        : ObjectShape(g), _pPoints(points), _pCounts(counts), _nParts(parts), _wFill(fill)
    {
    }
    void draw() override;
    void destroy()
    {
        ObjectShape::destroy();
        _pPoints = nullptr;
        _pCounts = nullptr;
    }
    const POINT* _pPoints;
    const int* _pCounts;
    std::int32_t _nParts;
    std::uint16_t _wFill;
};

// The line objects keep the fill switch they are given and never read it.
class ObjectLineDev : public ObjectShape {
public:
    ObjectLineDev(Graphics* g, const POINT* points, int count, std::uint16_t fill = 0)
        : ObjectShape(g), _pPoints(points), _nPoints(count), _wFill(fill)
    {
    }
    void draw() override;
    void destroy()
    {
        ObjectShape::destroy();
        _pPoints = nullptr;
    }
    const POINT* _pPoints;
    std::int32_t _nPoints;
    std::uint16_t _wFill;
};

class ObjectLineGroupDev : public ObjectShape {
public:
    ObjectLineGroupDev(Graphics* g, const POINT* points, const DWORD* counts, std::uint32_t parts, std::uint16_t fill = 0)
        : ObjectShape(g), _pPoints(points), _pCounts(counts), _nParts(parts), _wFill(fill)
    {
    }
    void draw() override;
    void destroy()
    {
        ObjectShape::destroy();
        _pPoints = nullptr;
        _pCounts = nullptr;
    }
    const POINT* _pPoints;
    const DWORD* _pCounts;
    std::uint32_t _nParts;
    std::uint16_t _wFill;
};

class ObjectCross : public ObjectShape {
public:
    ObjectCross(Graphics* g, double x, double y)
        : ObjectShape(g), _fX(x), _fY(y)
    {
    }
    void draw() override;
    // The point in the kit's 64-bit number: map coordinates (metres of a projection) keep their
    // pixel at any zoom.
    double _fX = 0.0;
    double _fY = 0.0;
};
