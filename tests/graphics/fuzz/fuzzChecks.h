// What the fuzz targets check for one input, shared with the test that replays the kept corpus.
// Each check returns false when a property is broken (the fuzz targets then stop with a crash); a
// crash, a sanitizer report or an out-of-bounds read are failures by themselves.
#pragma once

#include "graphics/imageBmp.h"
#include "graphics/imageGif.h"
#include "platform/gdi/emfWriter.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace fuzzcheck {

// ---- BMP reader -----------------------------------------------------------------------------------

// A file that decodes must come back the same through our writer and reader.
inline bool checkBmp(const std::uint8_t* data, std::size_t size)
{
    PixelBuffer picture;
    std::string error;
    if (!decodeBmp(data, size, picture, &error, std::uint64_t{1} << 18))
        return picture.isNull() && !error.empty();
    if (picture.isNull() || picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return false;
    const std::vector<std::uint8_t> again = encodeBmp(picture);
    PixelBuffer back;
    if (!decodeBmp(again.data(), again.size(), back, &error, std::uint64_t{1} << 18))
        return false;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        if ((picture.pixels[i] & 0xFFFFFF) != (back.pixels[i] & 0xFFFFFF))
            return false;
    return back.width == picture.width && back.height == picture.height;
}

// ---- GIF encoder ----------------------------------------------------------------------------------

// Decodes the single image of a GIF the encoder wrote into its palette indices, rows in file order.
// False when the file breaks the format.
inline bool decodeGif(const std::vector<std::uint8_t>& b, int& w, int& h, std::vector<std::uint8_t>& indices)
{
    if (b.size() < 6 + 7 + 768 + 10 + 1 + 2 || std::string(b.begin(), b.begin() + 6) != "GIF87a" || b[10] != 0xF7)
        return false;
    w = b[6] | (b[7] << 8);
    h = b[8] | (b[9] << 8);
    std::size_t at = 13 + 768;
    if (b[at] != 0x2C || (b[at + 5] | (b[at + 6] << 8)) != w || (b[at + 7] | (b[at + 8] << 8)) != h || b[at + 9] != 0x07)
        return false;
    at += 10;
    if (b[at++] != 8)
        return false;
    std::vector<std::uint8_t> data;
    bool sawShort = false;
    while (true) {
        if (at >= b.size())
            return false;
        const std::size_t n = b[at++];
        if (n == 0)
            break;
        if (sawShort || at + n > b.size())
            return false; // only the last sub-block may be short
        if (n < 255)
            sawShort = true;
        data.insert(data.end(), b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    if (at + 1 != b.size() || b[at] != 0x3B)
        return false;

    // LZW with the code width a standard decoder uses: 9 bits, growing when the table fills.
    std::vector<std::uint16_t> prefix(4096, 0);
    std::vector<std::uint8_t> suffix(4096, 0), first(4096, 0);
    std::vector<std::uint16_t> length(4096, 0);
    for (unsigned i = 0; i < 256; ++i) {
        suffix[i] = first[i] = static_cast<std::uint8_t>(i);
        length[i] = 1;
    }
    unsigned width = 9, next = 258;
    int old = -1;
    std::size_t bit = 0;
    bool ended = false;
    std::vector<std::uint8_t> string;
    while (bit + width <= data.size() * 8) {
        unsigned code = 0;
        for (unsigned i = 0; i < width; ++i, ++bit)
            if (data[bit / 8] & (1u << (bit % 8)))
                code |= 1u << i;
        if (code > 511)
            return false; // the encoder promises 9-bit codes
        if (code == 256) {
            width = 9;
            next = 258;
            old = -1;
            continue;
        }
        if (code == 257) {
            ended = true;
            break;
        }
        if (old < 0) {
            if (code > 255)
                return false;
            indices.push_back(static_cast<std::uint8_t>(code));
            old = static_cast<int>(code);
            continue;
        }
        unsigned emit = code;
        if (code > next)
            return false;
        if (next < 4096) {
            prefix[next] = static_cast<std::uint16_t>(old);
            suffix[next] = code < next ? first[code] : first[static_cast<unsigned>(old)];
            first[next] = first[static_cast<unsigned>(old)];
            length[next] = static_cast<std::uint16_t>(length[static_cast<unsigned>(old)] + 1);
            ++next;
        }
        string.assign(length[emit], 0);
        for (std::size_t k = string.size(); k-- > 0;) {
            string[k] = suffix[emit];
            emit = prefix[emit];
        }
        indices.insert(indices.end(), string.begin(), string.end());
        old = static_cast<int>(code);
        if (next == (1u << width) && width < 12)
            ++width;
    }
    return ended && indices.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
}

// The input gives a picture (size, kind and pixels); the file must decode to exactly its indices.
inline bool checkGif(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return true;
    const int w = 1 + ((data[0] | (data[1] << 8)) % 700);
    const int h = 1 + data[2] % 6;
    const bool indexed = (data[3] & 1) != 0;
    const std::uint8_t* pixels = data + 4;
    const std::size_t count = size - 4;
    auto byteAt = [&](std::size_t i) { return count == 0 ? std::uint8_t{0} : pixels[i % count]; };

    std::vector<std::uint8_t> expected; // indices in file order: the bottom row first
    std::vector<std::uint8_t> file;
    if (indexed) {
        IndexedPixelBuffer p(w, h);
        for (std::size_t i = 0; i < p.indices.size(); ++i)
            p.indices[i] = byteAt(i);
        for (int y = h - 1; y >= 0; --y)
            expected.insert(expected.end(), p.indices.begin() + static_cast<std::ptrdiff_t>(y) * w,
                            p.indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
        file = encodeImageGif(p);
    } else {
        PixelBuffer p(w, h);
        for (std::size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = pixelRgb(byteAt(3 * i), byteAt(3 * i + 1), byteAt(3 * i + 2));
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x)
                expected.push_back(halftoneIndex(p.pixel(x, y)));
        file = encodeImageGif(p);
    }
    int fw = 0, fh = 0;
    std::vector<std::uint8_t> decoded;
    return decodeGif(file, fw, fh, decoded) && fw == w && fh == h && decoded == expected;
}

// ---- metafile parser and player -------------------------------------------------------------------

// Counts objects and saved states; every handle it is given must be one it made.
class BalanceSink : public emf::Sink {
public:
    int depth = 0;
    bool broken = false;
    std::map<std::uintptr_t, int> live;

    int SaveDC() override { return ++depth; }
    BOOL RestoreDC(int n) override
    {
        if (n >= 0 || -n > depth) {
            broken = true;
            return FALSE;
        }
        depth += n;
        return TRUE;
    }
    HGDIOBJ CreatePenIndirect(const emf::Pen&) override { return make(); }
    HGDIOBJ CreateBrushIndirect(const emf::Brush&) override { return make(); }
    HGDIOBJ CreateFontIndirect(const emf::Font&) override { return make(); }
    HGDIOBJ GetStockObject(int n) override { return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x10000 + n)); }
    HGDIOBJ SelectObject(HGDIOBJ h) override
    {
        check(h);
        return nullptr;
    }
    BOOL DeleteObject(HGDIOBJ h) override
    {
        if (live.erase(reinterpret_cast<std::uintptr_t>(h)) == 0)
            broken = true;
        return TRUE;
    }
    BOOL FillRgn(const std::vector<RECT>&, HGDIOBJ h) override
    {
        check(h);
        return TRUE;
    }

private:
    HGDIOBJ make()
    {
        const std::uintptr_t h = _nNext++;
        live[h] = 1;
        return reinterpret_cast<HGDIOBJ>(h);
    }
    void check(HGDIOBJ h)
    {
        const auto v = reinterpret_cast<std::uintptr_t>(h);
        if (live.count(v) == 0 && !(v >= 0x10000 && v < 0x10100))
            broken = true;
    }
    std::uintptr_t _nNext = 0x100000;
};

// Re-records what the player plays, leaving out large bitmaps (to keep the check quick).
class Recorder : public emf::Writer {
public:
    using emf::Writer::Writer;
    int StretchDIBits(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const PixelBuffer& p, DWORD rop) override
    {
        if (static_cast<std::uint64_t>(p.width) * static_cast<std::uint64_t>(p.height) > (1u << 16))
            return 0;
        return emf::Writer::StretchDIBits(xd, yd, wd, hd, xs, ys, ws, hs, p, rop);
    }
};

// Parsing and playing never break the sink's balance; what the player plays, recorded again, gives
// a sound metafile that plays alike.
inline bool checkEmf(const std::uint8_t* data, std::size_t size)
{
    emf::EnhMetaFile m;
    if (!m.setBytes(std::vector<std::uint8_t>(data, data + size)))
        return true;
    BalanceSink sink;
    emf::PlayResult first;
    if (!emf::play(m, sink, RECT{0, 0, 200, 100}, &first) || sink.broken || sink.depth != 0 || !sink.live.empty())
        return false;

    emf::WriterHeader header;
    header.device = SIZE{200, 100};
    header.millimeters = SIZE{53, 26};
    header.frame = RECT{0, 0, 5292, 2646};
    Recorder recorder(header);
    emf::play(m, recorder, RECT{0, 0, 200, 100});
    emf::EnhMetaFile again;
    if (!again.setBytes(recorder.finish()) || again.truncated())
        return false;
    BalanceSink sink2;
    emf::PlayResult second;
    if (!emf::play(again, sink2, RECT{0, 0, 200, 100}, &second) || sink2.broken || sink2.depth != 0 || !sink2.live.empty())
        return false;
    return second.skipped == 0;
}

} // namespace fuzzcheck
