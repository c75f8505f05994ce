// Enhanced-metafile player (see emfPlayer.h).
#include "platform/gdi/emfPlayer.h"

#include "platform/gdi/dib.h"
#include "platform/sys/wholeNumber.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace emf {

namespace {

// The raster mode that setDefaults hands to SetROP2 when a play starts.
constexpr int kR2CopyPen = 13;
constexpr int kAlternate = 1;
constexpr UINT kEtoGlyphIndex = 0x10;
constexpr UINT kEtoPdy = 0x2000;
// An object index at or above this makes its creation record skipped, so _aTable never grows past
// 65536 entries whatever index a record names.
constexpr std::size_t kMaxObjects = 65536;      // object table entries
// EMR_SAVEDC records beyond this depth are skipped, which bounds _aSavedMaps, _aSavedSelected and
// the sink's save stack alike.
constexpr std::size_t kMaxSavedStates = 256;    // nested SaveDC levels
// The pixel limit passed to decodeDib for pattern brushes (65536 pixels), lower than the default
// that bitmap records use.
constexpr std::uint64_t kMaxPatternPixels = 1 << 16;
// 536870912 in magnitude; map, mapDevice, scaleX and scaleY all go through whole, so every
// coordinate or length handed to the sink stays within this bound.
constexpr double kCoordinateLimit = 1 << 29;    // mapped coordinates are clamped to this

// The first three values index _aSelected and each saved selection array, kKinds is their size,
// and kNone marks records or stock numbers that have no slot there.
enum Kind { kPen = 0, kBrush = 1, kFont = 2, kKinds = 3, kNone = -1 };

// x' = a x + c y + e, y' = b x + d y + f (the layout of an XFORM: eM11 a, eM12 b, eM21 c, eM22 d).
struct Affine {
    // The defaults are the identity, so a default-constructed Affine maps every point to itself.
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This transform applied after `first`.
    Affine after(const Affine& first) const
    {
        // Example: first translates by e = 5 and this scales by a = 2; then r.a = 2 and r.e = 5 *
        // 2 = 10, so x goes to 2(x + 5) = 2x + 10.
        Affine r;
        r.a = first.a * a + first.b * c;
        r.b = first.a * b + first.b * d;
        r.c = first.c * a + first.d * c;
        r.d = first.c * b + first.d * d;
        r.e = first.e * a + first.f * c + e;
        r.f = first.e * b + first.f * d + f;
        return r;
    }
    // Used to reject world transforms from records, and their products, that hold NaN or infinity
    // before they reach _oFull.
    bool finite() const
    {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
               std::isfinite(f);
    }
};

// The metafile's own mapping state (of its recording device context).
struct Mapping {
    // With both extents 1 and both origins 0 the page transform starts as the identity.
    int mode = MM_TEXT;
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    // The world transform is applied first, before window-to-viewport and the device transform.
    Affine world;
};

// Converts any mapped or scaled value to int through wholeWithin with kCoordinateLimit as its
// bound.
int whole(double v) { return static_cast<int>(wholeWithin(v, kCoordinateLimit, false)); }

// Made once for each play call and run once; it keeps the metafile's mapping, object table and
// selections alongside the sink's own device-context state.
class Player {
public:
    // Derives the recording device's pixels per millimetre, the picture frame in those pixels and
    // from them _oDevice, which fits the frame to rect.
    Player(const EnhMetaFile& metafile, Sink& sink, const RECT& rect) : _oFile(metafile), _oSink(sink)
    {
        const Header& h = metafile.header();
        // Pixels per millimetre of the recording device.
        _fPxPerMmX = 96.0 / 25.4;
        // The 96-pixels-per-inch resolution stays only when the header gives no positive device
        // size or no positive physical size.
        _fPxPerMmY = 96.0 / 25.4;
        // Micrometres are preferred over millimetres; example: 1920 pixels over 508000 micrometres
        // gives 1920 * 1000 / 508000, about 3.78 pixels per millimetre.
        if (h.device.cx > 0 && h.device.cy > 0) {
            if (h.micrometers.cx > 0 && h.micrometers.cy > 0) {
                _fPxPerMmX = h.device.cx * 1000.0 / h.micrometers.cx;
                _fPxPerMmY = h.device.cy * 1000.0 / h.micrometers.cy;
            } else if (h.millimeters.cx > 0 && h.millimeters.cy > 0) {
                _fPxPerMmX = static_cast<double>(h.device.cx) / h.millimeters.cx;
                _fPxPerMmY = static_cast<double>(h.device.cy) / h.millimeters.cy;
            }
        }
        // The picture frame in device pixels; without a usable frame, the bounds.
        double left = h.frame.left / 100.0 * _fPxPerMmX;
        double top = h.frame.top / 100.0 * _fPxPerMmY;
        // The frame is in 0.01 mm: divided by 100 it is millimetres, times pixels per millimetre
        // it is pixels; a frame 10000 wide at 3.78 px/mm is 378 pixels.
        double width = (static_cast<double>(h.frame.right) - h.frame.left) / 100.0 * _fPxPerMmX;
        double height = (static_cast<double>(h.frame.bottom) - h.frame.top) / 100.0 * _fPxPerMmY;
        // Bounds are inclusive pixel rectangles, so one is added: bounds 0 to 99 give a width of
        // 100.
        if (!(width > 0) || !(height > 0)) {
            left = h.bounds.left;
            top = h.bounds.top;
            width = static_cast<double>(h.bounds.right) - h.bounds.left + 1;
            height = static_cast<double>(h.bounds.bottom) - h.bounds.top + 1;
        }
        // A frame and bounds that are both empty would make the scale below divide by zero or by a
        // negative size; a 1 by 1 picture is used instead.
        if (!(width > 0) || !(height > 0)) {
            width = 1;
            height = 1;
        }
        // Example: rect 0 to 200 across a frame 100 pixels wide gives a = 2 and e = 0 - left * 2;
        // a rect whose right is left of its left gives a negative a and mirrors the picture.
        _oDevice.a = (static_cast<double>(rect.right) - rect.left) / width;
        _oDevice.d = (static_cast<double>(rect.bottom) - rect.top) / height;
        _oDevice.e = rect.left - left * _oDevice.a;
        _oDevice.f = rect.top - top * _oDevice.d;
        // _oDevice must be complete before this, as _oFull is built from it.
        updateTransform();
    }

