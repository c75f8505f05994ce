// GDI bit-block transfers on Qt images: copies, stretches, pattern and mask blits with
// the raster operations, bitmap bits and palettes.
#include "platform/gdi/gdiCanvas_qt.h"
#include "platform/gdi/emfRecorder_qt.h"

#include <algorithm>
#include <cmath>

using namespace gdi;
using namespace gdi::draw;

// ---- Blits ----

namespace {

// Reads the DC's current brush into pat as the pattern operand. If the brush cannot be turned into
// a source, pat becomes solid(0) and the result is false. Callers here ignore that result and blit
// with the fallback.
bool bltPattern(HDC__* dc, Source& pat)
{
    if (!brushSource(dc, dc->s.brush, pat)) {
        pat = solid(0);
        return false;
    }
    return true;
}

// Bits 16 to 23 of a ternary code hold its truth table, indexed by pattern (value 4), source
// (value 2) and destination (value 1). The source is ignored when the bits with S=1 (2,3,6,7),
// shifted down by two, equal the bits with S=0 (0,1,4,5). SRCCOPY has index 0xCC: 0x33 against
// 0x00, so it uses the source. PATCOPY has index 0xF0: 0x30 against 0x30, so it does not.
bool ropUsesSource(DWORD rop)
{
    const unsigned i = (rop >> 16) & 0xff;
    return ((i >> 2) & 0x33) != (i & 0x33);
}

// Same test for the pattern, which is index bit value 4: the high nibble (P=1) is compared with
// the low nibble (P=0). PATCOPY gives 0xF against 0x0, so it uses the pattern; SRCCOPY gives 0xC
// against 0xC, so it does not.
bool ropUsesPattern(DWORD rop)
{
    const unsigned i = (rop >> 16) & 0xff;
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

// Only a memory DC whose selected bitmap is flagged mono counts as monochrome.
bool isMono(const HDC__* dc) { return dc && dc->memory && dc->s.bitmap && dc->s.bitmap->mono; }

// Colour into monochrome: the source's background colour becomes white (1), all else black (0).
// Monochrome into colour: 1 becomes the destination's background colour, 0 its text colour.
void convertForMono(QImage& src, const HDC__* sd, const HDC__* dd)
{
    const bool toMono = isMono(dd) && !isMono(sd);
    const bool fromMono = isMono(sd) && !isMono(dd);
    // Blits between two colour surfaces, or between two monochrome ones, keep their pixels as they
    // are.
    if (!toMono && !fromMono)
        return;
    // Alpha is forced opaque on each source pixel before it is compared with this key, so alpha
    // never decides the match. Coming from mono, any nonzero RGB counts as a 1.
    const QRgb key = gdiPixelOf(sd->s.bkColor);
    const QRgb one = fromMono ? gdiPixelOf(dd->s.bkColor) : 0xffffffffu;
    const QRgb zero = fromMono ? gdiPixelOf(dd->s.textColor) : 0xff000000u;
    for (int y = 0; y < src.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const bool set = toMono ? (line[x] | 0xff000000u) == key : (line[x] & 0xffffff) != 0;
            line[x] = set ? one : zero;
        }
    }
}

// Shared worker for BitBlt, StretchBlt, PatBlt and part of MaskBlt. Both rectangles go to device
// space through their own DC's mapping and are normalised. A destination that is empty after
// mapping draws nothing and still reports success.
bool stretch(HDC__* dd, int x, int y, int w, int h, HDC__* sd, int sx, int sy, int sw, int sh, DWORD rop)
{
    const QPoint d0 = gdiToDevice(dd, x, y), d1 = gdiToDevice(dd, x + w, y + h);
    const QRect D(std::min(d0.x(), d1.x()), std::min(d0.y(), d1.y()), std::abs(d1.x() - d0.x()),
                  std::abs(d1.y() - d0.y()));
    if (D.isEmpty())
        return true;
    // A recording DC writes metafile records instead of pixels. Operations without a source become
    // a PatBlt record; others record a picture of the source.
    if (Recorder* rec = recorderOf(dd)) {
        if (!ropUsesSource(rop))
            return rec->writer().PatBlt(x, y, w, h, rop);
        QImage* simg = sd && sd->target ? sd->target->image() : nullptr;
        if (!simg || simg->isNull())
            return false;
        const QPoint s0 = gdiToDevice(sd, sx, sy), s1 = gdiToDevice(sd, sx + sw, sy + sh);
        const QRect S(std::min(s0.x(), s1.x()), std::min(s0.y(), s1.y()), std::abs(s1.x() - s0.x()),
                      std::abs(s1.y() - s0.y()));
        const QRect in = S.intersected(simg->rect());
        if (in.isEmpty())
            return true;
        // Mirroring is needed when the destination and source extents have opposite signs after
        // mapping.
        const bool mirrorX = ((d1.x() - d0.x()) < 0) != ((s1.x() - s0.x()) < 0);
        const bool mirrorY = ((d1.y() - d0.y()) < 0) != ((s1.y() - s0.y()) < 0);
        // Only the source pixels that exist are recorded, over their part of the destination.
        auto part = [](int dStart, int dLen, int sStart, int sLen, int a, int b, bool mirror) {
            // Maps the source sub-range [a, b) onto the destination in proportion; when mirrored,
            // it measures from the far end of the source. For example, with D at 0 width 200, S at
            // -50 width 100 and in [0, 50), from=50 and to=100, giving destination 100..200.
            const long long from = mirror ? sStart + sLen - b : a - sStart, to = mirror ? sStart + sLen - a : b - sStart;
            return std::pair<int, int>(static_cast<int>(dStart + from * dLen / sLen), static_cast<int>(dStart + to * dLen / sLen));
        };
        const auto [dl, dr] = part(D.left(), D.width(), S.left(), S.width(), in.left(), in.left() + in.width(), mirrorX);
        const auto [dt, db] = part(D.top(), D.height(), S.top(), S.height(), in.top(), in.top() + in.height(), mirrorY);
        const QRect target(dl, dt, dr - dl, db - dt);
        // Pictures over 1<<26 pixels are skipped but still reported as success.
        if (target.isEmpty() || static_cast<long long>(target.width()) * target.height() > (1LL << 26))
            return true;
        rec->picture(dd, target, simg->copy(in).mirrored(mirrorX, mirrorY).scaled(target.size()), rop);
        return true;
    }
    Canvas cv(dd);
    if (!cv.ok())
        return false;
    QImage src;
    QRect S, inside; // the source rectangle, and its part within the source image (what src holds)
    bool mirrorX = false, mirrorY = false;
    const bool useSrc = ropUsesSource(rop);
    if (useSrc) {
        // A missing source DC fails the call only when the raster operation reads the source.
        if (!sd)
            return false;
        QImage* simg = sd->target->image();
        if (!simg || simg->isNull())
            return false;
        const QPoint s0 = gdiToDevice(sd, sx, sy), s1 = gdiToDevice(sd, sx + sw, sy + sh);
        S = QRect(std::min(s0.x(), s1.x()), std::min(s0.y(), s1.y()), std::abs(s1.x() - s0.x()),
                  std::abs(s1.y() - s0.y()));
        // An empty source rectangle draws nothing and returns success.
        if (S.isEmpty())
            return true;
        mirrorX = ((d1.x() - d0.x()) < 0) != ((s1.x() - s0.x()) < 0);
        mirrorY = ((d1.y() - d0.y()) < 0) != ((s1.y() - s0.y()) < 0);
        // Work from a copy: source and destination may be the same image. Only the part within the
        // image is copied, however large the rectangle asked for.
        inside = S.intersected(simg->rect());
        src = simg->copy(inside);
        // RGB32 lets the loops below read pixels straight from scanlines as QRgb.
        if (src.format() != QImage::Format_RGB32)
            src = src.convertToFormat(QImage::Format_RGB32);
        convertForMono(src, sd, dd);
    }
    Source pat;
    if (ropUsesPattern(rop))
        bltPattern(dd, pat);
    // Nearest-neighbour sampling: the offset in D is scaled to S by integer division. With D width
    // 200 and S width 100, offset 151 gives u=75. The function returns false when the sampled
    // pixel lies outside the source image, so that destination pixel is left unchanged.
    auto srcPixel = [&](int dx, int dy, QRgb& out) -> bool {
        int u = static_cast<int>((static_cast<long long>(dx - D.left()) * S.width()) / D.width());
        int v = static_cast<int>((static_cast<long long>(dy - D.top()) * S.height()) / D.height());
        if (mirrorX)
            u = S.width() - 1 - u;
        if (mirrorY)
            v = S.height() - 1 - v;
        // Pixels outside the source image are left alone.
        const int gx = S.left() + u, gy = S.top() + v;
        QImage* simg = sd->target->image();
        if (gx < 0 || gy < 0 || gx >= simg->width() || gy >= simg->height())
            return false;
        out = reinterpret_cast<const QRgb*>(src.constScanLine(gy - inside.top()))[gx - inside.left()];
        return true;
    };
    // On a painter-backed canvas the raster operation is not applied. Source blits draw the image
    // scaled into D, and other operations fill D with black, white or the pattern's colour at (0,
    // 0).
    if (QPainter* p = cv.painter()) {
        if (useSrc) {
            // If the rectangle reaches past the image, the whole rectangle is copied instead, so
            // the picture keeps its proportions; QImage::copy fills the outside area with zeros.
            if (inside != S) {
                if (static_cast<long long>(S.width()) * S.height() > (1LL << 26))
                    return true;
                src = sd->target->image()->copy(S).convertToFormat(QImage::Format_RGB32);
            }
            QImage part = src.mirrored(mirrorX, mirrorY);
            p->drawImage(D, part);
        } else {
            QRgb c = 0xff000000u;
            if (rop == WHITENESS)
                c = 0xffffffffu;
            else if (rop != BLACKNESS)
                pat.at(0, 0, c);
            p->fillRect(D, QColor::fromRgb(c));
        }
        return true;
    }
    QImage* img = cv.image();
    // This fast path covers an unmirrored SRCCOPY of equal size, which needs no scaling and no
    // pattern.
    if (rop == SRCCOPY && useSrc && !mirrorX && !mirrorY && S.size() == D.size()) {
        // Plain copy of equal size: whole row spans.
        QImage* simg = sd->target->image();
        // This is the destination area whose source pixels exist: the image rectangle moved by the
        // offset from S to D.
        const QRect valid = QRect(QPoint(0, 0), simg->size()).translated(D.topLeft() - S.topLeft());
        cv.forClipRects(D.intersected(valid), [&](const QRect& a) {
            cv.mark(a);
            for (int yy = a.top(); yy <= a.bottom(); ++yy) {
                // src holds the source rectangle's part within the source image, from inside's corner.
                const int sy0 = yy - D.top() + S.top() - inside.top();
                const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(sy0)) + (a.left() - D.left() + S.left() - inside.left());
                auto* to = reinterpret_cast<QRgb*>(img->scanLine(yy)) + a.left();
                for (int i = 0; i < a.width(); ++i)
                    to[i] = from[i] | 0xff000000u;
            }
        });
        return true;
    }
    // Each clip rectangle is marked for repaint before it is written, then computed pixel by
    // pixel.
    cv.forClipRects(D, [&](const QRect& a) {
        cv.mark(a);
        for (int yy = a.top(); yy <= a.bottom(); ++yy) {
            auto* line = reinterpret_cast<QRgb*>(img->scanLine(yy));
            for (int xx = a.left(); xx <= a.right(); ++xx) {
                QRgb s = 0, p = 0xff000000u;
                if (useSrc && !srcPixel(xx, yy, s))
                    continue;
                // SRCCOPY needs neither pattern nor destination, so rop3 is skipped.
                if (rop == SRCCOPY) {
                    line[xx] = s | 0xff000000u;
                    continue;
                }
                pat.at(xx, yy, p);
                // rop3 combines pattern, source and destination by the code's truth table.
                line[xx] = rop3(rop, p, s, line[xx]);
            }
        }
    });
    return true;
}

} // namespace

