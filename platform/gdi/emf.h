// Enhanced metafiles (EMF): the record format, a hardened parser, the player that replays the records
// onto an abstract drawing sink, and a writer of the same records.
//
// File layout (little-endian): a sequence of records, each beginning with its type (32 bits) and its
// size in bytes (32 bits, a multiple of 4, at least 8, the header included). The first record is the
// header (type 1) with the " EMF" signature; the last is the end record (type 14).
//
// Parsing checks every size, offset and count before it is used. A damaged header refuses the file;
// a record whose size leaves the file ends the record list there (what came before still plays); a
// record of an unknown type, or one too short for its fields, is skipped when played.
//
// Coordinates: records carry logical units of the recording device context. The player maps them
// through the metafile's own mapping state (mapping mode, window and viewport origin and extent, world
// transform) to the recording device's pixels, and from there so that the picture frame of the header
// fills the play rectangle. The sink receives every coordinate already mapped, in its own logical units.
//
// No function here throws.
#pragma once

#include "platform/gdi/pixelBuffer.h"
#include "platform/sys/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emf {

// ---- record types ------------------------------------------------------------------------------

enum RecordType : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_STROKEANDFILLPATH = 63,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

constexpr std::uint32_t kSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t kVersion = 0x10000;
constexpr std::uint32_t kStockObjectFlag = 0x80000000u; // object index of a stock object

// Constants of the GDI calls the records stand for.
enum : int { MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
             MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };
enum : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
             WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11,
             ANSI_VAR_FONT = 12, SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15,
             SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18, DC_PEN = 19 };
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6 };
enum : UINT { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_STYLE_MASK = 0xF, PS_ENDCAP_ROUND = 0x000,
              PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00, PS_JOIN_ROUND = 0x0000,
              PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000, PS_COSMETIC = 0x00000,
              PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000 };
constexpr DWORD SRCCOPY = 0x00CC0020;

// ---- the header --------------------------------------------------------------------------------

struct Header {
    RECT bounds;            // inclusive bounds of the drawing, in pixels of the recording device
    RECT frame;             // picture frame, in 0.01 mm
    std::uint32_t version = kVersion;
    std::uint32_t bytes = 0;   // file size the header states
    std::uint32_t records = 0; // record count the header states
    std::uint16_t handles = 0; // size of the object table, entry 0 reserved
    std::u16string description;
    SIZE device;            // the recording device in pixels
    SIZE millimeters;       // ... and in millimetres
    SIZE micrometers;       // ... and in micrometres (0 when the header is too short to hold it)
};

// One record: its type and all its bytes (the 8-byte type and size included).
struct Record {
    std::uint32_t type = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;

    bool has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
    std::uint32_t u32(std::size_t offset) const; // 0 when outside the record
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
    std::uint16_t u16(std::size_t offset) const;
    std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    float f32(std::size_t offset) const;
};

// A metafile held in memory: the bytes, its header and its records (pointing into the bytes).
class EnhMetaFile {
public:
    // Parses a copy of the bytes. False, with a reason, when they hold no valid metafile header.
    bool setBytes(std::vector<std::uint8_t> bytes, std::string* error = nullptr);
    // Reads and parses a file (at most kMaxFileBytes).
    bool load(const std::string& file, std::string* error = nullptr);

    static constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

    bool isValid() const { return _lValid; }
    const Header& header() const { return _oHeader; }
    // The records after the header, up to the end record or to the first record whose size leaves the
    // file (then truncated() is true).
    std::vector<Record> records() const;
    bool truncated() const { return _lTruncated; }
    const std::vector<std::uint8_t>& bytes() const { return _aBytes; }

    // Calls f(record) for every record of records() in order; stops early when f returns false.
    template <class F>
    void forEachRecord(F f) const
    {
        Record r;
        for (std::size_t at = _nFirstRecord; nextRecord(at, r);)
            if (!f(r))
                return;
    }

private:
    // The record at `at` (moved on past it); false at the end of the records.
    bool nextRecord(std::size_t& at, Record& record) const;

    std::vector<std::uint8_t> _aBytes;
    Header _oHeader;
    std::size_t _nFirstRecord = 0; // offset of the first record after the header
    std::size_t _nEnd = 0;         // offset where the valid records end
    bool _lValid = false;
    bool _lTruncated = false;
};

// UTF-16 text as UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8FromUtf16(const std::u16string& text);
std::u16string utf16FromUtf8(const std::string& text);

} // namespace emf
