// Windows bitmap files: a DIB behind a 14-byte file header (see imageBmp.h).
#include "graphics/imageBmp.h"

#include "platform/gdi/dib.h"
#include "platform/gdi/fileBytes.h"
#include "platform/sys/files.h"

#include <algorithm>
#include <array>
#include <new>

namespace {

constexpr std::size_t kFileHeaderSize = 14;

std::uint32_t getU32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// The file header: "BM", file size, two zero words, offset of the pixel rows. The info block and the
// rows follow it in the file.
std::array<std::uint8_t, kFileHeaderSize> fileHeaderOf(const EncodedDib& dib)
{
    const std::size_t offset = kFileHeaderSize + dib.info.size();
    const std::size_t size = offset + dib.bits.size(); // encodeDib keeps this within 32 bits
    std::array<std::uint8_t, kFileHeaderSize> header {'B', 'M'};
    std::size_t at = 2;
    for (std::uint32_t v : {static_cast<std::uint32_t>(size), 0u, static_cast<std::uint32_t>(offset)})
        for (int i = 0; i < 4; ++i)
            header[at++] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    return header;
}

std::vector<std::uint8_t> fileOf(const EncodedDib& dib)
{
    if (dib.info.empty())
        return {};
    try {
        const auto header = fileHeaderOf(dib);
        std::vector<std::uint8_t> out;
        out.reserve(header.size() + dib.info.size() + dib.bits.size());
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), dib.info.begin(), dib.info.end());
        out.insert(out.end(), dib.bits.begin(), dib.bits.end());
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The file is replaced as a whole through a temporary file: a write cut short (a full disk) fails
// and leaves no part of a picture behind, nor loses the old file. The header, the info block and the
// rows go to the file from where they were made, not gathered into one buffer first. When the bytes
// cannot be made (no memory) an old file stays whole and a new one is left with length 0.
template <class Picture>
bool writeFile(const std::string& file, const Picture& picture, PictureFault* fault)
{
    if (picture.isNull())
        return pictureSaved(fault, PictureFault::NotMade);
    const EncodedDib dib = encodeDib(picture);
    if (dib.info.empty()) {
        createEmptyIfMissing(file);
        return pictureSaved(fault, PictureFault::NotMade);
    }
    const auto header = fileHeaderOf(dib);
    const bool written = writeWholeFile(file, {{header.data(), header.size()},
                                               {dib.info.data(), dib.info.size()},
                                               {dib.bits.data(), dib.bits.size()}});
    return pictureSaved(fault, written ? PictureFault::None : PictureFault::NotWritten);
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
bool writeBmpFile(const std::string& file, const PixelBuffer& picture, PictureFault* fault)
{
    return writeFile(file, picture, fault);
}
bool writeBmpFile(const std::string& file, const IndexedPixelBuffer& picture, PictureFault* fault)
{
    return writeFile(file, picture, fault);
}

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
