// Plain pixels of bitmaps and DCs.
#include "platform/gdi/bitmapPixels.h"

#include "platform/gdi/gdi_qt.h"

#include <cstring>

namespace {

// Any format other than RGB32 is converted first, so each scan line holds exactly width 32-bit
// pixels and can be copied into the buffer's row byte for byte, width × 4 bytes per row.
void copyImage(const QImage& img, PixelBuffer& picture)
{
    picture = PixelBuffer(img.width(), img.height());
    if (picture.isNull())
        return;
    const QImage src = img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(picture.row(y), src.constScanLine(y), static_cast<std::size_t>(src.width()) * 4);
}

} // namespace

HBITMAP gdiBitmapFromPixels(const PixelBuffer& picture)
{
    // The picture's pixels go in as one plane of 32 bits per pixel; an empty picture gives a null
    // handle rather than a bitmap.
    if (picture.isNull())
        return nullptr;
    return CreateBitmap(picture.width, picture.height, 1, 32, picture.pixels.data());
}

bool gdiBitmapPixels(HBITMAP bitmap, PixelBuffer& picture)
{
    // The picture is cleared first so that every false return leaves it empty.
    picture = PixelBuffer();
    const QImage* img = gdiBitmapImage(bitmap);
    if (!img || img->isNull())
        return false;
    copyImage(*img, picture);
    return !picture.isNull();
}

bool gdiDcPixels(HDC dc, PixelBuffer& picture)
{
    picture = PixelBuffer();
    const QImage* img = gdiDcImage(dc);
    if (!img || img->isNull())
        return false;
    copyImage(*img, picture);
    return !picture.isNull();
}

bool gdiReadLogicalArea(HDC dc, int x, int y, int w, int h, PixelBuffer& upright)
{
    upright = PixelBuffer();
    const QImage* img = gdiDcImage(dc);
    if (!img || img->isNull() || w <= 0 || h <= 0)
        return false;
    // Every pixel starts opaque black, so rows and columns that map outside the DC's image stay
    // black.
    upright = PixelBuffer(w, h, 0xFF000000u);
    const QImage src = img->format() == QImage::Format_RGB32 ? *img : img->convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < h; ++i) {
        // Each logical row is mapped to device pixels on its own; its w pixels are then read as
        // consecutive device columns from the mapped start.
        const QPoint p = gdiToDevice(dc, x, y + i);
        if (p.y() < 0 || p.y() >= src.height())
            continue;
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(p.y()));
        // Logical row y + i goes to picture row h − 1 − i: with h = 3, logical row y lands in row
        // 2, the bottom one.
        std::uint32_t* out = upright.row(h - 1 - i);
        for (int j = 0; j < w; ++j) {
            const int sx = p.x() + j;
            if (sx >= 0 && sx < src.width())
                out[j] = 0xFF000000u | row[sx];
        }
    }
    return true;
}

