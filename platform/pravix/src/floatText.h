// The shortest decimal text of a float that reads back to the same bits, character for character
// the text std::to_chars(first, last, value) gives without a format (fixed or exponent notation,
// whichever is shorter, fixed on a tie), in less time.
//
// How: a normal float v = c * 2^q is divided by the power of ten 10^k that leaves 9 or 10 digits
// before the point, in fixed point with 32 bits after it: one 64 x 64-bit multiplication of c by a
// per-exponent constant. So are the two bounds halfway to the neighbouring floats; every number
// between them reads back to v. Of the whole numbers between the bounds, the one with the most zeros
// at the end, and among those the one nearest v, is the text's digits. The constants are rounded
// up, so each scaled value is within 4 units of 2^-32 of its exact value; where a decision depends
// on digits closer than 2^-27 to a bound or to a halfway point (bounds that are whole numbers, as
// from 2^24 up, and a rare few others), the standard library decides instead. So it does for 0,
// numbers below the smallest normal float, infinities and NaN, and a whole number written in fixed
// notation with zeros at the end (whose exact digits the standard library writes).
#pragma once

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace pravix {

namespace floattext {

__extension__ typedef unsigned __int128 Wide; // GCC and Clang

// 10^j (-30 <= j <= 46) as m * 2^e, m with its top bit set and 10^j <= m * 2^e < 10^j * (1 + 2^-62).
struct Power {
    uint64_t m;
    int e;
};

constexpr Power makePower(int j)
{
    // A 256-bit number in eight 32-bit limbs, lowest first; its value times 2^shift is 10^j (for j < 0
    // the floor of 2^250 / 10^-j, so slightly less than 10^j * 2^250).
    uint32_t x[8] = {};
    int shift = 0;
    if (j >= 0) {
        x[0] = 1;
        for (int i = 0; i < j; ++i) {
            uint64_t carry = 0;
            for (uint32_t& limb : x) {
                const uint64_t t = uint64_t(limb) * 10 + carry;
                limb = uint32_t(t);
                carry = t >> 32;
            }
        }
    } else {
        x[7] = uint32_t(1) << 26;
        shift = -250;
        for (int i = 0; i < -j; ++i) {
            uint64_t rem = 0;
            for (int l = 7; l >= 0; --l) {
                const uint64_t t = (rem << 32) | x[l];
                x[l] = uint32_t(t / 10);
                rem = t % 10;
            }
        }
    }
    int top = 7;
    while (x[top] == 0)
        --top;
    const int length = top * 32 + 32 - std::countl_zero(x[top]);
    auto bit = [&x](int i) { return (x[i / 32] >> (i % 32)) & 1u; };
    uint64_t m = 0;
    for (int i = length - 1; i >= length - 64; --i)
        m = (m << 1) | (i >= 0 ? bit(i) : 0u);
    bool inexact = j < 0; // the division dropped a remainder
    for (int i = 0; i < length - 64; ++i)
        inexact = inexact || bit(i) != 0;
    int e = shift + length - 64;
    if (inexact) {
        if (m == ~uint64_t(0)) {
            m = uint64_t(1) << 63;
            ++e;
        } else {
            ++m;
        }
    }
    return {m, e};
}

// Per binary exponent of a normal float (biased 1 to 254): k, the power of ten v is divided by
// to get 9 or 10 digits before the point, and m with v / 10^k * 2^32 = c * m / 2^24 for v = c * 2^q
// (c the 24-bit significand), rounded up: 10^-k * 2^(q + 56) <= m < that * (1 + 2^-62) + 1.
struct Binade {
    uint64_t m;
    int k;
};

constexpr Binade makeBinade(int biased)
{
    const int q = biased - 150, log2v = q + 23;
    const int k = ((log2v * 78913) >> 18) - 8; // floor(log10(2^log2v)) - 8
    const Power ten = makePower(-k);
    const int shift = ten.e + q + 56; // from -5 to 0
    if (shift > 0 || shift < -8)
        throw "binade out of range"; // fails the build: the table is made while compiling
    const uint64_t dropped = ten.m & ((uint64_t(1) << -shift) - 1);
    return {(ten.m >> -shift) + (dropped != 0 ? 1 : 0), k};
}

struct BinadeTable {
    Binade b[255];
    constexpr BinadeTable()
        : b{}
    {
        for (int biased = 1; biased < 255; ++biased)
            b[biased] = makeBinade(biased);
    }
};
inline constexpr BinadeTable kBinades;

// The eight decimal digits of x < 10^8 as byte values 0-9, the first in the lowest byte: split
// into two halves of four digits in 32-bit lanes, each into two of two digits in 16-bit lanes, each
// into tens and ones in bytes. A lane's quotient comes from a multiplication by a reciprocal
// (y / 100 = y * 5243 >> 19 for y < 10^4, y / 10 = y * 103 >> 10 for y < 100) whose product stays
// in its lane.
constexpr uint64_t eightDigits(uint32_t x)
{
    const uint64_t fours = (x / 10000) | uint64_t(x % 10000) << 32;
    const uint64_t hundreds = ((fours * 5243) >> 19) & 0x0000007f0000007fu;
    const uint64_t twos = hundreds | (fours - hundreds * 100) << 16;
    const uint64_t tens = ((twos * 103) >> 10) & 0x000f000f000f000fu;
    return tens | (twos - tens * 10) << 8;
}
inline constexpr uint64_t kZeroChars = 0x3030303030303030u;

inline char* fallback(char* p, float v)
{
    return std::to_chars(p, p + 32, v).ptr;
}

} // namespace floattext

// Writes the text at p (room for 32 characters) and returns its end.
inline char* writeFloatText(char* p, float v)
{
    using namespace floattext;
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint32_t biased = (bits >> 23) & 0xffu, fraction = bits & 0x7fffffu;
    if (biased == 0 || biased == 0xffu) // zero, below the smallest normal, infinity, NaN
        return fallback(p, v);
    // v / 10^k in units of 2^-32, and the bounds halfway to the neighbouring floats (the one below
    // is nearer where v is a power of two).
    const Binade& binade = kBinades.b[biased];
    const int k = binade.k;
    const uint64_t c = fraction | 0x800000u;
    const uint64_t value = uint64_t((static_cast<Wide>(c << 40) * binade.m) >> 64);
    const uint64_t half = binade.m >> 25;
    const uint64_t upper = value + half, lower = value - ((fraction == 0 && biased > 1) ? half >> 1 : half);
    constexpr uint64_t kMargin = 32; // 2^-27
    auto nearWhole = [](uint64_t x) { return ((x + kMargin) & 0xffffffffu) < 2 * kMargin; };
    if (nearWhole(lower) || nearWhole(upper))
        return fallback(p, v);
    // The whole numbers between the bounds are (a, b]. The text is the one of them with the fewest
    // digits (most zeros at the end, dropped), nearest v among those.
    const uint32_t a = uint32_t(lower >> 32), b = uint32_t(upper >> 32), whole = uint32_t(value >> 32);
    const uint32_t width = b - a; // below 2^-23 v, i.e. below 1000
    if (width == 0 || width >= 1000)
        return fallback(p, v);
    // A multiple of 10^p lies in (a, b] where b mod 10^p < width.
    const uint32_t lastThree = b % 1000;
    uint32_t top = 0;    // the ninth digit from the end, or 0
    uint64_t raw;        // the eight digits after it as byte values, the first in the lowest byte
    int dropped, trailing = 0; // trailing: zeros at the end of raw that are not part of the text
    if (lastThree < width) {
        // Then b's digits from the fourth last up to its last one that is not 0 go too, and b
        // without them is the only number that short between the bounds.
        raw = eightDigits(b / 1000); // below 2.2 * 10^6
        trailing = std::countl_zero(raw) / 8;
        dropped = 3 + trailing;
    } else {
        dropped = int(b % 10 < width) + int(b % 100 < width);
        const uint32_t unit = dropped == 0 ? 1u : dropped == 1 ? 10u : 100u;
        const uint32_t lowest = (dropped == 0 ? a : dropped == 1 ? a / 10 : a / 100) + 1;
        const uint32_t highest = dropped == 0 ? b : dropped == 1 ? b / 10 : b / 100;
        uint32_t digits = dropped == 0 ? whole : dropped == 1 ? whole / 10 : whole / 100;
        // What lies below the last place kept, against half of it.
        const uint64_t below = uint64_t(whole - digits * unit) << 32 | (value & 0xffffffffu);
        const uint64_t halfUnit = uint64_t(unit) << 31;
        if (below - halfUnit + kMargin < 2 * kMargin)
            return fallback(p, v);
        digits += below > halfUnit ? 1 : 0;
        digits = digits < lowest ? lowest : digits;
        digits = digits > highest ? highest : digits; // below 10^9, not ending in 0
        top = digits / 100000000u;
        raw = eightDigits(digits - top * 100000000u);
    }
    // The n digits: top in front where it is not 0, then the rest of raw as characters in a word,
    // the first in its lowest byte (what follows the n digits there is of no account).
    const int lead = top != 0 ? 1 : 0;
    const int zeros = lead ? 0 : std::countr_zero(raw) / 8;
    const uint64_t chars = (raw + kZeroChars) >> (8 * zeros);
    const char leadChar = char('0' + top);
    const int n = 8 - zeros - trailing + lead;
    // Digit i is at p[i] once leadChar is at p[0] and chars at p + lead.
    const int exponent = k + dropped, scientific = exponent + n - 1;
    const int fixedLength = exponent >= 0 ? n + exponent : (scientific >= 0 ? n + 1 : n + 1 - scientific);
    const int exponentLength = n + (n > 1 ? 1 : 0) + 4; // e, sign, two digits
    if (fixedLength <= exponentLength && exponent > 0) // here the standard library writes a whole number's exact digits
        return fallback(p, v);
    if (bits >> 31)
        *p++ = '-';
    if (fixedLength <= exponentLength) {
        if (scientific < 0) { // 0.000ddd: no more than four zeros after the point, else shorter with e
            std::memcpy(p, "0.000000", 8);
            p += 1 - scientific;
        }
        *p = leadChar;
        std::memcpy(p + lead, &chars, 8);
        if (exponent == 0 || scientific < 0)
            return p + n;
        // The point after digit `scientific`: the digits from the next one on move one place on.
        const uint64_t after = chars >> (8 * (scientific + 1 - lead));
        std::memcpy(p + scientific + 2, &after, 8);
        p[scientific + 1] = '.';
        return p + n + 1;
    }
    const uint64_t rest = lead ? chars : chars >> 8; // the digits after the first
    *p = lead ? leadChar : char(chars);
    if (n > 1) {
        p[1] = '.';
        std::memcpy(p + 2, &rest, 8);
        p += n + 1;
    } else {
        p += 1;
    }
    p[0] = 'e';
    p[1] = scientific < 0 ? '-' : '+';
    const int magnitude = scientific < 0 ? -scientific : scientific;
    p[2] = char('0' + magnitude / 10);
    p[3] = char('0' + magnitude % 10);
    return p + 4;
}

} // namespace pravix
