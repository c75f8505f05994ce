// A plain picture in memory, free of any toolkit: the exchange form between the picture file codecs
// (BMP, GIF, the picture loader, metafile bitmaps) and the gdi layer's bitmaps.
//
// Rows run top-down (row 0 is the top row of the picture as it is shown); a pixel is 0xAARRGGBB with
// the alpha byte ignored, the layout of a 32-bit RGB image in memory order of a little-endian word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width * height values, row 0 first

    PixelBuffer() = default;
    PixelBuffer(int w, int h, std::uint32_t fill = 0)
        : width(w > 0 && h > 0 ? w : 0), height(w > 0 && h > 0 ? h : 0),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
    {
    }

    bool isNull() const { return width <= 0 || height <= 0; }
    std::uint32_t pixel(int x, int y) const { return pixels[index(x, y)]; }
    void setPixel(int x, int y, std::uint32_t value) { pixels[index(x, y)] = value; }
    std::uint32_t* row(int y) { return pixels.data() + index(0, y); }
    const std::uint32_t* row(int y) const { return pixels.data() + index(0, y); }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// An 8-bit picture with its own colour table (palette indices), rows top-down like PixelBuffer.
struct IndexedPixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // width * height palette indices, row 0 first
    std::vector<std::uint32_t> palette; // up to 256 colours 0x00RRGGBB; missing entries read as black

    IndexedPixelBuffer() = default;
    IndexedPixelBuffer(int w, int h, std::uint8_t fill = 0)
        : width(w > 0 && h > 0 ? w : 0), height(w > 0 && h > 0 ? h : 0),
          indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill)
    {
    }

    bool isNull() const { return width <= 0 || height <= 0; }
    std::uint32_t paletteColour(int i) const
    {
        return i >= 0 && static_cast<std::size_t>(i) < palette.size() ? palette[static_cast<std::size_t>(i)] & 0xFFFFFFu : 0u;
    }
};

constexpr std::uint32_t pixelRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}
constexpr std::uint8_t pixelRed(std::uint32_t p) { return static_cast<std::uint8_t>((p >> 16) & 0xFF); }
constexpr std::uint8_t pixelGreen(std::uint32_t p) { return static_cast<std::uint8_t>((p >> 8) & 0xFF); }
constexpr std::uint8_t pixelBlue(std::uint32_t p) { return static_cast<std::uint8_t>(p & 0xFF); }
