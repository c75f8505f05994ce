// OBJECTPOLYGON: a closed polygon through the rows' points, outlined and, when asked, filled
// (alternate filling).
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

#include <cstddef>
#include <memory_resource>
#include <new>

ObjectPolygon::ObjectPolygon(Graphics* g, Array points, const ArrayValue& fill)
    : ObjectShape(g), _aPoints(std::move(points)), _wFill(static_cast<std::uint16_t>(whole(fill.numberOr(0.0))))
{
}

void ObjectPolygon::draw()
{
    const Graphics& g = *_oGraphics;
    // An empty array draws nothing; a single point is refused by Polygon.
    if (!_aPoints || _aPoints->empty())
        return;
    // The points of a small polygon live on the stack; a larger one's go to the heap.
    alignas(std::max_align_t) std::byte scratch[1024];
    std::pmr::monotonic_buffer_resource arena(scratch, sizeof scratch);
    std::pmr::vector<POINT> pts(&arena);
    try {
        pts.reserve(_aPoints->size() + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (const ArrayValue& rowValue : *_aPoints) {
        if (!rowValue.isArray())
            continue;
        const std::vector<ArrayValue>& row = *std::get<Array>(rowValue.v);
        if (row.size() < 2 || !row[0].isNumber() || !row[1].isNumber())
            continue;
        pts.push_back(objectrules::toDevice(g, std::get<double>(row[0].v), std::get<double>(row[1].v)));
    }
    if (pts.empty())
        return;
    if (pts.back().x != pts.front().x || pts.back().y != pts.front().y)
        pts.push_back(pts.front());
    objectrules::drawFigure(*this, g, _wFill == 1,
                            [&](HDC dc) { Polygon(dc, pts.data(), static_cast<int>(pts.size())); });
}