    // Adds to result.played or result.skipped for each record up to EMR_EOF, which counts as
    // neither.
    void run(PlayResult& result)
    {
        // The save comes before setDefaults, so the final restore undoes the defaults as well as
        // everything the records changed.
        _oSink.SaveDC();
        setDefaults();
        // The callback returns false for EMR_EOF and true for every other record.
        _oFile.forEachRecord([&](const Record& r) {
            if (r.type == EMR_EOF)
                return false;
            if (handle(r))
                ++result.played;
            else
                ++result.skipped;
            return true;
        });
        // Back to the state before the play, over the levels the metafile left saved.
        _oSink.RestoreDC(-1 - static_cast<int>(_aSavedMaps.size()));
        // Everything the player made is unselected now.
        for (HGDIOBJ h : _aMade)
            _oSink.DeleteObject(h);
        // The restore above passes -1 minus the levels still saved: with two metafile SaveDC
        // levels open it passes -3, dropping both and the level saved at the start of run.
        _aMade.clear();
        // Every font handle in _aFonts was deleted with _aMade, so the list would only hold dead
        // handles.
        _aFonts.clear();
    }

private:
    // ---- coordinates ----

    void updateTransform()
    {
        // Window to viewport is a scale and a translation; example: window extent 1000, viewport
        // extent 500 and window origin 100 give a = 0.5 and e = -50, so x = 100 lands at 0.
        Affine page; // page space -> recording device pixels
        page.a = _oMap.vpExtX / _oMap.winExtX;
        page.d = _oMap.vpExtY / _oMap.winExtY;
        page.e = _oMap.vpOrgX - _oMap.winOrgX * page.a;
        page.f = _oMap.vpOrgY - _oMap.winOrgY * page.d;
        // _oFull applies the world transform, then the page transform, then _oDevice.
        _oFull = _oDevice.after(page.after(_oMap.world));
        // The length of the image of the unit x vector, so a pure rotation leaves it at 1 (a =
        // 0.6, b = 0.8 gives 1); pen widths, font sizes and advances are scaled by it.
        _fScaleX = std::hypot(_oFull.a, _oFull.b);
        _fScaleY = std::hypot(_oFull.c, _oFull.d);
    }

    // A point in the metafile's world space to sink units through _oFull.
    POINT map(double x, double y) const
    {
        return POINT{whole(_oFull.a * x + _oFull.c * y + _oFull.e), whole(_oFull.b * x + _oFull.d * y + _oFull.f)};
    }
    // Device pixels of the recording device (regions, brush origin).
    POINT mapDevice(double x, double y) const
    {
        // Only the scale and translation of _oDevice apply, so world and page transforms never
        // touch region rectangles or the brush origin.
        return POINT{whole(_oDevice.a * x + _oDevice.e), whole(_oDevice.d * y + _oDevice.f)};
    }
    // The result carries the sign of v; callers that need a size take its absolute value.
    int scaleX(double v) const { return whole(v * _fScaleX); }
    int scaleY(double v) const { return whole(v * _fScaleY); }

    // Window extents become 1 and viewport extents the pixels per unit, origins untouched;
    // example: MM_LOMETRIC at 3.78 px/mm gives 0.378 in x and -0.378 in y.
    void setFixedMode(int mode)
    {
        double unitMm = 0; // millimetres per logical unit
        switch (mode) {
        case MM_LOMETRIC: unitMm = 0.1; break;
        case MM_HIMETRIC: unitMm = 0.01; break;
        case MM_LOENGLISH: unitMm = 0.254; break;
        case MM_HIENGLISH: unitMm = 0.0254; break;
        case MM_TWIPS: unitMm = 25.4 / 1440.0; break;
        default: break;
        }
        // Any mode without a unit here, MM_TEXT among them, ends with both extents 1.
        _oMap.winExtX = _oMap.winExtY = 1;
        if (unitMm == 0) { // MM_TEXT
            _oMap.vpExtX = _oMap.vpExtY = 1;
        } else { // y upward
            _oMap.vpExtX = unitMm * _fPxPerMmX;
            _oMap.vpExtY = -unitMm * _fPxPerMmY;
        }
    }

    // In MM_ISOTROPIC the viewport extent is cut so that both axes scale alike.
    void fixIsotropic()
    {
        if (_oMap.mode != MM_ISOTROPIC)
            return;
        // Example: window 100 by 100, viewport 400 by -200 gives sx = 4 and sy = -2; since |sx| is
        // larger, vpExtX becomes 2 * 100 = 200 with its positive sign, so both axes scale by 2.
        const double sx = _oMap.vpExtX / _oMap.winExtX;
        const double sy = _oMap.vpExtY / _oMap.winExtY;
        if (std::fabs(sx) < std::fabs(sy))
            _oMap.vpExtY = std::copysign(std::fabs(sx) * std::fabs(_oMap.winExtY), _oMap.vpExtY);
        else
            _oMap.vpExtX = std::copysign(std::fabs(sy) * std::fabs(_oMap.winExtX), _oMap.vpExtX);
    }

    // ---- objects ----

    static Kind stockKind(std::uint32_t n)
    {
        // Stock numbers 0 through one past BLACK_BRUSH count as brushes; numbers in none of these
        // ranges, DEFAULT_PALETTE among them, give kNone.
        if (n <= BLACK_BRUSH + 1 || n == DC_BRUSH)
            return kBrush;
        if ((n >= WHITE_PEN && n <= NULL_PEN) || n == DC_PEN)
            return kPen;
        if ((n >= OEM_FIXED_FONT && n <= DEVICE_DEFAULT_FONT) || n == SYSTEM_FIXED_FONT || n == DEFAULT_GUI_FONT)
            return kFont;
        return kNone;
    }

