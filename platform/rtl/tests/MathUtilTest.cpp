/*
 * Tests MulDiv scaling, rounding half to even, truncation, and the clamping of both conversions at
 * the ends of the 64-bit range.
 */
#include "platform/rtl/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace qel;

TEST(MathUtil, MulDivRoundsHalfAwayFromZero)
{
    // MulDiv rounds the exact a·b/c half away from zero: 10/4 = 2.5 gives 3 and 9/4 = 2.25 gives
    // 2. A result past 32 bits or a zero divisor gives −1. The product 4e9 needs 64 bits, yet its
    // quotient fits.
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {10, 1, 4, 3},
        {-10, 1, 4, -3},
        {10, -1, 4, -3},
        {9, 1, 4, 2},
        {7, 1, 2, 4},
        {-7, 1, 2, -4},
        {7, 1, -2, -4},
        {12, 72, 96, 9},
        {100, 600, 96, 625},
        {2000000000, 3, 2, -1},         // overflow
        {5, 5, 0, -1},                  // zero divisor
        {2000000000, 2, 4, 1000000000}, // 64-bit intermediate
    };
    for (const auto &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(MathUtil, RoundHalfEven)
{
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
    // The expression is exactly 2970 in real arithmetic; the rounding of its binary steps must not
    // move the result off that.
    EXPECT_EQ(RoundHalfEven(297.0 / 25.4 * 254), 2970);
    // Trunc goes toward zero, so −2.7 gives −2.
    EXPECT_EQ(Trunc(-2.7), -2);
}

// Values beyond the 64-bit range (a corrupt number, a division by a tiny one) keep their sign
// and stop at the ends of the range; NaN gives 0.
TEST(MathUtil, RoundingOutOfRangeSaturates)
{
    const int64_t most = INT64_MAX, least = INT64_MIN;
    struct TCase {
        double Value;
        int64_t Rounded, Truncated;
    };
    // The last row lies inside the range and is exact, so both conversions return it unchanged.
    const TCase cases[] = {{1e300, most, most},
                           {-1e300, least, least},
                           {HUGE_VAL, most, most},
                           {-HUGE_VAL, least, least},
                           {9223372036854775807.0, most, most}, // 2^63 as a double
                           {-9223372036854775808.0, least, least},
                           {NAN, 0, 0},
                           {1e18, 1000000000000000000, 1000000000000000000}};
    for (const TCase &c : cases) {
        EXPECT_EQ(RoundHalfEven(c.Value), c.Rounded) << c.Value;
        EXPECT_EQ(Trunc(c.Value), c.Truncated) << c.Value;
    }
}
