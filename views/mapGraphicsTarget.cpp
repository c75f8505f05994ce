// The maps' drawing target on a drawing context.
#include "views/mapGraphicsTarget.h"

#include "platform/gui/application.h"

Color farbeVon(COLORREF c) { return Color(GetRValue(c), GetGValue(c), GetBValue(c)); }

void GraphicsKartenZiel::setWorldSystem(double factorX, double factorY) { _g.setWorldSystem(factorX, factorY); }

void GraphicsKartenZiel::setWorldOrigin(double x, double y) { _g.setWorldOrigin(x, y); }

void GraphicsKartenZiel::setLineColor(COLORREF c)
{
    if (c == kFarbeUmriss)
        _g.setLineColor(4);
    else
        _g.setLineColor(farbeVon(c));
}

void GraphicsKartenZiel::setFillColor(COLORREF c)
{
    _g.setFillColor(farbeVon(c));
    // The validity and shift maps fill solid; the sub-grid map sets its hatch after its colour.
    _g.setFillHatch(32);
}

void GraphicsKartenZiel::setFillHatchColor(COLORREF c) { _g.setFillHatchColor(farbeVon(c)); }

void GraphicsKartenZiel::setFillHatch(int code) { _g.setFillHatch(code); }

namespace {

// A hatch fill stands over an opaque background in the fill colour: the context draws hatch lines
// on a transparent background, so the background goes first as a solid fill.
bool schraffiert(const Graphics& g, bool fill) { return fill && g._nFillPattern >= 128 && g._nFillPattern < 160; }

} // namespace

void GraphicsKartenZiel::paintRectangle(double x, double y, double width, double height, bool fill, int align)
{
    if (schraffiert(_g, fill)) {
        const LONG code = _g._nFillPattern;
        _g.setFillHatch(32);
        _g.paintRectangle(x, y, width, height, 1, align);
        _g.setFillHatch(static_cast<int>(code));
    }
    _g.paintRectangle(x, y, width, height, fill ? 1 : 0, align);
}

void GraphicsKartenZiel::paintRectangleAligned(double x1, double y1, double x2, double y2, bool fill)
{
    if (schraffiert(_g, fill)) {
        const LONG code = _g._nFillPattern;
        _g.setFillHatch(32);
        _g.paintRectangleAligned(x1, y1, x2, y2, 1);
        _g.setFillHatch(static_cast<int>(code));
    }
    _g.paintRectangleAligned(x1, y1, x2, y2, fill ? 1 : 0);
}

void GraphicsKartenZiel::paintLine(double x1, double y1, double x2, double y2) { _g.paintLine(x1, y1, x2, y2); }

void GraphicsKartenZiel::setMarker(int surface, double sizePoints)
{
    _g.setMarkerSurface(surface);
    _g.setMarkerSize(sizePoints);
}

void GraphicsKartenZiel::paintMarker(double x, double y) { _g.paintMarker(x, y); }

void GraphicsKartenZiel::setStringFont(int family, double width, double height, int design, int sizeMode,
                                       double angle, int quality)
{
    _g.setStringFont(FontArg(family), width, height, design, sizeMode, angle, quality);
}

void GraphicsKartenZiel::setStringColor(COLORREF c)
{
    if (c == kFarbeSchwarz)
        _g.setStringColor(16);
    else
        _g.setStringColor(farbeVon(c));
}

void GraphicsKartenZiel::paintString(double x, double y, const std::string& text, int align)
{
    _g.paintString(x, y, text, align, 10);
}

void GraphicsKartenZiel::pumpMessages()
{
    if (_lPumpen)
        ApplicationExec(EXECWHILEEVENT);
}
