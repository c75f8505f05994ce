// Replays the kept fuzz corpus (inputs that crashed once, or reached new code) through the checks of
// the fuzz targets, so that every build runs them without the fuzzer.
#include "fuzz/fuzzChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::filesystem::path> corpus(const char* kind)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(MVK_SOURCE_DIR) / "tests/graphics/fuzz/corpus" / kind;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void replay(const char* kind, bool (*check)(const std::uint8_t*, std::size_t))
{
    const std::vector<std::filesystem::path> files = corpus(kind);
    EXPECT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::vector<std::uint8_t> bytes = bytesOf(file);
        EXPECT_TRUE(check(bytes.data(), bytes.size())) << file.filename();
    }
}

} // namespace

TEST(CodecFuzzCorpus, BmpReader) { replay("bmp", &fuzzcheck::checkBmp); }
TEST(CodecFuzzCorpus, GifEncoder) { replay("gif", &fuzzcheck::checkGif); }
TEST(CodecFuzzCorpus, EmfPlayer) { replay("emf", &fuzzcheck::checkEmf); }
