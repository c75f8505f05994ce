// Shape painting's links to the rest of the kit (see shapeKit.h).
#include "graphics/shapefile/shapeKit.h"

#include "graphics/graphics.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>

namespace {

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
    const std::vector<ShapeXY>& _rows;
};

std::mt19937_64& generator()
{
    static std::mt19937_64 engine;
    return engine;
}

} // namespace

void shapePaintPoint(Graphics& g, double x, double y)
{
    std::vector<ShapeXY> one{{x, y}};
    shapePaintPointGroup(g, one);
}

void shapePaintPointGroup(Graphics& g, const std::vector<ShapeXY>& rows)
{
    PixelGroup group(&g, rows);
    g.run(group);
}

void shapeRandomSeed()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    generator().seed(std::uint64_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
}

double shapeRandomNext()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator());
}

double shapeInteg(double n) { return n >= 0 ? std::floor(n) : std::ceil(n); }

ShapeClip keepShapeClip(const Graphics& g) { return ShapeClip{g._nClipX, g._nClipY, g._nClipWidth, g._nClipHeight}; }

void restoreShapeClip(Graphics& g, const ShapeClip& clip)
{
    if (clip.width == 0 || clip.height == 0) {
        // No clip was recorded: open the whole canvas again.
        g.setClipRegion(0, 0, g.getDeviceWidth(), g.getDeviceHeight(), 0);
        return;
    }
    g.setClipRegion(static_cast<LONG>(clip.x), static_cast<LONG>(clip.y), static_cast<LONG>(clip.width),
                    static_cast<LONG>(clip.height), 0);
}
