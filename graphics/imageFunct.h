// Module _imageFunct: loading image files into bitmaps and saving bitmaps as picture files.
//
// Loader chain for an image source that names an existing file (loadImageChain): LOADIMAGEOLE with the
// caller's DC; when that gives nothing and the upper-cased name contains ".BMP" anywhere, LOADIMAGEAPI
// (the kit's own BMP reader); then, when GNVOVERSION is 25 or more, LOADIMAGEVO (which loads nothing).
// Every loader sets the size arguments to 0 first; the caller owns a returned bitmap (DeleteObject).
#pragma once

#include "graphics/imageSource.h"
#include "graphics/pictureFault.h"
#include "platform/gdi/gdi.h"

#include <string>

// The picture service (BMP, GIF, PNG, JPEG, ... through the platform's picture loader): width and
// height become the picture's size at the resolution of a memory DC compatible with dc (the screen's
// for a null dc). With a null dc only the size is measured and the result is null.
HBITMAP LOADIMAGEOLE(const std::string& file, LONG& width, LONG& height, HDC dc);
// A Windows bitmap file at its own size, read by the kit's own BMP reader.
HBITMAP LOADIMAGEAPI(const std::string& file, LONG& width, LONG& height);
// Loads nothing: null, sizes 0.
HBITMAP LOADIMAGEVO(const std::string& file, LONG& width, LONG& height, HDC dc);
// The loader chain above.
HBITMAP loadImageChain(const std::string& file, LONG& width, LONG& height, HDC dc);
// True when the text names an existing regular file.
bool imageFileExists(const std::string& file);
// A bitmap resource of the program's own pictures by name (null when there is none), and of another
// module (this program has no other modules: always null).
HBITMAP loadBitmapResource(const std::string& name);
HBITMAP loadBitmapResource(const std::string& name, const std::string& module);

// Saves a bitmap as a 24-bit BMP file (the picture service's save). FALSE, without creating a file,
// for an empty name or a bad bitmap; FALSE when the file could not be written. fault, where given,
// tells which (writeBmpFile). The bitmap and palette stay the caller's.
bool SAVEIMAGEOLE(const std::string& file, HBITMAP bitmap, HPALETTE palette, PictureFault* fault = nullptr);

// BMPFROMFILE: a bitmap object whose bitmap is loaded from a Windows bitmap file (null when the file
// does not load). The object owns its bitmap.
class BmpFromFile {
public:
    explicit BmpFromFile(const std::string& file);
    ~BmpFromFile();
    BmpFromFile(const BmpFromFile&) = delete;
    BmpFromFile& operator=(const BmpFromFile&) = delete;
    HBITMAP Handle() const { return _hBitmap; }

private:
    HBITMAP _hBitmap = nullptr;
};
