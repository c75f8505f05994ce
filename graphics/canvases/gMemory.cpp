// GMEMORY: the memory canvas.
#include "graphics/canvases/gMemory.h"

#include "graphics/imageFunct.h"
#include "platform/gdi/bitmapPixels.h"

namespace {

// Sets a mapping with y upward and the origin at the bottom-left pixel; a size of 0 or less is
// treated as 1 so no extent is zero. For w 200 and h 100, logical (0, 0) maps to device (0, 99)
// and logical (0, 99) to device (0, 0).
void setUpward(HDC dc, LONG w, LONG h)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, w > 0 ? w : 1, h > 0 ? -h : -1, nullptr);
    SetViewportOrgEx(dc, 0, (h > 0 ? h : 1) - 1, nullptr);
    SetViewportExtEx(dc, w > 0 ? w : 1, h > 0 ? h : 1, nullptr);
}

} // namespace

GMemory::GMemory(const ImageSource& source, LONG width, LONG height, bool lPaintNew)
{
    // Negative sizes become 0, which further down means "the picture's own width or height".
    width = width > 0 ? width : 0;
    height = height > 0 ? height : 0;
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP bmp = nullptr;
    bool callersBitmap = false;
    switch (source.kind) {
    case ImageSource::Text:
        // An existing image file goes through the loader chain, which also fills _nMemWidth and
        // _nMemHeight. Any other text is taken as a bitmap resource name.
        if (imageFileExists(source.text))
            bmp = loadImageChain(source.text, _nMemWidth, _nMemHeight, screen);
        else
            bmp = loadBitmapResource(source.text);
        break;
    case ImageSource::ModuleResource:
        bmp = loadBitmapResource(source.text, source.module);
        break;
    case ImageSource::Bitmap:
        // A handle that is not a bitmap object is rejected and leaves the canvas empty. Only an
        // accepted caller's bitmap is marked so that it is copied further down instead of being
        // kept.
        bmp = GetObjectType(source.bitmap) == OBJ_BITMAP ? source.bitmap : nullptr;
        callersBitmap = bmp != nullptr;
        break;
    case ImageSource::Number:
        // Only the number 2 makes a blank canvas; any other number leaves bmp null and the canvas
        // empty.
        if (source.number == 2) {
            if (width == 0)
                width = 500;
            if (height == 0)
                height = 500;
            bmp = CreateCompatibleBitmap(screen, width, height);
            _nMemWidth = width;
            _nMemHeight = height;
        }
        break;
    case ImageSource::None:
        break;
    }
    if (bmp) {
        // A size still at 0 means the loader did not set it (a resource or a caller's bitmap), so
        // it is read from the bitmap object itself.
        if (_nMemWidth == 0) {
            BITMAP info{};
            GetObjectA(bmp, sizeof info, &info);
            _nMemWidth = info.bmWidth;
            _nMemHeight = info.bmHeight;
        }
        if (width == 0)
            width = _nMemWidth;
        if (height == 0)
            height = _nMemHeight;
        _pMemBitmap = bmp;
        _pBitmapDC = CreateCompatibleDC(screen);
        _pMemBitmapOld = static_cast<HBITMAP>(SelectObject(_pBitmapDC, bmp));
        if (callersBitmap) {
            // Work on a copy: the caller's bitmap is never changed or deleted.
            HDC copyDc = CreateCompatibleDC(_pBitmapDC);
            HBITMAP copy = CreateCompatibleBitmap(_pBitmapDC, _nMemWidth, _nMemHeight);
            HBITMAP copyOld = static_cast<HBITMAP>(SelectObject(copyDc, copy));
            BitBlt(copyDc, 0, 0, _nMemWidth, _nMemHeight, _pBitmapDC, 0, 0, SRCCOPY);
            // The caller's bitmap is only deselected and its DC deleted; the bitmap itself is
            // never passed to DeleteObject.
            SelectObject(_pBitmapDC, _pMemBitmapOld);
            DeleteDC(_pBitmapDC);
            _pBitmapDC = copyDc;
            _pMemBitmapOld = copyOld;
            _pMemBitmap = copy;
        }
        // For example, a 300 x 200 picture requested at width 600, height 0 keeps height 200 and
        // is stretched to 600 x 200, so the aspect ratio is not kept.
        if (width != _nMemWidth || height != _nMemHeight) {
            HDC stretchDc = CreateCompatibleDC(_pBitmapDC);
            HBITMAP stretched = CreateCompatibleBitmap(_pBitmapDC, width, height);
            HBITMAP stretchOld = static_cast<HBITMAP>(SelectObject(stretchDc, stretched));
            const int oldMode = SetStretchBltMode(stretchDc, COLORONCOLOR);
            StretchBlt(stretchDc, 0, 0, width, height, _pBitmapDC, 0, 0, _nMemWidth, _nMemHeight, SRCCOPY);
            SetStretchBltMode(stretchDc, oldMode);
            _nMemWidth = width;
            _nMemHeight = height;
            SelectObject(_pBitmapDC, _pMemBitmapOld);
            // The bitmap replaced here is a loaded or blank bitmap or the copy made above, never
            // the caller's, so deleting it is within the canvas's ownership.
            DeleteObject(_pMemBitmap);
            DeleteDC(_pBitmapDC);
            _pBitmapDC = stretchDc;
            _pMemBitmapOld = stretchOld;
            _pMemBitmap = stretched;
        }
        // The upward mapping is set only after the final size is known, because it depends on that
        // size.
        setUpward(_pBitmapDC, _nMemWidth, _nMemHeight);
        _nDeviceTyp = 2;
        _oGraphics = new Graphics(this, _nMemWidth, _nMemHeight);
        if (lPaintNew)
            paintNew();
    } else {
        // Sizes are reset because the loader may have written them even when it returned no
        // bitmap.
        _nMemWidth = 0;
        _nMemHeight = 0;
    }
    DeleteDC(screen);
}

