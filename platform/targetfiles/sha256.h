// SHA-256 (FIPS 180-4) of a byte string: the hash that names a target's lock (targetLock.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace targetfiles {

std::array<std::uint8_t, 32> sha256(std::string_view data);
// The hash in 64 small hexadecimal digits.
std::string sha256Hex(std::string_view data);

} // namespace targetfiles
