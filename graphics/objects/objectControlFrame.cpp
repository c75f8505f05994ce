// GRAPHICS:PAINTCONTROL: a rounded rectangle, an ellipse, a circle or a star around a control on a
// screen window's canvas, drawn in pixels with the context's current line and fill state.
#include "graphics/drawingState.h"
#include "graphics/graphics.h"
#include "platform/gui/window.h"

#include <algorithm>
#include <cmath>

Graphics& Graphics::paintControl(const Window& control, int form, int fill)
{
    return paintControl(control.Origin(), control.Size(), form, fill);
}

Graphics& Graphics::paintControl(POINT origin, SIZE size, int form, int fill)
{
    if (!_oDevice || _oDevice->deviceType() != 0)
        return *this;
    // World units become pixels from the canvas origin for the call.
    const DrawingStateScope saved(*this);
    _nOriginX = _nOriginY = 0;
    _nOffsetX = _oOrigin.x;
    _nOffsetY = _oOrigin.y;
    _fFactorX = _fFactorY = 1.0;

    const double w = size.cx, h = size.cy;
    const double cx = origin.x + std::floor(w / 2), cy = origin.y + std::floor(h / 2);
    const double s45 = std::sin(45.0 / (180.0 / M_PI)), c30 = std::cos(30.0 / (180.0 / M_PI));
    switch (form) {
    case 0: {
        const LONG m = whole(std::min(w, h) / 2);
        paintRectangleRounded(cx, cy, whole(w - m + m / s45), whole(h - m + m / s45), m, m, fill, 10);
        break;
    }
    case 1:
        paintEllipse(cx, cy, whole((w / 2.0) / s45), whole((h / 2.0) / s45), fill, 10);
        break;
    case 2: {
        const LONG r = whole(std::max(w / 2.0, h / 2.0) / s45);
        paintEllipse(cx, cy, r, r, fill, 10);
        break;
    }
    case 3:
    case 4: {
        const int corners = form == 3 ? 12 : 24;
        const double step = form == 3 ? 30.0 : 15.0;
        const double r1 = std::max(w, h) * c30, r2 = (r1 / 2.0) / c30;
        // From straight above the centre at the long radius, clockwise.
        auto vertices = std::make_shared<std::vector<ArrayValue>>(corners);
        for (int i = 0; i < corners; ++i) {
            const double r = i % 2 == 0 ? r1 : r2;
            const double t = i * step / (180.0 / M_PI);
            auto row = std::make_shared<std::vector<ArrayValue>>(2);
            (*row)[0].v = cx + r * std::sin(t);
            (*row)[1].v = cy + r * std::cos(t);
            (*vertices)[static_cast<std::size_t>(i)].v = row;
        }
        paintPolygon(vertices, ArrayValue(fill));
        break;
    }
    default:
        break;
    }
    return *this;
}
