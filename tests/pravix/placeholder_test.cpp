/*
 * Initialisation succeeds, and a failed header read of a missing file leaves an error text.
 */
#include "pravix.h"
#include <gtest/gtest.h>

TEST(PravixInit, InitialisesAndReportsAnErrorText)
{
    EXPECT_NE(setdllinit(), 0);
    const char* text = nullptr;
    EXPECT_EQ(getntvheader("missing.gsb", 0, &text), 0);
    geterrorcode(&text);
    EXPECT_STRNE(text, "");
}