GMemory::~GMemory() { destroy(); }

GMemory& GMemory::destroy()
{
    if (_oGraphics) {
        _oGraphics->destroy();
        delete _oGraphics;
        _oGraphics = nullptr;
    }
    if (_pBitmapDC) {
        SelectObject(_pBitmapDC, _pMemBitmapOld);
        DeleteDC(_pBitmapDC);
        if (_pMemBitmap)
            DeleteObject(_pMemBitmap);
        _pBitmapDC = nullptr;
        _pMemBitmap = nullptr;
        _pMemBitmapOld = nullptr;
    }
    // The canvas owns the handle given out by getMemoryHandle(), so that handle is invalid after
    // destroy().
    if (_pMemHandle) {
        DeleteObject(_pMemHandle);
        _pMemHandle = nullptr;
    }
    return *this;
}

void GMemory::paintNew()
{
    if (!_oGraphics)
        return;
    _oGraphics->internSetDevPar();
    if (_oGraphics->_oDim.cx <= 10 || _oGraphics->_oDim.cy <= 10)
        return;
    _oGraphics->setClipRegion(0, 0, _oGraphics->_oDim.cx, _oGraphics->_oDim.cy, 0);
    paint();
}

void GMemory::draw(ObjectShape& object)
{
    if (_pBitmapDC)
        object.drawWith(nullptr);
}

HBITMAP GMemory::copyCanvas() const
{
    // A pixel copy of the whole canvas bitmap (the DC's upward mapping plays no part in it).
    PixelBuffer pixels;
    if (!gdiBitmapPixels(_pMemBitmap, pixels))
        return nullptr;
    return gdiBitmapFromPixels(pixels);
}

HBITMAP GMemory::getMemoryHandle()
{
    if (!_pBitmapDC)
        return nullptr;
    // The copy is made on the first call only, so anything drawn afterwards is missing from the
    // handle returned by later calls.
    if (!_pMemHandle)
        _pMemHandle = copyCanvas();
    return _pMemHandle;
}

std::shared_ptr<BitmapObject> GMemory::getMemoryObject()
{
    if (!_pBitmapDC)
        return std::make_shared<BitmapObject>();
    // The BitmapObject owns this copy and deletes it when the last shared pointer to it goes,
    // which may be after the canvas is gone.
    if (!_oMemObject) {
        _pMemObjectBmp = copyCanvas();
        _oMemObject = std::make_shared<BitmapObject>(_pMemObjectBmp);
    }
    return _oMemObject;
}

GMemory& GMemory::getMemoryFile(const std::string& file, PictureFault* fault)
{
    // Saving needs both the bitmap DC and the drawing context; otherwise only the fault is set, to
    // NotMade.
    if (_pBitmapDC && _oGraphics)
        _oGraphics->setBmpCanvasToFile(file, fault);
    else
        (void)pictureSaved(fault, PictureFault::NotMade);
    return *this;
}
