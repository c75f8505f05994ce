// Picture helpers of the bitmap-drawing objects.
#include "graphics/pictureDraw.h"

#include "platform/gdi/bitmapPixels.h"

PixelBuffer turnedPicture(const PixelBuffer& src, int turn)
{
    // A null picture is returned as it is, whatever the turn.
    if (src.isNull())
        return src;
    PixelBuffer in = src;
    // A turn of 10 or more first inverts every pixel's colour and makes it opaque, then the tens
    // are dropped: 13 inverts and turns as 3.
    if (turn >= 10) {
        for (auto& p : in.pixels)
            p = 0xFF000000u | (~p & 0xFFFFFFu);
        turn %= 10;
    }
    const int W = in.width, H = in.height;
    switch (turn) {
    // Case 1 turns a quarter clockwise. Pixel (i, j) goes to column H-1-j, row i, so the top row
    // becomes the right column and the result is H wide and W high.
    case 1: {
        PixelBuffer out(H, W);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i)
                out.setPixel(H - 1 - j, i, in.pixel(i, j));
        return out;
    }
    // Case 2 turns the picture half a turn.
    case 2: {
        PixelBuffer out(W, H);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i)
                out.setPixel(W - 1 - i, H - 1 - j, in.pixel(i, j));
        return out;
    }
    // Case 3 turns a quarter counter-clockwise: the top row becomes the left column, read upward.
    case 3: {
        PixelBuffer out(H, W);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i)
                out.setPixel(j, W - 1 - i, in.pixel(i, j));
        return out;
    }
    // Case 4 mirrors top to bottom and case 5 mirrors left to right. Any other turn, 0 included,
    // keeps the picture as it is.
    case 4: {
        PixelBuffer out(W, H);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i)
                out.setPixel(i, H - 1 - j, in.pixel(i, j));
        return out;
    }
    case 5: {
        PixelBuffer out(W, H);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i)
                out.setPixel(W - 1 - i, j, in.pixel(i, j));
        return out;
    }
    default:
        return in;
    }
}

PixelBuffer stretchedPicture(const PixelBuffer& src, int w, int h)
{
    if (src.width == w && src.height == h)
        return src;
    PixelBuffer out(w, h);
    if (out.isNull() || src.isNull())
        return out;
    for (int y = 0; y < h; ++y) {
        // Picks the nearest source pixel by truncating division, done in 64 bits so the product
        // cannot overflow. Widening 3 columns to 6 maps x = 0..5 to 0, 0, 1, 1, 2, 2.
        const int sy = static_cast<int>(static_cast<long long>(y) * src.height / h);
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y, src.pixel(static_cast<int>(static_cast<long long>(x) * src.width / w), sy));
    }
    return out;
}

PixelBuffer tiledPicture(const PixelBuffer& src, int w, int h)
{
    PixelBuffer out(w, h);
    if (out.isNull() || src.isNull())
        return out;
    // Repeats the source from the top-left corner. An output smaller than the source is simply
    // cut.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y, src.pixel(x % src.width, y % src.height));
    return out;
}

PixelBuffer keyedOver(const PixelBuffer& picture, const PixelBuffer& background, std::uint32_t key)
{
    PixelBuffer out = picture;
    // A background of another size leaves the picture unchanged.
    if (background.width != picture.width || background.height != picture.height)
        return out;
    // Only the low 24 bits of a pixel are compared with the key, so a pixel's top byte is ignored.
    // Matching pixels take the background's pixel.
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        if ((out.pixels[i] & 0xFFFFFFu) == key)
            out.pixels[i] = background.pixels[i];
    return out;
}

namespace {

// Blits rows [row0, row0 + rows) and columns [col0, col0 + cols) of the picture held (top-down, MM_TEXT)
// in src to the device pixels of dest where the picture's lower-left pixel is logical (x, y).
void blitPart(HDC dest, int x, int y, int pictureHeight, HDC src, int col0, int row0, int cols, int rows)
{
    // The picture's row 0 is its top, at logical y + pictureHeight - 1, because (x, y) is its
    // lower-left pixel. row0 counts down from there.
    POINT topLeft{x + col0, y + pictureHeight - 1 - row0};
    LPtoDP(dest, &topLeft, 1);
    const int mode = GetMapMode(dest);
    POINT wo{}, vo{};
    SIZE we{}, ve{};
    GetWindowOrgEx(dest, &wo);
    GetWindowExtEx(dest, &we);
    GetViewportOrgEx(dest, &vo);
    GetViewportExtEx(dest, &ve);
    // For the blit the mapping is set to plain pixels with zero origins, so the copy is neither
    // scaled nor flipped. Afterwards the map mode is restored before the extents, since window and
    // viewport extents only take effect in the scalable modes.
    SetMapMode(dest, MM_TEXT);
    SetWindowOrgEx(dest, 0, 0, nullptr);
    SetViewportOrgEx(dest, 0, 0, nullptr);
    BitBlt(dest, topLeft.x, topLeft.y, cols, rows, src, col0, row0, SRCCOPY);
    SetMapMode(dest, mode);
    SetWindowOrgEx(dest, wo.x, wo.y, nullptr);
    SetWindowExtEx(dest, we.cx, we.cy, nullptr);
    SetViewportOrgEx(dest, vo.x, vo.y, nullptr);
    SetViewportExtEx(dest, ve.cx, ve.cy, nullptr);
}

// Holds a memory DC with the picture's bitmap selected. The destructor selects the original object
// back before deleting the DC and then the bitmap, and skips handles that were never made.
struct PictureDc {
    explicit PictureDc(const PixelBuffer& picture)
    {
        bitmap = gdiBitmapFromPixels(picture);
        if (bitmap) {
            dc = CreateCompatibleDC(nullptr);
            old = SelectObject(dc, bitmap);
        }
    }
    ~PictureDc()
    {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

} // namespace

void drawPictureUpright(HDC dc, int x, int y, const PixelBuffer& picture)
{
    if (!dc || picture.isNull())
        return;
    PictureDc src(picture);
    if (src.dc)
        blitPart(dc, x, y, picture.height, src.dc, 0, 0, picture.width, picture.height);
}

void drawPictureKeyed(HDC dc, int x, int y, const PixelBuffer& picture, std::uint32_t key)
{
    if (!dc || picture.isNull())
        return;
    PixelBuffer background;
    // When the page's own pixels can be read, they replace the key-coloured pixels and the picture
    // is blitted in one piece.
    if (gdiReadLogicalArea(dc, x, y, picture.width, picture.height, background)) {
        drawPictureUpright(dc, x, y, keyedOver(picture, background, key));
        return;
    }
    // A page without pixels to read: only the runs of opaque pixels are drawn.
    PictureDc src(picture);
    if (!src.dc)
        return;
    // Each run of pixels that differ from the key is blitted as a strip one row high. A row
    // reading key, A, B, key, C gives the runs of columns 1-2 and 4.
    for (int r = 0; r < picture.height; ++r) {
        const std::uint32_t* row = picture.row(r);
        for (int c = 0; c < picture.width;) {
            if ((row[c] & 0xFFFFFFu) == key) {
                ++c;
                continue;
            }
            int e = c;
            while (e < picture.width && (row[e] & 0xFFFFFFu) != key)
                ++e;
            blitPart(dc, x, y, picture.height, src.dc, c, r, e - c, 1);
            c = e;
        }
    }
}
