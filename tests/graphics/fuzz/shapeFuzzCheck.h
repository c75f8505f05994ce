// What the shape-file fuzz target checks for one input, shared with the test that replays the kept
// corpus. The input is a main file, optionally followed by an index: when its last four bytes are
// "SHX?" with ? a byte n, the index is the last n x 8 + 100 bytes before them (clamped to the input).
// The reader must refuse or read it without a crash, a sanitizer report or a read outside a record,
// and answer consistently: a first pass that succeeds leaves as many rows as it says; every query
// answers a type from the table or -1.
#pragma once

#include "graphics/gMemory.h"
#include "graphics/shapefile/shapeFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzcheck {

inline bool checkShape(const std::uint8_t* data, std::size_t size)
{
    std::size_t mainSize = size;
    std::vector<std::uint8_t> index;
    bool withIndex = false;
    if (size >= 4 && std::memcmp(data + size - 4, "SHX", 3) == 0) {
        const std::size_t want = std::size_t(data[size - 1]) * 8 + 100;
        const std::size_t n = std::min(want, size - 4);
        index.assign(data + size - 4 - n, data + size - 4);
        mainSize = size - 4 - n;
        withIndex = true;
    }
    GMemory canvas(ImageSource(2), 48, 32, false);
    Graphics& g = *canvas._oGraphics;
    ShapeFile file("F", nullptr, &g, memoryShapeBytes(std::vector<std::uint8_t>(data, data + mainSize)),
                   withIndex ? memoryShapeBytes(index) : nullptr);
    if (!file.readFileHeader())
        return file._nFigCount == 0;
    // Painting runs the first pass with every drawer; a second paint the later pass over the table.
    file.setShapeColorNormal();
    g._nMarkerSurf = size % 2 ? 1 : 5;
    const bool painted = file.paintShapeFigures();
    if (!painted && file._nFigCount != 0) // a failed first pass keeps no table
        return false;
    if (file._nFigCount != file.figTable().size())
        return false;
    file.setShapeSelectBox(file._r8FileXMin, file._r8FileYMin, (file._r8FileXMin + file._r8FileXMax) / 2, file._r8FileYMax);
    file.setShapeColorArray(std::vector<std::uint32_t>{0xff, 0xff00});
    file.paintShapeFigures();
    for (std::uint32_t p = 0; p <= file._nFigCount + 1; ++p) {
        std::int32_t number = 0;
        int type = -2;
        ShapeCoords coords;
        file.getShapeFigCoordRec(p, number, type, coords);
        const bool inTable = p >= 1 && p <= file._nFigCount;
        if (!inTable && type != -1)
            return false;
        if (inTable && type != -1 && type != int(file.figTable()[p - 1].type))
            return false;
        std::uint32_t parts = 0;
        ShapeBox box;
        file.getShapeFigBoxRec(p, number, type, box, parts);
        if (inTable != (type != -1))
            return false;
    }
    return true;
}

} // namespace fuzzcheck