// src may be unknown; stretch fails then only if the operation reads the source.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    HDC__* dd = lookupDc(dest);
    if (!dd)
        return FALSE;
    HDC__* sd = lookupDc(src);
    // The source extent is the destination's logical extent taken through the source's mapping:
    // equal logical sizes, as GDI's BitBlt.
    return stretch(dd, x, y, width, height, sd, srcX, srcY, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    HDC__* dd = lookupDc(dest);
    if (!dd)
        return FALSE;
    return stretch(dd, x, y, width, height, lookupDc(src), srcX, srcY, srcWidth, srcHeight, rop) ? TRUE : FALSE;
}

// Operations that read a source are refused, since PatBlt has none.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    HDC__* dd = lookupDc(hdc);
    if (!dd || ropUsesSource(rop))
        return FALSE;
    return stretch(dd, x, y, width, height, nullptr, 0, 0, 0, 0, rop) ? TRUE : FALSE;
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, HBITMAP mask, int maskX,
             int maskY, DWORD rop4)
{
    HDC__* dd = lookupDc(dest);
    HDC__* sd = lookupDc(src);
    if (!dd)
        return FALSE;
    Bitmap* m = lookupAs<Bitmap>(mask, Kind::Bitmap);
    // The foreground operation is the low three bytes unchanged.
    const DWORD fore = rop4 & 0x00FFFFFF;
    // The high byte is moved into the index position and the low word is kept. For rop4
    // 0xAACC0020: fore is 0x00CC0020 (SRCCOPY) and back is 0x00AA0020, whose index 0xAA leaves the
    // destination unchanged.
    const DWORD back = ((rop4 >> 8) & 0x00FF0000) | (rop4 & 0x0000FFFF);
    // With no mask, the foreground operation applies everywhere.
    if (!m)
        return stretch(dd, x, y, width, height, sd, srcX, srcY, width, height, fore) ? TRUE : FALSE;
    if (!m->mono)
        return FALSE;
    Canvas cv(dd);
    QImage* img = cv.image();
    // A canvas with no raw image applies the background operation over the whole area.
    if (!img)
        return cv.ok() && stretch(dd, x, y, width, height, sd, srcX, srcY, width, height, back) ? TRUE : FALSE;
    const QRect D = gdiRectToDevice(dest, x, y, x + width, y + height);
    QImage source;
    QPoint srcOrigin;
    if (ropUsesSource(fore) || ropUsesSource(back)) {
        QImage* simg = sd ? sd->target->image() : nullptr;
        if (!simg)
            return FALSE;
        srcOrigin = gdiRectToDevice(src, srcX, srcY, srcX + width, srcY + height).topLeft();
        // The source is taken at the destination's device size from the source origin, with no
        // scaling; QImage::copy gives zeros past the image's edge.
        source = simg->copy(QRect(srcOrigin, D.size()));
        convertForMono(source, sd, dd);
    }
    Source pat;
    bltPattern(dd, pat);
    const QImage& mimg = m->image;
    cv.forClipRects(D, [&](const QRect& a) {
        cv.mark(a);
        for (int yy = a.top(); yy <= a.bottom(); ++yy) {
            auto* line = reinterpret_cast<QRgb*>(img->scanLine(yy));
            for (int xx = a.left(); xx <= a.right(); ++xx) {
                const int u = xx - D.left(), v = yy - D.top();
                // The mask is read in its own pixels from (maskX, maskY), not through any mapping.
                // Positions outside it select the background operation.
                const int mx = maskX + u, my = maskY + v;
                const bool on = mx >= 0 && my >= 0 && mx < mimg.width() && my < mimg.height() &&
                                (mimg.pixel(mx, my) & 0xffffff) != 0;
                QRgb s = source.isNull() ? 0xff000000u : source.pixel(u, v);
                QRgb p = 0xff000000u;
                pat.at(xx, yy, p);
                line[xx] = rop3(on ? fore : back, p, s, line[xx]);
            }
        }
    });
    return TRUE;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    Bitmap* b = lookupAs<Bitmap>(bitmap, Kind::Bitmap);
    if (!lookupDc(hdc) || !b || !info || usage != DIB_RGB_COLORS)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const int w = b->image.width(), ht = b->image.height();
    // A bit count of 0 asks for the default of 32; only 24 and 32 are produced.
    if (h.biBitCount == 0)
        h.biBitCount = 32;
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    h.biWidth = w;
    // The caller's sign of biHeight is kept, because it chooses the row order; 0 takes the
    // bitmap's height.
    if (h.biHeight == 0)
        h.biHeight = ht;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    const int bpp = h.biBitCount / 8;
    // Rows are padded to 4 bytes: width 3 at 24 bits is 9 bytes, which gives a stride of 12.
    const int stride = ((w * bpp) + 3) & ~3;
    h.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(ht);
    // With no buffer, only the header is filled in and the full row count is returned.
    if (!bits)
        return ht;
    const bool topDown = h.biHeight < 0;
    int copied = 0;
    // Rows start to start+lines are copied, stopping at the bitmap's height. Buffer rows count
    // from start, and the return value is the number actually copied.
    for (UINT row = start; row < start + lines && row < static_cast<UINT>(ht); ++row) {
        // DIB row `row` counts from the bottom of the bitmap unless the height is negative.
        const int y = topDown ? static_cast<int>(row) : ht - 1 - static_cast<int>(row);
        const auto* from = reinterpret_cast<const QRgb*>(b->image.constScanLine(y));
        auto* to = static_cast<unsigned char*>(bits) + static_cast<std::size_t>(row - start) * stride;
        for (int x = 0; x < w; ++x) {
            to[x * bpp] = static_cast<unsigned char>(qBlue(from[x]));
            to[x * bpp + 1] = static_cast<unsigned char>(qGreen(from[x]));
            to[x * bpp + 2] = static_cast<unsigned char>(qRed(from[x]));
            if (bpp == 4)
                to[x * bpp + 3] = 0;
        }
        // Padding bytes are zeroed.
        for (int pad = w * bpp; pad < stride; ++pad)
            to[pad] = 0;
        ++copied;
    }
    return copied;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL)
{
    // Any known palette gives the stock default palette back as the previous one; the background
    // flag is ignored.
    return lookupDc(hdc) && lookupAs<Palette>(palette, Kind::Palette) ? GetStockObject(DEFAULT_PALETTE) : nullptr;
}

// Nothing is ever realised, so 0 entries are mapped for a known DC and -1 for an unknown one.
UINT RealizePalette(HDC hdc) { return lookupDc(hdc) ? 0 : static_cast<UINT>(-1); }

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    // The twenty colours of the system's default palette.
    static const BYTE colours[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    if (!lookupAs<Palette>(palette, Kind::Palette))
        return 0;
    // A null buffer asks for the number of entries, which is 20.
    if (!entries)
        return 20;
    UINT n = 0;
    // Copies at most count entries from start; a start of 20 or more copies none.
    for (UINT i = start; i < 20 && n < count; ++i, ++n)
        entries[n] = PALETTEENTRY{colours[i][0], colours[i][1], colours[i][2], 0};
    return n;
}
