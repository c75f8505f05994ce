// Shape painting: the paint entry, the painting controls, the record tests, the colour source and
// the five drawers that turn a record's data part into device pixels.
#include "foundation/systemFunc.h"
#include "graphics/drawingState.h"
#include "graphics/graphics.h"
#include "graphics/graphicsUtil.h"
#include "graphics/kitRandom.h"
#include "graphics/shapefile/shapeFile.h"
#include "graphics/shapefile/shapeFormat.h"
#include "graphics/shapefile/shapeObjects.h"
#include "platform/gui/window.h"

#include <algorithm>
#include <cmath>

using namespace shapefmt;

namespace {

// Device points are kept within +-2^29: an offset or a one-pixel widening added later cannot
// overflow, and no canvas comes near.
constexpr long long kSafePixels = 536870912;

// The colour-table length taken at the first random colour request, shared by all shape files.
std::size_t& randomTableLength()
{
    static std::size_t length = 0;
    return length;
}

} // namespace

// ---- Painting ----

bool ShapeFile::paintShapeFigures()
{
    if (!_oGraphics)
        return false;
    Graphics& g = *_oGraphics;
    BusyPointerScope busy(g._oDevice ? g._oDevice->pointerWindow() : nullptr);

    const double xmin = _r8ViewXMin, ymin = _r8ViewYMin, xmax = _r8ViewXMax, ymax = _r8ViewYMax;
    if (!_lArea) {
        _fAreaX = 0;
        _fAreaY = 0;
        _fAreaWidth = g.getDeviceWidth();
        _fAreaHeight = g.getDeviceHeight();
    }
    const double fx = (_fAreaWidth - 1) / (xmax - xmin);
    const double fy = (_fAreaHeight - 1) / (ymax - ymin);
    // A view box without width or height (or with a corner that is not a number) maps onto nothing.
    if (!std::isfinite(fx) || !std::isfinite(fy))
        return false;

    const DrawingStateScope saved(g);
    g._fFactorX = fx;
    g._fFactorY = fy;
    g.setWorldOrigin(_fAreaX, _fAreaY);
    const bool clipped = _lArea && _lViewBox;
    Graphics::ClipState savedClip;
    if (clipped) {
        // The area in pixels of the device canvas: its corner lies at the canvas origin plus the area's corner.
        savedClip = g.saveClip();
        g.setClipRegion(g._nOffsetX, g._nOffsetY, _fAreaWidth, _fAreaHeight, 0);
    }
    // The offsets take off the view box's corner, whole(xmin * fx). On a zoom so deep that this
    // product leaves the pixel range, the corner is taken off the world values instead: the drawers
    // scale (x - xmin), which places every point inside the area within a pixel of the same spot.
    const bool deepX = std::abs(wholeWide(xmin * fx)) >= kSafePixels;
    const bool deepY = std::abs(wholeWide(ymin * fy)) >= kSafePixels;
    _fShiftX = deepX ? xmin : 0.0;
    _fShiftY = deepY ? ymin : 0.0;
    if (!deepX)
        g._nOffsetX -= whole(xmin * fx);
    if (!deepY)
        g._nOffsetY -= whole(ymin * fy);

    const bool result = _nFigCount == 0 ? runShapeFirst(true) : runShapeArray();
    _aRecord.clear();
    _aRecord.shrink_to_fit();

    if (clipped)
        g.restoreClip(savedClip);
    _fShiftX = _fShiftY = 0.0;
    return result;
}

// ---- Controls ----

ShapeFile& ShapeFile::setShapeSelectBox(double x1, double y1, double x2, double y2)
{
    _r8ViewXMin = x1;
    _r8ViewYMin = y1;
    _r8ViewXMax = x2;
    _r8ViewYMax = y2;
    _lViewBox = true;
    if (_r8FileXMax > _r8ViewXMax || _r8FileXMin < _r8ViewXMin || _r8FileYMax > _r8ViewYMax || _r8FileYMin < _r8ViewYMin)
        _lSelect = true;
    return *this;
}

