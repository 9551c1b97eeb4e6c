/*
 * Pins the arithmetic and the default value of CKComplex with small tests that share no state.
 * Results are mostly compared exactly, so a change in the precision of an intermediate step can
 * fail a test.
 */
#include "signal/CKComplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

TEST(CKComplexTest, FreshSamplesAreZero)
{
    std::vector<CKComplex> buffer(16);
    for (const CKComplex& c : buffer) {
        EXPECT_EQ(c.re, 0.0f);
        EXPECT_EQ(c.im, 0.0f);
    }
    // A vector value-initialises its elements, but new[] does not, so here only the class itself
    // guarantees the zeros.
    CKComplex* raw = new CKComplex[4];
    EXPECT_EQ(raw[3].im, 0.0f);
    delete[] raw;
}

TEST(CKComplexTest, Arg)
{
    const float halfPi = static_cast<float>(std::numbers::pi / 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        CKComplex c;
        float arg;
    };
    // The last row lies in the third quadrant, where atan(im / re) would give pi/4. With a zero
    // real part, an imaginary part of zero or NaN must yield 0.
    const Case cases[] = {
        {{0.0f, 1.0f}, halfPi},
        {{-0.0f, 1.0f}, halfPi},
        {{0.0f, -1.0f}, -halfPi},
        {{0.0f, 0.0f}, 0.0f},
        {{0.0f, nan}, 0.0f},
        {{-1.0f, 0.0f}, static_cast<float>(std::numbers::pi)},
        {{1.0f, 1.0f}, static_cast<float>(std::numbers::pi / 4)},
        {{-1.0f, -1.0f}, static_cast<float>(-3 * std::numbers::pi / 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.c.Arg(), c.arg) << c.c.re << " " << c.c.im;
}

TEST(CKComplexTest, Arithmetic)
{
    CKComplex a(1, 2), b(3, 4);
    // (3 - 8) + (4 + 6)i = -5 + 10i; dividing by b must return a.
    CKComplex p = a * b;
    EXPECT_EQ(p.re, -5.0f);
    EXPECT_EQ(p.im, 10.0f);
    CKComplex s = a + b;
    EXPECT_EQ(s.re, 4.0f);
    EXPECT_EQ(s.im, 6.0f);
    CKComplex q = p / b;
    EXPECT_EQ(q.re, 1.0f);
    EXPECT_EQ(q.im, 2.0f);

    CKComplex acc(1, 1);
    CKComplex returned = (acc += b);
    EXPECT_EQ(acc.re, 4.0f);
    EXPECT_EQ(acc.im, 5.0f);
    EXPECT_EQ(returned.re, 4.0f);
    returned.re = 0; // a copy, not the sample itself
    EXPECT_EQ(acc.re, 4.0f);

    // Products are formed in double: each of 1e20 * 1e20 overflows a float,
    // yet their difference is exactly 0 and only the sum overflows.
    CKComplex big(1e20f, 1e20f);
    // In float the imaginary part would be inf - inf, that is NaN.
    CKComplex sq = big * CKComplex(1e20f, -1e20f);
    EXPECT_TRUE(std::isinf(sq.re));
    EXPECT_EQ(sq.im, 0.0f);
}

TEST(CKComplexTest, DivisionByNothingGivesZero)
{
    // The second divisor has a squared magnitude near 2e-60, which underflows to zero in float.
    const CKComplex divisors[] = {{0.0f, 0.0f}, {1e-30f, 1e-30f}, {-0.0f, 0.0f},
                                  {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const CKComplex& d : divisors) {
        CKComplex r = CKComplex(3, 4) / d;
        EXPECT_EQ(r.re, 0.0f) << d.re;
        EXPECT_EQ(r.im, 0.0f) << d.re;
    }
    // Small but representable squared magnitudes still divide.
    CKComplex r = CKComplex(1e-18f, 0.0f) / CKComplex(1e-18f, 0.0f);
    EXPECT_FLOAT_EQ(r.re, 1.0f);
}

} // namespace
