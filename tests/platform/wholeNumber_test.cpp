// The drawing's one rounding to a whole number: halves away from zero, held at the limit, and the
// two ways the infinities go.
#include "platform/sys/wholeNumber.h"

#include <gtest/gtest.h>

#include <limits>

TEST(WholeNumber, HalvesGoAwayFromZero)
{
    EXPECT_EQ(wholeWithin(2.5, 100, true), 3);
    EXPECT_EQ(wholeWithin(-2.5, 100, true), -3);
    EXPECT_EQ(wholeWithin(2.49, 100, true), 2);
    EXPECT_EQ(wholeWithin(-0.4, 100, false), 0);
}

TEST(WholeNumber, HeldAtTheLimitAndNotANumberIsZero)
{
    EXPECT_EQ(wholeWithin(1e300, 1 << 29, false), 1 << 29);
    EXPECT_EQ(wholeWithin(-1e300, 1 << 29, true), -(1 << 29));
    EXPECT_EQ(wholeWithin(std::numeric_limits<double>::quiet_NaN(), 100, true), 0);
}

TEST(WholeNumber, InfinitiesAreHeldOnlyWhenAsked)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(wholeWithin(inf, 1 << 30, true), 1 << 30);
    EXPECT_EQ(wholeWithin(-inf, 1 << 30, true), -(1 << 30));
    EXPECT_EQ(wholeWithin(inf, 1 << 29, false), 0);
    EXPECT_EQ(wholeWithin(-inf, 1 << 29, false), 0);
}