ShapeFile& ShapeFile::setShapeUnselectBox()
{
    _r8ViewXMin = _r8FileXMin;
    _r8ViewYMin = _r8FileYMin;
    _r8ViewXMax = _r8FileXMax;
    _r8ViewYMax = _r8FileYMax;
    _lViewBox = false;
    _lSelect = false;
    return *this;
}

ShapeFile& ShapeFile::setShapeSelectArea(double x, double y, double width, double height)
{
    _fAreaX = x;
    _fAreaY = y;
    _fAreaWidth = width;
    _fAreaHeight = height;
    _lArea = true;
    return *this;
}

ShapeFile& ShapeFile::setShapeUnselectArea()
{
    _lArea = false;
    return *this;
}

ShapeFile& ShapeFile::setShapeExtractRec(const std::vector<double>& positions, bool invert)
{
    _aExtract = positions;
    _lExtract = true;
    _lExtractInvert = invert;
    return *this;
}

ShapeFile& ShapeFile::setShapeUnextractRec()
{
    _aExtract.clear();
    _lExtract = false;
    _lExtractInvert = false;
    return *this;
}

ShapeFile& ShapeFile::setShapeColorNormal()
{
    _wColorMode = 0;
    _lRecColor = false;
    _wFill = 1;
    for (ShapeFigEntry& row : _pFigTable)
        row.color = kNoColor;
    return *this;
}

ShapeFile& ShapeFile::setShapeColorTrans()
{
    _wColorMode = 0;
    _lRecColor = false;
    _wFill = 0;
    return *this;
}

ShapeFile& ShapeFile::setShapeColorRandom()
{
    _wColorMode = 2;
    _lRecColor = true;
    _wFill = 1;
    return *this;
}

ShapeFile& ShapeFile::setShapeColorArray(const std::optional<std::vector<std::uint32_t>>& colors)
{
    if (colors)
        _aColors = *colors;
    _wColorMode = 1;
    _lRecColor = true;
    _wFill = 1;
    return *this;
}

// ---- Tests and colours ----

bool ShapeFile::testSelection(double xmin, double ymin, double xmax, double ymax) const
{
    if (xmax < _r8ViewXMin)
        return false;
    if (xmin > _r8ViewXMax)
        return false;
    if (ymax < _r8ViewYMin)
        return false;
    if (ymin > _r8ViewYMax)
        return false;
    return true;
}

bool ShapeFile::testExtraction(std::uint64_t position) const
{
    const bool found = std::find(_aExtract.begin(), _aExtract.end(), double(position)) != _aExtract.end();
    return _lExtractInvert ? !found : found;
}

std::uint32_t ShapeFile::getShapeColor(std::uint64_t position)
{
    if (_wColorMode == 1)
        return _aColors.size() >= position && position > 0 ? _aColors[position - 1] : 0;
    if (_wColorMode == 2) {
        if (randomTableLength() == 0) {
            randomTableLength() = gaFarbTabelle().size();
            KitRandom::seedFromClock();
        }
        const double r = KitRandom::next();
        const double code = gInteg(r * double(randomTableLength()) - 1) + 1;
        return Graphics::changeNum2Rgb(code);
    }
    return 0;
}

// ---- Drawers ----

ShapeFile& ShapeFile::drawPoint(const std::uint8_t* data, std::size_t size)
{
    if (!_oGraphics || size < 16)
        return *this;
    const double x = le64f(data) - _fShiftX, y = le64f(data + 8) - _fShiftY;
    if (_oGraphics->_nMarkerSurf == 1)
        _oGraphics->paintPoint(x, y);
    else
        _oGraphics->paintCross(x, y);
    return *this;
}

