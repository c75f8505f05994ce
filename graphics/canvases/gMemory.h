// GMEMORY: the off-screen canvas, a bitmap in a memory DC with a drawing context of its own (device
// type 2) and the PAINT / PAINTNEW protocol of the graphic windows, so one paint() serves screen,
// printer and memory:
//
//   class ViewRender : public GMemory {
//   public:
//       ViewRender() : GMemory(2, 1000, 1000, false) {}      // a blank 1000 x 1000 canvas
//       void paint() override { view.paintOn(*_oGraphics); }
//   };
//   ViewRender r;
//   r.paintNew();
//   r.getMemoryFile(stem + ".bmp");
//
// Sources (see ImageSource): an image file (the loader chain), a bitmap resource, a copy of a caller's
// bitmap, or the number 2 for a blank canvas (a width or height of 0 becomes 500). A picture is
// stretched to a requested size (0: the picture's own width or height), the aspect ratio not kept.
// A source that gives no picture leaves the canvas empty: getMemoryDc() is null, device type 0.
//
// The base constructor can only reach the base's (empty) paint(): a subclass that wants its picture
// from the start passes lPaintNew FALSE and calls paintNew() at the end of its own constructor.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_CANVASES
#error "graphics/canvases/ is for targets that link mvk_graphics_canvases"
#endif

#include "graphics/graphics.h"

#include <memory>
#include <string>

// A platform bitmap object: owns its bitmap.
class BitmapObject {
public:
    explicit BitmapObject(HBITMAP bitmap = nullptr) : _hBitmap(bitmap) {}
    ~BitmapObject()
    {
        if (_hBitmap)
            DeleteObject(_hBitmap);
    }
    BitmapObject(const BitmapObject&) = delete;
    BitmapObject& operator=(const BitmapObject&) = delete;
    HBITMAP Handle() const { return _hBitmap; }

private:
    HBITMAP _hBitmap;
};

class GMemory : public GraphicsDevice {
public:
    GMemory(const ImageSource& source, LONG width = 0, LONG height = 0, bool paintNew = true);
    ~GMemory() override;
    GMemory(const GMemory&) = delete;
    GMemory& operator=(const GMemory&) = delete;

    // Published fields
    int _nDeviceTyp = 0;      // 2 once the canvas has its bitmap
    HDC _pBitmapDC = nullptr; // the memory DC holding the canvas bitmap
    Graphics* _oGraphics = nullptr;

    virtual void paint() {}
    // Redraws the whole canvas through paint() (nothing for a canvas of 10 pixels or less).
    void paintNew();
    HDC getMemoryDc() const { return _pBitmapDC; }
    // A copy of the canvas made on the first call and kept (the canvas deletes it); null when empty.
    HBITMAP getMemoryHandle();
    // A bitmap object with a copy of the canvas made on the first call; an empty object when empty.
    std::shared_ptr<BitmapObject> getMemoryObject();
    // Writes the canvas as a BMP file (nothing when empty). fault, where given, tells how the save
    // ended (graphics/pictureFault.h; NotMade for an empty canvas).
    GMemory& getMemoryFile(const std::string& file, PictureFault* fault = nullptr);
    // Releases everything; may run more than once.
    GMemory& destroy();

    LONG memWidth() const { return _nMemWidth; }
    LONG memHeight() const { return _nMemHeight; }

    // ---- Device protocol ----
    int deviceType() const override { return _nDeviceTyp; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, _nMemWidth, _nMemHeight); }
    void draw(ObjectShape& object) override;
    HDC bitmapDc() const override { return _pBitmapDC; }

protected:
    LONG _nMemWidth = 0;
    LONG _nMemHeight = 0;
    HBITMAP _pMemBitmap = nullptr;
    HBITMAP _pMemBitmapOld = nullptr;
    HBITMAP _pMemHandle = nullptr;
    HBITMAP _pMemObjectBmp = nullptr;
    std::shared_ptr<BitmapObject> _oMemObject;

private:
    HBITMAP copyCanvas() const;
};
