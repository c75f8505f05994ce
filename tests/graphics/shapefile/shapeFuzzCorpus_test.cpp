// Replays the kept shape-file fuzz corpus (seeds, and inputs that once broke a check) through the
// checks of the fuzz target, so that every build runs them without the fuzzer.
#include "tests/graphics/fuzz/shapeFuzzCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

TEST(ShapeFuzzCorpus, EveryKeptInputPassesTheChecks)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(MVK_SHAPE_CORPUS))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(fuzzcheck::checkShape(bytes.data(), bytes.size())) << file.filename();
    }
}
