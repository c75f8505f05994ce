// DRAWINGSTATE: what a feature of the kit changes of a context's drawing state while it draws, put
// back when it ends: the world system (factors, origin, offsets), the text, fill and line colours,
// the line width and pattern and, with OwnFont, the font (the feature then starts without one, and
// the one it made is deleted). The saved values stay readable while the scope lives.
#pragma once

#include "graphics/graphics.h"

class DrawingStateScope {
public:
    enum FontUse { KeepFont, OwnFont };
    explicit DrawingStateScope(Graphics& g, FontUse font = KeepFont);
    ~DrawingStateScope();
    DrawingStateScope(const DrawingStateScope&) = delete;
    DrawingStateScope& operator=(const DrawingStateScope&) = delete;

    const double factorX, factorY;
    const LONG originX, originY, offsetX, offsetY;
    const COLORREF text, fill, line;
    const LONG width, pattern;

private:
    Graphics& g_;
    const FontUse fontUse_;
    const HFONT font_;
};
