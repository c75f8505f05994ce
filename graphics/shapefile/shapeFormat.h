// Byte-level helpers of the shape-file reader: the two integer byte orders, little-endian doubles and
// the part layout of polylines, polygons and multipatches, checked against the data part it lies in.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_SHAPEFILE
#error "graphics/shapefile/ is for targets that link mvk_graphics_shapefile"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace shapefmt {

inline std::int32_t le32(const std::uint8_t* p)
{
    const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24;
    return static_cast<std::int32_t>(v);
}

inline double le64f(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// Shape types of the records after normalisation.
enum : std::uint32_t { kNull = 0, kPoint = 1, kPolyline = 3, kPolygon = 5, kMultiPoint = 8, kMultiPatch = 31 };

inline std::uint32_t normaliseType(std::int32_t type)
{
    switch (type) {
    case 1: case 11: case 21: return kPoint;
    case 8: case 18: case 28: return kMultiPoint;
    case 3: case 13: case 23: return kPolyline;
    case 5: case 15: case 25: return kPolygon;
    case 31: return kMultiPatch;
    default: return kNull;
    }
}

// Where the data part starts in the content, and the least content length a record of the type needs
// for what is read of it (type, box, counts).
inline std::uint32_t dataStart(std::uint32_t type) { return type == kPoint ? 4 : 36; }
inline std::uint32_t minContent(std::uint32_t type)
{
    switch (type) {
    case kPoint: return 20;
    case kMultiPoint: return 40;
    case kPolyline: case kPolygon: case kMultiPatch: return 44;
    default: return 4;
    }
}

// The parts of a polyline, polygon or multipatch data part: point counts per part, where the part
// types (multipatch) and the points start. False when a count is negative, the starts do not ascend from 0
// within the point count, or the points reach beyond the data part.
struct PartLayout {
    std::uint32_t parts = 0;
    std::uint32_t points = 0;
    std::vector<int> counts;
    std::size_t typesAt = 0;
    std::size_t pointsAt = 0;
};

inline bool partLayout(const std::uint8_t* data, std::size_t size, bool multiPatch, PartLayout& out)
{
    if (size < 8)
        return false;
    const std::int32_t parts = le32(data), points = le32(data + 4);
    if (parts < 0 || points < 0)
        return false;
    const std::uint64_t perPart = multiPatch ? 8 : 4;
    const std::uint64_t pointsAt = 8 + perPart * std::uint64_t(parts);
    if (pointsAt + 16 * std::uint64_t(points) > size)
        return false;
    out.parts = std::uint32_t(parts);
    out.points = std::uint32_t(points);
    out.typesAt = 8 + 4 * std::size_t(parts);
    out.pointsAt = std::size_t(pointsAt);
    out.counts.assign(std::size_t(parts), 0);
    if (parts == 1) {
        out.counts[0] = points;
    } else if (parts > 1) {
        std::int32_t previous = 0;
        for (std::int32_t i = 0; i < parts; ++i) {
            const std::int32_t start = le32(data + 8 + 4 * std::size_t(i));
            if (start < previous || start > points || (i == 0 && start != 0))
                return false;
            if (i > 0)
                out.counts[std::size_t(i - 1)] = start - previous;
            previous = start;
        }
        out.counts[std::size_t(parts - 1)] = points - previous;
    }
    return true;
}

} // namespace shapefmt
