// Enhanced-metafile writer (see emfWriter.h).
#include "platform/gdi/emfWriter.h"

#include "platform/gdi/dib.h"
#include "platform/sys/wholeNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace emf {

namespace {

// Each value is both the entry stored per object index in _aKinds and the slot in _aSelected,
// whose order is pen, brush, font. stockKind answers -1 for anything else, which callers treat as
// not an object.
enum Kind { kPen = 0, kBrush = 1, kFont = 2 };

// A record under construction: type, room for the size, then the fields.
class Fields {
public:
    // Every record starts with its type and a zero size placeholder at byte 4. add() or finish()
    // overwrite that placeholder with setU32 once the record is complete.
    explicit Fields(std::uint32_t type)
    {
        u32(type);
        u32(0);
    }
    Fields& u32(std::uint32_t v)
    {
        // Little-endian, least significant byte first: 0x12345678 is appended as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            _a.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // Stores the two's-complement bit pattern, so -1 becomes FF FF FF FF.
    Fields& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    // Only the low 16 bits are kept; any higher bits are dropped silently.
    Fields& u16(std::uint32_t v)
    {
        _a.push_back(static_cast<std::uint8_t>(v & 0xFF));
        _a.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    Fields& u8(std::uint32_t v)
    {
        _a.push_back(static_cast<std::uint8_t>(v & 0xFF));
        return *this;
    }
    Fields& f32(float v)
    {
        std::uint32_t bits = 0;
        // memcpy copies the float's IEEE bit pattern; a numeric cast would store the rounded
        // integer value instead.
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // Sixteen bytes in the order left, top, right, bottom.
    Fields& rect(int l, int t, int r, int b) { return i32(l).i32(t).i32(r).i32(b); }
    Fields& bytes(const std::vector<std::uint8_t>& b)
    {
        _a.insert(_a.end(), b.begin(), b.end());
        return *this;
    }
    Fields& pad()
    {
        // Appends zero bytes up to the next multiple of 4, so a size of 86 becomes 88.
        while (_a.size() % 4 != 0)
            _a.push_back(0);
        return *this;
    }
    std::size_t size() const { return _a.size(); }
    // Moves the buffer out; the Fields object should not be used for more fields afterwards.
    std::vector<std::uint8_t> take() { return std::move(_a); }

private:
    std::vector<std::uint8_t> _a;
};

// Overwrites four bytes at byte offset 'at' in little-endian order. The caller must make sure that
// at + 4 does not exceed the buffer size.
void setU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

int stockKind(int n)
{
    // Classifies by ranges of the GDI stock-object constants plus the listed single values. Any
    // other number gives -1, which GetStockObject, SelectObject and FillRgn reject.
    if ((n >= WHITE_BRUSH && n <= NULL_BRUSH) || n == DC_BRUSH)
        return kBrush;
    if ((n >= WHITE_PEN && n <= NULL_PEN) || n == DC_PEN)
        return kPen;
    if ((n >= OEM_FIXED_FONT && n <= DEVICE_DEFAULT_FONT) || n == SYSTEM_FIXED_FONT || n == DEFAULT_GUI_FONT)
        return kFont;
    return -1;
}

// The flag is ORed onto the stock number, so SelectObject, DeleteObject and FillRgn can tell stock
// handles from object-table indices by testing that flag.
constexpr std::uintptr_t stockHandle(int n) { return kStockObjectFlag | static_cast<std::uint32_t>(n); }

// Handles are plain integers carried in the pointer type: table index 3 becomes handle value 3.
HGDIOBJ toHandle(std::uintptr_t v) { return reinterpret_cast<HGDIOBJ>(v); }
std::uintptr_t fromHandle(HGDIOBJ h) { return reinterpret_cast<std::uintptr_t>(h); }

bool fitsShort(const std::vector<POINT>& points)
{
    // Decides whether the 16-bit record variants can be used. One point outside the int16 range
    // forces the 32-bit form. An empty vector passes, because all_of is true on an empty range.
    return std::all_of(points.begin(), points.end(), [](const POINT& p) {
        return p.x >= -32768 && p.x <= 32767 && p.y >= -32768 && p.y <= 32767;
    });
}

// Logical bounds of points, as the poly records carry them.
void pointBounds(Fields& f, const std::vector<POINT>& points)
{
    // No points: the rectangle 0,0,-1,-1, which uses right < left as the empty marker.
    if (points.empty()) {
        f.rect(0, 0, -1, -1);
        return;
    }
    // Seeding from the first point keeps the origin out of the bounds unless a point lies there.
    LONG l = points[0].x, t = points[0].y, r = l, b = t;
    for (const POINT& p : points) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    f.rect(l, t, r, b);
}

} // namespace

// _aKinds starts with a single -1 entry, so index 0 is never handed out; newIndex searches from 1.
Writer::Writer(const WriterHeader& header) : _oHeader(header), _aKinds(1, -1)
{
    // The initial selection, in Kind order, is the one SelectObject hands back the first time each
    // kind is replaced.
    _aSelected = {stockHandle(BLACK_PEN), stockHandle(WHITE_BRUSH), stockHandle(SYSTEM_FONT)};
}

// ---- output -------------------------------------------------------------------------------------

void Writer::add(std::vector<std::uint8_t> record)
{
    // Pads the record to a multiple of 4, then stores the padded length as its size: a 22-byte
    // record is stored as 24 bytes with size 24.
    while (record.size() % 4 != 0)
        record.push_back(0);
    setU32(record, 4, static_cast<std::uint32_t>(record.size()));
    _aRecords.insert(_aRecords.end(), record.begin(), record.end());
    // Counts appended records only; finish() adds 2 for the header and the end record.
    ++_nRecords;
}

std::vector<std::uint8_t> Writer::finish() const
{
    const WriterHeader& h = _oHeader;
    SIZE micrometers = h.micrometers;
    // If either micrometre value is not positive, millimetres × 1000 are used instead: 210 mm
    // becomes 210000.
    if (micrometers.cx <= 0 || micrometers.cy <= 0)
        micrometers = SIZE{h.millimeters.cx * 1000, h.millimeters.cy * 1000};
    RECT frame = h.frame;
    // The frame is derived only when the given frame is all zeros, something was drawn, and both
    // sizes are positive. Otherwise the header's frame is written unchanged. Example: 320000 µm
    // over 1280 px gives ux = 25, so bounds 0..99 give frame 0..2500.
    if (frame.left == 0 && frame.top == 0 && frame.right == 0 && frame.bottom == 0 && _oBounds.right >= _oBounds.left &&
        h.device.cx > 0 && h.device.cy > 0 && micrometers.cx > 0 && micrometers.cy > 0) {
        // From the bounds: 0.01 mm per pixel = micrometres / device pixels / 10; the right and bottom
        // edges of the frame lie after the last pixel.
        const double ux = micrometers.cx / 10.0 / h.device.cx, uy = micrometers.cy / 10.0 / h.device.cy;
        frame = RECT{static_cast<LONG>(std::lround(_oBounds.left * ux)), static_cast<LONG>(std::lround(_oBounds.top * uy)),
                     static_cast<LONG>(std::lround((_oBounds.right + 1.0) * ux)),
                     static_cast<LONG>(std::lround((_oBounds.bottom + 1.0) * uy))};
    }

    Fields head(EMR_HEADER);
    head.rect(_oBounds.left, _oBounds.top, _oBounds.right, _oBounds.bottom);
    head.rect(frame.left, frame.top, frame.right, frame.bottom);
    // Fixed header fields: the two constants, then file size, record count and handle count, each
    // patched or computed here.
    head.u32(kSignature).u32(kVersion);
    head.u32(0);                  // file size, set below
    head.u32(_nRecords + 2);      // with the header and the end record
    // _nHandles counts slot 0 too, so it is one more than the highest index ever used.
    head.u16(_nHandles).u16(0);
    // The length is counted in UTF-16 code units, not bytes.
    head.u32(static_cast<std::uint32_t>(h.description.size()));
    // The fixed header fields take exactly 108 bytes, so the description starts right after them.
    // The offset is 0 when there is no description.
    head.u32(h.description.empty() ? 0 : 108);
    head.u32(0);                  // palette entries
    head.i32(h.device.cx).i32(h.device.cy);
    head.i32(h.millimeters.cx).i32(h.millimeters.cy);
    head.u32(0).u32(0).u32(0);    // no pixel format, no OpenGL
    head.i32(micrometers.cx).i32(micrometers.cy);
    for (char16_t c : h.description)
        head.u16(c);
    // Each description unit is 2 bytes, so an odd count leaves 2 bytes of padding.
    head.pad();
    std::vector<std::uint8_t> out = head.take();
    // The header's own size includes the description and its padding.
    setU32(out, 4, static_cast<std::uint32_t>(out.size()));

    Fields eof(EMR_EOF);
    // Palette count 0, palette offset 16 (pointing at the last field), then the last field repeats
    // the record's 20-byte length.
    eof.u32(0).u32(16).u32(20);
    std::vector<std::uint8_t> end = eof.take();
    setU32(end, 4, static_cast<std::uint32_t>(end.size()));

    out.insert(out.end(), _aRecords.begin(), _aRecords.end());
    out.insert(out.end(), end.begin(), end.end());
    // The total file size goes into bytes 48..51 of the header. These bytes are the file-size
    // field after bounds, frame, signature and version.
    setU32(out, 48, static_cast<std::uint32_t>(out.size()));
    return out;
}

bool Writer::save(const std::string& file) const
{
    // The whole file is built in memory before the file is opened, so a failed open writes
    // nothing.
    const std::vector<std::uint8_t> bytes = finish();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked on its own because buffered data is flushed there and can still fail. Both
    // the write and the close must succeed.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

// ---- mapping and bounds -------------------------------------------------------------------------

POINT Writer::toDevice(double x, double y) const
{
    // Window-to-viewport transform. With winOrg 0, winExt 1000, vpExt 500 and vpOrg 10, x = 200
    // maps to 200 × 500 / 1000 + 10 = 110. The window extent cannot be 0, because SetWindowExtEx
    // refuses it.
    const double dx = (x - _oMap.winOrgX) * _oMap.vpExtX / _oMap.winExtX + _oMap.vpOrgX;
    const double dy = (y - _oMap.winOrgY) * _oMap.vpExtY / _oMap.winExtY + _oMap.vpOrgY;
    // Each coordinate is passed through wholeWithin with a limit of 1e9 before the cast to LONG.
    return POINT{static_cast<LONG>(wholeWithin(dx, 1e9, false)), static_cast<LONG>(wholeWithin(dy, 1e9, false))};
}

void Writer::include(double x, double y)
{
    const POINT p = toDevice(x, y);
    // Empty bounds (right < left) are replaced by the single pixel, not merged.
    if (_oBounds.right < _oBounds.left) {
        _oBounds = RECT{p.x, p.y, p.x, p.y};
        return;
    }
    _oBounds.left = std::min(_oBounds.left, p.x);
    _oBounds.top = std::min(_oBounds.top, p.y);
    _oBounds.right = std::max(_oBounds.right, p.x);
    _oBounds.bottom = std::max(_oBounds.bottom, p.y);
}

void Writer::includeRect(int left, int top, int right, int bottom)
{
    // The corners in device pixels, normalised; the far edges are exclusive.
    const POINT a = toDevice(left, top), b = toDevice(right, bottom);
    // Under MM_TEXT, logical 0,0,10,5 becomes device 0,0,9,4. The "- 1" is clamped at the near
    // edge, so 3,3,3,3 still covers pixel 3,3.
    const LONG l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    const LONG r = std::max(std::max(a.x, b.x) - 1, l), d = std::max(std::max(a.y, b.y) - 1, t);
    const RECT device{l, t, r, d};
    if (_oBounds.right < _oBounds.left) {
        _oBounds = device;
        return;
    }
    _oBounds.left = std::min(_oBounds.left, device.left);
    _oBounds.top = std::min(_oBounds.top, device.top);
    _oBounds.right = std::max(_oBounds.right, device.right);
    _oBounds.bottom = std::max(_oBounds.bottom, device.bottom);
}

// Builds a rectangle-list region body: a 32-byte header, the overall bound, then every rectangle
// converted to device pixels. Unlike includeRect, the far edges are not made exclusive here.
std::vector<std::uint8_t> Writer::regionData(const std::vector<RECT>& rects) const
{
    std::vector<RECT> device;
    RECT bound{0, 0, 0, 0};
    for (const RECT& r : rects) {
        const POINT a = toDevice(r.left, r.top), b = toDevice(r.right, r.bottom);
        const RECT d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        // The bound is seeded from the first rectangle. With no rectangles it stays 0,0,0,0 and
        // the count is 0.
        if (device.empty())
            bound = d;
        bound = RECT{std::min(bound.left, d.left), std::min(bound.top, d.top), std::max(bound.right, d.right),
                     std::max(bound.bottom, d.bottom)};
        device.push_back(d);
    }
    // The 8 bytes of type and size written here are cut off at the return.
    Fields f(0); // only the body is used
    // Header size 32, type 1 (a list of rectangles), the rectangle count, and 16 bytes per
    // rectangle: 3 rectangles give 48.
    f.u32(32).u32(1).u32(static_cast<std::uint32_t>(device.size())).u32(static_cast<std::uint32_t>(16 * device.size()));
    f.rect(bound.left, bound.top, bound.right, bound.bottom);
    for (const RECT& d : device)
        f.rect(d.left, d.top, d.right, d.bottom);
    std::vector<std::uint8_t> b = f.take();
    return std::vector<std::uint8_t>(b.begin() + 8, b.end());
}

// ---- state --------------------------------------------------------------------------------------

int Writer::SaveDC()
{
    // Mapping and selection are pushed side by side. The returned depth is 1-based, matching the
    // positive argument RestoreDC accepts.
    add(Fields(EMR_SAVEDC).take());
    _aSavedMaps.push_back(_oMap);
    _aSavedSelected.push_back(_aSelected);
    return static_cast<int>(_aSavedMaps.size());
}

BOOL Writer::RestoreDC(int nSavedDC)
{
    const std::size_t levels = _aSavedMaps.size();
    std::size_t keep = 0;
    // A negative argument counts back from the top; a positive one names a level. With 3 levels,
    // -1 keeps 2 and 2 keeps 1. Zero or any out-of-range value gives FALSE and no record.
    if (nSavedDC < 0 && static_cast<std::size_t>(-static_cast<long long>(nSavedDC)) <= levels)
        keep = levels - static_cast<std::size_t>(-static_cast<long long>(nSavedDC));
    else if (nSavedDC > 0 && static_cast<std::size_t>(nSavedDC) <= levels)
        keep = static_cast<std::size_t>(nSavedDC) - 1;
    else
        return FALSE;
    // The record holds the negative distance: 3 levels restored to keep 1 gives -2.
    add(Fields(EMR_RESTOREDC).i32(static_cast<std::int32_t>(keep) - static_cast<std::int32_t>(levels)).take());
    // The entry at position keep is restored, then it and every later entry are dropped.
    _oMap = _aSavedMaps[keep];
    _aSelected = _aSavedSelected[keep];
    _aSavedMaps.resize(keep);
    _aSavedSelected.resize(keep);
    return TRUE;
}

COLORREF Writer::SetTextColor(COLORREF colour)
{
    // Previous values are not tracked, so this and the other attribute setters below answer 0 or
    // TRUE.
    add(Fields(EMR_SETTEXTCOLOR).u32(colour).take());
    return 0;
}
COLORREF Writer::SetBkColor(COLORREF colour)
{
    add(Fields(EMR_SETBKCOLOR).u32(colour).take());
    return 0;
}
int Writer::SetBkMode(int mode)
{
    add(Fields(EMR_SETBKMODE).i32(mode).take());
    return 0;
}
int Writer::SetROP2(int mode)
{
    add(Fields(EMR_SETROP2).i32(mode).take());
    return 0;
}
UINT Writer::SetTextAlign(UINT align)
{
    add(Fields(EMR_SETTEXTALIGN).u32(align).take());
    return 0;
}
int Writer::SetPolyFillMode(int mode)
{
    add(Fields(EMR_SETPOLYFILLMODE).i32(mode).take());
    return 0;
}
int Writer::SetStretchBltMode(int mode)
{
    add(Fields(EMR_SETSTRETCHBLTMODE).i32(mode).take());
    return 0;
}
BOOL Writer::SetBrushOrgEx(int x, int y)
{
    add(Fields(EMR_SETBRUSHORGEX).i32(x).i32(y).take());
    return TRUE;
}

int Writer::SetMapMode(int mode)
{
    // Modes outside MM_TEXT..MM_ANISOTROPIC are refused with 0 and no record.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int old = _oMap.mode;
    add(Fields(EMR_SETMAPMODE).i32(mode).take());
    _oMap.mode = mode;
    // The extents are reset to 1, so toDevice keeps only the origin offsets.
    if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) // the metric modes are taken as MM_TEXT for the bounds
        _oMap.winExtX = _oMap.winExtY = _oMap.vpExtX = _oMap.vpExtY = 1;
    return old;
}
BOOL Writer::SetWindowOrgEx(int x, int y)
{
    add(Fields(EMR_SETWINDOWORGEX).i32(x).i32(y).take());
    _oMap.winOrgX = x;
    _oMap.winOrgY = y;
    return TRUE;
}
BOOL Writer::SetWindowExtEx(int x, int y)
{
    // A zero extent is refused before recording. This also keeps toDevice from dividing by zero.
    if (x == 0 || y == 0)
        return FALSE;
    add(Fields(EMR_SETWINDOWEXTEX).i32(x).i32(y).take());
    // The record is always written, but the extents affect the bounds only in the two scalable
    // modes. SetMapMode must therefore come first, and a later switch to another mode resets them.
    if (_oMap.mode == MM_ISOTROPIC || _oMap.mode == MM_ANISOTROPIC) {
        _oMap.winExtX = x;
        _oMap.winExtY = y;
    }
    return TRUE;
}
BOOL Writer::SetViewportOrgEx(int x, int y)
{
    add(Fields(EMR_SETVIEWPORTORGEX).i32(x).i32(y).take());
    _oMap.vpOrgX = x;
    _oMap.vpOrgY = y;
    return TRUE;
}
BOOL Writer::SetViewportExtEx(int x, int y)
{
    if (x == 0 || y == 0)
        return FALSE;
    add(Fields(EMR_SETVIEWPORTEXTEX).i32(x).i32(y).take());
    if (_oMap.mode == MM_ISOTROPIC || _oMap.mode == MM_ANISOTROPIC) {
        _oMap.vpExtX = x;
        _oMap.vpExtY = y;
    }
    return TRUE;
}

// ---- objects ------------------------------------------------------------------------------------

std::uint32_t Writer::newIndex(int kind)
{
    // Takes the lowest free index from 1 up, reusing slots freed by DeleteObject, else appends
    // one. With kinds [-1, pen, -1, brush], the new object gets 2.
    std::uint32_t index = 1;
    while (index < _aKinds.size() && _aKinds[index] != -1)
        ++index;
    if (index == _aKinds.size())
        _aKinds.push_back(kind);
    else
        _aKinds[index] = kind;
    // High-water mark: freeing indices never lowers it.
    _nHandles = std::max<std::uint32_t>(_nHandles, index + 1);
    return index;
}

HGDIOBJ Writer::CreatePenIndirect(const Pen& pen)
{
    const std::uint32_t index = newIndex(kPen);
    // Only a plain cosmetic-style pen with a solid brush and no dashes uses the short record;
    // anything else goes to the extended record.
    const bool simple = (pen.style & ~PS_STYLE_MASK) == 0 && (pen.style & PS_STYLE_MASK) != PS_USERSTYLE &&
                        pen.brushStyle == BS_SOLID && pen.dashes.empty();
    if (simple) {
        // The width goes into the x half of the pen's width point; y is 0.
        add(Fields(EMR_CREATEPEN).u32(index).u32(pen.style).i32(pen.width).i32(0).u32(pen.colour).take());
    } else {
        Fields f(EMR_EXTCREATEPEN);
        // Index, then four zeros for the bitmap offset and size fields: the pen carries no bitmap.
        f.u32(index).u32(0).u32(0).u32(0).u32(0);
        // A negative width is written as 0.
        f.u32(pen.style).u32(static_cast<std::uint32_t>(std::max(pen.width, 0))).u32(pen.brushStyle).u32(pen.colour);
        f.i32(pen.hatch).u32(static_cast<std::uint32_t>(pen.dashes.size()));
        for (DWORD d : pen.dashes)
            f.u32(d);
        add(f.take());
    }
    return toHandle(index);
}

HGDIOBJ Writer::CreateBrushIndirect(const Brush& brush)
{
    // All three pattern styles are written as a DIB pattern brush. If encoding fails, null is
    // returned before an index is taken or a record written.
    if (brush.style == BS_DIBPATTERNPT || brush.style == BS_DIBPATTERN || brush.style == BS_PATTERN) {
        const EncodedDib dib = encodeDib(brush.pattern);
        if (dib.info.empty())
            return nullptr;
        const std::uint32_t index = newIndex(kBrush);
        Fields f(EMR_CREATEDIBPATTERNBRUSHPT);
        // The bitmap info starts right after the 32 bytes of fixed fields, and the bits follow the
        // info directly.
        const std::uint32_t offInfo = 32, offBits = offInfo + static_cast<std::uint32_t>(dib.info.size());
        f.u32(index).u32(0).u32(offInfo).u32(static_cast<std::uint32_t>(dib.info.size()));
        f.u32(offBits).u32(static_cast<std::uint32_t>(dib.bits.size()));
        f.bytes(dib.info).bytes(dib.bits);
        add(f.take());
        return toHandle(index);
    }
    const std::uint32_t index = newIndex(kBrush);
    add(Fields(EMR_CREATEBRUSHINDIRECT).u32(index).u32(brush.style).u32(brush.colour).i32(brush.hatch).take());
    return toHandle(index);
}

HGDIOBJ Writer::CreateFontIndirect(const Font& font)
{
    const std::uint32_t index = newIndex(kFont);
    Fields f(EMR_EXTCREATEFONTINDIRECTW);
    f.u32(index).i32(font.height).i32(font.width).i32(font.escapement).i32(font.orientation).i32(font.weight);
    f.u8(font.italic).u8(font.underline).u8(font.strikeOut).u8(font.charSet);
    f.u8(font.outPrecision).u8(font.clipPrecision).u8(font.quality).u8(font.pitchAndFamily);
    std::u16string face = utf16FromUtf8(font.faceName);
    face.resize(31); // at most 31 characters and the closing NUL
    // Writes exactly 32 units, 64 bytes, and the last unit is always 0 after the resize.
    for (std::size_t i = 0; i < 32; ++i)
        f.u16(i < face.size() ? face[i] : 0);
    add(f.take());
    return toHandle(index);
}

HGDIOBJ Writer::GetStockObject(int object)
{
    // No record is written; stock objects exist without being created. Unknown numbers give null.
    return stockKind(object) < 0 ? nullptr : toHandle(stockHandle(object));
}

HGDIOBJ Writer::SelectObject(HGDIOBJ object)
{
    const std::uintptr_t h = fromHandle(object);
    int kind = -1;
    // Stock handles get their kind from the stock number. Table handles must be in range and in
    // use, so a deleted index (-1) is refused without a record.
    if (h & kStockObjectFlag)
        kind = stockKind(static_cast<int>(h & ~std::uintptr_t{kStockObjectFlag}));
    else if (h > 0 && h < _aKinds.size())
        kind = _aKinds[h];
    if (kind < 0)
        return nullptr;
    // The handle value itself is the record's index, so stock handles are written with the flag
    // set.
    add(Fields(EMR_SELECTOBJECT).u32(static_cast<std::uint32_t>(h)).take());
    // Answers the handle previously selected for the same kind, then remembers the new one.
    const std::uintptr_t old = _aSelected[static_cast<std::size_t>(kind)];
    _aSelected[static_cast<std::size_t>(kind)] = h;
    return toHandle(old);
}

BOOL Writer::DeleteObject(HGDIOBJ object)
{
    const std::uintptr_t h = fromHandle(object);
    // Nothing is recorded for a free or unknown index. A stock handle still reports TRUE, while
    // anything else reports FALSE.
    if (h == 0 || h >= _aKinds.size() || _aKinds[h] < 0)
        return h & kStockObjectFlag ? TRUE : FALSE;
    add(Fields(EMR_DELETEOBJECT).u32(static_cast<std::uint32_t>(h)).take());
    // Marks the slot free so newIndex can reuse it.
    _aKinds[h] = -1;
    return TRUE;
}

// ---- clipping -----------------------------------------------------------------------------------

int Writer::IntersectClipRect(int left, int top, int right, int bottom)
{
    // Clip rectangles stay in logical units and do not touch the bounds.
    add(Fields(EMR_INTERSECTCLIPRECT).rect(left, top, right, bottom).take());
    return 0;
}
int Writer::ExcludeClipRect(int left, int top, int right, int bottom)
{
    add(Fields(EMR_EXCLUDECLIPRECT).rect(left, top, right, bottom).take());
    return 0;
}
int Writer::ExtSelectClipRgn(const std::vector<RECT>& rects, int mode)
{
    Fields f(EMR_EXTSELECTCLIPRGN);
    if (rects.empty() && mode == RGN_COPY) { // no region: the metafile's clipping ends
        f.u32(0).i32(mode);
    } else {
        // Any other case carries the region in device pixels, with the combine mode.
        const std::vector<std::uint8_t> data = regionData(rects);
        f.u32(static_cast<std::uint32_t>(data.size())).i32(mode).bytes(data);
    }
    add(f.take());
    return 0;
}

// ---- drawing ------------------------------------------------------------------------------------

BOOL Writer::MoveToEx(int x, int y)
{
    // Moving draws nothing, so the bounds are unchanged.
    add(Fields(EMR_MOVETOEX).i32(x).i32(y).take());
    return TRUE;
}
BOOL Writer::LineTo(int x, int y)
{
    add(Fields(EMR_LINETO).i32(x).i32(y).take());
    include(x, y);
    return TRUE;
}

BOOL Writer::shape(std::uint32_t type, int left, int top, int right, int bottom)
{
    // includeRect treats right and bottom as exclusive.
    add(Fields(type).rect(left, top, right, bottom).take());
    includeRect(left, top, right, bottom);
    return TRUE;
}
BOOL Writer::Rectangle(int l, int t, int r, int b) { return shape(EMR_RECTANGLE, l, t, r, b); }
BOOL Writer::Ellipse(int l, int t, int r, int b) { return shape(EMR_ELLIPSE, l, t, r, b); }
BOOL Writer::RoundRect(int l, int t, int r, int b, int w, int h)
{
    // The corner ellipse size does not affect the bounds.
    add(Fields(EMR_ROUNDRECT).rect(l, t, r, b).i32(w).i32(h).take());
    includeRect(l, t, r, b);
    return TRUE;
}

BOOL Writer::arc(std::uint32_t type, int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    // The start and end points are recorded, but only the bounding rectangle enters the bounds.
    add(Fields(type).rect(l, t, r, b).i32(xs).i32(ys).i32(xe).i32(ye).take());
    includeRect(l, t, r, b);
    return TRUE;
}
BOOL Writer::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return arc(EMR_ARC, l, t, r, b, xs, ys, xe, ye); }
BOOL Writer::ArcTo(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return arc(EMR_ARCTO, l, t, r, b, xs, ys, xe, ye); }
BOOL Writer::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return arc(EMR_CHORD, l, t, r, b, xs, ys, xe, ye); }
BOOL Writer::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye) { return arc(EMR_PIE, l, t, r, b, xs, ys, xe, ye); }

