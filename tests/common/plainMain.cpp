// Test entry point for every test program without a QApplication: GoogleTest's, in a temporary
// folder and a home of its own (testScratch.h).
#include "tests/common/testScratch.h"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const testscratch::TestScratch scratch;
    if (!scratch.ready()) {
        std::fprintf(stderr, "%s\n", scratch.why().c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
