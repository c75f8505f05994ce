// Shape queries: the file box, one record's box and one record's coordinates, by position or by the
// record number stored in the file. Results come back through the reference arguments.
#include "graphics/shapefile/shapeFile.h"
#include "graphics/shapefile/shapeFormat.h"

#include <cmath>

using namespace shapefmt;

// Maps a 1-based position to a 0-based row, or -1. The negated test also rejects NaN, and the
// floor test rejects fractions: with 5 figures, 3.0 gives 2, while 2.5, 0 and 6 give -1.
std::int64_t ShapeFile::rowOf(double position) const
{
    if (!(position >= 1 && position <= double(_nFigCount)) || position != std::floor(position))
        return -1;
    return std::int64_t(position) - 1;
}

// A linear search of the figure table by the record number stored in the file. The first match
// wins if numbers repeat, and -1 means none matched.
std::int64_t ShapeFile::rowOfRecord(double recordNumber) const
{
    for (std::uint32_t i = 0; i < _nFigCount; ++i)
        if (double(_pFigTable[i].recordNumber) == recordNumber)
            return i;
    return -1;
}

// Without an open file the query fails. With an empty figure table, the result of
// runShapeFirst(false) decides before any row is read.
bool ShapeFile::prepareQuery()
{
    if (!_pFile)
        return false;
    if (_nFigCount == 0)
        return runShapeFirst(false);
    return true;
}

// On failure the count is 0 and the box is empty, so callers can tell an unreadable file from a
// valid box.
ShapeFile& ShapeFile::getShapeFileBox(std::uint32_t& count, ShapeBox& box)
{
    if (prepareQuery()) {
        count = _nFigCount;
        box = std::array<ShapeXY, 2>{ShapeXY{_r8FileXMin, _r8FileYMin}, ShapeXY{_r8FileXMax, _r8FileYMax}};
    } else {
        count = 0;
        box.reset();
    }
    return *this;
}

namespace {

ShapeBox boxOf(const ShapeFigEntry& row)
{
    return std::array<ShapeXY, 2>{ShapeXY{row.xmin, row.ymin}, ShapeXY{row.xmax, row.ymax}};
}

} // namespace

// partCount is left untouched on failure. A null-type record still reports its type and number,
// but its box is empty.
ShapeFile& ShapeFile::getShapeFigBoxRec(double position, std::int32_t& recordNumber, int& type, ShapeBox& box,
                                        std::uint32_t& partCount)
{
    const std::int64_t at = prepareQuery() ? rowOf(position) : -1;
    if (at < 0) {
        type = -1;
        recordNumber = 0;
        box.reset();
        return *this;
    }
    const ShapeFigEntry& row = _pFigTable[std::size_t(at)];
    type = int(row.type);
    recordNumber = row.recordNumber;
    partCount = row.partCount;
    if (row.type == kNull)
        box.reset();
    else
        box = boxOf(row);
    return *this;
}

// position is 0 on every failure. partCount is written only for a found record that is not of the
// null type.
ShapeFile& ShapeFile::getShapeFigBoxId(double recordNumber, std::uint32_t& position, int& type, ShapeBox& box,
                                       std::uint32_t& partCount)
{
    if (!prepareQuery()) {
        type = -1;
        position = 0;
        box.reset();
        return *this;
    }
    position = 0;
    const std::int64_t at = rowOfRecord(recordNumber);
    if (at < 0) {
        type = -1;
        box.reset();
        return *this;
    }
    const ShapeFigEntry& row = _pFigTable[std::size_t(at)];
    type = int(row.type);
    position = std::uint32_t(at + 1);
    if (row.type == kNull) {
        box.reset();
        return *this;
    }
    box = boxOf(row);
    partCount = row.partCount;
    return *this;
}

// On any failure, including a short read or a malformed record, type becomes -1, recordNumber
// becomes 0 and coords are emptied.
ShapeFile& ShapeFile::getShapeFigCoordRec(double position, std::int32_t& recordNumber, int& type, ShapeCoords& coords)
{
    const std::int64_t at = prepareQuery() ? rowOf(position) : -1;
    bool ok = at >= 0;
    if (ok) {
        const ShapeFigEntry& row = _pFigTable[std::size_t(at)];
        type = int(row.type);
        recordNumber = row.recordNumber;
        ok = readRowCoords(row, coords);
    }
    if (!ok) {
        type = -1;
        recordNumber = 0;
        coords = ShapeCoords{};
    }
    return *this;
}

