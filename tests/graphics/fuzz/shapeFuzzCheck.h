// What the shape-file fuzz target checks for one input, shared with the test that replays the kept
// corpus. The input is a main file, optionally followed by an index: when its last four bytes are
// "SHX?" with ? a byte n, the index is the last n x 8 + 100 bytes before them (clamped to the input).
// The reader must refuse or read it without a crash, a sanitizer report or a read outside a record,
// and answer consistently: a first pass that succeeds leaves as many rows as it says; every query
// answers a type from the table or -1.
#pragma once

#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"

#include <QImage>
#include "graphics/shapefile/shapeFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzcheck {

// A small memory canvas with the kit's upward mapping.
class ShapeFuzzCanvas : public GraphicsDevice {
public:
    ShapeFuzzCanvas() : _image(48, 32, QImage::Format_RGB32)
    {
        _image.fill(0xffffffffu);
        _dc = gdiCreateDcForImage(&_image);
        SetMapMode(_dc, MM_ANISOTROPIC);
        SetWindowExtEx(_dc, 48, -32, nullptr);
        SetViewportExtEx(_dc, 48, 32, nullptr);
        SetViewportOrgEx(_dc, 0, 31, nullptr);
    }
    ~ShapeFuzzCanvas() override { DeleteDC(_dc); }
    int deviceType() const override { return 2; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, 48, 32); }
    void draw(ObjectShape& o) override { o.drawWith(nullptr); }
    HDC bitmapDc() const override { return _dc; }

private:
    QImage _image;
    HDC _dc = nullptr;
};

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
    ShapeFuzzCanvas canvas;
    Graphics g(&canvas);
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
