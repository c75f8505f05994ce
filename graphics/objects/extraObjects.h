// Draw objects of the kit's further drawing features: erased and saved areas, Bezier curves,
// gradient areas and ring text. Each is made by its method of Graphics, drawn once through the
// device (one pass for the device's DC, one for a screen window's backing bitmap) and destroyed.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_OBJECTS
#error "graphics/objects/ is for targets that link mvk_graphics_objects"
#endif

#include "foundation/systemFunc.h"
#include "graphics/objectShape.h"

#include <cstdint>
#include <string>
#include <vector>

// An area in world units with its reference point: the drawing context's pixels of it.
struct AreaPixels {
    LONG x, y, w, h; // lower-left corner and size in canvas pixels
};
AreaPixels areaPixels(Graphics& g, double x, double y, double width, double height, int align);

class ObjectEraseArea : public ObjectShape {
public:
    ObjectEraseArea(Graphics* g, double x, double y, double width, double height, int align)
        : ObjectShape(g), _fX(x), _fY(y), _fWidth(width), _fHeight(height), _nAlign(static_cast<std::uint16_t>(align))
    {
    }
    void draw() override;
    double _fX, _fY, _fWidth, _fHeight;
    std::uint16_t _nAlign;
};

class ObjectSavedArea : public ObjectShape {
public:
    ObjectSavedArea(Graphics* g, double x, double y, double width, double height, int align)
        : ObjectShape(g), _fX(x), _fY(y), _fWidth(width), _fHeight(height), _nAlign(static_cast<std::uint16_t>(align))
    {
    }
    void draw() override;
    double _fX, _fY, _fWidth, _fHeight;
    std::uint16_t _nAlign;
};

class ObjectBezier : public ObjectShape {
public:
    ObjectBezier(Graphics* g, Array points, bool smooth, int fill)
        : ObjectShape(g), _aPoints(std::move(points)), _wFill(static_cast<std::uint16_t>(fill)), _lSmooth(smooth)
    {
    }
    void draw() override;
    Array _aPoints; // the caller's rows, never changed
    std::uint16_t _wFill;
    bool _lSmooth;
};

class ObjectGradientArea : public ObjectShape {
public:
    ObjectGradientArea(Graphics* g, double x, double y, double width, double height, int align, double intensity,
                       int direction)
        : ObjectShape(g), _fX(x), _fY(y), _fWidth(width), _fHeight(height), _fIntensity(intensity),
          _nDirection(static_cast<std::uint16_t>(direction)), _nAlign(static_cast<std::uint16_t>(align))
    {
    }
    void draw() override;
    double _fX, _fY, _fWidth, _fHeight, _fIntensity;
    std::uint16_t _nDirection, _nAlign;
};

class ObjectStringRing : public ObjectShape {
public:
    ObjectStringRing(Graphics* g, double x, double y, double radius, double startAngle, int placement, int direction,
                     std::string text, int align)
        : ObjectShape(g), _fCenterX(x), _fCenterY(y), _fRadius(radius), _fStartAngle(startAngle),
          _cText(std::move(text)), _nAlign(static_cast<std::uint16_t>(align)),
          _nPlacement(static_cast<std::uint16_t>(placement)), _nDirection(static_cast<std::uint16_t>(direction))
    {
    }
    void draw() override;
    double _fCenterX, _fCenterY, _fRadius, _fStartAngle;
    std::string _cText;
    std::uint16_t _nAlign, _nPlacement, _nDirection;
};