    // The slot a creation record's object takes in _aSelected; unknown types give kNone and are
    // never selected.
    static Kind recordKind(std::uint32_t type)
    {
        switch (type) {
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN: return kPen;
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEDIBPATTERNBRUSHPT: return kBrush;
        case EMR_EXTCREATEFONTINDIRECTW: return kFont;
        default: return kNone;
        }
    }

    // Which way the escapement must be handed to the sink: the metafile's text turns clockwise on its
    // picture where its window and viewport y extents have opposite signs (y upward), counter-clockwise
    // otherwise. The sink draws in logical units that run the way the picture's do (unless the play
    // rectangle turns the picture upside down) and applies the same rule to its own mapping, so the
    // escapement keeps its sign where the metafile maps downward and changes it where it maps upward.
    int textTurn() const
    {
        // Example: MM_LOMETRIC has window y extent 1 and a negative viewport y extent, so it maps
        // upward; with a rect that does not flip, the turn is -1 and an escapement of 900 is
        // handed over as -900.
        const bool upward = _oMap.winExtY * _oMap.vpExtY < 0;
        const bool flipped = _oDevice.d < 0;
        return upward != flipped ? -1 : 1;
    }

    // A sink font from an EMR_EXTCREATEFONTINDIRECTW record at the present scale, its escapement and
    // orientation multiplied by turn.
    HGDIOBJ makeFont(const Record& r, int turn)
    {
        // The LOGFONT starts at offset 12, after the record header and the object index.
        Font font;
        const int h = r.i32(12);
        // The magnitude is scaled and the sign kept, so a negative height keeps asking for a
        // character height: -120 at a scale of 0.5 becomes -60.
        font.height = h < 0 ? -std::abs(scaleY(-static_cast<double>(h))) : std::abs(scaleY(h));
        font.width = std::abs(scaleX(r.i32(16)));
        // Reduced to one turn in tenths of a degree: 4500 becomes 900; C++ remainder keeps the
        // sign, so -4500 becomes -900.
        font.escapement = turn * (r.i32(20) % 3600);
        font.orientation = turn * (r.i32(24) % 3600);
        font.weight = r.i32(28);
        // The eight single-byte LOGFONT fields sit at offsets 32 to 39.
        font.italic = r.data[32];
        font.underline = r.data[33];
        font.strikeOut = r.data[34];
        font.charSet = r.data[35];
        font.outPrecision = r.data[36];
        font.clipPrecision = r.data[37];
        font.quality = r.data[38];
        font.pitchAndFamily = r.data[39];
        std::u16string face;
        // At most 32 UTF-16 units from offset 40, ending at the first NUL; offset 104 is the end,
        // which the record size check in handle guarantees.
        for (std::size_t i = 0; i < 32; ++i) {
            const char16_t c = static_cast<char16_t>(r.u16(40 + 2 * i));
            if (c == 0)
                break;
            face.push_back(c);
        }
        font.faceName = utf8FromUtf16(face);
        return _oSink.CreateFontIndirect(font);
    }

    // The selected font made again when the mapping changed the turn since it was made.
    void refreshFontTurn()
    {
        // Runs before each text record, since mapping records may change the turn after the font
        // was selected.
        const int turn = textTurn();
        const auto it = std::find_if(_aFonts.begin(), _aFonts.end(),
                                     [this](const MadeFont& f) { return f.handle == _aSelected[kFont]; });
        // A stock font has no entry and is left alone; a font made with the present turn needs
        // nothing either.
        if (it == _aFonts.end() || it->turn == turn)
            return;
        // The record is copied because the push_back below may reallocate _aFonts and leave it
        // dangling.
        const Record record = it->record;
        HGDIOBJ h = makeFont(record, turn);
        if (h == nullptr)
            return;
        // Tracked like any other made object; selecting it releases the font it replaces unless a
        // saved level still holds that font.
        _aMade.push_back(h);
        _aFonts.push_back(MadeFont{h, record, turn});
        select(h, kFont);
    }

    // The sink object for table entry `index` at the present scale; null when it cannot be made.
    HGDIOBJ makeObject(std::uint32_t index, Kind& kind)
    {
        // kind is set even on failure, so callers never see the value from a previous call.
        kind = kNone;
        // Index 0, indices past the table and entries cleared by EMR_DELETEOBJECT or never created
        // all give null.
        if (index >= _aTable.size() || _aTable[index].data == nullptr)
            return nullptr;
        const Record& r = _aTable[index];
        kind = recordKind(r.type);
        // Each call makes a new sink object from the stored record, so the same index selected
        // twice yields two objects, each at the scale current when it was selected.
        HGDIOBJ made = nullptr;
        switch (r.type) {
        case EMR_CREATEPEN: {
            Pen pen;
            pen.style = r.u32(12);
            // Style at 12, width as the x of the POINT at 16, colour at 24; a geometric width
            // follows the x scale.
            pen.width = std::abs(scaleX(r.i32(16)));
            pen.colour = r.u32(24);
            made = _oSink.CreatePenIndirect(pen);
            break;
        }
        case EMR_EXTCREATEPEN: {
            Pen pen;
            pen.style = r.u32(28);
            // A cosmetic pen keeps its width in pixels whatever the scale.
            const bool cosmetic = (pen.style & PS_TYPE_MASK) == PS_COSMETIC;
            // Style at 28, width at 32, brush style at 36, colour at 40, hatch at 44; a cosmetic
            // width is only capped at 65536.
            pen.width = cosmetic ? static_cast<int>(std::min<std::uint32_t>(r.u32(32), 1u << 16))
                                 : std::abs(scaleX(static_cast<double>(r.u32(32))));
            pen.brushStyle = r.u32(36);
            pen.colour = r.u32(40);
            pen.hatch = r.i32(44);
            // The dash count at 48 is limited by the bytes after offset 52; example: a 60-byte
            // record claiming 10 entries gives (60 - 52) / 4 = 2.
            const std::uint64_t entries = std::min<std::uint64_t>(r.u32(48), r.size >= 52 ? (r.size - 52) / 4 : 0);
            for (std::uint64_t i = 0; i < entries && i < 16; ++i)
                pen.dashes.push_back(static_cast<DWORD>(std::max(1, std::abs(scaleX(static_cast<double>(r.u32(52 + 4 * i)))))));
            made = _oSink.CreatePenIndirect(pen);
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            Brush brush;
            brush.style = r.u32(12);
            brush.colour = r.u32(16);
            brush.hatch = r.i32(20);
            // Any style other than solid, null or hatched is drawn as a solid brush of the
            // record's colour.
            if (brush.style != BS_SOLID && brush.style != BS_NULL && brush.style != BS_HATCHED)
                brush.style = BS_SOLID;
            made = _oSink.CreateBrushIndirect(brush);
            break;
        }
        case EMR_CREATEDIBPATTERNBRUSHPT: {
            Brush brush;
            brush.style = BS_DIBPATTERNPT;
            // A non-zero value at offset 12 or a DIB that does not decode under kMaxPatternPixels
            // leaves the brush unmade.
            if (r.u32(12) != 0 || !dibOf(r, r.u32(16), r.u32(20), r.u32(24), r.u32(28), brush.pattern, kMaxPatternPixels))
                return nullptr;
            made = _oSink.CreateBrushIndirect(brush);
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            // The font is remembered with the record and turn it was made with, so refreshFontTurn
            // can make it again.
            const int turn = textTurn();
            made = makeFont(r, turn);
            if (made != nullptr)
                _aFonts.push_back(MadeFont{made, r, turn});
            break;
        }
        default:
            break;
        }
        // Every object made is tracked so run can delete those still alive at the end.
        if (made != nullptr)
            _aMade.push_back(made);
        return made;
    }