BOOL Writer::poly(std::uint32_t type32, std::uint32_t type16, const std::vector<POINT>& points)
{
    // The bounds field is written in logical units, whichever variant is chosen.
    const bool small = fitsShort(points);
    Fields f(small ? type16 : type32);
    pointBounds(f, points);
    f.u32(static_cast<std::uint32_t>(points.size()));
    for (const POINT& p : points) {
        if (small)
            f.u16(static_cast<std::uint16_t>(p.x)).u16(static_cast<std::uint16_t>(p.y));
        else
            f.i32(p.x).i32(p.y);
        // Every point, converted to device pixels, widens the drawing bounds.
        include(p.x, p.y);
    }
    add(f.take());
    return TRUE;
}
BOOL Writer::Polyline(const std::vector<POINT>& p) { return poly(EMR_POLYLINE, EMR_POLYLINE16, p); }
BOOL Writer::PolylineTo(const std::vector<POINT>& p) { return poly(EMR_POLYLINETO, EMR_POLYLINETO16, p); }
BOOL Writer::Polygon(const std::vector<POINT>& p) { return poly(EMR_POLYGON, EMR_POLYGON16, p); }
BOOL Writer::PolyBezier(const std::vector<POINT>& p) { return poly(EMR_POLYBEZIER, EMR_POLYBEZIER16, p); }
BOOL Writer::PolyBezierTo(const std::vector<POINT>& p) { return poly(EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16, p); }

