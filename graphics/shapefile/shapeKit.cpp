// The pixels of point and multipoint records (see shapeKit.h).
#include "graphics/shapefile/shapeKit.h"

#include "graphics/graphics.h"


namespace {

// Draws one pixel in the line colour for each {x, y} row, with the row mapped to device pixels as
// whole(value * factor) + offset on each axis. The pixels are computed once and then set on up to
// two device contexts from selectDrawDc, and a null context ends the passes early. Each context's
// raster mode is set from the graphics state and then restored.
class PixelGroup : public ObjectShape {
public:
    PixelGroup(Graphics* g, const std::vector<ShapeXY>& rows) : ObjectShape(g), _rows(rows) {}
    void draw() override
    {
        Graphics& g = *_oGraphics;
        std::vector<POINT> pixels(_rows.size());
        for (std::size_t i = 0; i < _rows.size(); ++i)
            pixels[i] = POINT{whole(_rows[i][0] * g._fFactorX) + g._nOffsetX, whole(_rows[i][1] * g._fFactorY) + g._nOffsetY};
        for (int pass = 1; pass <= 2; ++pass) {
            HDC dc = selectDrawDc(pass);
            if (!dc)
                break;
            const int oldRop = SetROP2(dc, g._nRasterMode);
            for (const POINT& p : pixels)
                SetPixelV(dc, p.x, p.y, g._nLineColor);
            SetROP2(dc, oldRop);
        }
    }

private:
    // Only a reference is held, so the rows must stay alive as long as the object does; the object
    // is built on the stack and lives only for one g.run call.
    const std::vector<ShapeXY>& _rows;
};

} // namespace

void shapePaintPoint(Graphics& g, double x, double y)
{
    // The one-row vector lives until shapePaintPointGroup returns, which is longer than the
    // PixelGroup that refers to it.
    std::vector<ShapeXY> one{{x, y}};
    shapePaintPointGroup(g, one);
}

void shapePaintPointGroup(Graphics& g, const std::vector<ShapeXY>& rows)
{
    PixelGroup group(&g, rows);
    g.run(group);
}