    // Saved selections count too, so an object selected at an outer SaveDC level survives until
    // the restore that drops it.
    bool isInUse(HGDIOBJ h) const
    {
        for (HGDIOBJ s : _aSelected)
            if (s == h)
                return true;
        for (const auto& saved : _aSavedSelected)
            for (HGDIOBJ s : saved)
                if (s == h)
                    return true;
        return false;
    }

    // Deletes an object the player made once nothing selects it.
    void release(HGDIOBJ h)
    {
        // Objects the player did not make, such as stock objects, never reach DeleteObject here.
        if (h == nullptr || isInUse(h))
            return;
        auto it = std::find(_aMade.begin(), _aMade.end(), h);
        if (it == _aMade.end())
            return;
        _aMade.erase(it);
        // The font entry goes too, so refreshFontTurn never matches a deleted handle.
        std::erase_if(_aFonts, [h](const MadeFont& f) { return f.handle == h; });
        _oSink.DeleteObject(h);
    }

    // The sink selects the new object before the old one is released, so an object is never
    // deleted while the sink still has it selected.
    void select(HGDIOBJ h, Kind kind)
    {
        if (h == nullptr || kind == kNone)
            return;
        _oSink.SelectObject(h);
        HGDIOBJ old = _aSelected[kind];
        _aSelected[kind] = h;
        release(old);
    }

    void selectStock(int n)
    {
        // The kind comes from the stock number, so a number with no kind selects nothing.
        const Kind kind = stockKind(static_cast<std::uint32_t>(n));
        select(_oSink.GetStockObject(n), kind);
    }

    // The default pen, brush, font, colours and modes every metafile starts from, set on top of
    // the SaveDC made in run.
    void setDefaults()
    {
        selectStock(BLACK_PEN);
        selectStock(WHITE_BRUSH);
        selectStock(SYSTEM_FONT);
        _oSink.SetTextColor(RGB(0, 0, 0));
        _oSink.SetBkColor(RGB(255, 255, 255));
        _oSink.SetBkMode(OPAQUE);
        _oSink.SetROP2(kR2CopyPen);
        _oSink.SetTextAlign(0);
        _oSink.SetPolyFillMode(kAlternate);
    }

    // ---- bitmaps and regions ----

    // The DIB a record carries at the given offsets.
    static bool dibOf(const Record& r, std::uint32_t offInfo, std::uint32_t infoSize, std::uint32_t offBits,
                      std::uint32_t bitsSize, PixelBuffer& picture, std::uint64_t maxPixels = kDibMaxPixels)
    {
        // An empty info block, or an info or bits block outside the record, fails before decoding.
        if (infoSize == 0 || !r.has(offInfo, infoSize) || !r.has(offBits, bitsSize))
            return false;
        return decodeDib(r.data + offInfo, infoSize, r.data + offBits, bitsSize, picture, nullptr, maxPixels);
    }

    // The rectangles of a RGNDATA block at `offset` with `size` bytes, mapped from device pixels.
    bool regionOf(const Record& r, std::size_t offset, std::uint32_t size, std::vector<RECT>& rects) const
    {
        // A size of 0 is a valid empty region and gives no rectangles.
        rects.clear();
        if (size == 0)
            return true;
        // The 32-byte header holds the rectangle count at offset 8; rectangles of 16 bytes follow,
        // so a 64-byte block can hold at most 2.
        if (size < 32 || !r.has(offset, size))
            return false;
        const std::uint64_t count = r.u32(offset + 8);
        if (count > (size - 32) / 16)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::size_t at = offset + 32 + 16 * i;
            const POINT a = mapDevice(r.i32(at), r.i32(at + 4));
            const POINT b = mapDevice(r.i32(at + 8), r.i32(at + 12));
            // Corners are ordered after mapping, as a negative _oDevice scale swaps them.
            rects.push_back(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
        }
        return true;
    }

    // ---- point lists ----

    // count points at offset, 32-bit (8 bytes each) or 16-bit (4 bytes each).
    bool pointsOf(const Record& r, std::size_t offset, std::uint64_t count, bool small, std::vector<POINT>& points) const
    {
        // The 16-bit forms store each coordinate as an int16.
        const std::size_t each = small ? 4 : 8;
        // Dividing rather than multiplying avoids overflow; example: a 100-byte record with points
        // at 28 holds at most (100 - 28) / 8 = 9 32-bit points.
        if (offset > r.size || count > (r.size - offset) / each)
            return false;
        points.resize(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = offset + each * i;
            points[i] = small ? map(r.i16(at), r.i16(at + 2)) : map(r.i32(at), r.i32(at + 4));
        }
        return true;
    }

