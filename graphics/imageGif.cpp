// Module _ImageGif: GIF87a encoder with fixed 9-bit LZW codes (see imageGif.h).
#include "graphics/imageGif.h"

#include "platform/sys/files.h"

#include <array>
#include <cstring>
#include <new>

namespace {

// ---- module-level output state: one set for the whole program ---------------------------------

bool gBusy = false;                          // a save runs
std::vector<std::uint8_t>* gCodeBuffer = nullptr; // finished data sub-blocks; only while encoding
std::uint8_t gSubBlock[256];                 // [0] = count of data bytes, [1..255] = data
int gBitPosition = 8;                        // next free bit in the last data byte; 8: start a new byte
std::uint16_t gBitMasks[8];                  // 2, 4, ..., 256
bool gBitMasksFilled = false;
void (*gProbe)() = nullptr;

// Clears the busy flag and forgets the code buffer on every way out of a save.
struct SaveScope {
    SaveScope() { gBusy = true; }
    ~SaveScope()
    {
        gBusy = false;
        gCodeBuffer = nullptr;
    }
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;
};

constexpr unsigned kClearCode = 256;
constexpr unsigned kEndCode = 257;
constexpr unsigned kFirstEntryCode = 258;
constexpr unsigned kLastEntryCode = 511;
constexpr int kMaxSide = 65535;

// The stock default palette: the 20 static colours, in the palette's order.
constexpr std::uint8_t kDefaultPalette[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Maps colours to halftone indices; remembers recent answers (pictures have few colours).
class HalftoneMatcher {
public:
    HalftoneMatcher() { std::memset(_aKeys, 0, sizeof _aKeys); }
    std::uint8_t operator()(std::uint32_t pixel)
    {
        const std::uint32_t rgb = pixel & 0xFFFFFFu;
        const std::uint32_t slot = (rgb ^ (rgb >> 11) ^ (rgb >> 19)) & (kSlots - 1);
        if (_aKeys[slot] == (rgb | 0x1000000u))
            return _aIndex[slot];
        const std::uint8_t index = halftoneIndex(rgb);
        _aKeys[slot] = rgb | 0x1000000u;
        _aIndex[slot] = index;
        return index;
    }

private:
    static constexpr std::uint32_t kSlots = 4096;
    std::uint32_t _aKeys[kSlots];
    std::uint8_t _aIndex[kSlots];
};

// The LZW dictionary of one generation: entry codes by (prefix code, pixel), and the keys in use so
// that emptying it costs only its size.
class Dictionary {
public:
    Dictionary() : _aCodes(512 * 256, 0) {}
    unsigned find(unsigned prefix, unsigned pixel) const { return _aCodes[prefix * 256 + pixel]; }
    // Adds an entry and answers its code.
    unsigned add(unsigned prefix, unsigned pixel)
    {
        const unsigned code = kFirstEntryCode + _nCount;
        _aCodes[prefix * 256 + pixel] = static_cast<std::uint16_t>(code);
        _aUsed[_nCount++] = prefix * 256 + pixel;
        return code;
    }
    void clear()
    {
        for (unsigned i = 0; i < _nCount; ++i)
            _aCodes[_aUsed[i]] = 0;
        _nCount = 0;
    }

private:
    std::vector<std::uint16_t> _aCodes;
    unsigned _aUsed[kLastEntryCode - kFirstEntryCode + 1] = {};
    unsigned _nCount = 0;
};

void putU16(std::uint8_t* p, unsigned v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// A file as the encoder makes it: the 792 bytes before the image data (signature, screen
// descriptor, colour table, image descriptor, code size), the image data (the code buffer: its data
// sub-blocks), then kFileEnd (block terminator and trailer). The parts go to the file as they are.
constexpr std::size_t kHeadSize = 6 + 7 + 768 + 10 + 1;
constexpr std::uint8_t kFileEnd[2] = {0, 0x3B};
struct GifParts {
    std::array<std::uint8_t, kHeadSize> head;
    std::vector<std::uint8_t> codes;
};

// Encodes one picture. rowIndices(i, buffer) gives the palette indices of the i-th row in file order.
// Needs the busy flag set by the caller. Throws std::bad_alloc only.
template <class RowIndices>
GifParts encodeFile(int w, int h, const std::uint8_t (&colourTable)[768], RowIndices rowIndices)
{
    GifParts file;
    std::vector<std::uint8_t>& codeBuffer = file.codes;
    codeBuffer.reserve(16);
    gCodeBuffer = &codeBuffer;
    gSubBlock[0] = 0;
    gBitPosition = 8;

    Dictionary dictionary;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
    for (int r = 0; r < h; ++r) {
        rowIndices(r, row.data());
        outputBits(kClearCode);
        dictionary.clear();
        unsigned prefix = row[0];
        for (int x = 1; x < w; ++x) {
            const unsigned p = row[static_cast<std::size_t>(x)];
            const unsigned found = dictionary.find(prefix, p);
            if (found != 0) {
                prefix = found;
                continue;
            }
            const unsigned added = dictionary.add(prefix, p);
            outputBits(prefix);
            prefix = p;
            if (added == kLastEntryCode) {
                outputBits(kClearCode);
                dictionary.clear();
            }
        }
        outputBits(prefix);
    }
    outputBits(kEndCode);

    // Close the last sub-block.
    codeBuffer.insert(codeBuffer.end(), gSubBlock, gSubBlock + 1 + gSubBlock[0]);

    std::uint8_t screen[7] = {};
    putU16(screen, static_cast<unsigned>(w));
    putU16(screen + 2, static_cast<unsigned>(h));
    screen[4] = 0xF7; // global table of 256 entries, 8 bits per primary
    std::uint8_t image[10] = {};
    image[0] = 0x2C;
    putU16(image + 5, static_cast<unsigned>(w));
    putU16(image + 7, static_cast<unsigned>(h));
    image[9] = 0x07;

    // Signature, screen descriptor, colour table, image descriptor, code size; the data follow.
    std::uint8_t* at = file.head.data();
    const auto put = [&at](const std::uint8_t* bytes, std::size_t n) {
        std::memcpy(at, bytes, n);
        at += n;
    };
    put(reinterpret_cast<const std::uint8_t*>("GIF87a"), 6);
    put(screen, 7);
    put(colourTable, 768);
    put(image, 10);
    *at = 8; // LZW minimum code size
    gCodeBuffer = nullptr;
    return file;
}

bool validSize(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

bool valid(const PixelBuffer& b)
{
    return validSize(b.width, b.height) &&
           b.pixels.size() == static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height);
}

bool valid(const IndexedPixelBuffer& b)
{
    return validSize(b.width, b.height) &&
           b.indices.size() == static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height);
}

// The file's rows: the picture's bottom row first.
GifParts encodeValid(const PixelBuffer& bitmap)
{
    std::uint8_t info[40 + 1024] = {};
    fillHalftonePal(info);
    std::uint8_t table[768];
    for (int i = 0; i < 256; ++i) {
        table[3 * i] = info[40 + 4 * i + 2];
        table[3 * i + 1] = info[40 + 4 * i + 1];
        table[3 * i + 2] = info[40 + 4 * i];
    }
    HalftoneMatcher match;
    return encodeFile(bitmap.width, bitmap.height, table, [&](int r, std::uint8_t* out) {
        const std::uint32_t* src = bitmap.row(bitmap.height - 1 - r);
        for (int x = 0; x < bitmap.width; ++x)
            out[x] = match(src[x]);
    });
}

GifParts encodeValid(const IndexedPixelBuffer& bitmap)
{
    std::uint8_t table[768];
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = bitmap.paletteColour(i);
        table[3 * i] = pixelRed(c);
        table[3 * i + 1] = pixelGreen(c);
        table[3 * i + 2] = pixelBlue(c);
    }
    return encodeFile(bitmap.width, bitmap.height, table, [&](int r, std::uint8_t* out) {
        const std::size_t start = static_cast<std::size_t>(bitmap.height - 1 - r) * static_cast<std::size_t>(bitmap.width);
        std::memcpy(out, bitmap.indices.data() + start, static_cast<std::size_t>(bitmap.width));
    });
}

template <class Picture>
std::vector<std::uint8_t> encodeGuarded(const Picture& bitmap)
{
    if (gBusy || !valid(bitmap))
        return {};
    SaveScope scope;
    try {
        const GifParts file = encodeValid(bitmap);
        std::vector<std::uint8_t> out;
        out.reserve(file.head.size() + file.codes.size() + sizeof kFileEnd);
        out.insert(out.end(), file.head.begin(), file.head.end());
        out.insert(out.end(), file.codes.begin(), file.codes.end());
        out.insert(out.end(), kFileEnd, kFileEnd + sizeof kFileEnd);
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The file is replaced as a whole through the whole-file writer, as the BMP writer replaces its
// own: the old file stays whole until the new one is complete (a kill or a full disk leaves it as it
// was), a symbolic link stays and the file it names is replaced, and the mode bits are kept. The
// parts go to the file from where the encoder made them. When they cannot be made (no memory) an
// old file stays whole and a new one is left with length 0.
template <class Picture>
bool saveGuarded(const std::string& cFile, const Picture& bitmap, PictureFault* fault)
{
    if (gBusy || !valid(bitmap))
        return pictureSaved(fault, PictureFault::NotMade);
    SaveScope scope;
    if (gProbe != nullptr)
        gProbe();
    GifParts file;
    bool made = true;
    try {
        file = encodeValid(bitmap);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        createEmptyIfMissing(cFile);
        return pictureSaved(fault, PictureFault::NotMade);
    }
    const bool written = writeWholeFile(cFile, {{file.head.data(), file.head.size()},
                                                {file.codes.data(), file.codes.size()},
                                                {kFileEnd, sizeof kFileEnd}});
    return pictureSaved(fault, written ? PictureFault::None : PictureFault::NotWritten);
}

} // namespace

bool saveImageGif(const std::string& cFile, const PixelBuffer& bitmap, PictureFault* fault)
{
    return saveGuarded(cFile, bitmap, fault);
}
bool saveImageGif(const std::string& cFile, const IndexedPixelBuffer& bitmap, PictureFault* fault)
{
    return saveGuarded(cFile, bitmap, fault);
}
std::vector<std::uint8_t> encodeImageGif(const PixelBuffer& bitmap) { return encodeGuarded(bitmap); }
std::vector<std::uint8_t> encodeImageGif(const IndexedPixelBuffer& bitmap) { return encodeGuarded(bitmap); }

void fillHalftonePal(std::uint8_t* pBitmapInfo)
{
    std::uint8_t* table = pBitmapInfo + 40;
    std::memset(table, 0, 4 * 256);
    int entry = 0;
    for (const auto& c : kDefaultPalette) {
        table[4 * entry] = c[2];
        table[4 * entry + 1] = c[1];
        table[4 * entry + 2] = c[0];
        ++entry;
    }
    for (int r = 0; r <= 5 && entry <= 255; ++r)
        for (int g = 0; g <= 5 && entry <= 255; ++g)
            for (int b = 0; b <= 5 && entry <= 255; ++b) {
                table[4 * entry] = static_cast<std::uint8_t>(51 * b);
                table[4 * entry + 1] = static_cast<std::uint8_t>(51 * g);
                table[4 * entry + 2] = static_cast<std::uint8_t>(51 * r);
                ++entry;
            }
}

const std::array<std::uint32_t, 256>& halftonePalette()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::uint8_t info[40 + 1024] = {};
        fillHalftonePal(info);
        std::array<std::uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = pixelRgb(info[40 + 4 * i + 2], info[40 + 4 * i + 1], info[40 + 4 * i]);
        return t;
    }();
    return table;
}

