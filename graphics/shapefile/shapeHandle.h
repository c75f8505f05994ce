// SHAPEHANDLE: the registry of the shape files a drawing context has opened, each under a name of the
// caller's choosing (kept in upper case). Every call names its file; the registry looks the name up and
// forwards the call to that file. A name is found by the first registered name that begins with it.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_SHAPEFILE
#error "graphics/shapefile/ is for targets that link mvk_graphics_shapefile"
#endif

#include "graphics/graphics.h"
#include "graphics/shapefile/shapeFile.h"

#include <memory>
#include <string>
#include <vector>

class ShapeHandle : public GraphicsAttachment {
public:
    explicit ShapeHandle(Graphics* graphics = nullptr) : _oGraphics(graphics) {}
    virtual ~ShapeHandle() = default;
    ShapeHandle(const ShapeHandle&) = delete;
    ShapeHandle& operator=(const ShapeHandle&) = delete;

    // Destroys every registered file, in order, and empties the registry.
    void destroy() override;

    ShapeHandle& setShapeFileObject(const std::string& name, const std::string& path);
    ShapeHandle& setShapeFileClose(const std::string& name);
    ShapeHandle& paintShapeFigures(const std::string& name);
    ShapeHandle& setShapeSelectBox(const std::string& name, double x1, double y1, double x2, double y2);
    ShapeHandle& setShapeUnselectBox(const std::string& name);
    ShapeHandle& setShapeSelectArea(const std::string& name, double x, double y, double width, double height);
    ShapeHandle& setShapeUnselectArea(const std::string& name);
    ShapeHandle& setShapeExtractRec(const std::string& name, const std::vector<double>& positions, bool invert = false);
    ShapeHandle& setShapeUnextractRec(const std::string& name);
    ShapeHandle& setShapeColorNormal(const std::string& name);
    ShapeHandle& setShapeColorTrans(const std::string& name);
    ShapeHandle& setShapeColorRandom(const std::string& name);
    ShapeHandle& setShapeColorArray(const std::string& name, const std::optional<std::vector<std::uint32_t>>& colors);
    ShapeHandle& getShapeFileBox(const std::string& name, std::uint32_t& count, ShapeBox& box);
    ShapeHandle& getShapeFigBoxRec(const std::string& name, double position, std::int32_t& recordNumber, int& type,
                                   ShapeBox& box, std::uint32_t& partCount);
    ShapeHandle& getShapeFigBoxId(const std::string& name, double recordNumber, std::uint32_t& position, int& type,
                                  ShapeBox& box, std::uint32_t& partCount);
    ShapeHandle& getShapeFigCoordRec(const std::string& name, double position, std::int32_t& recordNumber, int& type,
                                     ShapeCoords& coords);
    ShapeHandle& getShapeFigCoordId(const std::string& name, double recordNumber, std::uint32_t& position, int& type,
                                    ShapeCoords& coords);

    // The file registered under the name (first entry that begins with it in upper case), or null.
    ShapeFile* find(const std::string& name) const;

    std::vector<std::string> _aNames;
    std::vector<std::unique_ptr<ShapeFile>> _aObjects;
    ShapeFile* _oCurrent = nullptr; // owned by _aObjects while registered
    Graphics* _oGraphics = nullptr; // the context that owns this registry
};
