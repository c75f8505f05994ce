// OBJECTLINIENGROUP: a polyline through the vertex rows, with segment rows drawn on their own.
#include "graphics/objects/objectRules.h"
#include "graphics/objects/primitiveObjects.h"
#include "graphics/graphics.h"

namespace {
// One converted row: a vertex (the next point of the polyline) or a segment of its own.
struct LineRow {
    // True for a row of four numbers, drawn alone from a to b. False for a vertex, where only a is
    // used.
    bool segment;
    POINT a;
    POINT b;
};

// Only the first n elements are checked, so the caller must ensure the row has at least n.
bool allNumbers(const std::vector<ArrayValue>& row, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!row[i].isNumber())
            return false;
    return true;
}

double num(const std::vector<ArrayValue>& row, std::size_t i) { return std::get<double>(row[i].v); }
} // namespace

void ObjectLinienGroup::draw()
{
    const Graphics& g = *_oGraphics;
    if (!_aPoints || _aPoints->empty())
        return;
    std::vector<LineRow> rows;
    rows.reserve(_aPoints->size());
    for (const ArrayValue& rowValue : *_aPoints) {
        if (!rowValue.isArray())
            continue;
        const std::vector<ArrayValue>& row = *std::get<Array>(rowValue.v);
        // A row of four or more elements whose first four are not all numbers is dropped rather
        // than read as a vertex. Elements beyond four are ignored.
        if (row.size() >= 4 && allNumbers(row, 4)) {
            rows.push_back(LineRow{true, objectrules::toDevice(g, num(row, 0), num(row, 1), _fOffsetX, _fOffsetY),
                                   objectrules::toDevice(g, num(row, 2), num(row, 3), _fOffsetX, _fOffsetY)});
        } else if (row.size() >= 2 && row.size() < 4 && allNumbers(row, 2)) {
            rows.push_back(LineRow{false, objectrules::toDevice(g, num(row, 0), num(row, 1), _fOffsetX, _fOffsetY), {}});
        }
    }
    if (rows.empty())
        return;
    objectrules::drawLine(*this, g, [&](HDC dc) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const LineRow& r = rows[i];
            // LineTo leaves the current position at b, so a vertex that follows a segment is
            // joined from the segment's end.
            if (r.segment) {
                MoveToEx(dc, r.a.x, r.a.y, nullptr);
                LineTo(dc, r.b.x, r.b.y);
            } else if (i == 0) {
                MoveToEx(dc, r.a.x, r.a.y, nullptr);
            } else {
                LineTo(dc, r.a.x, r.a.y);
            }
        }
    });
}
