// The picture methods of the drawing context: each makes one draw object, hands it to the device and
// destroys it. The file writers do nothing on a printer.
#include "graphics/graphics.h"
#include "graphics/pictureObjects.h"

namespace {
// Only device type 1 counts as a printer; a context without a device is treated as not on a
// printer, so the writer still runs.
bool onPrinter(const Graphics& g) { return g._oDevice && g._oDevice->deviceType() == 1; }

// One picture file of an area (all zero: the whole canvas) written by the draw object `Writer`; its
// outcome goes to `fault` where given.
template <class Writer>
Graphics& writePicture(Graphics& g, double x, double y, double width, double height, const std::string& file, int align,
                       PictureFault* fault)
{
    // Starts as NotMade, so on a printer the caller's fault reports NotMade and no draw object is
    // made at all.
    PictureFault outcome = PictureFault::NotMade;
    if (!onPrinter(g)) {
        // The area and reference point go to the writer unchanged; an all-zero area makes it write
        // the whole canvas.
        Writer o(&g, x, y, width, height, file, align);
        g.run(o);
        // The outcome is read from the writer's fault field after the paint cycle has run.
        outcome = o._nFault;
    }
    (void)pictureSaved(fault, outcome);
    return g;
}
} // namespace

Graphics& Graphics::setBmpCanvasToFile(const std::string& file, PictureFault* fault)
{
    // An area of all zeros with reference point 0 makes the writer take the whole canvas.
    return setBmpAreaToFile(0, 0, 0, 0, file, 0, fault);
}

Graphics& Graphics::setBmpAreaToFile(double x, double y, double width, double height, const std::string& file, int align,
                                     PictureFault* fault)
{
    // Printer check, paint cycle and fault reporting are shared with the other two writers through
    // writePicture; only the draw object differs.
    return writePicture<ObjectBmpFile>(*this, x, y, width, height, file, align, fault);
}

Graphics& Graphics::setImgCanvasToFile(const std::string& file, PictureFault* fault)
{
    return setImgAreaToFile(0, 0, 0, 0, file, 0, fault);
}

Graphics& Graphics::setImgAreaToFile(double x, double y, double width, double height, const std::string& file, int align,
                                     PictureFault* fault)
{
    return writePicture<ObjectImgFile>(*this, x, y, width, height, file, align, fault);
}

Graphics& Graphics::setGifCanvasToFile(const std::string& file, PictureFault* fault)
{
    return setGifAreaToFile(0, 0, 0, 0, file, 0, fault);
}

Graphics& Graphics::setGifAreaToFile(double x, double y, double width, double height, const std::string& file, int align,
                                     PictureFault* fault)
{
    return writePicture<ObjectGifFile>(*this, x, y, width, height, file, align, fault);
}

Graphics& Graphics::paintBmpCanvas(const ImageSource& source, bool transparent, std::uint32_t transColor, int turn)
{
    // Code 103 sits where the other picture methods pass align; with 102 (tiled) and 101 (own size
    // at the world origin) it picks the whole-canvas modes, here stretched over the canvas, so the
    // zero area is not used.
    ObjectSourceBmp o(this, 0, 0, 0, 0, source, 103, transparent, transColor, turn);
    return run(o);
}

Graphics& Graphics::paintBmpRepeat(const ImageSource& source, bool transparent, std::uint32_t transColor, int turn)
{
    ObjectSourceBmp o(this, 0, 0, 0, 0, source, 102, transparent, transColor, turn);
    return run(o);
}

Graphics& Graphics::paintBmpRestore(const ImageSource& source, bool transparent, std::uint32_t transColor, int turn)
{
    ObjectSourceBmp o(this, 0, 0, 0, 0, source, 101, transparent, transColor, turn);
    return run(o);
}

Graphics& Graphics::paintBmpOriginal(double x, double y, const ImageSource& source, int align, bool transparent,
                                     std::uint32_t transColor, int turn)
{
    // Width and height 0 make the bitmap keep its own size at the point.
    ObjectSourceBmp o(this, x, y, 0, 0, source, align, transparent, transColor, turn);
    return run(o);
}

Graphics& Graphics::paintBmpStretched(double x, double y, double width, double height, const ImageSource& source,
                                      int align, bool transparent, std::uint32_t transColor, int turn)
{
    // A non-zero width and height stretch the bitmap to that box in world units.
    ObjectSourceBmp o(this, x, y, width, height, source, align, transparent, transColor, turn);
    return run(o);
}

Graphics& Graphics::paintBmpDirect(double x, double y, double width, double height, const std::string& file, int align)
{
    // The file is rendered straight into the canvas; a size of 0 gives its own size at the
    // device's resolution.
    ObjectDirectBmp o(this, x, y, width, height, file, align);
    return run(o);
}

Graphics& Graphics::paintEnhMetaArea(double x, double y, double width, double height, const std::string& file, int align)
{
    // A size of 0 plays the metafile over the whole canvas.
    ObjectEnhMeta o(this, x, y, width, height, file, align);
    return run(o);
}

Graphics& Graphics::paintEnhMetaCanvas(const std::string& file) { return paintEnhMetaArea(0, 0, 0, 0, file, 0); }
