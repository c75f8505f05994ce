// GENHMETAFILE: a canvas that records everything drawn on it into an enhanced metafile file (device
// type 3). It owns a drawing context of its own (_oGraphics) with the canvas size at 0/0 and the
// kit's upward mapping; logical units are pixels of the screen's resolution.
//
//   class Sketch : public GEnhMetaFile {
//   public:
//       Sketch() : GEnhMetaFile("sketch.emf", 100, 50, {}, false) { paintNew(); }
//       void paint() override { _oGraphics->paintLine(0, 0, 100, 50); }
//   };
//   { Sketch s; }                        // the file is complete once the canvas is destroyed
//
// The base constructor can only reach the base's (empty) paint(): a subclass that wants its picture
// at once passes lPaintNew false and calls paintNew() at the end of its own constructor.
//
// The file is written when the canvas is destroyed, through a temporary file renamed into place: a
// failed write leaves no file behind (and an older file as it was). Without a file name the canvas
// writes "sorvkit.emf" into the user's data folder (defaultFile()), never the program's folder.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_CANVASES
#error "graphics/canvases/ is for targets that link mvk_graphics_canvases"
#endif

#include "graphics/graphics.h"

#include <optional>
#include <string>
#include <vector>

class GEnhMetaFile : public GraphicsDevice {
public:
    // widthMm, heightMm: picture size in millimetres; both above 0 give the canvas its size in screen
    // pixels and the metafile that frame; otherwise the canvas is 500 x 500 pixels and the frame is
    // taken from the drawing. description: "application;title" (text before the first ";" names the
    // application), or the title alone.
    explicit GEnhMetaFile(std::optional<std::string> file = {}, std::optional<double> widthMm = {},
                          std::optional<double> heightMm = {}, std::optional<std::string> description = {},
                          bool paintNow = true);
    ~GEnhMetaFile() override;
    GEnhMetaFile(const GEnhMetaFile&) = delete;
    GEnhMetaFile& operator=(const GEnhMetaFile&) = delete;

    // Subclasses draw here through _oGraphics.
    virtual void paint() {}
    // Recomputes the drawing context's canvas, clips to it and calls paint() (nothing for a canvas of
    // 10 pixels or less in either direction).
    GEnhMetaFile& paintNew();
    // Closes the file and frees everything; may run more than once.
    GEnhMetaFile& destroy();

    // The file the canvas writes, and the default one (in the user's data folder).
    const std::string& fileName() const { return _cFile; }
    static std::string defaultFile();
    // The description text handed to the metafile: application, NUL, title, NUL, NUL.
    static std::string descriptionText(const std::string& description);

    // ---- Device protocol ----
    int deviceType() const override { return _nDeviceTyp; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, _nCanvasWidth, _nCanvasHeight); }
    void draw(ObjectShape& object) override { object.drawWith(nullptr); }
    // Each object of the list in order; empty entries are skipped.
    void draw(const std::vector<ObjectShape*>& objects);
    HDC metafileDc() const override { return _pMetafileDC; }

    // Published fields
    Graphics* _oGraphics = nullptr;
    int _nDeviceTyp = 3;
    HDC _pMetafileDC = nullptr;

protected:
    LONG _nCanvasWidth = 0;
    LONG _nCanvasHeight = 0;
    HBITMAP _pReferenceBmp = nullptr;
    HDC _pReferenceDC = nullptr;
    HBITMAP _pReferenceBmpOld = nullptr;
    std::string _cFile;
};