    // ---- the records ----

    bool handle(const Record& r)
    {
        // True counts the record as played, false as skipped; a record that is too short or holds
        // values out of range is skipped and changes nothing.
        switch (r.type) {
        case EMR_HEADER:
            // The header was read when the Player was made, so here it only counts as skipped.
            return false;
        case EMR_GDICOMMENT:
            return true;

        // Mapping of the metafile itself.
        case EMR_SETMAPMODE: {
            if (r.size < 12)
                return false;
            const int mode = r.i32(8);
            if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
                return false;
            _oMap.mode = mode;
            // Fixed modes get their extents here; MM_ISOTROPIC and MM_ANISOTROPIC keep the extents
            // they had, the first of them then cut to equal scales.
            if (mode < MM_ISOTROPIC)
                setFixedMode(mode);
            fixIsotropic();
            updateTransform();
            return true;
        }
        case EMR_SETWINDOWEXTEX:
        case EMR_SETVIEWPORTEXTEX: {
            if (r.size < 16)
                return false;
            const double x = r.i32(8), y = r.i32(12);
            // In a fixed mode the record counts as played yet changes nothing.
            if (_oMap.mode != MM_ISOTROPIC && _oMap.mode != MM_ANISOTROPIC)
                return true; // fixed modes ignore extents
            // A zero extent is rejected, since updateTransform divides by the window extent.
            if (x == 0 || y == 0)
                return false;
            if (r.type == EMR_SETWINDOWEXTEX) {
                _oMap.winExtX = x;
                _oMap.winExtY = y;
            } else {
                _oMap.vpExtX = x;
                _oMap.vpExtY = y;
            }
            fixIsotropic();
            updateTransform();
            return true;
        }
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTORGEX:
            // Origins need no isotropic fix, as only extents set the scales.
            if (r.size < 16)
                return false;
            if (r.type == EMR_SETWINDOWORGEX) {
                _oMap.winOrgX = r.i32(8);
                _oMap.winOrgY = r.i32(12);
            } else {
                _oMap.vpOrgX = r.i32(8);
                _oMap.vpOrgY = r.i32(12);
            }
            updateTransform();
            return true;
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            // An XFORM is six floats from offset 8; the modify record adds its mode at 32.
            if (r.size < (r.type == EMR_SETWORLDTRANSFORM ? 32u : 36u))
                return false;
            Affine x{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
            if (!x.finite())
                return false;
            Affine world = _oMap.world;
            if (r.type == EMR_SETWORLDTRANSFORM) {
                world = x;
            } else {
                switch (r.i32(32)) {
                case MWT_IDENTITY: world = Affine(); break;
                // Example: with x a scale by 2 and the world a translation by 5, LEFTMULTIPLY
                // gives p to 2p + 5, x applied first; RIGHTMULTIPLY applies the old world first.
                case MWT_LEFTMULTIPLY: world = world.after(x); break;
                case MWT_RIGHTMULTIPLY: world = x.after(world); break;
                case MWT_SET: world = x; break;
                default: return false;
                }
            }
            // Two finite transforms can still multiply into infinities, so the product is checked
            // again.
            if (!world.finite())
                return false;
            _oMap.world = world;
            updateTransform();
            return true;
        }
        case EMR_SAVEDC:
            // Past the limit the record is skipped and no sink level is saved, keeping the sink's
            // save depth and _aSavedMaps the same.
            if (_aSavedMaps.size() >= kMaxSavedStates)
                return false;
            // Each level saves the sink state, the mapping and the selections together, so the
            // three stacks stay the same depth.
            _oSink.SaveDC();
            _aSavedMaps.push_back(_oMap);
            _aSavedSelected.push_back(_aSelected);
            return true;
        case EMR_RESTOREDC: {
            if (r.size < 12)
                return false;
            const std::int32_t n = r.i32(8);
            // Only relative levels are played; example: with 3 levels saved, n = -2 keeps 1 and
            // restores _aSavedMaps[1], the state of the second save.
            if (n >= 0 || static_cast<std::uint64_t>(-static_cast<std::int64_t>(n)) > _aSavedMaps.size())
                return false;
            _oSink.RestoreDC(n);
            const std::size_t keep = _aSavedMaps.size() - static_cast<std::size_t>(-static_cast<std::int64_t>(n));
            _oMap = _aSavedMaps[keep];
            // The old selections are released only after the restored ones are in place, so
            // release keeps any object the restored state still selects or saves.
            const std::array<HGDIOBJ, kKinds> before = _aSelected;
            _aSelected = _aSavedSelected[keep];
            _aSavedMaps.resize(keep);
            _aSavedSelected.resize(keep);
            for (HGDIOBJ h : before)
                release(h);
            // The restored mapping must reach _oFull before the next record maps a point.
            updateTransform();
            return true;
        }

        // Device-context attributes.
        case EMR_SETBKMODE:
        case EMR_SETPOLYFILLMODE:
        case EMR_SETROP2:
        case EMR_SETSTRETCHBLTMODE:
        case EMR_SETTEXTALIGN:
        case EMR_SETTEXTCOLOR:
        case EMR_SETBKCOLOR: {
            // Every one of these records carries a single 32-bit value at offset 8.
            if (r.size < 12)
                return false;
            const std::uint32_t v = r.u32(8);
            switch (r.type) {
            case EMR_SETBKMODE: _oSink.SetBkMode(static_cast<int>(v)); break;
            case EMR_SETPOLYFILLMODE: _oSink.SetPolyFillMode(static_cast<int>(v)); break;
            case EMR_SETROP2: _oSink.SetROP2(static_cast<int>(v)); break;
            case EMR_SETSTRETCHBLTMODE: _oSink.SetStretchBltMode(static_cast<int>(v)); break;
            case EMR_SETTEXTALIGN: _oSink.SetTextAlign(v); break;
            // Only the low 24 bits are passed on as the colour.
            case EMR_SETTEXTCOLOR: _oSink.SetTextColor(v & 0xFFFFFF); break;
            default: _oSink.SetBkColor(v & 0xFFFFFF); break;
            }
            return true;
        }
        case EMR_SETBRUSHORGEX: {
            if (r.size < 16)
                return false;
            // The brush origin is in device pixels, so only _oDevice maps it.
            const POINT p = mapDevice(r.i32(8), r.i32(12));
            _oSink.SetBrushOrgEx(p.x, p.y);
            return true;
        }

        // Objects.
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_EXTCREATEFONTINDIRECTW: {
            // Minimum sizes for each creation record; 104 for fonts covers the face name up to
            // offset 104.
            const std::size_t need = r.type == EMR_CREATEPEN ? 28 : r.type == EMR_EXTCREATEPEN ? 52
                                   : r.type == EMR_CREATEBRUSHINDIRECT ? 24 : r.type == EMR_CREATEDIBPATTERNBRUSHPT ? 32 : 104;
            const std::uint32_t index = r.u32(8);
            // Index 0 is rejected; a valid record only fills the table, and the object is made
            // when it is selected.
            if (r.size < need || index == 0 || index >= kMaxObjects)
                return false;
            // An index reused before its deletion simply replaces the stored record.
            if (index >= _aTable.size())
                _aTable.resize(index + 1);
            _aTable[index] = r;
            return true;
        }
        case EMR_SELECTOBJECT: {
            if (r.size < 12)
                return false;
            const std::uint32_t index = r.u32(8);
            // A stock object is named by its number with kStockObjectFlag set.
            if (index & kStockObjectFlag) {
                const std::uint32_t n = index & ~kStockObjectFlag;
                // DEFAULT_PALETTE counts as played though nothing is selected; other unknown stock
                // numbers are skipped.
                if (stockKind(n) == kNone)
                    return n == DEFAULT_PALETTE;
                selectStock(static_cast<int>(n));
                return true;
            }
            Kind kind = kNone;
            // A new sink object for each selection, at the mapping current now.
            HGDIOBJ h = makeObject(index, kind);
            if (h == nullptr)
                return false;
            select(h, kind);
            return true;
        }
        case EMR_DELETEOBJECT: {
            if (r.size < 12)
                return false;
            const std::uint32_t index = r.u32(8);
            // Deleting only clears the entry; a sink object already made from it lives until
            // release or the end of run.
            if (index == 0 || index >= _aTable.size() || _aTable[index].data == nullptr)
                return false;
            _aTable[index] = Record();
            return true;
        }

        // Clipping.
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT: {
            if (r.size < 24)
                return false;
            // Both corners go through the full transform and are then ordered, as a y-upward
            // mapping swaps top and bottom.
            const POINT a = map(r.i32(8), r.i32(12));
            const POINT b = map(r.i32(16), r.i32(20));
            const int left = std::min(a.x, b.x), top = std::min(a.y, b.y), right = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
            if (r.type == EMR_INTERSECTCLIPRECT)
                _oSink.IntersectClipRect(left, top, right, bottom);
            else
                _oSink.ExcludeClipRect(left, top, right, bottom);
            return true;
        }
        case EMR_EXTSELECTCLIPRGN: {
            if (r.size < 16)
                return false;
            const int mode = r.i32(12);
            std::vector<RECT> rects;
            // A mode outside RGN_AND to RGN_COPY or a malformed region is skipped.
            if (mode < RGN_AND || mode > RGN_COPY || !regionOf(r, 16, r.u32(8), rects))
                return false;
            // An empty region with size 0 is played only with RGN_COPY; with the other modes it is
            // skipped.
            if (rects.empty() && r.u32(8) == 0 && mode != RGN_COPY)
                return false;
            _oSink.ExtSelectClipRgn(rects, mode);
            return true;
        }

        // Lines and shapes.
        case EMR_MOVETOEX:
        case EMR_LINETO: {
            if (r.size < 16)
                return false;
            // The current position is kept by the sink in sink units.
            const POINT p = map(r.i32(8), r.i32(12));
            if (r.type == EMR_MOVETOEX)
                _oSink.MoveToEx(p.x, p.y);
            else
                _oSink.LineTo(p.x, p.y);
            return true;
        }
        case EMR_SETPIXELV: {
            if (r.size < 20)
                return false;
            const POINT p = map(r.i32(8), r.i32(12));
            // Only the low 24 bits are passed on as the colour.
            _oSink.SetPixelV(p.x, p.y, r.u32(16) & 0xFFFFFF);
            return true;
        }
        case EMR_RECTANGLE:
        case EMR_ELLIPSE:
        case EMR_ROUNDRECT: {
            if (r.size < (r.type == EMR_ROUNDRECT ? 32u : 24u))
                return false;
            const POINT a = map(r.i32(8), r.i32(12));
            const POINT b = map(r.i32(16), r.i32(20));
            // Any rotation or shear in _oFull would turn the rectangle, so its four corners are
            // mapped and drawn as a polygon.
            if (r.type == EMR_RECTANGLE && (_oFull.b != 0 || _oFull.c != 0)) {
                // Turned by the world transform: the rectangle is a polygon.
                _oSink.Polygon({a, map(r.i32(16), r.i32(12)), b, map(r.i32(8), r.i32(20))});
                return true;
            }
            if (r.type == EMR_RECTANGLE)
                _oSink.Rectangle(a.x, a.y, b.x, b.y);
            else if (r.type == EMR_ELLIPSE)
                _oSink.Ellipse(a.x, a.y, b.x, b.y);
            else
                _oSink.RoundRect(a.x, a.y, b.x, b.y, std::abs(scaleX(r.i32(24))), std::abs(scaleY(r.i32(28))));
            return true;
        }
        case EMR_ARC:
        case EMR_ARCTO:
        case EMR_CHORD:
        case EMR_PIE: {
            // A bounding box and two radial points, all mapped, 40 bytes in all.
            if (r.size < 40)
                return false;
            const POINT a = map(r.i32(8), r.i32(12));
            const POINT b = map(r.i32(16), r.i32(20));
            const POINT s = map(r.i32(24), r.i32(28));
            const POINT e = map(r.i32(32), r.i32(36));
            switch (r.type) {
            case EMR_ARC: _oSink.Arc(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y); break;
            case EMR_ARCTO: _oSink.ArcTo(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y); break;
            case EMR_CHORD: _oSink.Chord(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y); break;
            default: _oSink.Pie(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y); break;
            }
            return true;
        }
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: {
            // The bounds end at 24 and the count sits there, so points start at 28; the 16-bit
            // types follow EMR_POLYBEZIER16 in the same order as the 32-bit ones from
            // EMR_POLYBEZIER, so the subtraction below picks the matching case.
            const bool small = r.type >= EMR_POLYBEZIER16;
            std::vector<POINT> points;
            if (r.size < 28 || !pointsOf(r, 28, r.u32(24), small, points))
                return false;
            switch (small ? r.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : r.type) {
            case EMR_POLYBEZIER: _oSink.PolyBezier(points); break;
            case EMR_POLYGON: _oSink.Polygon(points); break;
            case EMR_POLYLINE: _oSink.Polyline(points); break;
            case EMR_POLYBEZIERTO: _oSink.PolyBezierTo(points); break;
            default: _oSink.PolylineTo(points); break;
            }
            return true;
        }
        // Path records carry no data the player needs, so they go straight to the sink.
        case EMR_BEGINPATH: _oSink.BeginPath(); return true;
        case EMR_ENDPATH: _oSink.EndPath(); return true;
        case EMR_CLOSEFIGURE: _oSink.CloseFigure(); return true;
        case EMR_STROKEANDFILLPATH: _oSink.StrokeAndFillPath(); return true;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: {
            if (r.size < 32)
                return false;
            const bool small = r.type == EMR_POLYPOLYLINE16 || r.type == EMR_POLYPOLYGON16;
            const std::uint64_t figures = r.u32(24);
            const std::uint64_t total = r.u32(28);
            // Each figure count takes 4 bytes after offset 32, so more figures than fit is
            // rejected before reading.
            if (figures > (r.size - 32) / 4)
                return false;
            std::vector<int> counts;
            std::uint64_t sum = 0;
            // Summed in 64 bits so that large counts cannot wrap; the sum must then equal the
            // total at offset 28.
            for (std::uint64_t i = 0; i < figures; ++i) {
                const std::uint32_t n = r.u32(32 + 4 * i);
                sum += n;
                // A single count above INT_MAX would fail the point check below anyway; the clamp
                // only keeps the cast defined.
                counts.push_back(static_cast<int>(std::min<std::uint32_t>(n, std::numeric_limits<int>::max())));
            }
            std::vector<POINT> points;
            // The points start right after the array of counts.
            if (sum != total || !pointsOf(r, 32 + 4 * figures, total, small, points))
                return false;
            if (r.type == EMR_POLYPOLYLINE || r.type == EMR_POLYPOLYLINE16)
                _oSink.PolyPolyline(points, counts);
            else
                _oSink.PolyPolygon(points, counts);
            return true;
        }
        case EMR_FILLRGN: {
            if (r.size < 32)
                return false;
            std::vector<RECT> rects;
            // The region size is at 24, the brush index at 28 and the region data at 32.
            if (!regionOf(r, 32, r.u32(24), rects))
                return false;
            const std::uint32_t index = r.u32(28);
            HGDIOBJ brush = nullptr;
            if (index & kStockObjectFlag) {
                // A stock number that is not a brush makes the record skipped.
                if (stockKind(index & ~kStockObjectFlag) != kBrush)
                    return false;
                brush = _oSink.GetStockObject(static_cast<int>(index & ~kStockObjectFlag));
                _oSink.FillRgn(rects, brush);
                return true;
            }
            Kind kind = kNone;
            brush = makeObject(index, kind);
            // An object of another kind was made and tracked, so it is released before skipping.
            if (brush == nullptr || kind != kBrush) {
                release(brush);
                return false;
            }
            _oSink.FillRgn(rects, brush);
            // The brush was never selected, so release deletes it right away.
            release(brush);
            return true;
        }

        // Text.
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW: {
            // Reference point at 36, character count at 44, string offset at 48, options at 52,
            // rectangle at 56 to 68 and advance offset at 72.
            if (r.size < 76)
                return false;
            const bool wide = r.type == EMR_EXTTEXTOUTW;
            const std::uint32_t chars = r.u32(44);
            const std::uint32_t offString = r.u32(48);
            const std::uint32_t options = r.u32(52);
            const std::uint32_t offDx = r.u32(72);
            // A non-zero kEtoGlyphIndex bit makes the record skipped.
            if ((options & kEtoGlyphIndex) != 0)
                return false; // glyph numbers of a font this player cannot know
            // The string, 2 bytes per character for wide text, must lie inside the record.
            if (!r.has(offString, static_cast<std::size_t>(chars) * (wide ? 2 : 1)))
                return false;
            std::string text;
            if (wide) {
                std::u16string u(chars, u'\0');
                for (std::uint32_t i = 0; i < chars; ++i)
                    u[i] = static_cast<char16_t>(r.u16(offString + 2 * static_cast<std::size_t>(i)));
                text = utf8FromUtf16(u);
            } else {
                std::u16string u(chars, u'\0');
                for (std::uint32_t i = 0; i < chars; ++i)
                    u[i] = static_cast<char16_t>(r.data[offString + i]); // Latin-1
                text = utf8FromUtf16(u);
            }
            std::vector<int> dx;
            // Advances; with ETO_PDY they come in pairs (x, y) of which the x counts here.
            const std::size_t step = (options & kEtoPdy) != 0 ? 8 : 4;
            // Advances are summed as positions and each position is scaled, so the rounding of one
            // advance never carries into the next; advances missing or outside the record leave dx
            // empty.
            if (offDx != 0 && chars > 0 && r.has(offDx, step * static_cast<std::size_t>(chars))) {
                double position = 0;
                int previous = 0;
                for (std::uint32_t i = 0; i < chars; ++i) {
                    position += r.i32(offDx + step * static_cast<std::size_t>(i));
                    const int next = scaleX(position);
                    dx.push_back(next - previous);
                    previous = next;
                }
            }
            // The font must match the current turn before the text is drawn.
            refreshFontTurn();
            const POINT p = map(r.i32(36), r.i32(40));
            RECT rect;
            // The rectangle is read and mapped only when ETO_OPAQUE or ETO_CLIPPED asks for it.
            const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
            if (hasRect) {
                const POINT a = map(r.i32(56), r.i32(60));
                const POINT b = map(r.i32(64), r.i32(68));
                rect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            }
            _oSink.ExtTextOut(p.x, p.y, options, hasRect ? &rect : nullptr, text, dx);
            return true;
        }

        // Bitmaps.
        case EMR_BITBLT:
        case EMR_STRETCHBLT: {
            const bool stretch = r.type == EMR_STRETCHBLT;
            if (r.size < (stretch ? 108u : 100u))
                return false;
            // Destination at 24 to 36 and raster operation at 40; the source origin is at 44 and
            // 48.
            const int xDest = r.i32(24), yDest = r.i32(28), cxDest = r.i32(32), cyDest = r.i32(36);
            const DWORD rop = r.u32(40);
            const POINT a = map(xDest, yDest);
            // The far corner is summed in double, so x plus width cannot overflow int.
            const POINT b = map(static_cast<double>(xDest) + cxDest, static_cast<double>(yDest) + cyDest);
            // No bitmap info means there is no source, and the operation is drawn as a pattern
            // fill.
            if (r.u32(88) == 0) { // no source bitmap
                _oSink.PatBlt(a.x, a.y, b.x - a.x, b.y - a.y, rop);
                return true;
            }
            PixelBuffer picture;
            // A non-zero value at offset 80 or a DIB that does not decode makes the record
            // skipped.
            if (r.u32(80) != 0 || !dibOf(r, r.u32(84), r.u32(88), r.u32(92), r.u32(96), picture))
                return false;
            // BitBlt has no source size of its own, so it uses the destination size.
            const int cxSrc = stretch ? r.i32(100) : cxDest;
            const int cySrc = stretch ? r.i32(104) : cyDest;
            _oSink.StretchDIBits(a.x, a.y, b.x - a.x, b.y - a.y, r.i32(44), r.i32(48), cxSrc, cySrc, picture, rop);
            return true;
        }
        case EMR_STRETCHDIBITS: {
            if (r.size < 80)
                return false;
            const int xDest = r.i32(24), yDest = r.i32(28), cxDest = r.i32(72), cyDest = r.i32(76);
            const std::uint32_t offInfo = r.u32(48), infoSize = r.u32(52);
            PixelBuffer picture;
            if (r.u32(64) != 0 || !dibOf(r, offInfo, infoSize, r.u32(56), r.u32(60), picture))
                return false;
            // The source y of a bottom-up DIB counts from its lowest row.
            const int xSrc = r.i32(32), cxSrc = r.i32(40), cySrc = r.i32(44);
            int ySrc = r.i32(36);
            // A header of at least 40 bytes with a negative height at offset 8 marks a top-down
            // DIB.
            const bool topDown = r.u32(offInfo) >= 40 && r.i32(offInfo + 8) < 0;
            if (!topDown)
                ySrc = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(picture.height) - ySrc - cySrc,
                                                                 std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            const POINT a = map(xDest, yDest);
            const POINT b = map(static_cast<double>(xDest) + cxDest, static_cast<double>(yDest) + cyDest);
            // The raster operation of this record sits at offset 68.
            _oSink.StretchDIBits(a.x, a.y, b.x - a.x, b.y - a.y, xSrc, ySrc, cxSrc, cySrc, picture, r.u32(68));
            return true;
        }

        default:
            // Unknown records are skipped and counted as such.
            return false; // a record this player does not know
        }
    }

