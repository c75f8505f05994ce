// SHAPEHANDLE: opening and closing by name, name lookup and forwarding.
#include "graphics/shapefile/shapeHandle.h"

#include <algorithm>

namespace {

// Lookup keys and registered names both pass through here, so names match regardless of letter
// case; each byte goes through unsigned char before toupper so bytes above 127 do not reach it as
// negative values.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Strips only spaces, not tabs or other white space; a path of nothing but spaces becomes empty.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // The length runs from the first to the last non-space byte inclusive: for "  a.shp " first is
    // 2 and last is 6, so 5 bytes "a.shp" are kept.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

// Each file's destroy runs while the registry still owns it; the vectors are cleared only
// afterwards. _oCurrent is reset because it pointed into _aObjects.
void ShapeHandle::destroy()
{
    for (auto& file : _aObjects)
        file->destroy();
    _aObjects.clear();
    _aNames.clear();
    _oCurrent = nullptr;
    _oGraphics = nullptr;
}

// Matching is by prefix in registration order: with "RIVERS" registered before "RIVERBANK", the
// name "riv" finds RIVERS. An empty name matches the first entry.
ShapeFile* ShapeHandle::find(const std::string& name) const
{
    const std::string key = upper(name);
    for (std::size_t i = 0; i < _aNames.size(); ++i)
        if (_aNames[i].compare(0, key.size(), key) == 0)
            return _aObjects[i].get();
    return nullptr;
}

// A name that already matches a registered one only makes that file current; the path is then
// neither trimmed nor opened.
ShapeHandle& ShapeHandle::setShapeFileObject(const std::string& name, const std::string& path)
{
    const std::string key = upper(name);
    if (ShapeFile* known = find(key)) {
        _oCurrent = known;
        return *this;
    }
    auto file = std::make_unique<ShapeFile>(key, this, _oGraphics, trimmed(path));
    _oCurrent = file.get();
    // Only a file whose main-file header checks out is registered. Otherwise it is destroyed, and
    // the unique_ptr frees it when the function returns, so no current file remains.
    if (file->readFileHeader()) {
        _aNames.push_back(key);
        _aObjects.push_back(std::move(file));
    } else {
        file->destroy();
        _oCurrent = nullptr;
    }
    return *this;
}

// Only the first entry whose name begins with the key is closed; the others stay registered.
ShapeHandle& ShapeHandle::setShapeFileClose(const std::string& name)
{
    const std::string key = upper(name);
    for (std::size_t i = 0; i < _aNames.size(); ++i) {
        if (_aNames[i].compare(0, key.size(), key) != 0)
            continue;
        // The file is moved out before both erases, so it is still alive while destroy runs and is
        // freed when the loop body ends.
        std::unique_ptr<ShapeFile> file = std::move(_aObjects[i]);
        _aNames.erase(_aNames.begin() + std::ptrdiff_t(i));
        _aObjects.erase(_aObjects.begin() + std::ptrdiff_t(i));
        file->destroy();
        _oCurrent = nullptr;
        break;
    }
    return *this;
}

// An unknown name is ignored, and the file's success result is not passed on; the caller gets only
// the registry back for chaining.
ShapeHandle& ShapeHandle::paintShapeFigures(const std::string& name)
{
    if (ShapeFile* f = find(name))
        f->paintShapeFigures();
    return *this;
}

ShapeHandle& ShapeHandle::setShapeSelectBox(const std::string& name, double x1, double y1, double x2, double y2)
{
    if (ShapeFile* f = find(name))
        f->setShapeSelectBox(x1, y1, x2, y2);
    return *this;
}

ShapeHandle& ShapeHandle::setShapeUnselectBox(const std::string& name)
{
    if (ShapeFile* f = find(name))
        f->setShapeUnselectBox();
    return *this;
}

ShapeHandle& ShapeHandle::setShapeSelectArea(const std::string& name, double x, double y, double width, double height)
{
    if (ShapeFile* f = find(name))
        f->setShapeSelectArea(x, y, width, height);
    return *this;
}

ShapeHandle& ShapeHandle::setShapeUnselectArea(const std::string& name)
{
    if (ShapeFile* f = find(name))
        f->setShapeUnselectArea();
    return *this;
}

ShapeHandle& ShapeHandle::setShapeExtractRec(const std::string& name, const std::vector<double>& positions, bool invert)
{
    if (ShapeFile* f = find(name))
        f->setShapeExtractRec(positions, invert);
    return *this;
}

ShapeHandle& ShapeHandle::setShapeUnextractRec(const std::string& name)
{
    if (ShapeFile* f = find(name))
        f->setShapeUnextractRec();
    return *this;
}

ShapeHandle& ShapeHandle::setShapeColorNormal(const std::string& name)
{
    if (ShapeFile* f = find(name))
        f->setShapeColorNormal();
    return *this;
}

ShapeHandle& ShapeHandle::setShapeColorTrans(const std::string& name)
{
    if (ShapeFile* f = find(name))
        f->setShapeColorTrans();
    return *this;
}

ShapeHandle& ShapeHandle::setShapeColorRandom(const std::string& name)
{
    if (ShapeFile* f = find(name))
        f->setShapeColorRandom();
    return *this;
}

ShapeHandle& ShapeHandle::setShapeColorArray(const std::string& name, const std::optional<std::vector<std::uint32_t>>& colors)
{
    if (ShapeFile* f = find(name))
        f->setShapeColorArray(colors);
    return *this;
}

// For an unknown name the count is set to 0 and the box is left as the caller passed it.
ShapeHandle& ShapeHandle::getShapeFileBox(const std::string& name, std::uint32_t& count, ShapeBox& box)
{
    if (ShapeFile* f = find(name))
        f->getShapeFileBox(count, box);
    else
        count = 0;
    return *this;
}

// For an unknown name type 0, the null shape, tells the caller nothing was found; the other
// outputs are left unchanged.
ShapeHandle& ShapeHandle::getShapeFigBoxRec(const std::string& name, double position, std::int32_t& recordNumber,
                                            int& type, ShapeBox& box, std::uint32_t& partCount)
{
    if (ShapeFile* f = find(name))
        f->getShapeFigBoxRec(position, recordNumber, type, box, partCount);
    else
        type = 0;
    return *this;
}

// Same as the query by position: an unknown name gives type 0 and leaves position, box and part
// count unchanged.
ShapeHandle& ShapeHandle::getShapeFigBoxId(const std::string& name, double recordNumber, std::uint32_t& position,
                                           int& type, ShapeBox& box, std::uint32_t& partCount)
{
    if (ShapeFile* f = find(name))
        f->getShapeFigBoxId(recordNumber, position, type, box, partCount);
    else
        type = 0;
    return *this;
}

// An unknown name gives type 0; the record number and coords are left as passed.
ShapeHandle& ShapeHandle::getShapeFigCoordRec(const std::string& name, double position, std::int32_t& recordNumber,
                                              int& type, ShapeCoords& coords)
{
    if (ShapeFile* f = find(name))
        f->getShapeFigCoordRec(position, recordNumber, type, coords);
    else
        type = 0;
    return *this;
}

// An unknown name gives type 0; position and coords are left as passed.
ShapeHandle& ShapeHandle::getShapeFigCoordId(const std::string& name, double recordNumber, std::uint32_t& position,
                                             int& type, ShapeCoords& coords)
{
    if (ShapeFile* f = find(name))
        f->getShapeFigCoordId(recordNumber, position, type, coords);
    else
        type = 0;
    return *this;
}
