// Enhanced metafiles played on a device context of the mini-GDI: the player's drawing sink on a DC,
// and the GDI calls that open, play and close a metafile.
//
// What the DC cannot draw exactly is drawn as near as it can: rounded rectangles as rectangles, arcs,
// chords and pies as polylines and polygons through points on the ellipse, Bezier curves flattened.
// Clipping records narrow the DC's clip region as it was when playing began, never widen it.
#pragma once

#include "platform/gdi/emfPlayer.h"
#include "platform/gdi/gdi.h"

struct EnhMetaHandle;
using HENHMETAFILE = EnhMetaHandle*;

// Opens an enhanced metafile file; null when the file is missing or holds no valid metafile.
HENHMETAFILE GetEnhMetaFileA(const char* file);
// Plays it so that its picture frame fills the rectangle (logical units of the DC; right and bottom
// exclusive). The DC's objects, colours, modes and clip region are as before afterwards.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);

// A recording device context: everything drawn on it becomes records of an enhanced metafile.
// The reference DC (null: the screen) gives the device size in pixels and millimetres and the
// resolution, which GetDeviceCaps on the recording DC answers too. frame: the picture frame in
// 0.01 mm (null: computed from the drawing when the file is closed). description: application
// name, NUL, title, NUL, NUL (null: none). Null when the file name is empty.
HDC CreateEnhMetaFileA(HDC reference, const char* file, const RECT* frame, const char* description);
// Completes the metafile and writes its file (through a temporary file renamed into place, so a
// failed write leaves no file and an older file as it was); the DC is deleted. The handle of the
// metafile, or null when the file could not be written.
HENHMETAFILE CloseEnhMetaFile(HDC recording);

// The sink itself (for players of metafiles held in memory).
class DcEmfSink : public emf::Sink {
public:
    explicit DcEmfSink(HDC dc);
    ~DcEmfSink() override;

    int SaveDC() override;
    BOOL RestoreDC(int nSavedDC) override;
    COLORREF SetTextColor(COLORREF c) override;
    COLORREF SetBkColor(COLORREF c) override;
    int SetBkMode(int m) override;
    int SetROP2(int m) override;
    UINT SetTextAlign(UINT a) override;
    int SetStretchBltMode(int m) override;
    BOOL SetBrushOrgEx(int x, int y) override;

    HGDIOBJ CreatePenIndirect(const emf::Pen& pen) override;
    HGDIOBJ CreateBrushIndirect(const emf::Brush& brush) override;
    HGDIOBJ CreateFontIndirect(const emf::Font& font) override;
    HGDIOBJ GetStockObject(int n) override;
    HGDIOBJ SelectObject(HGDIOBJ h) override;
    BOOL DeleteObject(HGDIOBJ h) override;

    int IntersectClipRect(int l, int t, int r, int b) override;
    int ExcludeClipRect(int l, int t, int r, int b) override;
    int ExtSelectClipRgn(const std::vector<RECT>& rects, int mode) override;

    BOOL MoveToEx(int x, int y) override;
    BOOL LineTo(int x, int y) override;
    BOOL Rectangle(int l, int t, int r, int b) override;
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) override;
    BOOL Ellipse(int l, int t, int r, int b) override;
    BOOL Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    BOOL ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    BOOL Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    BOOL Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) override;
    BOOL Polyline(const std::vector<POINT>& p) override;
    BOOL PolylineTo(const std::vector<POINT>& p) override;
    BOOL Polygon(const std::vector<POINT>& p) override;
    BOOL PolyBezier(const std::vector<POINT>& p) override;
    BOOL PolyBezierTo(const std::vector<POINT>& p) override;
    BOOL PolyPolyline(const std::vector<POINT>& p, const std::vector<int>& counts) override;
    BOOL PolyPolygon(const std::vector<POINT>& p, const std::vector<int>& counts) override;
    COLORREF SetPixelV(int x, int y, COLORREF c) override;
    BOOL FillRgn(const std::vector<RECT>& rects, HGDIOBJ brush) override;
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const std::vector<int>& dx) override;
    int StretchDIBits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const PixelBuffer& picture, DWORD rop) override;
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) override;
    BOOL BeginPath() override;
    BOOL EndPath() override;
    BOOL CloseFigure() override;
    BOOL StrokeAndFillPath() override;

private:
    struct Saved;
    struct State;
    HDC _hDc;
    State* _pState;
};
