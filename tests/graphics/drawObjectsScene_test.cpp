// One scene of every point, line, polygon, fill and curved object with every kind of fill code,
// left as a picture to look at; its centre probes check which objects fill with which code.
#include "graphics/graphics.h"
#include "pixelTools.h"
#include "pointArrays.h"
#include "testDevices.h"

#include <gtest/gtest.h>

using namespace pixeltest;

TEST(DrawObjectsScene, EveryObjectWithEveryFillCode)
{
    constexpr int kCell = 60;
    const int codes[] = {32, 0, 2, 5, 130, 64, 192, 160};
    enum Object { Polygon, Flood, Ellipse, Segment, Sector, Rounded, Count };
    TestMemoryDevice dev(kCell * 8, kCell * (Count + 1));
    Graphics g(&dev);
    g.setFillColor(12.0);
    g.setFillHatchColor(16.0);
    g.setLineColor(16.0);
    std::array<std::uint32_t, 64> pattern{};
    for (std::size_t i = 0; i < 64; ++i)
        pattern[i] = (i / 8 + i % 8) % 2 ? 0x0000ff00u : 0x00ffff00u; // green and yellow checks
    g._aFillPattern = pattern;

    for (int col = 0; col < 8; ++col) {
        g.setFillHatch(codes[col]);
        g.setLineWidth(col % 2 ? 3 : 1);
        for (int line = 0; line < Count; ++line) {
            const double x0 = col * kCell + 8, y0 = line * kCell + 8, s = kCell - 16;
            const double cx = x0 + s / 2, cy = y0 + s / 2;
            switch (line) {
            case Polygon:
                g.paintPolygon(rows({row({x0, y0}), row({x0 + s, y0 + 6}), row({x0 + s - 6, y0 + s}), row({x0 + 4, y0 + s - 8})}), 1);
                break;
            case Flood:
                g.paintRectangle(x0, y0, s, s, 0);
                g.paintFloodFill(cx, cy);
                break;
            case Ellipse:
                g.paintEllipse(cx, cy, s / 2, s / 3, 1);
                break;
            case Segment:
                g.paintEllipseSegment(cx, cy, s / 2, s / 2, 270, 90, 1);
                break;
            case Sector:
                g.paintEllipseSector(cx, cy, s / 2, s / 2, 30, 300, 1);
                break;
            case Rounded:
                g.paintRectangleRounded(x0, y0, s, s * 0.7, 12, 12, 1);
                break;
            }
        }
    }
    // The top row: points, a point group, a line group, and an arc, with thin and wide pens.
    const double top = Count * kCell;
    for (int col = 0; col < 8; ++col) {
        g.setLineWidth(col % 2 ? 3 : 1);
        const double x0 = col * kCell + 8;
        g.paintPointGroup(rows({row({x0, top + 8, 9}), row({x0 + 4, top + 8}), row({x0 + 8, top + 8, 12})}));
        g.paintLineGroup(rows({row({x0, top + 14}), row({x0 + 40, top + 20}), row({x0, top + 30, x0 + 40, top + 30}), row({x0 + 20, top + 50})}));
        g.paintEllipseCurve(x0 + 22, top + 30, 18, 18, 200, 340);
    }
    artifact(dev.image(), "scene_every_object_and_fill_code", 2);

    const COLORREF white = RGB(255, 255, 255);
    for (int col = 0; col < 8; ++col)
        for (int line = 0; line < Count; ++line) {
            // A probe a little off the centre: upward in the segment, down and left in the sector,
            // away from its radii.
            const int dx = line == Sector ? -6 : 4, dy = line == Sector ? -8 : 6;
            const int px = col * kCell + kCell / 2 + dx, py = line * kCell + kCell / 2 + dy;
            const COLORREF c = at(dev.image(), px, py);
            const bool curved = line == Ellipse || line == Segment || line == Sector || line == Rounded;
            if (codes[col] == 160 && curved) {
                EXPECT_EQ(c, white) << "line " << line << " code 160 is no fill here";
            } else if (codes[col] == 160 || codes[col] == 32) {
                EXPECT_EQ(c, RGB(255, 0, 0)) << "line " << line << " code " << codes[col];
            } else if (codes[col] == 64 || codes[col] == 192) {
                EXPECT_TRUE(c == RGB(0, 255, 0) || c == RGB(255, 255, 0)) << "line " << line << " code " << codes[col];
            }
        }
}
