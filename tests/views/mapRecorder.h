// A drawing target that records what a map draws, for the map tests.
#pragma once

#include "views/mapDrawing.h"

#include <functional>
#include <string>
#include <vector>

// One record per rectangle or line, holding the fill, line and hatch colours and the hatch code
// that were current when it was painted.
struct Rect {
    double x1, y1, x2, y2; // corners in world units, ordered
    bool fill;
    COLORREF fillColor, lineColor, hatchColor;
    int hatch;
};
// Also used for markers, which are stored with empty text and align 0.
struct Text {
    double x, y;
    std::string text;
    int align;
};

class MapRecorder : public KartenZiel {
public:
    void setWorldSystem(double fx, double fy) override
    {
        factorX = fx;
        factorY = fy;
    }
    void setWorldOrigin(double x, double y) override
    {
        originX = x;
        originY = y;
    }
    void setLineColor(COLORREF c) override { line = c; }
    void setFillColor(COLORREF c) override { fillC = c; }
    void setFillHatchColor(COLORREF c) override { hatchC = c; }
    void setFillHatch(int code) override { hatch = code; }
    // Align 10 treats x, y as the centre: x 5 and w 4 give a rectangle from 3 to 7.
    void paintRectangle(double x, double y, double w, double h, bool fill, int align) override
    {
        if (align == 10) {
            x -= w / 2;
            y -= h / 2;
        }
        rects.push_back({x, y, x + w, y + h, fill, fillC, line, hatchC, hatch});
    }
    // Corners are sorted, so (4, 1) to (2, 3) is stored as 2, 1, 4, 3.
    void paintRectangleAligned(double x1, double y1, double x2, double y2, bool fill) override
    {
        rects.push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), fill, fillC, line,
                         hatchC, hatch});
    }
    // Lines reuse Rect with fill false and keep their end points in the order given.
    void paintLine(double x1, double y1, double x2, double y2) override
    {
        lines.push_back({x1, y1, x2, y2, false, fillC, line, hatchC, hatch});
    }
    void paintMarker(double x, double y) override { markers.push_back({x, y, "", 0}); }
    void paintString(double x, double y, const std::string& t, int align) override { texts.push_back({x, y, t, align}); }
    // Each call raises the count and passes it to onPump, so a test can act at the n-th call.
    void pumpMessages() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }

    // Factors and origin are only stored; recorded coordinates stay as painted.
    double factorX = 0, factorY = 0, originX = 0, originY = 0;
    COLORREF line = 0, fillC = 0, hatchC = 0;
    int hatch = 0;
    std::vector<Rect> rects, lines;
    std::vector<Text> markers, texts;
    int pumps = 0;
    std::function<void(int)> onPump;
};