BOOL Writer::polyPoly(std::uint32_t type32, std::uint32_t type16, const std::vector<POINT>& points, const std::vector<int>& counts)
{
    // Summed in 64 bits so large counts cannot overflow. A negative count, or a total different
    // from the number of points, gives FALSE with no record: counts {3,4} need exactly 7 points.
    std::uint64_t total = 0;
    for (int n : counts) {
        if (n < 0)
            return FALSE;
        total += static_cast<std::uint64_t>(n);
    }
    if (total != points.size())
        return FALSE;
    const bool small = fitsShort(points);
    Fields f(small ? type16 : type32);
    pointBounds(f, points);
    // Figure count, then the total point count, then each count, then the points.
    f.u32(static_cast<std::uint32_t>(counts.size())).u32(static_cast<std::uint32_t>(total));
    for (int n : counts)
        f.u32(static_cast<std::uint32_t>(n));
    for (const POINT& p : points) {
        if (small)
            f.u16(static_cast<std::uint16_t>(p.x)).u16(static_cast<std::uint16_t>(p.y));
        else
            f.i32(p.x).i32(p.y);
        include(p.x, p.y);
    }
    add(f.take());
    return TRUE;
}
BOOL Writer::PolyPolyline(const std::vector<POINT>& p, const std::vector<int>& c) { return polyPoly(EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, p, c); }
BOOL Writer::PolyPolygon(const std::vector<POINT>& p, const std::vector<int>& c) { return polyPoly(EMR_POLYPOLYGON, EMR_POLYPOLYGON16, p, c); }