    const EnhMetaFile& _oFile;
    Sink& _oSink;
    // Pixels per millimetre of the recording device, set once in the constructor and used by the
    // fixed map modes.
    double _fPxPerMmX = 1;
    double _fPxPerMmY = 1;
    Affine _oDevice; // recording device pixels -> sink units
    Affine _oFull;   // world -> sink units
    // Lengths of the images of the x and y unit vectors under _oFull, recomputed by
    // updateTransform.
    double _fScaleX = 1;
    double _fScaleY = 1;
    // The metafile's current mapping; every change to it is followed by updateTransform.
    Mapping _oMap;
    // One entry for each sink level saved by EMR_SAVEDC, in the same order.
    std::vector<Mapping> _aSavedMaps;
    std::vector<Record> _aTable;                     // creation records by object index
    std::array<HGDIOBJ, kKinds> _aSelected{};        // objects the player selected, by kind
    // The selections saved with each entry of _aSavedMaps, at the same index.
    std::vector<std::array<HGDIOBJ, kKinds>> _aSavedSelected;
    // A font the player made, so it can be remade when the text turn changes.
    struct MadeFont {
        HGDIOBJ handle;
        Record record; // the font's record, to make it again
        int turn;      // the factor its escapement was made with
    };
    // Entries leave with their handle in release and are all cleared in run.
    std::vector<MadeFont> _aFonts;
    std::vector<HGDIOBJ> _aMade;                     // objects the player made and has not deleted
};

} // namespace

// Returns false only for an invalid metafile, leaving the result zeroed; otherwise true, whatever
// was skipped.
bool play(const EnhMetaFile& metafile, Sink& sink, const RECT& playRect, PlayResult* result)
{
    PlayResult local;
    // Counts go to a local result when the caller passes none.
    PlayResult& r = result != nullptr ? *result : local;
    r = PlayResult();
    if (!metafile.isValid())
        return false;
    // A fresh Player for each call, so no object table, selection or mapping carries from one play
    // to the next.
    Player player(metafile, sink, playRect);
    player.run(r);
    return true;
}

} // namespace emf
