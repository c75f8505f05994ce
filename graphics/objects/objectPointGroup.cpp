// OBJECTPOINTGROUP: one pixel per row of a point array, each in the colour last named.
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"
#include "graphics/graphicsUtil.h"

namespace {
struct ColoredPixel {
    POINT at;
    COLORREF color;
};
} // namespace

void ObjectPointGroup::draw()
{
    const Graphics& g = *_oGraphics;
    if (!_aPoints || _aPoints->empty())
        return;
    // The work table: device point and colour per row; the caller's array stays as it is.
    std::vector<ColoredPixel> pixels;
    pixels.reserve(_aPoints->size());
    COLORREF current = g._nLineColor;
    for (const ArrayValue& rowValue : *_aPoints) {
        if (!rowValue.isArray())
            continue; // not a point row: nothing to draw for it
        const std::vector<ArrayValue>& row = *std::get<Array>(rowValue.v);
        if (row.size() < 2 || !row[0].isNumber() || !row[1].isNumber())
            continue;
        if (row.size() > 2 && isColorValue(row[2]))
            current = colorValueRgb(row[2]);
        pixels.push_back(ColoredPixel{
            objectrules::toDevice(g, std::get<double>(row[0].v), std::get<double>(row[1].v), _fOffsetX, _fOffsetY),
            current});
    }
    for (int pass = 1; pass <= 2; ++pass) {
        HDC dc = selectDrawDc(pass);
        if (!dc)
            break;
        const int oldRop = SetROP2(dc, g._nRasterMode);
        for (const ColoredPixel& p : pixels)
            SetPixelV(dc, p.at.x, p.at.y, p.color);
        SetROP2(dc, oldRop);
    }
}
