// The node values' text: character for character what std::to_chars writes for the float, over
// every kind of float: a sweep across all bit patterns, and the places where a shortcut goes wrong
// first (powers of two and their neighbours, the floats nearest short decimals and powers of ten,
// halfway cases, whole numbers, the ends of the range). MVK_ALL_FLOATS=1 sweeps every float.
#include "floatText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using pravix::writeFloatText;

namespace {

std::string ours(float v)
{
    char text[64];
    return std::string(text, writeFloatText(text, v));
}

std::string standard(float v)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The bit patterns that differ, with both texts (the first 10).
std::vector<std::string> differences(const std::vector<float>& values)
{
    std::vector<std::string> found;
    for (float v : values)
        if (ours(v) != standard(v) && found.size() < 10)
            found.push_back(std::to_string(std::bit_cast<uint32_t>(v)) + ": " + ours(v) + " for " + standard(v));
    return found;
}

// v and the `around` floats on either side of it.
void addAround(std::vector<float>& values, float v, int around)
{
    uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int d = -around; d <= around; ++d) {
        const float x = std::bit_cast<float>(bits + uint32_t(d));
        values.push_back(x);
        values.push_back(-x);
    }
}

TEST(FloatText, PlacesWhereAShortcutFailsFirstReadAsTheStandardLibraryWritesThem)
{
    std::vector<float> values = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(), 16777216.0f, 16777217.0f, 1e10f};
    // Powers of two (the neighbour below is nearer) and the last subnormals.
    for (int e = -149; e <= 127; ++e)
        addAround(values, std::ldexp(1.0f, e), 3);
    // The floats nearest short decimals d * 10^e (few digits: many zeros dropped, exact halves,
    // whole numbers with zeros at the end), powers of ten among them.
    for (int e = -46; e <= 39; ++e)
        for (int d = 1; d < 1000; d += (d < 100 ? 1 : 7)) {
            const float x = float(double(d) * std::pow(10.0, e));
            if (std::isfinite(x) && x != 0.0f)
                addAround(values, x, 2);
        }
    // Values as NTv2 grids hold them: shifts in arc-seconds, accuracies in metres.
    for (int i = 0; i < 20000; ++i) {
        values.push_back(float(1.5 + 0.8 * std::sin(i * 0.011)));
        values.push_back(float(0.01 + 0.001 * (i % 7)));
    }
    const std::vector<std::string> found = differences(values);
    EXPECT_TRUE(found.empty()) << found.size() << " differ, first: " << found.front();
    // Spot checks of the forms: fixed, exponent, whole number, point inside, leading zeros.
    EXPECT_EQ(ours(1.5f), "1.5");
    EXPECT_EQ(ours(-0.011f), "-0.011");
    EXPECT_EQ(ours(1e-05f), "1e-05");
    EXPECT_EQ(ours(123456.79f), "123456.79");
    EXPECT_EQ(ours(100.0f), "100");
    EXPECT_EQ(ours(3.4028235e38f), "3.4028235e+38");
}

// Every 97th bit pattern (each exponent, both signs, every residue of the significand in turn),
// or every pattern with MVK_ALL_FLOATS=1; the work is shared out between threads.
TEST(FloatText, EveryKindOfFloatReadsAsTheStandardLibraryWritesIt)
{
    const char* all = std::getenv("MVK_ALL_FLOATS");
    const uint64_t stride = all != nullptr && std::string(all) == "1" ? 1 : 97;
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<uint64_t> wrong(threads, 0);
    std::vector<uint32_t> firstWrong(threads, 0);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            char a[64], b[64];
            for (uint64_t i = t * stride; i < (uint64_t(1) << 32); i += threads * stride) {
                const float v = std::bit_cast<float>(uint32_t(i));
                char* endA = writeFloatText(a, v);
                char* endB = std::to_chars(b, b + sizeof b, v).ptr;
                if (endA - a != endB - b || std::memcmp(a, b, size_t(endA - a)) != 0)
                    if (wrong[t]++ == 0)
                        firstWrong[t] = uint32_t(i);
            }
        });
    for (std::thread& w : workers)
        w.join();
    for (unsigned t = 0; t < threads; ++t)
        EXPECT_EQ(wrong[t], 0u) << "first at bits " << firstWrong[t] << ": " << ours(std::bit_cast<float>(firstWrong[t]))
                                << " for " << standard(std::bit_cast<float>(firstWrong[t]));
}

} // namespace
