// Complex magnitude and phase and the scaled integer square root at every
// level: special tables bit for bit, accuracy bounds over dense sweeps, every
// loop path, and integer roots identical to the exact definition.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "vector/FloatTestUtil.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlMath.h"

namespace {

using vltest::F32Bits;
using vltest::F32FromBits;
using vltest::GuardedBuffer;
using vltest::Rng;

const F32 kInf = std::numeric_limits<F32>::infinity();
const F32 kNaN = std::numeric_limits<F32>::quiet_NaN();
// These are F32 bit patterns, not numbers, so a negative angle is formed by or-ing in the sign bit
// 0x80000000.
const U32 kPi = 0x40490FDBU, kHalfPi = 0x3FC90FDBU, kQuarterPi = 0x3F490FDBU, kThreeQuarterPi = 0x4016CBE4U;

class ComplexMath : public vltest::LevelTest {};

// The first call passes both a null pointer and a zero length, and the null error must win. The
// last one adds a scale factor of 40 to a zero length, and the length error must still be
// returned.
TEST_P(ComplexMath, ChecksComeFirstAndWriteNothing) {
    const int L = level();
    GuardedBuffer a(64, 4), b(64, 8);
    EXPECT_EQ(vlMagnitude_CF32_Table[L](nullptr, b.as<F32>(), 0), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlMagnitude_CF32_Table[L](a.as<CF32>(), nullptr, 4), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlMagnitude_CF32_Table[L](a.as<CF32>(), b.as<F32>(), 0), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(vlMagnitudeReIm_F32_Table[L](a.as<F32>(), nullptr, b.as<F32>(), 4), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlMagnitudeReIm_F32_Table[L](a.as<F32>(), a.as<F32>(), b.as<F32>(), -1), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(vlPhase_CF32_Table[L](nullptr, b.as<F32>(), -1), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlPhase_CF32_Table[L](a.as<CF32>(), b.as<F32>(), 0), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(vlSqrtScaled_I32_I16_Table[L](a.as<I32>(), nullptr, 4, 0), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlSqrtScaled_I32_I16_Table[L](a.as<I32>(), b.as<I16>(), 0, 40), VL_ERR_BAD_LENGTH);
    // b is the output in every call here that has one, so a single check at the end covers them
    // all.
    EXPECT_TRUE(b.Unchanged());
}

// ---------------------------------------------------------------------------
// Magnitude

TEST_P(ComplexMath, MagnitudeEdgeCases) {
    const bool generic = level() == 0;
    for (int pad : {0, 8}) {  // a lone element and one inside a block
        std::vector<CF32> in(pad, CF32{1.0f, 1.0f});
        const std::vector<CF32> cases = {{3, 4}, {-3, -4}, {0, 0}, {-0.0f, -0.0f}, {1e20f, 0}, {1e-20f, 0},
                                         {1e-25f, 0}, {kInf, 1}, {kNaN, 1}, {1, -kInf}, {3e38f, 3e38f}};
        in.insert(in.end(), cases.begin(), cases.end());
        std::vector<F32> out(in.size());
        ASSERT_EQ(vlMagnitude_CF32_Table[level()](in.data(), out.data(), static_cast<int>(in.size())), VL_OK);
        // Skips the padding, so the indices below follow the order of the case list for both pads.
        const F32* r = out.data() + pad;
        EXPECT_NEAR(r[0], 5.0f, 5.0f * 0x1p-21f);
        EXPECT_NEAR(r[1], 5.0f, 5.0f * 0x1p-21f);
        // The sign of a zero input must not reach the result: (-0, -0) gives +0, which only a bit
        // comparison can confirm.
        EXPECT_EQ(F32Bits(r[2]), 0U);
        EXPECT_EQ(F32Bits(r[3]), 0U);
        // 1e20 squared is 1e40, past the F32 maximum of about 3.4e38, so squaring in plain F32
        // would give infinity here.
        EXPECT_EQ(r[4], 1e20f);
        EXPECT_EQ(r[5], 1e-20f);
        // 1e-25 squared is 1e-50, which is below the smallest F32 subnormal. The generic level
        // still returns the exact value, the others return zero.
        EXPECT_EQ(r[6], generic ? 1e-25f : 0.0f);
        EXPECT_EQ(r[7], kInf);
        EXPECT_TRUE(std::isnan(r[8]));
        EXPECT_EQ(r[9], kInf);
        // The true magnitude is about 4.24e38, more than an F32 can hold, so the expected value
        // converts to infinity.
        EXPECT_EQ(r[10], static_cast<F32>(std::sqrt(2.0) * 3e38));
    }
}

TEST_P(ComplexMath, MagnitudeAccuracyEveryLengthAndAlignment) {
    const int L = level();
    Rng rng(31);
    for (long long n : vltest::TestLengths({}, 40)) {
        for (size_t sOff : {0, 8, 4}) {
            for (size_t dOff : {0, 4, 8, 12, 2}) {
                // Sizes are in bytes: a complex element takes 8 and a magnitude 4. The offsets 4
                // and 2 leave the source and the destination off their natural alignment.
                GuardedBuffer sb(n * 8, sOff, 1), db(n * 4, dOff, 2);
                std::vector<CF32> x(n);
                for (long long i = 0; i < n; ++i) x[i] = CF32{rng.Float(-60, 60), rng.Float(-60, 60)};
                std::memcpy(sb.data(), x.data(), n * 8);
                ASSERT_EQ(vlMagnitude_CF32_Table[L](sb.as<CF32>(), db.as<F32>(), static_cast<int>(n)), VL_OK);
                for (long long i = 0; i < n; ++i) {
                    const double exact = std::hypot(static_cast<double>(x[i].re), static_cast<double>(x[i].im));
                    // Offset 2 leaves the results at addresses where an F32 should not be read
                    // directly, so the value goes through Bits.
                    const F32 got = vltest::Bits<F32>(db.as<F32>() + i);
                    // The generic level must equal the double-precision hypot rounded once to F32.
                    // The other levels are allowed a relative error below 2^-21, about 4.8e-7.
                    if (L == 0) ASSERT_EQ(got, static_cast<F32>(exact));
                    else ASSERT_LT(vltest::RelError(got, exact), 0x1p-21) << n << " " << i;
                }
                ASSERT_TRUE(db.GuardsIntact());
            }
        }
    }
}

// The split form computes the same sums, so it gives the same values as the
// interleaved form at every level; a dense sweep of ratios and exponents stays
// within 2^-21.
TEST_P(ComplexMath, MagnitudeSplitFormAndDenseSweep) {
    Rng rng(32);
    const int n = 1 << 15;
    std::vector<CF32> c(n);
    std::vector<F32> re(n), im(n), a(n), b(n);
    for (int i = 0; i < n; ++i) {
        const F32 m = rng.Float(-63, 63);
        // Every third element shrinks the smaller part by a further 1e-6, so that it hardly
        // contributes to the sum; the others cover ratios between -1 and 1.
        const F32 ratio = static_cast<F32>(rng.Uniform(-1, 1)) * (i % 3 ? 1.0f : 1e-6f);
        // Odd elements carry the larger part in re and even ones in im, so neither order of the
        // parts is favoured.
        c[i] = (i & 1) ? CF32{m, m * ratio} : CF32{m * ratio, m};
        re[i] = c[i].re;
        im[i] = c[i].im;
    }
    ASSERT_EQ(vlMagnitude_CF32_Table[level()](c.data(), a.data(), n), VL_OK);
    // Starting at element 1 shifts all three arrays by one F32 against the interleaved run. The
    // next call fills element 0 on its own, so equal bits also show that the result does not
    // depend on an element's position or on the length.
    ASSERT_EQ(vlMagnitudeReIm_F32_Table[level()](re.data() + 1, im.data() + 1, b.data() + 1, n - 1), VL_OK);
    ASSERT_EQ(vlMagnitudeReIm_F32_Table[level()](re.data(), im.data(), b.data(), 1), VL_OK);
    EXPECT_TRUE(vltest::SameBits(a.data(), b.data(), n));
    double worst = 0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, vltest::RelError(a[i], std::hypot(static_cast<double>(re[i]), static_cast<double>(im[i]))));
    EXPECT_LT(worst, 0x1p-21);
}

// ---------------------------------------------------------------------------
// Phase

struct PhaseCase {
    F32 re, im;
    // Kept as bits because several rows differ only in the sign of a zero or of pi.
    U32 want;  // bits
};

TEST_P(ComplexMath, PhaseSpecialTableBitExact) {
    // The levels differ in just two rows, (0, -0) and (+infinity, -5), where the generic level
    // returns -0 and the others +0. For (1, -0) all levels return -0.
    const bool generic = level() == 0;
    const F32 mz = -0.0f;
    const std::vector<PhaseCase> cases = {
        {-1, 0, kPi},
        {-1, mz, kPi | 0x80000000U}, {0, 1, kHalfPi},
        {0, -1, kHalfPi | 0x80000000U}, {0, 0, 0},
        {mz, 0, kPi},                {mz, mz, kPi | 0x80000000U},
        {0, mz, generic ? 0x80000000U : 0U},
        {kInf, kInf, kQuarterPi},    {-kInf, kInf, kThreeQuarterPi},
        {-kInf, -1, kPi | 0x80000000U}, {kInf, -kInf, kQuarterPi | 0x80000000U},
        {-kInf, -kInf, kThreeQuarterPi | 0x80000000U}, {kInf, 5, 0},
        {kInf, -5, generic ? 0x80000000U : 0U}, {-kInf, 5, kPi},
        {3, kInf, kHalfPi},          {-3, -kInf, kHalfPi | 0x80000000U},
        {1e-40f, 1, kHalfPi},        {1e-30f, 1e30f, kHalfPi},
        {mz, 7, kHalfPi},            {1, mz, 0x80000000U},
    };
    for (int pad : {0, 4, 1}) {  // in a group of four, and in the one-by-one finish
        std::vector<CF32> in;
        // Each special element follows pad ordinary ones. With pad 4 the stride is 5, so
        // successive cases land in different lanes and share a group with ordinary elements.
        for (const PhaseCase& c : cases) {
            for (int i = 0; i < pad; ++i) in.push_back(CF32{2, 1});
            in.push_back(CF32{c.re, c.im});
        }
        std::vector<F32> out(in.size());
        ASSERT_EQ(vlPhase_CF32_Table[level()](in.data(), out.data(), static_cast<int>(in.size())), VL_OK);
        for (size_t k = 0; k < cases.size(); ++k) {
            // Inverts the layout built above: with pad 4, case 2 sits at 2 * 5 + 4 = 14.
            const size_t at = k * (pad + 1) + pad;
            EXPECT_EQ(F32Bits(out[at]), cases[k].want)
                << "(" << cases[k].re << ", " << cases[k].im << ") pad " << pad << " got " << out[at];
        }
    }
    // An ordinary element goes through the approximation (two units in the last
    // place here).
    const CF32 one[1] = {{1, 1}};
    F32 quarter;
    ASSERT_EQ(vlPhase_CF32_Table[level()](one, &quarter, 1), VL_OK);
    EXPECT_NEAR(quarter, F32FromBits(kQuarterPi), 1e-6);
    // NaN in either part gives NaN, without a warning.
    const CF32 nans[6] = {{1, kNaN}, {kNaN, 1}, {0, kNaN}, {kInf, kNaN}, {kNaN, kNaN}, {-3, kNaN}};
    F32 out[6];
    ASSERT_EQ(vlPhase_CF32_Table[level()](nans, out, 6), VL_OK);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::isnan(out[i])) << i;
}

// Within 1e-6 rad of atan2 over a dense sweep of angles and magnitudes, in the
// groups of four and in the one-by-one finish alike.
TEST_P(ComplexMath, PhaseDenseSweepWithin1e6) {
    Rng rng(33);
    std::vector<CF32> in;
    for (int i = 0; i < 40000; ++i) {
        // The steps are about 1.57e-4 rad and run from -pi up to, but not including, +pi.
        const double angle = -M_PI + 2 * M_PI * i / 40000.0;
        // The phase depends only on the ratio of the parts, so widely varying magnitudes must not
        // affect the error.
        const double mag = std::ldexp(1.0 + rng.Uniform(0, 1), static_cast<int>(rng.Next() % 200) - 100);
        in.push_back(CF32{static_cast<F32>(mag * std::cos(angle)), static_cast<F32>(mag * std::sin(angle))});
    }
    for (int i = 0; i < 4000; ++i) in.push_back(CF32{rng.Float(-120, 120), rng.Float(-120, 120)});
    // The list has 44000 elements, a multiple of four. Dropping 0, 1, 2 or 3 leaves 0, 3, 2 or 1
    // elements for the finish. The reference angle is taken from the stored F32 parts, because
    // rounding them has already moved the angle slightly.
    for (int lenMod : {0, 1, 2, 3}) {
        const size_t n = in.size() - lenMod;
        std::vector<F32> out(n);
        ASSERT_EQ(vlPhase_CF32_Table[level()](in.data(), out.data(), static_cast<int>(n)), VL_OK);
        double worst = 0;
        for (size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(out[i] - std::atan2(static_cast<double>(in[i].im), static_cast<double>(in[i].re))));
        EXPECT_LT(worst, 1e-6) << lenMod;
    }
    // One to three elements (all in the finish) agree with the same values in a group.
    for (int n = 1; n <= 3; ++n) {
        std::vector<F32> alone(n), grouped(4);
        ASSERT_EQ(vlPhase_CF32_Table[level()](in.data() + 100, alone.data(), n), VL_OK);
        ASSERT_EQ(vlPhase_CF32_Table[level()](in.data() + 100, grouped.data(), 4), VL_OK);
        // The group and the finish need not agree bit for bit, only within the tolerance of the
        // sweep.
        for (int i = 0; i < n; ++i) EXPECT_NEAR(alone[i], grouped[i], 1e-6);
    }
}

// ---------------------------------------------------------------------------
// Scaled integer square root

// Exact: the integer r nearest sqrt(v) 2^-k (ties to even), by integer comparisons
// of squares, saturated at 32767.
I16 ExactRoot(I32 v, int k) {
    if (v <= 0) return 0;
    // The smallest positive input has root 1, and 1 * 2^15 = 32768 already exceeds 32767, so every
    // positive value saturates from k = -15 downward.
    if (k < -14) return 32767;
    // compare (2r + 1)^2 * 4^k with 4v, in 128-bit arithmetic
    auto above = [&](__int128 r) {  // is sqrt(v) 2^-k > r + 1/2 ?  (or == and r odd)
        // Squaring both sides of sqrt(v) 2^-k > r + 1/2 and multiplying by 4^(k+1) leaves integers
        // only. For v = 3, k = 0, r = 1 this is 12 > 9, so the root rounds up to 2; for v = 2 it
        // is 8 > 9, so it stays 1.
        const __int128 lhs = static_cast<__int128>(4) * v;
        __int128 rhs = (2 * r + 1) * (2 * r + 1);
        // For negative k the right side is shifted down instead. The dropped bits do no harm,
        // since an integer greater than the floor is greater than the full value. An odd square
        // has its lowest bit set, so no tie can arise there.
        if (k >= 0) rhs <<= 2 * k;
        else return lhs > (rhs >> (-2 * k)) || (lhs == (rhs >> (-2 * k)) && ((rhs & ((static_cast<__int128>(1) << (-2 * k)) - 1)) == 0) && (r & 1));
        // An odd r moves up on a tie and an even one stays. With k = 1, v = 9 is the tie 1.5 and
        // goes to 2, while v = 25 is 2.5 and also ends at 2.
        return lhs > rhs || (lhs == rhs && (r & 1));
    };
    const double approx = std::sqrt(static_cast<double>(v)) * std::ldexp(1.0, -k);
    __int128 r = static_cast<__int128>(approx);
    // The loop below only counts upward, so it has to start at or under the answer. Stepping back
    // by one covers a floating-point estimate that came out slightly high.
    if (r > 0) --r;
    while (above(r)) ++r;
    // Saturation must come before the narrowing: for v = INT32_MAX and k = 0 the root is 46341,
    // which does not fit in an I16.
    return static_cast<I16>(r > 32767 ? 32767 : r);
}

TEST_P(ComplexMath, SqrtScaledEdgeCases) {
    const auto root = vlSqrtScaled_I32_I16_Table[level()];
    struct Case {
        int k;
        std::vector<I32> in;
        std::vector<I16> want;
        vlStatus status;
    };
    // 1073676289 is 32767 squared, the last exact root before saturation. With k = 16, 1073741824
    // gives exactly 0.5 and ties to 0, and one more gives 1. A negative input yields 0 and the
    // warning, even when all other results are 0 too.
    const std::vector<Case> cases = {
        {0, {0, 1, 2, 3, 4, 1073676289, 1073676290, 2147483647, -5}, {0, 1, 1, 2, 2, 32767, 32767, 32767, 0}, VL_WARN_SQRT_NEGATIVE},
        {1, {1, 2, 9, 25, 49}, {0, 1, 2, 2, 4}, VL_OK},
        {16, {1073741824, 1073741825}, {0, 1}, VL_OK},
        {17, {2147483647, 5, 9}, {0, 0, 0}, VL_OK},
        {17, {2147483647, -5, 9}, {0, 0, 0}, VL_WARN_SQRT_NEGATIVE},
        {-1, {268402689, 268435456}, {32766, 32767}, VL_OK},
        {-15, {0, 1, -1}, {0, 32767, 0}, VL_WARN_SQRT_NEGATIVE},
    };
    for (const Case& c : cases) {
        for (int pad : {0, 7, 16}) {  // single elements, partial blocks, full blocks
            // The padding value 4 is not negative, so it cannot change the expected status.
            std::vector<I32> in(pad, 4);
            in.insert(in.end(), c.in.begin(), c.in.end());
            // Roots are never negative, so an output the function failed to write still holds -77
            // and is noticed.
            std::vector<I16> out(in.size(), -77);
            ASSERT_EQ(root(in.data(), out.data(), static_cast<int>(in.size()), c.k), c.status) << "k " << c.k;
            for (size_t i = 0; i < c.want.size(); ++i)
                EXPECT_EQ(out[pad + i], c.want[i]) << "k " << c.k << " v " << c.in[i] << " pad " << pad;
            // Checks the reference itself against the hand-written results, because the next test
            // relies on it alone.
            for (size_t i = 0; i < c.in.size(); ++i) EXPECT_EQ(ExactRoot(c.in[i], c.k), c.want[i]);
        }
    }
}

// Identical to the exact definition at every level, for scale factors -20..20,
// over random values, perfect squares and their neighbours, rounding ties and
// the saturation boundary, at every length up to 40 and odd addresses.
TEST_P(ComplexMath, SqrtScaledMatchesTheDefinition) {
    const auto root = vlSqrtScaled_I32_I16_Table[level()];
    Rng rng(34);
    std::vector<I32> values;
    // The varying shift spreads the values over small and large magnitudes; unshifted random words
    // would nearly all be large.
    for (int i = 0; i < 300; ++i) values.push_back(static_cast<I32>(rng.Next32() >> (rng.Next32() % 31)));
    for (int i = 0; i < 60; ++i) {
        // 46340 is the largest integer whose square, 2147395600, fits in an I32.
        const I64 r = static_cast<I64>(rng.Next32() % 46341);
        for (I64 d = -1; d <= 1; ++d) values.push_back(static_cast<I32>(std::min<I64>(r * r + d, INT32_MAX)));
        const I64 t = r * r + r;  // (r + 1/2)^2 - 1/4: a tie after scaling by 2^-k for k >= 1
        values.push_back(static_cast<I32>(std::min<I64>(t, INT32_MAX)));
    }
    for (I32 v : {0, 1, 2, -1, INT32_MIN, INT32_MAX, 1073676289, 1073676290, 1073741824, 1073741825}) values.push_back(v);
    for (int k = -20; k <= 20; ++k) {
        // ties of the scaled root: v = (2m + 1)^2 4^(k-1)
        std::vector<I32> vs = values;
        // The test k >= 1 is part of the loop condition so that the shift by 2k - 2 is never
        // evaluated with a negative count. For k = 1 and m = 1 the value is 9, whose scaled root
        // is 1.5.
        for (I64 m = 0; k >= 1 && m < 40; ++m) {
            const I64 v = (2 * m + 1) * (2 * m + 1) * (I64{1} << (2 * k - 2));
            // From k = 17 on even the smallest tie, 2^32, is out of range, so nothing is added.
            if (v <= INT32_MAX) vs.push_back(static_cast<I32>(v));
        }
        const int n = static_cast<int>(vs.size());
        std::vector<I16> out(n);
        bool anyNegative = false;
        for (I32 v : vs) anyNegative |= v < 0;
        ASSERT_EQ(root(vs.data(), out.data(), n, k), anyNegative ? VL_WARN_SQRT_NEGATIVE : VL_OK);
        for (int i = 0; i < n; ++i) ASSERT_EQ(out[i], ExactRoot(vs[i], k)) << "v " << vs[i] << " k " << k;
    }
    for (long long n : vltest::TestLengths({}, 40)) {
        for (size_t dOff : {0, 2, 6, 14, 1}) {
            // Multiplying by 5 modulo 16 gives the source an offset of its own: destination
            // offsets 0, 2, 6, 14 and 1 pair with source offsets 0, 10, 14, 6 and 5.
            GuardedBuffer sb(n * 4, (dOff * 5) % 16, 1), db(n * 2, dOff, 2);
            std::vector<I32> v(n);
            // The stride of 7 and the added offset bring a different mix of values to each
            // position as the offset changes.
            for (long long i = 0; i < n; ++i) v[i] = values[(i * 7 + dOff) % values.size()];
            std::memcpy(sb.data(), v.data(), n * 4);
            for (int k : {-3, 0, 5}) {
                // The status is left unchecked here, because it depends on whether a negative
                // value happened to be picked.
                root(sb.as<I32>(), db.as<I16>(), static_cast<int>(n), k);
                for (long long i = 0; i < n; ++i)
                    ASSERT_EQ(vltest::Bits<I16>(db.as<I16>() + i), ExactRoot(v[i], k)) << n << " " << dOff << " " << i;
                ASSERT_TRUE(db.GuardsIntact());
            }
        }
    }
}

VL_INSTANTIATE_LEVELS(ComplexMath);

TEST(ComplexMathDispatch, EntryPointsRunTheActiveLevel) {
    // The exact results expected below hold for the generic level only, so the test stops at once
    // if another variant is active.
    ASSERT_EQ(vlActiveCpuVariant, VL_CPU_GENERIC);
    const CF32 c[1] = {{0.0f, -0.0f}};
    F32 r[1];
    EXPECT_EQ(vlPhase_CF32(c, r, 1), VL_OK);
    EXPECT_EQ(F32Bits(r[0]), 0x80000000U);  // the generic level's -0
    // The generic level keeps this tiny magnitude while the others return 0, so the result shows
    // which level ran.
    const CF32 m[1] = {{1e-25f, 0.0f}};
    EXPECT_EQ(vlMagnitude_CF32(m, r, 1), VL_OK);
    EXPECT_EQ(r[0], 1e-25f);
    const I32 v[2] = {9, -1};
    I16 q[2];
    EXPECT_EQ(vlSqrtScaled_I32_I16(v, q, 2, 0), VL_WARN_SQRT_NEGATIVE);
    EXPECT_EQ(q[0], 3);
}

}  // namespace
