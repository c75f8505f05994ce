// The committed fuzz corpus as a regression test: every crafted file goes through both readers
// (in memory and through the C interface); bin_* files are read as binary only, ascii_free and
// ascii_fixed as ASCII only, everything else is refused by both; whatever is accepted must come
// back unchanged through both writers.
#include "ntv2_io.h"
#include "pravix.h"
#include "pravix_test_util.h"

#include <gtest/gtest.h>

using namespace pravix;
using namespace pravixtest;

TEST(FuzzCorpus, EveryFileIsReadOrRefusedCleanly)
{
    setdllinit();
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(MVK_FUZZ_CORPUS)) {
        const std::string name = entry.path().filename().string(), path = entry.path().string();
        SCOPED_TRACE(name);
        ++files;
        const std::string bytes = readBytes(path);
        LoadedFile binary, text;
        Error error;
        bool binaryOk = loadBinaryMemory(bytes.data(), bytes.size(), binary, error);
        bool textOk = loadAsciiMemory(bytes, text, error);
        auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
        const bool binaryExpected = starts("bin_");
        const bool textExpected = name == "ascii_free.gsa" || name == "ascii_fixed.gsa";
        EXPECT_EQ(binaryOk, binaryExpected);
        EXPECT_EQ(textOk, textExpected);
        for (LoadedFile* loaded : {binaryOk ? &binary : nullptr, textOk ? &text : nullptr}) {
            if (!loaded)
                continue;
            std::string canonical = binaryBytes(*loaded), ascii = asciiText(*loaded);
            LoadedFile again;
            ASSERT_TRUE(loadAsciiMemory(ascii, again, error)) << errorText(error, Language::English);
            EXPECT_EQ(binaryBytes(again), canonical);
            EXPECT_EQ(asciiText(again), ascii);
        }
        // The same through the C interface, which reads from the file.
        const char* out = nullptr;
        EXPECT_EQ(getntvgridheader(path.c_str(), 0, 0, &out) != 0, binaryOk);
        EXPECT_EQ(getntvgridheader(path.c_str(), 1, 0, &out) != 0, textOk);
        if (!binaryOk && !textOk) {
            geterrorcode(&out);
            EXPECT_STRNE(out, "");
        }
        if (binaryOk) {
            EXPECT_NE(setntvbinaryfile(path.c_str()), 0);
            double x, y;
            coordtrans4(0.5, 0.5, 6, 208, &x, &y, 6, 209, 0);
        }
    }
    setntvbinaryfile("");
    EXPECT_GE(files, 20u);
}
