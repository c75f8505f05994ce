// The shape-file methods of GRAPHICS: each forwards by name to the context's shape-file registry.
#include "graphics/graphics.h"
#include "graphics/shapefile/shapeHandle.h"
#include "graphics/shapefile/shapeObjects.h"

namespace {

// Creates the context's registry on first use. The setters and getters below go through here, so
// they make one when none exists, while closing, painting, unselecting and unextracting use
// shapeHandle() and do nothing without a registry.
ShapeHandle& registryOf(Graphics& g)
{
    if (!g.shapeHandle())
        g.setShapeHandle(std::make_unique<ShapeHandle>(&g));
    return *g.shapeHandle();
}

} // namespace

ShapeHandle* Graphics::shapeHandle() const
{
    // Only setShapeHandle fills the attachment, always with a registry.
    return static_cast<ShapeHandle*>(_oShapeHandle.get());
}

// Moving a new handle in destroys the registry held before, together with everything it holds.
void Graphics::setShapeHandle(std::unique_ptr<ShapeHandle> handle)
{
    _oShapeHandle = std::move(handle);
}

Graphics& Graphics::setShapeFileObject(const std::string& name, const std::string& path)
{
    registryOf(*this).setShapeFileObject(name, path);
    return *this;
}

// Without a registry no file was ever set, so there is nothing to close and none is created.
Graphics& Graphics::setShapeFileClose(const std::string& name)
{
    if (ShapeHandle* registry = shapeHandle())
        registry->setShapeFileClose(name);
    return *this;
}

Graphics& Graphics::paintShapeFigures(const std::string& name)
{
    if (ShapeHandle* registry = shapeHandle())
        registry->paintShapeFigures(name);
    return *this;
}

// Creates the registry when needed, so a selection can be set before any file is named.
Graphics& Graphics::setShapeSelectBox(const std::string& name, double x1, double y1, double x2, double y2)
{
    registryOf(*this).setShapeSelectBox(name, x1, y1, x2, y2);
    return *this;
}

Graphics& Graphics::setShapeUnselectBox(const std::string& name)
{
    if (ShapeHandle* registry = shapeHandle())
        registry->setShapeUnselectBox(name);
    return *this;
}

Graphics& Graphics::setShapeSelectArea(const std::string& name, double x, double y, double width, double height)
{
    registryOf(*this).setShapeSelectArea(name, x, y, width, height);
    return *this;
}

Graphics& Graphics::setShapeUnselectArea(const std::string& name)
{
    if (ShapeHandle* registry = shapeHandle())
        registry->setShapeUnselectArea(name);
    return *this;
}

Graphics& Graphics::setShapeExtractRec(const std::string& name, const std::vector<double>& positions, bool invert)
{
    if (ShapeHandle* registry = shapeHandle())
        registry->setShapeExtractRec(name, positions, invert);
    return *this;
}

Graphics& Graphics::setShapeUnextractRec(const std::string& name)
{
    if (ShapeHandle* registry = shapeHandle())
        registry->setShapeUnextractRec(name);
    return *this;
}

Graphics& Graphics::setShapeColorNormal(const std::string& name)
{
    registryOf(*this).setShapeColorNormal(name);
    return *this;
}

Graphics& Graphics::setShapeColorTrans(const std::string& name)
{
    registryOf(*this).setShapeColorTrans(name);
    return *this;
}

Graphics& Graphics::setShapeColorRandom(const std::string& name)
{
    registryOf(*this).setShapeColorRandom(name);
    return *this;
}

Graphics& Graphics::setShapeColorArray(const std::string& name, const std::optional<std::vector<std::uint32_t>>& colors)
{
    registryOf(*this).setShapeColorArray(name, colors);
    return *this;
}

// The registry fills count and box; the context is returned so that calls can be chained like the
// setters.
Graphics& Graphics::getShapeFileBox(const std::string& name, std::uint32_t& count, ShapeBox& box)
{
    registryOf(*this).getShapeFileBox(name, count, box);
    return *this;
}

Graphics& Graphics::getShapeFigBoxRec(const std::string& name, double position, std::int32_t& recordNumber, int& type,
                                      ShapeBox& box, std::uint32_t& partCount)
{
    registryOf(*this).getShapeFigBoxRec(name, position, recordNumber, type, box, partCount);
    return *this;
}

Graphics& Graphics::getShapeFigBoxId(const std::string& name, double recordNumber, std::uint32_t& position, int& type,
                                     ShapeBox& box, std::uint32_t& partCount)
{
    registryOf(*this).getShapeFigBoxId(name, recordNumber, position, type, box, partCount);
    return *this;
}

Graphics& Graphics::getShapeFigCoordRec(const std::string& name, double position, std::int32_t& recordNumber, int& type,
                                        ShapeCoords& coords)
{
    registryOf(*this).getShapeFigCoordRec(name, position, recordNumber, type, coords);
    return *this;
}

Graphics& Graphics::getShapeFigCoordId(const std::string& name, double recordNumber, std::uint32_t& position, int& type,
                                       ShapeCoords& coords)
{
    registryOf(*this).getShapeFigCoordId(name, recordNumber, position, type, coords);
    return *this;
}

// Registers the file with its own path as its name, picks random or transparent colours, and
// paints with the marker code held in _nMarkerSurf only for this call.
Graphics& Graphics::paintShapeCanvas(const std::string& path, bool randomColors, std::optional<double> marker)
{
    setShapeFileObject(path, path);
    if (randomColors)
        setShapeColorRandom(path);
    else
        setShapeColorTrans(path);
    // A marker that is absent or exactly 1 gives code 1; any other value gives code 3 (for example
    // 2.5 gives 3).
    const LONG code = marker.value_or(1) == 1 ? 1 : 3;
    // The context's marker code is kept and put back after painting, so later paints keep their
    // own setting.
    const LONG kept = _nMarkerSurf;
    _nMarkerSurf = code;
    paintShapeFigures(path);
    _nMarkerSurf = kept;
    return *this;
}

// The cross is built on the stack and drawn at once through run, whose result is returned.
Graphics& Graphics::paintCross(double x, double y)
{
    ObjectCross cross(this, x, y);
    return run(cross);
}
