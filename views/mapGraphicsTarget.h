// The maps' drawing target on a drawing context (GRAPHICS): the one way the three maps reach the
// screen window's backing bitmap, a printer page or a memory canvas. Every call is one paint cycle
// of the context; handing messages on is ApplicationExec in the mode that returns at once.
#pragma once

#include "graphics/graphics.h"
#include "views/mapDrawing.h"

#include <functional>
#include <utility>

class GraphicsKartenZiel : public KartenZiel {
public:
    // pumpen: hand pending window messages on once per mesh column (off for benchmarks that
    // measure the drawing alone). abgeloest: whether the canvas has been given up meanwhile (none:
    // never).
    explicit GraphicsKartenZiel(Graphics& graphics, bool pumpen = true, std::function<bool()> abgeloest = {})
        : _g(graphics), _lPumpen(pumpen), _abgeloest(std::move(abgeloest))
    {
    }

    void setWorldSystem(double factorX, double factorY) override;
    void setWorldOrigin(double x, double y) override;
    void setLineColor(COLORREF c) override;
    void setFillColor(COLORREF c) override;
    void setFillHatchColor(COLORREF c) override;
    void setFillHatch(int code) override;
    void paintRectangle(double x, double y, double width, double height, bool fill, int align) override;
    void paintRectangleAligned(double x1, double y1, double x2, double y2, bool fill) override;
    void paintLine(double x1, double y1, double x2, double y2) override;
    void setMarker(int surface, double sizePoints) override;
    void paintMarker(double x, double y) override;
    void setStringFont(int family, double width, double height, int design, int sizeMode, double angle,
                       int quality) override;
    void setStringColor(COLORREF c) override;
    void paintString(double x, double y, const std::string& text, int align) override;
    void pumpMessages() override;
    bool abgeloest() const override { return _abgeloest && _abgeloest(); }

private:
    Graphics& _g;
    bool _lPumpen;
    std::function<bool()> _abgeloest;
};

// A colour object of an RGB value.
Color farbeVon(COLORREF c);