COLORREF Writer::SetPixelV(int x, int y, COLORREF colour)
{
    add(Fields(EMR_SETPIXELV).i32(x).i32(y).u32(colour).take());
    include(x, y);
    return colour;
}

BOOL Writer::FillRgn(const std::vector<RECT>& rects, HGDIOBJ brush)
{
    const std::uintptr_t h = fromHandle(brush);
    // The brush must be a stock brush or a live table index of brush kind; otherwise nothing is
    // recorded.
    const bool stock = (h & kStockObjectFlag) != 0 && stockKind(static_cast<int>(h & ~std::uintptr_t{kStockObjectFlag})) == kBrush;
    const bool own = h > 0 && h < _aKinds.size() && _aKinds[h] == kBrush;
    if (!stock && !own)
        return FALSE;
    const std::vector<std::uint8_t> data = regionData(rects);
    Fields f(EMR_FILLRGN);
    // Bounds of the region in logical units.
    RECT bound{0, 0, -1, -1};
    for (const RECT& r : rects) {
        bound = bound.right < bound.left ? r
                                         : RECT{std::min(bound.left, r.left), std::min(bound.top, r.top),
                                                std::max(bound.right, r.right), std::max(bound.bottom, r.bottom)};
        includeRect(r.left, r.top, r.right, r.bottom);
    }
    f.rect(bound.left, bound.top, bound.right, bound.bottom);
    // Region size, then the brush handle value as its object index, then the region body.
    f.u32(static_cast<std::uint32_t>(data.size())).u32(static_cast<std::uint32_t>(h)).bytes(data);
    add(f.take());
    return TRUE;
}

