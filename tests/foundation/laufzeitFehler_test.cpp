// After a run-time error the settings are saved once and the process ends at once.
#include "foundation/laufzeitFehler.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {


void uncaughtAfterInstall(const std::string& file)
{
    installLaufzeitFehlerHandler([file] {
        std::ofstream(file, std::ios::app) << "gesichert\n";
        throw std::runtime_error("fails while saving"); // must not save twice or loop
    });
    std::terminate(); // what an error nobody handles ends in
}

} // namespace

TEST(LaufzeitFehler, UncaughtErrorSavesOnceAndEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = ::testing::TempDir() + "mvk_laufzeitfehler_test.txt";
    std::remove(file.c_str());
    EXPECT_EXIT(uncaughtAfterInstall(file), ::testing::ExitedWithCode(EXIT_FAILURE), "");
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "gesichert\n");
    std::remove(file.c_str());
}
