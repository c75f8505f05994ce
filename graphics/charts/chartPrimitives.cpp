// The charts' polygon, polyline and pie sector. Polygons and sectors go through the kit's polygon
// and ellipse-sector objects. The polyline of a line chart can hold a hundred thousand points: it
// is drawn by a draw object of its own that draws as the line group does (the geometric line pen,
// one line from point to point) without first building a point array of rows.
#include "graphics/charts/chartPrimitives.h"

#include "graphics/objects/objectRules.h"

namespace {

Array rowsOf(const std::vector<WorldPoint>& points)
{
    auto a = std::make_shared<std::vector<ArrayValue>>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto row = std::make_shared<std::vector<ArrayValue>>(2);
        (*row)[0].v = points[i].x;
        (*row)[1].v = points[i].y;
        (*a)[i].v = std::move(row);
    }
    return a;
}

class ChartPolyline : public ObjectShape {
public:
    ChartPolyline(Graphics* g, const std::vector<WorldPoint>& points) : ObjectShape(g)
    {
        pts_.reserve(points.size());
        for (const WorldPoint& p : points)
            pts_.push_back(objectrules::toDevice(*g, p.x, p.y));
    }
    void draw() override
    {
        // The first point alone is a line of zero length, which draws nothing.
        if (pts_.size() < 2)
            return;
        objectrules::drawLine(*this, *_oGraphics,
                              [&](HDC dc) { Polyline(dc, pts_.data(), static_cast<int>(pts_.size())); });
    }

private:
    std::vector<POINT> pts_;
};

} // namespace

namespace chartdraw {

void polygon(Graphics& g, const std::vector<WorldPoint>& points) { g.paintPolygon(rowsOf(points), 1); }

void polyline(Graphics& g, const std::vector<WorldPoint>& points)
{
    ChartPolyline o(&g, points);
    g.run(o);
}

void sector(Graphics& g, double cx, double cy, double r, double a1, double a2)
{
    g.paintEllipseSector(cx, cy, r, r, a1, a2, 1, 10);
}

} // namespace chartdraw
