/*
 * Pins the numeric helpers at their edges: rounding to 32 and 64 bits with saturation, decibels
 * with a floor, and comparison within a tolerance. NaN rounds to 0 and equals nothing.
 */
#include "signal/CKNumeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(CKNumericTest, RoundingHalvesAwayFromZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        int i32;
        int64_t i64;
    };
    // 2147483646.5 still rounds up to INT_MAX exactly, while 3e9 saturates in 32 bits but fits in
    // 64.
    const Case cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, -3},
        {-0.4, 0, 0},
        {1.4999, 1, 1},
        {-1.5, -2, -2},
        {2147483646.5, INT_MAX, 2147483647},
        {-2147483648.4, INT_MIN, -2147483648LL},
        // Out of range: saturated, never undefined.
        {3e9, INT_MAX, 3000000000LL},
        {-3e9, INT_MIN, -3000000000LL},
        {1e300, INT_MAX, LLONG_MAX},
        {-1e300, INT_MIN, LLONG_MIN},
        {inf, INT_MAX, LLONG_MAX},
        {-inf, INT_MIN, LLONG_MIN},
        {nan, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt(c.x), c.i32) << c.x;
        EXPECT_EQ(RoundToInt64(c.x), c.i64) << c.x;
    }
}

TEST(CKNumericTest, LogdB10AndTolerance)
{
    EXPECT_EQ(LogdB10(0.0f), -200.0f);
    // 1e-21 would give -210 dB but is held at -200, the level of 1e-20. The sign is ignored: -100
    // gives 20 too.
    EXPECT_EQ(LogdB10(1e-21f), -200.0f);
    EXPECT_EQ(LogdB10(100.0f), 20.0f);
    EXPECT_EQ(LogdB10(-100.0f), 20.0f);
    EXPECT_NEAR(LogdB10(2e-20f), 10.0 * std::log10(2e-20), 1e-4);

    // The limit is inclusive: a difference of exactly 0.5 passes.
    EXPECT_TRUE(IsEqualWithinTol(1.0, 1.5, 0.5));
    EXPECT_TRUE(IsEqualWithinTol(-1.0, -1.0, 0.0));
    EXPECT_FALSE(IsEqualWithinTol(1.0, 1.5000001, 0.5));
    EXPECT_FALSE(IsEqualWithinTol(0.0, std::nan(""), 1.0));
}

} // namespace