ShapeFile& ShapeFile::drawMultiPoint(const std::uint8_t* data, std::size_t size)
{
    if (!_oGraphics || size < 4)
        return *this;
    const std::int32_t n = le32(data);
    if (n < 0 || 4 + 16 * std::uint64_t(n) > size)
        return *this;
    auto rows = std::make_shared<std::vector<ArrayValue>>();
    rows->reserve(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < std::size_t(n); ++i) {
        auto row = std::make_shared<std::vector<ArrayValue>>();
        row->emplace_back(le64f(data + 4 + 16 * i) - _fShiftX);
        row->emplace_back(le64f(data + 12 + 16 * i) - _fShiftY);
        rows->emplace_back(Array(std::move(row)));
    }
    _oGraphics->paintPointGroup(rows);
    return *this;
}

namespace {

struct Pixel {
    double x, y;
};

// The part of a closed ring inside the square of the safe pixel range (one cut per side). What lies
// inside keeps its place; the new edges run along the square, far outside any canvas.
std::vector<Pixel> cutRing(std::vector<Pixel> ring)
{
    constexpr double L = static_cast<double>(kSafePixels);
    for (int side = 0; side < 4 && !ring.empty(); ++side) {
        const auto inside = [side, L](const Pixel& p) {
            return side == 0 ? p.x >= -L : side == 1 ? p.x <= L : side == 2 ? p.y >= -L : p.y <= L;
        };
        const auto cross = [side, L](const Pixel& a, const Pixel& b) {
            const double edge = (side == 0 || side == 2) ? -L : L;
            if (side < 2) {
                const double t = (edge - a.x) / (b.x - a.x);
                return Pixel{edge, a.y + t * (b.y - a.y)};
            }
            const double t = (edge - a.y) / (b.y - a.y);
            return Pixel{a.x + t * (b.x - a.x), edge};
        };
        std::vector<Pixel> out;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Pixel& a = ring[(i + ring.size() - 1) % ring.size()];
            const Pixel& b = ring[i];
            if (inside(b)) {
                if (!inside(a))
                    out.push_back(cross(a, b));
                out.push_back(b);
            } else if (inside(a)) {
                out.push_back(cross(a, b));
            }
        }
        ring = std::move(out);
    }
    return ring;
}

// The pieces of an open line inside the square of the safe pixel range.
void cutLine(const std::vector<Pixel>& line, std::vector<std::vector<Pixel>>& pieces)
{
    constexpr double L = static_cast<double>(kSafePixels);
    bool open = false;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Pixel a = line[i], b = line[i + 1];
        double t0 = 0, t1 = 1;
        const double d[2] = {b.x - a.x, b.y - a.y}, p0[2] = {a.x, a.y};
        bool seen = true;
        for (int k = 0; k < 2 && seen; ++k) {
            for (const double edge : {-L, L}) {
                if (d[k] == 0) {
                    if (p0[k] < -L || p0[k] > L)
                        seen = false;
                    continue;
                }
                const double t = (edge - p0[k]) / d[k];
                const bool entering = (edge < 0) == (d[k] > 0);
                if (entering)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
            }
        }
        if (!seen || t0 > t1) {
            open = false;
            continue;
        }
        const Pixel from{a.x + t0 * d[0], a.y + t0 * d[1]}, to{a.x + t1 * d[0], a.y + t1 * d[1]};
        if (!open || t0 > 0)
            pieces.push_back({from});
        pieces.back().push_back(to);
        open = t1 >= 1;
    }
}

} // namespace

