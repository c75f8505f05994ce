// Module _imageFunct: the image loaders and the bitmap saver.
#include "graphics/imageFunct.h"

#include "graphics/graphicsUtil.h"
#include "graphics/imageBmp.h"
#include "graphics/pictureDraw.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gdi/pictureLoader.h"

#include <algorithm>
#include <cctype>

// An empty name is refused before the file system is asked.
bool imageFileExists(const std::string& file) { return !file.empty() && pictureFileExists(file); }

HBITMAP LOADIMAGEOLE(const std::string& file, LONG& width, LONG& height, HDC dc)
{
    // Zeroing first leaves both sizes at 0 on every early return.
    width = 0;
    height = 0;
    if (!imageFileExists(file))
        return nullptr;
    LoadedPicture picture;
    if (!loadPictureFile(file, picture))
        return nullptr;
    // A handle that is not a GDI object is treated as null, so the memory DC below is made for the
    // screen.
    if (dc && GetObjectType(dc) == 0)
        dc = nullptr;
    HDC mem = CreateCompatibleDC(dc);
    // HIMETRIC counts 2540 units per inch, so 5080 units at 96 dots per inch give 192 pixels.
    width = pictureMulDiv(picture.himetricWidth, GetDeviceCaps(mem, LOGPIXELSX), 2540);
    height = pictureMulDiv(picture.himetricHeight, GetDeviceCaps(mem, LOGPIXELSY), 2540);
    DeleteDC(mem);
    // The sizes are kept even when no bitmap is made, so a null dc still measures the picture.
    if (!dc || width <= 0 || height <= 0)
        return nullptr;
    return gdiBitmapFromPixels(stretchedPicture(picture.pixels, width, height));
}

HBITMAP LOADIMAGEAPI(const std::string& file, LONG& width, LONG& height)
{
    width = 0;
    height = 0;
    PixelBuffer picture;
    if (!imageFileExists(file) || !readBmpFile(file, picture))
        return nullptr;
    HBITMAP bmp = gdiBitmapFromPixels(picture);
    // The sizes are set only when a bitmap exists, so a failure leaves them at 0.
    if (bmp) {
        width = picture.width;
        height = picture.height;
    }
    return bmp;
}

HBITMAP LOADIMAGEVO(const std::string&, LONG& width, LONG& height, HDC)
{
    width = 0;
    height = 0;
    return nullptr;
}

HBITMAP loadImageChain(const std::string& file, LONG& width, LONG& height, HDC dc)
{
    HBITMAP bmp = LOADIMAGEOLE(file, width, height, dc);
    if (!bmp) {
        std::string upper = file;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // ".BMP" may appear anywhere in the name, so "a.bmp.png" also reaches the BMP reader.
        if (upper.find(".BMP") != std::string::npos)
            bmp = LOADIMAGEAPI(file, width, height);
    }
    if (!bmp && GNVOVERSION >= 25)
        bmp = LOADIMAGEVO(file, width, height, dc);
    return bmp;
}

HBITMAP loadBitmapResource(const std::string& name)
{
    // A name containing '/' is refused, so it cannot reach past ":/art/".
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    // The program's own pictures are built into it under ":/art/".
    for (const std::string& candidate : {":/art/" + name + ".bmp", ":/art/" + name}) {
        // The name with ".bmp" appended is tried first, then the name as given.
        LoadedPicture picture;
        if (pictureFileExists(candidate) && loadPictureFile(candidate, picture))
            return gdiBitmapFromPixels(picture.pixels);
    }
    return nullptr;
}

HBITMAP loadBitmapResource(const std::string&, const std::string&) { return nullptr; }

bool SAVEIMAGEOLE(const std::string& file, HBITMAP bitmap, HPALETTE, PictureFault* fault)
{
    PixelBuffer picture;
    // An empty name or a bitmap whose pixels cannot be read fails as NotMade and touches no file.
    if (file.empty() || !gdiBitmapPixels(bitmap, picture))
        return pictureSaved(fault, PictureFault::NotMade);
    return writeBmpFile(file, picture, fault);
}

BmpFromFile::BmpFromFile(const std::string& file)
{
    LONG w = 0, h = 0;
    // The size is not kept; Handle stays null when loading fails.
    _hBitmap = LOADIMAGEAPI(file, w, h);
}

BmpFromFile::~BmpFromFile()
{
    // Only a non-null handle is deleted. Copying is deleted, so each bitmap is freed exactly once.
    if (_hBitmap)
        DeleteObject(_hBitmap);
}
