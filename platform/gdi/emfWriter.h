// Records GDI calls as an enhanced metafile: a Sink whose every call becomes a record (see emf.h).
//
// Coordinates are the logical units of the recording device context; the writer follows the mapping
// calls it records (MM_TEXT, MM_ISOTROPIC and MM_ANISOTROPIC with window and viewport origin and
// extent) to collect the bounds of the drawing in device pixels for the header. Region rectangles
// (ExtSelectClipRgn, FillRgn) are given in logical units and stored in device pixels, as the format
// wants them.
//
// Objects: CreatePenIndirect, CreateBrushIndirect and CreateFontIndirect record a creation record and
// answer a handle that stands for the object's index in the metafile's object table; GetStockObject
// answers a handle for a stock object. SelectObject answers the handle selected before (a stock object
// at first). DeleteObject frees the index for the next object.
#pragma once

#include "platform/gdi/emfPlayer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace emf {

struct WriterHeader {
    RECT frame;          // picture frame in 0.01 mm; all 0: computed from the bounds of the drawing
    SIZE device;         // the recording device in pixels
    SIZE millimeters;    // ... and in millimetres
    SIZE micrometers;    // ... and in micrometres; 0: millimetres x 1000
    std::u16string description; // application and title, each followed by a NUL, and a final NUL; or empty
};

class Writer : public Sink {
public:
    explicit Writer(const WriterHeader& header);

    // The complete file: header, the records so far, end record. The writer can go on recording.
    std::vector<std::uint8_t> finish() const;
    // Writes finish() to a file; false when not every byte could be written.
    bool save(const std::string& file) const;

    // Inclusive bounds of everything drawn, in device pixels; right < left when nothing was drawn.
    RECT bounds() const { return _oBounds; }

    int SaveDC() override;
    BOOL RestoreDC(int nSavedDC) override;
    COLORREF SetTextColor(COLORREF colour) override;
    COLORREF SetBkColor(COLORREF colour) override;
    int SetBkMode(int mode) override;
    int SetROP2(int mode) override;
    UINT SetTextAlign(UINT align) override;
    int SetPolyFillMode(int mode) override;
    int SetStretchBltMode(int mode) override;
    BOOL SetBrushOrgEx(int x, int y) override;

    int SetMapMode(int mode) override;
    BOOL SetWindowOrgEx(int x, int y) override;
    BOOL SetWindowExtEx(int x, int y) override;
    BOOL SetViewportOrgEx(int x, int y) override;
    BOOL SetViewportExtEx(int x, int y) override;

    HGDIOBJ CreatePenIndirect(const Pen& pen) override;
    HGDIOBJ CreateBrushIndirect(const Brush& brush) override;
    HGDIOBJ CreateFontIndirect(const Font& font) override;
    HGDIOBJ GetStockObject(int object) override;
    HGDIOBJ SelectObject(HGDIOBJ object) override;
    BOOL DeleteObject(HGDIOBJ object) override;

    int IntersectClipRect(int left, int top, int right, int bottom) override;
    int ExcludeClipRect(int left, int top, int right, int bottom) override;
    int ExtSelectClipRgn(const std::vector<RECT>& rects, int mode) override;

    BOOL MoveToEx(int x, int y) override;
    BOOL LineTo(int x, int y) override;
    BOOL Rectangle(int left, int top, int right, int bottom) override;
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height) override;
    BOOL Ellipse(int left, int top, int right, int bottom) override;
    BOOL Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    BOOL ArcTo(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    BOOL Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    BOOL Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    BOOL Polyline(const std::vector<POINT>& points) override;
    BOOL PolylineTo(const std::vector<POINT>& points) override;
    BOOL Polygon(const std::vector<POINT>& points) override;
    BOOL PolyBezier(const std::vector<POINT>& points) override;
    BOOL PolyBezierTo(const std::vector<POINT>& points) override;
    BOOL PolyPolyline(const std::vector<POINT>& points, const std::vector<int>& counts) override;
    BOOL PolyPolygon(const std::vector<POINT>& points, const std::vector<int>& counts) override;
    COLORREF SetPixelV(int x, int y, COLORREF colour) override;
    BOOL FillRgn(const std::vector<RECT>& rects, HGDIOBJ brush) override;
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const std::vector<int>& dx) override;
    int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                      const PixelBuffer& picture, DWORD rop) override;
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) override;
    BOOL BeginPath() override;
    BOOL EndPath() override;
    BOOL CloseFigure() override;
    BOOL StrokeAndFillPath() override;

private:
    struct Mapping {
        int mode = MM_TEXT;
        double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
        double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    };

    void add(std::vector<std::uint8_t> record); // sets the size field
    POINT toDevice(double x, double y) const;
    void include(double x, double y);           // a logical point into the bounds
    void includeRect(int left, int top, int right, int bottom); // a half-open logical rectangle
    std::vector<std::uint8_t> regionData(const std::vector<RECT>& rects) const;
    BOOL shape(std::uint32_t type, int left, int top, int right, int bottom);
    BOOL arc(std::uint32_t type, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    BOOL poly(std::uint32_t type32, std::uint32_t type16, const std::vector<POINT>& points);
    BOOL polyPoly(std::uint32_t type32, std::uint32_t type16, const std::vector<POINT>& points, const std::vector<int>& counts);
    std::uint32_t newIndex(int kind);

    WriterHeader _oHeader;
    std::vector<std::uint8_t> _aRecords;
    std::uint32_t _nRecords = 0;
    RECT _oBounds{0, 0, -1, -1};
    Mapping _oMap;
    std::vector<Mapping> _aSavedMaps;
    std::vector<int> _aKinds;                // kind of each object index (-1: free); index 0 unused
    std::array<std::uintptr_t, 3> _aSelected; // selected handle per kind: pen, brush, font
    std::vector<std::array<std::uintptr_t, 3>> _aSavedSelected;
    std::uint32_t _nHandles = 1;             // object table size for the header
    RECT _oPathBounds{0, 0, -1, -1};         // device bounds of the figures of the open path
};

} // namespace emf
