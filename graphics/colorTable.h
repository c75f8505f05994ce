// The kit's fixed colour codes 1 to 411 (generated table, see scripts/gen-colour-table).
#pragma once

#include <array>
#include <cstdint>

struct ColorEntry {
    std::uint8_t red, green, blue;
};

constexpr int kColorTableSize = 411;
extern const std::array<ColorEntry, kColorTableSize> kColorTable;
