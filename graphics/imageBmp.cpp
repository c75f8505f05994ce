// Windows bitmap files: a DIB behind a 14-byte file header (see imageBmp.h).
#include "graphics/imageBmp.h"

#include "platform/gdi/dib.h"
#include "platform/gdi/fileBytes.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::size_t kFileHeaderSize = 14;

std::uint32_t getU32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The file: "BM", file size, two zero words, offset of the pixel rows; then the info block and rows.
std::vector<std::uint8_t> fileOf(const EncodedDib& dib)
{
    if (dib.info.empty())
        return {};
    try {
        const std::size_t offset = kFileHeaderSize + dib.info.size();
        const std::size_t size = offset + dib.bits.size(); // encodeDib keeps this within 32 bits
        std::vector<std::uint8_t> out;
        out.reserve(size);
        out.push_back('B');
        out.push_back('M');
        for (std::uint32_t v : {static_cast<std::uint32_t>(size), 0u, static_cast<std::uint32_t>(offset)})
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
        out.insert(out.end(), dib.info.begin(), dib.info.end());
        out.insert(out.end(), dib.bits.begin(), dib.bits.end());
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The file is replaced as a whole through a temporary file: a write cut short (a full disk) fails
// and leaves no part of a picture behind, nor loses the old file. When the bytes cannot be made (no
// memory) an old file stays whole and a new one is left with length 0.
template <class Picture>
bool writeFile(const std::string& file, const Picture& picture)
{
    if (picture.isNull())
        return false;
    const std::vector<std::uint8_t> bytes = encodeBmp(picture);
    if (bytes.empty()) {
        createEmptyIfMissing(file);
        return false;
    }
    return writeWholeFile(file, std::string(bytes.begin(), bytes.end()));
}

bool fail(std::string* error, const char* why, PixelBuffer& picture)
{
    picture = PixelBuffer();
    if (error != nullptr)
        *error = why;
    return false;
}

} // namespace

void clampPictureArea(int& x, int& y, int& w, int& h, int canvasWidth, int canvasHeight)
{
    const int W = std::max(canvasWidth, 0);
    const int H = std::max(canvasHeight, 0);
    x = std::max(0, std::min(x, W - 1));
    y = std::max(0, std::min(y, H - 1));
    w = std::max(1, std::min(w, W - x));
    h = std::max(1, std::min(h, H - y));
}

std::vector<std::uint8_t> encodeBmp(const PixelBuffer& picture) { return fileOf(encodeDib(picture)); }
std::vector<std::uint8_t> encodeBmp(const IndexedPixelBuffer& picture) { return fileOf(encodeDib(picture)); }
bool writeBmpFile(const std::string& file, const PixelBuffer& picture) { return writeFile(file, picture); }
bool writeBmpFile(const std::string& file, const IndexedPixelBuffer& picture) { return writeFile(file, picture); }

bool decodeBmp(const std::uint8_t* data, std::size_t size, PixelBuffer& picture, std::string* error,
               std::uint64_t maxPixels)
{
    picture = PixelBuffer();
    if (data == nullptr || size < kFileHeaderSize + 12)
        return fail(error, "file too short for a bitmap", picture);
    if (data[0] != 'B' || data[1] != 'M')
        return fail(error, "not a bitmap file (no \"BM\" signature)", picture);
    // The info block runs from the end of the file header to the pixel rows.
    const std::uint32_t pixelOffset = getU32(data + 10);
    if (pixelOffset < kFileHeaderSize + 12 || pixelOffset >= size)
        return fail(error, "pixel data offset outside the file", picture);
    return decodeDib(data + kFileHeaderSize, pixelOffset - kFileHeaderSize, data + pixelOffset, size - pixelOffset,
                     picture, error, maxPixels);
}

bool readBmpFile(const std::string& file, PixelBuffer& picture, std::string* error)
{
    picture = PixelBuffer();
    std::vector<std::uint8_t> bytes;
    switch (readFileBytes(file, std::size_t{1} << 30, bytes)) {
    case FileRead::CannotOpen:
        return fail(error, "file cannot be opened", picture);
    case FileRead::CannotRead:
        return fail(error, "file cannot be read", picture);
    case FileRead::Ok:
        break;
    }
    return decodeBmp(bytes.data(), bytes.size(), picture, error);
}