ShapeFile& ShapeFile::getShapeFigCoordId(double recordNumber, std::uint32_t& position, int& type, ShapeCoords& coords)
{
    // If prepareQuery fails, position keeps whatever value the caller passed in; it is zeroed only
    // once the search runs.
    bool ok = prepareQuery();
    if (ok) {
        position = 0;
        const std::int64_t at = rowOfRecord(recordNumber);
        ok = at >= 0;
        if (ok) {
            const ShapeFigEntry& row = _pFigTable[std::size_t(at)];
            type = int(row.type);
            position = std::uint32_t(at + 1);
            ok = readRowCoords(row, coords);
        }
    }
    if (!ok) {
        type = -1;
        coords = ShapeCoords{};
    }
    return *this;
}

// Reads the record's data part into _aRecord and parses it. A null-type record succeeds with empty
// coords, and a read shorter than dataLength fails.
bool ShapeFile::readRowCoords(const ShapeFigEntry& row, ShapeCoords& coords)
{
    coords = ShapeCoords{};
    bool ok = true;
    if (row.type != kNull) {
        _aRecord.resize(row.dataLength);
        ok = _pFile->readAt(row.dataOffset, _aRecord.data(), row.dataLength) == row.dataLength &&
             readCoords(row.type, coords);
    }
    // The buffer is released on success and on failure alike, so no record data outlives the
    // query.
    _aRecord.clear();
    _aRecord.shrink_to_fit();
    return ok;
}

// Dispatches on the record type. Any type without a reader fails.
bool ShapeFile::readCoords(std::uint32_t type, ShapeCoords& coords) const
{
    const std::uint8_t* data = _aRecord.data();
    const std::size_t size = _aRecord.size();
    switch (type) {
    case kPoint: return coordPoint(data, size, coords);
    case kMultiPoint: return coordMultiPoint(data, size, coords);
    case kPolyline: return coordPolyline(data, size, coords);
    case kPolygon: return coordPolygon(data, size, coords);
    case kMultiPatch: return coordMultiPatch(data, size, coords);
    default: return false;
    }
}

// ---- Coordinate readers ----

bool ShapeFile::coordPoint(const std::uint8_t* data, std::size_t size, ShapeCoords& coords)
{
    coords = ShapeCoords{};
    // A point is two little-endian doubles, x at offset 0 and y at offset 8.
    if (size < 16)
        return false;
    coords.kind = ShapeCoords::Point;
    coords.point = {le64f(data), le64f(data + 8)};
    return true;
}

bool ShapeFile::coordMultiPoint(const std::uint8_t* data, std::size_t size, ShapeCoords& coords)
{
    coords = ShapeCoords{};
    if (size < 4)
        return false;
    const std::int32_t n = le32(data);
    // The point count sits at offset 0 and the points follow at offset 4, 16 bytes each, so 3
    // points need 52 bytes. The 64-bit product keeps a huge count from wrapping past the size
    // check.
    if (n < 0 || 4 + 16 * std::uint64_t(n) > size)
        return false;
    coords.kind = ShapeCoords::Rows;
    coords.rows.resize(std::size_t(n));
    for (std::size_t i = 0; i < coords.rows.size(); ++i)
        coords.rows[i] = {le64f(data + 4 + 16 * i), le64f(data + 12 + 16 * i)};
    return true;
}

// partLayout gives the part count, each part's point count and the offset of the points. The
// points are read in one run across all parts, with each part taking the next counts[k] of them.
bool ShapeFile::readPartCoords(const std::uint8_t* data, std::size_t size, bool multiPatch, ShapeCoords& coords)
{
    coords = ShapeCoords{};
    PartLayout layout;
    if (!partLayout(data, size, multiPatch, layout))
        return false;
    coords.kind = ShapeCoords::Parts;
    coords.parts.resize(layout.parts);
    const std::uint8_t* at = data + layout.pointsAt;
    for (std::uint32_t k = 0; k < layout.parts; ++k) {
        std::vector<ShapeXY>& part = coords.parts[k];
        part.resize(std::size_t(layout.counts[k]));
        for (ShapeXY& xy : part) {
            xy = {le64f(at), le64f(at + 8)};
            at += 16;
        }
    }
    return true;
}

bool ShapeFile::coordPolyline(const std::uint8_t* data, std::size_t size, ShapeCoords& coords)
{
    return readPartCoords(data, size, false, coords);
}

bool ShapeFile::coordPolygon(const std::uint8_t* data, std::size_t size, ShapeCoords& coords)
{
    // Polygons share the polyline layout; only multipatches pass true, for their part types.
    return readPartCoords(data, size, false, coords);
}

bool ShapeFile::coordMultiPatch(const std::uint8_t* data, std::size_t size, ShapeCoords& coords)
{
    return readPartCoords(data, size, true, coords);
}