std::uint8_t halftoneIndex(std::uint32_t pixel)
{
    const auto& table = halftonePalette();
    const int r = pixelRed(pixel), g = pixelGreen(pixel), b = pixelBlue(pixel);
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = table[static_cast<std::size_t>(i)];
        const int dr = r - pixelRed(c), dg = g - pixelGreen(c), db = b - pixelBlue(c);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

void outputBits(unsigned nCode)
{
    if (gCodeBuffer == nullptr)
        return;
    for (int i = 0; i < 9; ++i) {
        if (gBitPosition == 8) {
            if (gSubBlock[0] == 255) {
                gCodeBuffer->insert(gCodeBuffer->end(), gSubBlock, gSubBlock + 256);
                gSubBlock[0] = 1;
            } else {
                ++gSubBlock[0];
            }
            gSubBlock[gSubBlock[0]] = 0;
            gBitPosition = 0;
        }
        if (nCode & (1u << i))
            gSubBlock[gSubBlock[0]] = static_cast<std::uint8_t>(gSubBlock[gSubBlock[0]] | pow2(gBitPosition));
        ++gBitPosition;
    }
}

std::uint16_t pow2(int n)
{
    if (n == 0)
        return 1;
    if (n < 0 || n > 8)
        return 0;
    if (!gBitMasksFilled) {
        for (int i = 0; i < 8; ++i)
            gBitMasks[i] = static_cast<std::uint16_t>(2u << i);
        gBitMasksFilled = true;
    }
    return gBitMasks[n - 1];
}

void setImageGifProbe(void (*probe)()) { gProbe = probe; }
