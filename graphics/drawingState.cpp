// DRAWINGSTATE: saving and putting back a context's drawing state.
#include "graphics/drawingState.h"

// Every value is taken when the scope is made. With OwnFont the context then has no font, so the
// feature must make its own.
DrawingStateScope::DrawingStateScope(Graphics& g, FontUse font)
    : factorX(g._fFactorX), factorY(g._fFactorY), originX(g._nOriginX), originY(g._nOriginY), offsetX(g._nOffsetX),
      offsetY(g._nOffsetY), text(g._nTextColor), fill(g._nFillColor), line(g._nLineColor), width(g._nLineWidth),
      pattern(g._nLinePattern), g_(g), fontUse_(font), font_(g._pFont)
{
    if (fontUse_ == OwnFont)
        g_._pFont = nullptr;
}

// Every saved field goes back. With OwnFont, the font the feature made is deleted before the saved
// one returns; with KeepFont the font is not touched.
DrawingStateScope::~DrawingStateScope()
{
    g_._fFactorX = factorX;
    g_._fFactorY = factorY;
    g_._nOriginX = originX;
    g_._nOriginY = originY;
    g_._nOffsetX = offsetX;
    g_._nOffsetY = offsetY;
    g_._nTextColor = text;
    g_._nFillColor = fill;
    g_._nLineColor = line;
    g_._nLineWidth = width;
    g_._nLinePattern = pattern;
    if (fontUse_ == OwnFont) {
        if (g_._pFont)
            DeleteObject(g_._pFont);
        g_._pFont = font_;
    }
}