BOOL Writer::ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const std::vector<int>& dx)
{
    const std::u16string wide = utf16FromUtf8(text);
    // Spacing is used only with exactly one entry per UTF-16 unit; otherwise its offset is 0 and
    // nothing is written for it.
    const bool withDx = !dx.empty() && dx.size() == wide.size();
    // The string begins 76 bytes into the record, right after the fixed fields that end with the
    // spacing offset.
    const std::uint32_t offString = 76;
    // The string byte count is rounded up to 4: 3 units take 6 bytes, stored as 8, so spacing
    // starts at 84.
    const std::uint32_t stringBytes = static_cast<std::uint32_t>((2 * wide.size() + 3) / 4 * 4);
    Fields f(EMR_EXTTEXTOUTW);
    f.rect(0, 0, -1, -1); // bounds not known without the font
    f.u32(1);             // GM_COMPATIBLE
    // Both scale factors are written as 0.
    f.f32(0).f32(0);
    f.i32(x).i32(y).u32(static_cast<std::uint32_t>(wide.size())).u32(offString).u32(options);
    if (rect != nullptr)
        f.rect(rect->left, rect->top, rect->right, rect->bottom);
    else
        f.rect(0, 0, 0, 0);
    f.u32(withDx ? offString + stringBytes : 0);
    for (char16_t c : wide)
        f.u16(c);
    f.pad();
    if (withDx)
        for (int d : dx)
            f.i32(d);
    add(f.take());
    // Only the reference point and the opaque rectangle enter the bounds, since the text extent is
    // unknown.
    include(x, y);
    if (rect != nullptr)
        includeRect(rect->left, rect->top, rect->right, rect->bottom);
    return TRUE;
}

