// The drawing context's methods for points, polylines, polygons, flood fills, pixel colours,
// ellipses, ellipse parts and rounded rectangles: each makes its object, has the device draw it
// and destroys it.
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

Graphics& Graphics::paintPoint(double x, double y)
{
    // Each method builds its object on the stack and returns run's result, so the calls can be
    // chained.
    ObjectPoint o(this, x, y);
    return run(o);
}

Graphics& Graphics::paintPointGroup(const Array& points, const ArrayValue& dx, const ArrayValue& dy)
{
    ObjectPointGroup o(this, points, dx, dy);
    return run(o);
}

Graphics& Graphics::paintLineGroup(const Array& points, const ArrayValue& dx, const ArrayValue& dy)
{
    ObjectLinienGroup o(this, points, dx, dy);
    return run(o);
}

Graphics& Graphics::paintPolygon(const Array& points, const ArrayValue& fill)
{
    ObjectPolygon o(this, points, fill);
    return run(o);
}

Graphics& Graphics::paintFloodFill(double x, double y)
{
    // Device type 1 gets no flood fill: the call returns without drawing.
    if (getDeviceType() == 1)
        return *this;
    ObjectFilling o(this, x, y);
    return run(o);
}

std::uint32_t Graphics::getPointColor(double x, double y)
{
    // Without the window's backing memory DC there is no pixel to read, and 0xFFFFFFFF reports
    // that, as it does when the object reads nothing.
    if (!_pRefreshMemDc)
        return 0xFFFFFFFFu;
    ObjectPointColor o(this, x, y);
    // The object goes straight to the device and is destroyed by hand, so its colour can be read
    // between drawing and destroying.
    if (_oDevice)
        _oDevice->draw(o);
    const std::uint32_t color = o.getColor();
    o.destroy();
    return color;
}

Graphics& Graphics::paintEllipse(double x, double y, double rx, double ry, int fill, int align)
{
    ObjectEllipse o(this, x, y, rx, ry, fill, align);
    return run(o);
}

Graphics& Graphics::paintEllipseCurve(double x, double y, double rx, double ry, double startAngle, double endAngle,
                                      int align)
{
    // Kind 0 with no fill gives an open arc. The segment and sector methods below pass kinds 1 and
    // 2 with the caller's fill.
    ObjectEllipsePart o(this, x, y, rx, ry, startAngle, endAngle, 0, 0, align);
    return run(o);
}

Graphics& Graphics::paintEllipseSegment(double x, double y, double rx, double ry, double startAngle, double endAngle,
                                        int fill, int align)
{
    ObjectEllipsePart o(this, x, y, rx, ry, startAngle, endAngle, 1, fill, align);
    return run(o);
}

Graphics& Graphics::paintEllipseSector(double x, double y, double rx, double ry, double startAngle, double endAngle,
                                       int fill, int align)
{
    ObjectEllipsePart o(this, x, y, rx, ry, startAngle, endAngle, 2, fill, align);
    return run(o);
}

Graphics& Graphics::paintRectangleRounded(double x, double y, double width, double height, double cornerWidth,
                                          double cornerHeight, int fill, int align)
{
    ObjectRectangleRounded o(this, x, y, width, height, cornerWidth, cornerHeight, fill, align);
    return run(o);
}
