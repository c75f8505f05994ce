// The draw-object base: the DC of each pass, the 8 x 8 pattern brush, and the device resolution.
#include "graphics/objectShape.h"

#include "graphics/graphics.h"

#include <cstring>

// On pass 1, screen windows and printer jobs use the DC attached by drawWith, a memory canvas its
// bitmap DC, and a metafile canvas its metafile DC. Pass 2 exists only for screen windows and
// returns the backing bitmap's DC. Any other case returns null, which is what ends the callers'
// pass loops.
HDC ObjectShape::selectDrawDc(int pass) const
{
    if (!_oGraphics || !_oGraphics->_oDevice)
        return nullptr;
    const int type = _oGraphics->_oDevice->deviceType();
    if (pass == 1) {
        switch (type) {
        case 0:
        case 1:
            return _hHandle;
        case 2:
            return _oGraphics->_oDevice->bitmapDc();
        case 3:
            return _oGraphics->_oDevice->metafileDc();
        default:
            return nullptr;
        }
    }
    if (pass == 2)
        return type == 0 ? _oGraphics->_pRefreshMemDc : nullptr;
    return nullptr;
}

HBRUSH ObjectShape::createBmpBrush(const std::array<std::uint32_t, 64>& colours)
{
    // The header is followed directly by the pixels in one block, which is the packed DIB layout
    // that CreateDIBPatternBrushPt reads.
    struct {
        BITMAPINFOHEADER header;
        std::uint32_t pixels[64];
    } block;
    block.header = BITMAPINFOHEADER{};
    // 40 is the size of BITMAPINFOHEADER. The positive height makes the rows bottom-up, and 32-bit
    // BI_RGB pixels need no colour table.
    block.header.biSize = 40;
    block.header.biWidth = 8;
    block.header.biHeight = 8;
    block.header.biPlanes = 1;
    block.header.biBitCount = 32;
    block.header.biCompression = BI_RGB;
    std::memcpy(block.pixels, colours.data(), sizeof block.pixels);
    return CreateDIBPatternBrushPt(&block, DIB_RGB_COLORS);
}

void ObjectDeviceValues::draw()
{
    // Only the pass 1 DC is asked, and LOGPIXELSX and LOGPIXELSY give pixels per logical inch,
    // which ObjectMarker uses to convert point sizes.
    HDC dc = selectDrawDc(1);
    _oGraphics->_nPixProInchX = static_cast<std::uint32_t>(GetDeviceCaps(dc, LOGPIXELSX));
    _oGraphics->_nPixProInchY = static_cast<std::uint32_t>(GetDeviceCaps(dc, LOGPIXELSY));
}