int Writer::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                          const PixelBuffer& picture, DWORD rop)
{
    const EncodedDib dib = encodeDib(picture);
    // Encoding failure answers 0 with nothing recorded.
    if (dib.info.empty())
        return 0;
    // The bitmap info starts after the 80 bytes of fixed fields; the bits follow it directly.
    const std::uint32_t offInfo = 80, offBits = offInfo + static_cast<std::uint32_t>(dib.info.size());
    Fields f(EMR_STRETCHDIBITS);
    // The record's bounds are inclusive, while includeRect below takes the exclusive far edges.
    f.rect(xDest, yDest, xDest + wDest - 1, yDest + hDest - 1);
    // The DIB is bottom-up: its source y counts from the lowest row.
    const std::int64_t yFromBottom = static_cast<std::int64_t>(picture.height) - ySrc - hSrc;
    f.i32(xDest).i32(yDest).i32(xSrc);
    f.i32(static_cast<std::int32_t>(std::clamp<std::int64_t>(yFromBottom, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max())));
    f.i32(wSrc).i32(hSrc);
    f.u32(offInfo).u32(static_cast<std::uint32_t>(dib.info.size())).u32(offBits).u32(static_cast<std::uint32_t>(dib.bits.size()));
    f.u32(0).u32(rop).i32(wDest).i32(hDest);
    f.bytes(dib.info).bytes(dib.bits);
    add(f.take());
    includeRect(xDest, yDest, xDest + wDest, yDest + hDest);
    // The source height is answered as the number of lines drawn.
    return hSrc;
}

