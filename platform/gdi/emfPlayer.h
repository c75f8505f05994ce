// Replays an enhanced metafile onto a drawing sink: an interface with the GDI calls the records stand
// for, which a device context implements (and which the metafile writer implements to record them).
//
// The player hands the sink every coordinate and size already mapped into the sink's logical units
// (see emf.h), so it never calls the mapping functions of the sink; they are part of the interface for
// the writer. Pen widths and font sizes are scaled with the picture; a pen width of 0 stays 0, and so
// does the width of a cosmetic extended pen.
//
// Objects: at each selection the player creates the sink object from the metafile's object table
// (CreatePenIndirect, CreateBrushIndirect, CreateFontIndirect, or GetStockObject for stock objects)
// and selects it; it deletes every object it created once nothing selects it any more, and at the end.
// A font's escapement turns its text counter-clockwise under a downward mapping and clockwise under an
// upward one (window and viewport y extents of opposite signs); the player hands the sink the escapement
// that turns the text on the picture as the metafile's own mapping at the text record turns it.
//
// Around the whole play the player calls SaveDC and RestoreDC(-1), so the sink's state (selected
// objects, colours, modes, clipping) comes back as it was. At the start it sets the state of a new
// device context: black pen, white brush, system font, black text on an opaque white background,
// R2_COPYPEN, left/top text alignment, alternate filling.
//
// Clipping records reach the sink as IntersectClipRect, ExcludeClipRect and ExtSelectClipRgn; the sink
// applies them within the clip region it had when playing began (GDI's meta region), so a metafile can
// narrow the clipping but never draw outside it.
#pragma once

#include "platform/gdi/emf.h"

#include <string>
#include <vector>

namespace emf {

// A pen as the metafile describes it (LOGPEN or EXTLOGPEN).
struct Pen {
    UINT style = PS_SOLID;  // PS_* style, end cap, join and type bits
    int width = 0;          // 0: one pixel whatever the scale
    COLORREF colour = 0;
    UINT brushStyle = BS_SOLID; // BS_SOLID, BS_HATCHED or BS_NULL for geometric pens
    LONG hatch = 0;
    std::vector<DWORD> dashes; // PS_USERSTYLE lengths, scaled like the width
};

// A brush: solid, hatched, null or a pattern bitmap.
struct Brush {
    UINT style = BS_SOLID; // BS_SOLID, BS_NULL, BS_HATCHED, BS_DIBPATTERNPT
    COLORREF colour = 0;   // solid and hatched brushes
    LONG hatch = 0;        // HS_* of a hatched brush
    PixelBuffer pattern;   // BS_DIBPATTERNPT
};

// A font (LOGFONTW), face name in UTF-8.
struct Font {
    LONG height = 0;
    LONG width = 0;
    LONG escapement = 0;
    LONG orientation = 0;
    LONG weight = 0;
    BYTE italic = 0;
    BYTE underline = 0;
    BYTE strikeOut = 0;
    BYTE charSet = 0;
    BYTE outPrecision = 0;
    BYTE clipPrecision = 0;
    BYTE quality = 0;
    BYTE pitchAndFamily = 0;
    std::string faceName;
};

// The drawing calls of a device context. Every function has a neutral default, so a sink implements
// what it draws.
class Sink {
public:
    virtual ~Sink() = default;

    // State of the device context.
    virtual int SaveDC() { return 1; }
    virtual BOOL RestoreDC(int /*nSavedDC*/) { return TRUE; }
    virtual COLORREF SetTextColor(COLORREF) { return 0; }
    virtual COLORREF SetBkColor(COLORREF) { return 0; }
    virtual int SetBkMode(int) { return 0; }
    virtual int SetROP2(int) { return 0; }
    virtual UINT SetTextAlign(UINT) { return 0; }
    virtual int SetPolyFillMode(int) { return 0; }
    virtual int SetStretchBltMode(int) { return 0; }
    virtual BOOL SetBrushOrgEx(int /*x*/, int /*y*/) { return TRUE; }

    // Mapping (recorded by the writer; never called by the player).
    virtual int SetMapMode(int) { return 0; }
    virtual BOOL SetWindowOrgEx(int /*x*/, int /*y*/) { return TRUE; }
    virtual BOOL SetWindowExtEx(int /*x*/, int /*y*/) { return TRUE; }
    virtual BOOL SetViewportOrgEx(int /*x*/, int /*y*/) { return TRUE; }
    virtual BOOL SetViewportExtEx(int /*x*/, int /*y*/) { return TRUE; }

