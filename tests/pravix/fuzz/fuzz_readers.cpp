// libFuzzer target of the NTv2 readers: any input must either be refused with an error or read
// into a model that the writers turn into a file that reads back to the same model.
#include "ntv2_io.h"

#include <cstdlib>

using namespace pravix;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// direct: the transformation read from the same bytes by its own block-wise reading (binary input
// only), which must transform every point as the one made from the loaded model.
void exercise(LoadedFile& loaded, const Transformer* direct)
{
    for (Language language : {Language::German, Language::English}) {
        (void)overviewText(loaded.file, language);
        (void)gridHeaderText(loaded.file, 0, language);
    }
    // Binary and ASCII writers: what they write reads back to the same bytes.
    std::string bytes = binaryBytes(loaded);
    LoadedFile again;
    Error error;
    check(loadBinaryMemory(bytes.data(), bytes.size(), again, error));
    check(binaryBytes(again) == bytes);
    std::string text = asciiText(loaded);
    LoadedFile fromText;
    check(loadAsciiMemory(text, fromText, error));
    check(binaryBytes(fromText) == bytes);
    check(asciiText(fromText) == text);
    // A few points through the transformation, at the corners of the first grid and between.
    double limits[4];
    loaded.file.limitsDegrees(0, limits);
    auto transformer = Transformer::fromLoaded(std::move(loaded));
    for (double fx : {0.0, 0.3, 1.0})
        for (double fy : {0.0, 0.6, 1.0}) {
            double x, y;
            double lon = limits[3] + (limits[2] - limits[3]) * fx, lat = limits[0] + (limits[1] - limits[0]) * fy;
            const bool forward = transformer->forward(lon, lat, x, y, true);
            if (direct) {
                double dx = 0, dy = 0;
                check(direct->forward(lon, lat, dx, dy, true) == forward);
                check(!forward || (dx == x && dy == y)); // a result is finite
            }
            (void)transformer->inverse(lon, lat, x, y, false);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    LoadedFile loaded;
    Error error;
    // The transformation's block-wise reading of the same bytes (a small block, so that a grid
    // takes several) accepts and refuses exactly what the binary reader does.
    MemorySource source(data, size);
    Error directError;
    auto direct = Transformer::read(source, directError, 3);
    if (loadBinaryMemory(data, size, loaded, error)) {
        check(direct != nullptr);
        exercise(loaded, direct.get());
    } else {
        check(direct == nullptr && directError.code == error.code);
        (void)errorText(error, Language::German);
    }
    LoadedFile text;
    if (loadAsciiMemory(std::string_view(reinterpret_cast<const char*>(data), size), text, error))
        exercise(text, nullptr);
    else
        (void)errorText(error, Language::English);
    return 0;
}