BOOL Writer::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    // A pattern fill written as a bit-block transfer without a source.
    Fields f(EMR_BITBLT);
    f.rect(x, y, x + w - 1, y + h - 1);
    f.i32(x).i32(y).i32(w).i32(h).u32(rop).i32(0).i32(0);
    f.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0); // source transform: identity
    // Source background colour, usage, and bitmap offsets and sizes are all 0: no source bitmap
    // follows.
    f.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    add(f.take());
    includeRect(x, y, x + w, y + h);
    return TRUE;
}

// ---- paths --------------------------------------------------------------------------------------

BOOL Writer::BeginPath()
{
    add(Fields(EMR_BEGINPATH).take());
    // The bounds collect the path's figures alone until EndPath.
    _oPathBounds = _oBounds;
    _oBounds = RECT{0, 0, -1, -1};
    return TRUE;
}

BOOL Writer::EndPath()
{
    add(Fields(EMR_ENDPATH).take());
    // The outer bounds come back, widened by the path's figures if any were drawn. Then
    // _oPathBounds keeps the path-only bounds for StrokeAndFillPath.
    const RECT path = _oBounds;
    _oBounds = _oPathBounds;
    if (path.right >= path.left) {
        _oBounds = _oPathBounds.right < _oPathBounds.left
                       ? path
                       : RECT{std::min(path.left, _oPathBounds.left), std::min(path.top, _oPathBounds.top),
                              std::max(path.right, _oPathBounds.right), std::max(path.bottom, _oPathBounds.bottom)};
    }
    _oPathBounds = path;
    return TRUE;
}

BOOL Writer::CloseFigure()
{
    add(Fields(EMR_CLOSEFIGURE).take());
    return TRUE;
}

BOOL Writer::StrokeAndFillPath()
{
    // Uses the device-pixel bounds from the last EndPath. The drawing bounds are not changed here,
    // because EndPath already merged them.
    const RECT& b = _oPathBounds;
    add(Fields(EMR_STROKEANDFILLPATH).rect(b.left, b.top, b.right, b.bottom).take());
    return TRUE;
}

} // namespace emf