    // Objects. A null handle means the sink made none.
    virtual HGDIOBJ CreatePenIndirect(const Pen&) { return nullptr; }
    virtual HGDIOBJ CreateBrushIndirect(const Brush&) { return nullptr; }
    virtual HGDIOBJ CreateFontIndirect(const Font&) { return nullptr; }
    virtual HGDIOBJ GetStockObject(int) { return nullptr; }
    virtual HGDIOBJ SelectObject(HGDIOBJ) { return nullptr; }
    virtual BOOL DeleteObject(HGDIOBJ) { return TRUE; }

    // Clipping, in logical units; ExtSelectClipRgn gets rectangles (none: no clipping by the metafile).
    virtual int IntersectClipRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) { return 0; }
    virtual int ExcludeClipRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) { return 0; }
    virtual int ExtSelectClipRgn(const std::vector<RECT>& /*rects*/, int /*mode*/) { return 0; }

    // Drawing, in logical units.
    virtual BOOL MoveToEx(int /*x*/, int /*y*/) { return TRUE; }
    virtual BOOL LineTo(int /*x*/, int /*y*/) { return TRUE; }
    virtual BOOL Rectangle(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) { return TRUE; }
    virtual BOOL RoundRect(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/, int /*width*/, int /*height*/) { return TRUE; }
    virtual BOOL Ellipse(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) { return TRUE; }
    virtual BOOL Arc(int, int, int, int, int, int, int, int) { return TRUE; }
    virtual BOOL ArcTo(int, int, int, int, int, int, int, int) { return TRUE; }
    virtual BOOL Chord(int, int, int, int, int, int, int, int) { return TRUE; }
    virtual BOOL Pie(int, int, int, int, int, int, int, int) { return TRUE; }
    virtual BOOL Polyline(const std::vector<POINT>&) { return TRUE; }
    virtual BOOL PolylineTo(const std::vector<POINT>&) { return TRUE; }
    virtual BOOL Polygon(const std::vector<POINT>&) { return TRUE; }
    virtual BOOL PolyBezier(const std::vector<POINT>&) { return TRUE; }
    virtual BOOL PolyBezierTo(const std::vector<POINT>&) { return TRUE; }
    // Several figures: counts[i] points each, one after the other in points.
    virtual BOOL PolyPolyline(const std::vector<POINT>& /*points*/, const std::vector<int>& /*counts*/) { return TRUE; }
    virtual BOOL PolyPolygon(const std::vector<POINT>& /*points*/, const std::vector<int>& /*counts*/) { return TRUE; }
    virtual COLORREF SetPixelV(int /*x*/, int /*y*/, COLORREF) { return 0; }
    // A region filled with a brush (an object of this sink).
    virtual BOOL FillRgn(const std::vector<RECT>& /*rects*/, HGDIOBJ /*brush*/) { return TRUE; }
    // Text in UTF-8 at a reference point; rect is null unless ETO_OPAQUE or ETO_CLIPPED is set; dx
    // holds the advance of every character (in logical units) or is empty. Text given as glyph numbers
    // (ETO_GLYPH_INDEX) is not played.
    virtual BOOL ExtTextOut(int /*x*/, int /*y*/, UINT /*options*/, const RECT* /*rect*/, const std::string& /*text*/,
                            const std::vector<int>& /*dx*/) { return TRUE; }
    // A picture stretched from its source rectangle (pixels, y counted from its top row) into the
    // destination rectangle, combined with the raster operation.
    virtual int StretchDIBits(int /*xDest*/, int /*yDest*/, int /*wDest*/, int /*hDest*/, int /*xSrc*/, int /*ySrc*/,
                              int /*wSrc*/, int /*hSrc*/, const PixelBuffer& /*picture*/, DWORD /*rop*/) { return 0; }
    // A raster operation without a source (pattern, blackness, whiteness, destination invert).
    virtual BOOL PatBlt(int /*x*/, int /*y*/, int /*w*/, int /*h*/, DWORD /*rop*/) { return TRUE; }

    // Paths: the figures drawn between BeginPath and EndPath make the path instead of being drawn;
    // StrokeAndFillPath closes its open figures, fills it with the brush and outlines it with the pen.
    virtual BOOL BeginPath() { return TRUE; }
    virtual BOOL EndPath() { return TRUE; }
    virtual BOOL CloseFigure() { return TRUE; }
    virtual BOOL StrokeAndFillPath() { return TRUE; }
};

struct PlayResult {
    int played = 0;  // records handed to the sink
    int skipped = 0; // unknown records and records too short or inconsistent for their fields
};

// Plays the metafile so that its picture frame fills playRect (logical units of the sink: left, top,
// right, bottom; the right and bottom edges are exclusive). False only for an invalid metafile.
bool play(const EnhMetaFile& metafile, Sink& sink, const RECT& playRect, PlayResult* result = nullptr);

} // namespace emf
