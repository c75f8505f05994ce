// OBJECTELLIPSEPART: an open arc, a segment or a sector of an ellipse between two bearings.
#include "graphics/objects/ellipseBox.h"
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

#include <cmath>

RECT ellipseBox(Graphics& g, double x, double y, double rx, double ry, std::uint32_t align)
{
    const LONG a = whole(rx * g._fFactorX);
    const LONG b = whole(ry * g._fFactorY);
    const POINT p = objectrules::toDevice(g, x, y);
    const LONG w = 2 * a, h = 2 * b;
    double px = p.x, py = p.y;
    if (align != 0)
        g.getOriginPoint(px, py, w, h, static_cast<int>(align));
    const LONG left = whole(px), bottom = whole(py);
    return RECT{left, bottom, left + w, bottom + h};
}

namespace {
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// The end of the fixed 1000-pixel radial of a bearing (degrees clockwise from the top).
POINT radialPoint(LONG cx, LONG cy, double bearing)
{
    const double t = bearing / kRadToDeg;
    return POINT{cx + whole(1000.0 * std::sin(t)), cy + whole(1000.0 * std::cos(t))};
}

LONG halfDown(LONG v) { return static_cast<LONG>(std::floor(v / 2.0)); }
} // namespace

void ObjectEllipsePart::draw()
{
    Graphics& g = *_oGraphics;
    const RECT box = ellipseBox(g, _fX, _fY, _fRadiusX, _fRadiusY, _nAlign);
    const LONG cx = box.left + halfDown(box.right - box.left);
    const LONG cy = box.top + halfDown(box.bottom - box.top);
    const POINT s = radialPoint(cx, cy, _fStartAngle);
    const POINT e = radialPoint(cx, cy, _fEndAngle);
    // An arc is never filled.
    const bool filled = objectrules::curvedFigureFilled(g, _wFill == 1 && _nPartKind != 0);
    objectrules::drawFigure(*this, g, filled, [&](HDC dc) {
        // The platform runs counter-clockwise on the screen from its start to its end point; handing
        // the end bearing over as its start makes the figure run clockwise from start to end bearing
        // on the kit's upward canvas.
        switch (_nPartKind) {
        case 0:
            Arc(dc, box.left, box.top, box.right, box.bottom, e.x, e.y, s.x, s.y);
            break;
        case 2:
            Pie(dc, box.left, box.top, box.right, box.bottom, e.x, e.y, s.x, s.y);
            break;
        default:
            Chord(dc, box.left, box.top, box.right, box.bottom, e.x, e.y, s.x, s.y);
            break;
        }
    });
}
