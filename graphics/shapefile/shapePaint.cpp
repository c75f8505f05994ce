// Shape painting: the paint entry, the painting controls, the record tests, the colour source and
// the five drawers that turn a record's data part into device pixels.
#include "graphics/graphics.h"
#include "graphics/graphicsUtil.h"
#include "graphics/kitRandom.h"
#include "graphics/shapefile/shapeFile.h"
#include "graphics/shapefile/shapeFormat.h"
#include "graphics/shapefile/shapeObjects.h"
#include "graphics/shapefile/shapeKit.h"
#include "platform/gui/window.h"

#include <algorithm>
#include <cmath>

using namespace shapefmt;

namespace {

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

    const double factorX = g._fFactorX, factorY = g._fFactorY;
    const LONG offsetX = g._nOffsetX, offsetY = g._nOffsetY, originX = g._nOriginX, originY = g._nOriginY;
    const COLORREF fillColor = g._nFillColor, lineColor = g._nLineColor;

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

    g._fFactorX = fx;
    g._fFactorY = fy;
    g.setWorldOrigin(_fAreaX, _fAreaY);
    const bool clipped = _lArea && _lViewBox;
    Graphics::ClipState savedClip;
    if (clipped) {
        savedClip = g.saveClip();
        g.setClipRegion(_fAreaX, _fAreaY, _fAreaWidth, _fAreaHeight, 0);
    }
    g._nOffsetX -= whole(xmin * fx);
    g._nOffsetY -= whole(ymin * fy);

    const bool result = _nFigCount == 0 ? runShapeFirst(true) : runShapeArray();
    _aRecord.clear();
    _aRecord.shrink_to_fit();

    if (clipped)
        g.restoreClip(savedClip);
    g._fFactorX = factorX;
    g._fFactorY = factorY;
    g._nOffsetX = offsetX;
    g._nOffsetY = offsetY;
    g._nOriginX = originX;
    g._nOriginY = originY;
    g._nFillColor = fillColor;
    g._nLineColor = lineColor;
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
    const double x = le64f(data), y = le64f(data + 8);
    if (_oGraphics->_nMarkerSurf == 1)
        shapePaintPoint(*_oGraphics, x, y);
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
    std::vector<ShapeXY> rows(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {le64f(data + 4 + 16 * i), le64f(data + 12 + 16 * i)};
    shapePaintPointGroup(*_oGraphics, rows);
    return *this;
}

namespace {

// The points of a record in device pixels, by the paint's mapping.
void toDevice(const Graphics& g, const std::uint8_t* at, std::size_t count, std::vector<POINT>& out)
{
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i, at += 16)
        out[i] = POINT{whole(le64f(at) * g._fFactorX) + g._nOffsetX, whole(le64f(at + 8) * g._fFactorY) + g._nOffsetY};
}

} // namespace

ShapeFile& ShapeFile::drawPolyline(const std::uint8_t* data, std::size_t size)
{
    PartLayout layout;
    if (!_oGraphics || !partLayout(data, size, false, layout) || layout.parts == 0)
        return *this;
    toDevice(*_oGraphics, data + layout.pointsAt, layout.points, _aPoints);
    if (layout.parts == 1) {
        ObjectLineDev line(_oGraphics, _aPoints.data(), int(layout.points), _wFill);
        _oGraphics->run(line);
    } else {
        // The counts are checked non-negative: the same 32-bit values as the unsigned counts the lines take.
        ObjectLineGroupDev lines(_oGraphics, _aPoints.data(), reinterpret_cast<const DWORD*>(layout.counts.data()),
                                 layout.parts, _wFill);
        _oGraphics->run(lines);
    }
    return *this;
}

ShapeFile& ShapeFile::drawPolygon(const std::uint8_t* data, std::size_t size)
{
    PartLayout layout;
    if (!_oGraphics || !partLayout(data, size, false, layout) || layout.parts == 0)
        return *this;
    toDevice(*_oGraphics, data + layout.pointsAt, layout.points, _aPoints);
    if (layout.parts == 1) {
        ObjectPolygonDev polygon(_oGraphics, _aPoints.data(), int(layout.points), _wFill);
        _oGraphics->run(polygon);
    } else {
        ObjectPolygonGroupDev polygons(_oGraphics, _aPoints.data(), layout.counts.data(), int(layout.parts), _wFill);
        _oGraphics->run(polygons);
    }
    return *this;
}

ShapeFile& ShapeFile::drawMultiPatch(const std::uint8_t* data, std::size_t size)
{
    PartLayout layout;
    if (!_oGraphics || !partLayout(data, size, true, layout) || layout.parts == 0)
        return *this;
    Graphics& g = *_oGraphics;
    const std::uint8_t* at = data + layout.pointsAt;
    POINT triangle[3];
    for (std::uint32_t k = 0; k < layout.parts; ++k) {
        const std::size_t count = std::size_t(layout.counts[k]);
        toDevice(g, at, count, _aPoints);
        at += 16 * count;
        const std::int32_t partType = le32(data + layout.typesAt + 4 * std::size_t(k));
        if (partType == 0 || partType == 1) {
            for (std::size_t j = 0; j + 2 < count; ++j) {
                triangle[0] = partType == 0 ? _aPoints[j] : _aPoints[0];
                triangle[1] = _aPoints[j + 1];
                triangle[2] = _aPoints[j + 2];
                ObjectPolygonDev piece(_oGraphics, triangle, 3, _wFill);
                g.run(piece);
            }
        } else {
            ObjectPolygonDev ring(_oGraphics, _aPoints.data(), int(count), _wFill);
            g.run(ring);
        }
    }
    return *this;
}
