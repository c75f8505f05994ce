// Picture resources.
#include "foundation/resources.h"

#include "platform/sys/resource.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Reads four bytes at `at` as a little-endian signed value. The caller must make sure that at + 3
// is inside the data.
std::int32_t le32(const std::string& d, size_t at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24));
}

} // namespace

ResourcePicture::ResourcePicture(const char* name) : _cName(name)
{
    std::string data;
    // Thirty bytes cover the 14-byte BMP file header plus the info-header fields read below, up to
    // the bit count at offsets 28 and 29.
    if (!LoadResourceData(_cName, data) || data.size() < 30 || data.compare(0, 2, "BM") != 0)
        return; // a missing picture: the object holds none
    _cData = std::move(data);
    _nWidth = le32(_cData, 18);
    // In the BMP info header, width is at offset 18 and height at offset 22. A negative height
    // marks a top-down bitmap, so its absolute value is the number of rows.
    _nHeight = std::abs(le32(_cData, 22));
    _nBits = static_cast<unsigned char>(_cData[28]) | (static_cast<unsigned char>(_cData[29]) << 8);
}