void ShapeFile::drawParts(const std::uint8_t* at, const std::vector<std::int32_t>& counts, bool polygon)
{
    Graphics& g = *_oGraphics;
    // The mapping of the paint, in 64 bits: a point far outside the canvas keeps its true place.
    std::vector<std::vector<Pixel>> parts;
    bool far = false;
    for (const std::int32_t count : counts) {
        std::vector<Pixel>& part = parts.emplace_back();
        part.reserve(std::size_t(count));
        for (std::int32_t i = 0; i < count; ++i, at += 16) {
            const long long x = wholeWide((le64f(at) - _fShiftX) * g._fFactorX) + g._nOffsetX;
            const long long y = wholeWide((le64f(at + 8) - _fShiftY) * g._fFactorY) + g._nOffsetY;
            far = far || x < -kSafePixels || x > kSafePixels || y < -kSafePixels || y > kSafePixels;
            part.push_back(Pixel{double(x), double(y)});
        }
    }
    if (far) {
        // Cut to the safe range, so that what lies inside the canvas is drawn as it is.
        std::vector<std::vector<Pixel>> cut;
        for (std::vector<Pixel>& part : parts) {
            if (polygon) {
                std::vector<Pixel> ring = cutRing(std::move(part));
                if (ring.size() >= 3)
                    cut.push_back(std::move(ring));
            } else {
                cutLine(part, cut);
            }
        }
        parts = std::move(cut);
    }
    _aPoints.clear();
    _aCounts.clear();
    for (const std::vector<Pixel>& part : parts) {
        if (far && part.empty())
            continue;
        for (const Pixel& p : part)
            _aPoints.push_back(POINT{heldPixel(std::llround(p.x)), heldPixel(std::llround(p.y))});
        _aCounts.push_back(int(part.size()));
    }
    if (_aCounts.empty())
        return;
    if (polygon && _aCounts.size() == 1) {
        ObjectPolygonDev one(_oGraphics, _aPoints.data(), _aCounts[0], _wFill);
        g.run(one);
    } else if (polygon) {
        ObjectPolygonGroupDev group(_oGraphics, _aPoints.data(), _aCounts.data(), int(_aCounts.size()), _wFill);
        g.run(group);
    } else if (_aCounts.size() == 1) {
        ObjectLineDev one(_oGraphics, _aPoints.data(), _aCounts[0], _wFill);
        g.run(one);
    } else {
        // The counts are non-negative: the same 32-bit values as the unsigned counts the lines take.
        ObjectLineGroupDev group(_oGraphics, _aPoints.data(), reinterpret_cast<const DWORD*>(_aCounts.data()),
                                 std::uint32_t(_aCounts.size()), _wFill);
        g.run(group);
    }
}

ShapeFile& ShapeFile::drawPolyline(const std::uint8_t* data, std::size_t size)
{
    PartLayout layout;
    if (!_oGraphics || !partLayout(data, size, false, layout) || layout.parts == 0)
        return *this;
    drawParts(data + layout.pointsAt, layout.counts, false);
    return *this;
}

ShapeFile& ShapeFile::drawPolygon(const std::uint8_t* data, std::size_t size)
{
    PartLayout layout;
    if (!_oGraphics || !partLayout(data, size, false, layout) || layout.parts == 0)
        return *this;
    drawParts(data + layout.pointsAt, layout.counts, true);
    return *this;
}

ShapeFile& ShapeFile::drawMultiPatch(const std::uint8_t* data, std::size_t size)
{
    PartLayout layout;
    if (!_oGraphics || !partLayout(data, size, true, layout) || layout.parts == 0)
        return *this;
    const std::uint8_t* at = data + layout.pointsAt;
    std::uint8_t triangle[48];
    for (std::uint32_t k = 0; k < layout.parts; ++k) {
        const std::size_t count = std::size_t(layout.counts[k]);
        const std::int32_t partType = le32(data + layout.typesAt + 4 * std::size_t(k));
        if (partType == 0 || partType == 1) {
            // Strips take points j, j+1, j+2; fans the first point with j+1, j+2.
            for (std::size_t j = 0; j + 2 < count; ++j) {
                std::copy_n(at + 16 * (partType == 0 ? j : 0), 16, triangle);
                std::copy_n(at + 16 * (j + 1), 32, triangle + 16);
                drawParts(triangle, {3}, true);
            }
        } else {
            drawParts(at, {int(count)}, true);
        }
        at += 16 * count;
    }
    return *this;
}
