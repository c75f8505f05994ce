// The draw objects of the graphics kit core. Each is made by a method of Graphics with the context
// and the operation's arguments, drawn once through the device and destroyed.
#pragma once

#include "graphics/objectShape.h"

#include <optional>
#include <string>

// Builds the backing bitmap of a screen window (pass 1 only).
class ObjectRefreshBmpGen : public ObjectShape {
public:
    explicit ObjectRefreshBmpGen(Graphics* g) : ObjectShape(g) {}
    void draw() override;
};

// Copies an area of the backing bitmap back to the window (pass 1 only).
class ObjectRefreshBmp : public ObjectShape {
public:
    ObjectRefreshBmp(Graphics* g, const BoundingBox& area) : ObjectShape(g), _oArea(area) {}
    void draw() override;
    BoundingBox _oArea;
};

class ObjectRectangle : public ObjectShape {
public:
    ObjectRectangle(Graphics* g, double x, double y, double widthOrX2, double heightOrY2, int fill, int align,
                    int corners)
        : ObjectShape(g), _fPosX(x), _fPosY(y), _fWidth(widthOrX2), _fHeight(heightOrY2),
          _nFill(static_cast<std::uint16_t>(fill)), _nAlign(static_cast<std::uint16_t>(align)),
          _nCorners(static_cast<std::uint16_t>(corners))
    {
    }
    void draw() override;
    double _fPosX, _fPosY, _fWidth, _fHeight;
    std::uint16_t _nFill, _nAlign, _nCorners;
};

class ObjectLine : public ObjectShape {
public:
    ObjectLine(Graphics* g, double x1, double y1, double x2, double y2)
        : ObjectShape(g), _fPosX(x1), _fPosY(y1), _fPosX2(x2), _fPosY2(y2)
    {
    }
    void draw() override;
    double _fPosX, _fPosY, _fPosX2, _fPosY2;
};

// Selects a clip rectangle; draws itself through the device while it is constructed.
class ObjectClipRegion : public ObjectShape {
public:
    ObjectClipRegion(Graphics* g, GraphicsDevice* device, double x, double y, double width, double height, int world,
                     int align);
    void draw() override;
    GraphicsDevice* _oClipDevice;
    double _fPosX, _fPosY, _fWidth, _fHeight;
    std::uint32_t _nWorld, _nAlign;
};

// Removes the clip of the device and of the backing bitmap; draws itself when it is made.
class ObjectClipNone : public ObjectShape {
public:
    ObjectClipNone(Graphics* g, GraphicsDevice* device);
    void draw() override;
};

class ObjectEraseCanvas : public ObjectShape {
public:
    explicit ObjectEraseCanvas(Graphics* g) : ObjectShape(g) {}
    void draw() override;
};

class ObjectGradientCanvas : public ObjectShape {
public:
    ObjectGradientCanvas(Graphics* g, std::optional<double> intensity, std::optional<int> direction)
        : ObjectShape(g), _nDirection(static_cast<std::uint16_t>(direction.value_or(0))),
          _fIntensity(intensity.value_or(6.0))
    {
    }
    void draw() override;
    std::uint16_t _nDirection;
    double _fIntensity;
};

class ObjectString : public ObjectShape {
public:
    ObjectString(Graphics* g, double x, double y, std::string text, std::optional<int> align = {},
                 std::optional<int> backMode = {}, bool measure = false)
        : ObjectShape(g), _fPosX(x), _fPosY(y), _cText(std::move(text)),
          _nAlign(static_cast<std::uint16_t>(align.value_or(0))),
          _nBackMode(static_cast<std::uint16_t>(backMode.value_or(10))), _lMeasure(measure)
    {
    }
    void draw() override;
    double _fPosX, _fPosY;
    std::string _cText;
    std::uint16_t _nAlign, _nBackMode;
    bool _lMeasure;
    double _fWeite = 0.0;
    double _fHoehe = 0.0;
};

class ObjectSpotCanvas : public ObjectShape {
public:
    ObjectSpotCanvas(Graphics* g, std::optional<double> intensity, std::optional<int> mode)
        : ObjectShape(g), _nMode(static_cast<std::uint16_t>(mode.value_or(7))), _fIntensity(intensity.value_or(6.0))
    {
    }
    void draw() override;
    std::uint16_t _nMode;
    double _fIntensity;
};

class ObjectFrameCanvas : public ObjectShape {
public:
    explicit ObjectFrameCanvas(Graphics* g) : ObjectShape(g) {}
    void draw() override;
};

// Marker symbols 1 to 10 at device point (x, y) with the selected pen and brush: rx and ry the
// half sizes, dx and dy the half sizes along the diagonals; symbol 1 is one pixel in pixelColour.
// Shared by the single marker and the marker group; any other symbol draws as 10.
void drawMarkerSymbol(HDC dc, long symbol, LONG x, LONG y, LONG rx, LONG ry, LONG dx, LONG dy, COLORREF pixelColour);

class ObjectMarker : public ObjectShape {
public:
    ObjectMarker(Graphics* g, double x, double y) : ObjectShape(g), _fPosX(x), _fPosY(y) {}
    void draw() override;
    double _fPosX, _fPosY;
};
