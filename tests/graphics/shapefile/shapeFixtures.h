// Small shape files made in memory for the reader's tests: records of every type, with the main file,
// its index and deliberate damage (lengths, offsets, cut files) under the test's control.
#pragma once

#include "graphics/shapefile/shapeFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace shapetest {

using Bytes = std::vector<std::uint8_t>;
struct XY {
    double x, y;
};

// Overwrites four bytes already in the buffer, highest byte first (big-endian), so the caller must
// have sized it to at least at + 4; build() uses it for the file code, the lengths and the index
// offsets.
inline void putBe(Bytes& b, std::size_t at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    b[at] = std::uint8_t(u >> 24);
    b[at + 1] = std::uint8_t(u >> 16);
    b[at + 2] = std::uint8_t(u >> 8);
    b[at + 3] = std::uint8_t(u);
}
// Appends the value lowest byte first through its unsigned bits, so -1 becomes ff ff ff ff.
inline void addLe(Bytes& b, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(u >> (8 * i)));
}
// Appends the double's bit pattern, least significant byte first.
inline void addDouble(Bytes& b, double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(std::uint8_t(u >> (8 * i)));
}

// Record contents (type first, little-endian, as the format has them).
inline Bytes pointContent(double x, double y, std::int32_t type = 1)
{
    Bytes b;
    addLe(b, type);
    addDouble(b, x);
    addDouble(b, y);
    // Type 11 gets two extra doubles and type 21 one, so the content is 20, 36 or 28 bytes for
    // types 1, 11 and 21.
    if (type == 11 || type == 21)
        addDouble(b, 0); // Z or M
    if (type == 11)
        addDouble(b, 0);
    return b;
}
inline void addBox(Bytes& b, const std::vector<XY>& pts)
{
    // The box is the minimum and maximum over the points; an empty list leaves an all-zero box.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (i == 0 || pts[i].x < x0) x0 = pts[i].x;
        if (i == 0 || pts[i].y < y0) y0 = pts[i].y;
        if (i == 0 || pts[i].x > x1) x1 = pts[i].x;
        if (i == 0 || pts[i].y > y1) y1 = pts[i].y;
    }
    addDouble(b, x0);
    addDouble(b, y0);
    addDouble(b, x1);
    addDouble(b, y1);
}
inline Bytes multiPointContent(const std::vector<XY>& pts, std::int32_t type = 8)
{
    Bytes b;
    addLe(b, type);
    addBox(b, pts);
    addLe(b, std::int32_t(pts.size()));
    for (const XY& p : pts) {
        addDouble(b, p.x);
        addDouble(b, p.y);
    }
    return b;
}
// Polyline (3), polygon (5) and their Z/M kinds; partTypes makes a multipatch (31).
inline Bytes partsContent(std::int32_t type, const std::vector<std::int32_t>& starts, const std::vector<XY>& pts,
                          const std::vector<std::int32_t>& partTypes = {})
{
    Bytes b;
    addLe(b, type);
    addBox(b, pts);
    // The layout is type, box, part count, point count, part starts, then any part types, then the
    // points; nothing checks the starts or the part types against the points.
    addLe(b, std::int32_t(starts.size()));
    addLe(b, std::int32_t(pts.size()));
    for (std::int32_t s : starts)
        addLe(b, s);
    for (std::int32_t t : partTypes)
        addLe(b, t);
    for (const XY& p : pts) {
        addDouble(b, p.x);
        addDouble(b, p.y);
    }
    return b;
}
inline Bytes nullContent()
{
    Bytes b;
    addLe(b, 0);
    return b;
}

// A record's number and its content, from type onward, without the 8-byte record header, which
// build() writes.
struct Record {
    std::int32_t number;
    Bytes content;
    // Damage: a length in words other than the content's own (header and index).
    std::optional<std::int32_t> headerWords = {};
    std::optional<std::int32_t> indexWords = {};
};

struct Files {
    Bytes main;
    Bytes index;
};

// A 100-byte header: file code and length big-endian at 0 and 24, then from 28 the version, shape
// type and box little-endian (40 bytes, ending at 68); the rest stays zero.
inline Bytes header100(std::int32_t lengthWords, double x0, double y0, double x1, double y1, std::int32_t type = 5)
{
    Bytes h(100, 0);
    putBe(h, 0, 9994);
    putBe(h, 24, lengthWords);
    Bytes tail;
    addLe(tail, 1000);
    addLe(tail, type);
    addDouble(tail, x0);
    addDouble(tail, y0);
    addDouble(tail, x1);
    addDouble(tail, y1);
    std::memcpy(h.data() + 28, tail.data(), tail.size());
    return h;
}

// Main file and index with a valid header box; the declared length is the real one unless given.
inline Files build(const std::vector<Record>& records, double x0 = 0, double y0 = 0, double x1 = 100, double y1 = 100,
                   std::int64_t declaredWords = -1)
{
    // Both lengths are written as 0 first and set after the loop, once the sizes are known.
    Files f;
    f.main = header100(0, x0, y0, x1, y1);
    f.index = header100(0, x0, y0, x1, y1);
    for (const Record& r : records) {
        // Lengths are in 16-bit words: a type-1 point of 20 bytes is 10 words.
        const std::int32_t words = std::int32_t(r.content.size() / 2);
        Bytes rh(8, 0);
        putBe(rh, 0, r.number);
        putBe(rh, 4, r.headerWords.value_or(words));
        Bytes entry(8, 0);
        // The entry's offset is the main file's size in words before this record, 50 for the first
        // record, right after the header.
        putBe(entry, 0, std::int32_t(f.main.size() / 2));
        putBe(entry, 4, r.indexWords.value_or(words));
        f.index.insert(f.index.end(), entry.begin(), entry.end());
        f.main.insert(f.main.end(), rh.begin(), rh.end());
        f.main.insert(f.main.end(), r.content.begin(), r.content.end());
    }
    putBe(f.main, 24, declaredWords >= 0 ? std::int32_t(declaredWords) : std::int32_t(f.main.size() / 2));
    // The index is 50 words of header plus 4 per entry.
    putBe(f.index, 24, std::int32_t(f.index.size() / 2));
    return f;
}

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    // Truncates any file already at the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace shapetest
