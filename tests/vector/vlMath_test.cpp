// Absolute value, square, square root and natural logarithm at every level: the
// special-value patterns and warnings (with their level differences), accuracy
// bounds, every loop path, and the floating-point control state.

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

// Each test runs once per instruction level. level() is the index into the _Table arrays, so a
// test calls that level's kernel directly without touching the active level.
class RealMath : public vltest::LevelTest {};

// Builds the input from raw bit patterns, because signalling NaNs, payloads and the sign of a NaN
// cannot be written reliably as float literals.
std::vector<F32> FromBits(std::initializer_list<U32> bits) {
    std::vector<F32> v;
    for (U32 b : bits) v.push_back(F32FromBits(b));
    return v;
}

TEST_P(RealMath, ChecksComeFirstAndWriteNothing) {
    const int L = level();
    GuardedBuffer a(64, 4), b(64, 8);
    F32* fa = a.as<F32>();
    F32* fb = b.as<F32>();
    struct Case {
        const char* name;
        // Captureless lambdas convert to this one pointer type, which lets kernels with different
        // signatures share the loop. The in-place adapters ignore src and pass dst as their only
        // buffer.
        vlStatus (*call)(int L, F32* src, F32* dst, int len);
    };
    const Case cases[] = {
        {"Abs_F32", [](int L, F32* s, F32* d, int n) { return vlAbs_F32_Table[L](s, d, n); }},
        {"Abs_F32_InPlace", [](int L, F32*, F32* d, int n) { return vlAbs_F32_InPlace_Table[L](d, n); }},
        {"Abs_F64_InPlace", [](int L, F32*, F32* d, int n) { return vlAbs_F64_InPlace_Table[L](reinterpret_cast<F64*>(d), n); }},
        {"Square_F32", [](int L, F32* s, F32* d, int n) { return vlSquare_F32_Table[L](s, d, n); }},
        {"Square_F32_InPlace", [](int L, F32*, F32* d, int n) { return vlSquare_F32_InPlace_Table[L](d, n); }},
        {"Sqrt_F32", [](int L, F32* s, F32* d, int n) { return vlSqrt_F32_Table[L](s, d, n); }},
        {"NaturalLog_F32", [](int L, F32* s, F32* d, int n) { return vlNaturalLog_F32_Table[L](s, d, n); }},
        {"NaturalLog_F32_InPlace", [](int L, F32*, F32* d, int n) { return vlNaturalLog_F32_InPlace_Table[L](d, n); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(L, fa, nullptr, 4), VL_ERR_NULL_POINTER);
        // Both arguments are wrong here, and the null pointer must be the one reported: it is
        // checked before the length.
        EXPECT_EQ(c.call(L, fa, nullptr, 0), VL_ERR_NULL_POINTER);
        EXPECT_EQ(c.call(L, fa, fb, 0), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(c.call(L, fa, fb, -3), VL_ERR_BAD_LENGTH);
        // fb is the destination in the bad-length calls, so unchanged bytes prove that the length
        // was rejected before any store.
        EXPECT_TRUE(b.Unchanged());
    }
    // Only the kernels with a separate source can receive a null source, so these checks stand
    // outside the shared table.
    EXPECT_EQ(vlAbs_F32_Table[L](nullptr, fb, 4), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlSquare_F32_Table[L](nullptr, fb, 4), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlSqrt_F32_Table[L](nullptr, fb, 4), VL_ERR_NULL_POINTER);
    EXPECT_EQ(vlNaturalLog_F32_Table[L](nullptr, fb, 4), VL_ERR_NULL_POINTER);
    EXPECT_TRUE(b.Unchanged());
}

// ---------------------------------------------------------------------------
// Absolute value and square: bit operations and one rounding, the same values
// at every level (but for signalling NaNs in the absolute value).

TEST_P(RealMath, AbsoluteValue) {
    // The generic level quiets a signalling NaN as well as clearing its sign: 0xFFA00000 becomes
    // 0x7FE00000. The other levels only clear the sign bit, giving 0x7FA00000. The double inputs
    // below differ in the same way.
    const bool generic = level() == 0;
    const std::vector<F32> in = FromBits({0x80000000U, 0xFF800000U, 0xBFC00000U, 0xFFC12345U, 0x7FC00001U,
                                          0xFFA00000U /* signalling */, 0x00000001U, 0x80000001U});
    const std::vector<F32> want = FromBits({0x00000000U, 0x7F800000U, 0x3FC00000U, 0x7FC12345U, 0x7FC00001U,
                                            generic ? 0x7FE00000U : 0x7FA00000U, 0x00000001U, 0x00000001U});
    std::vector<F32> out(in.size());
    ASSERT_EQ(vlAbs_F32_Table[level()](in.data(), out.data(), static_cast<int>(in.size())), VL_OK);
    // Compared as bits, since a NaN is unequal even to itself and +0 equals -0 in a float
    // comparison.
    EXPECT_TRUE(vltest::SameBits(out.data(), want.data(), in.size()));
    std::vector<F32> inPlace = in;
    ASSERT_EQ(vlAbs_F32_InPlace_Table[level()](inPlace.data(), static_cast<int>(in.size())), VL_OK);
    EXPECT_TRUE(vltest::SameBits(inPlace.data(), want.data(), in.size()));

    const U64 d[4] = {0x8000000000000000ULL, 0xFFF0000000000000ULL, 0xFFF4000000000000ULL /* signalling */,
                      0xC000000000000001ULL};
    const U64 dw[4] = {0, 0x7FF0000000000000ULL, generic ? 0x7FFC000000000000ULL : 0x7FF4000000000000ULL,
                       0x4000000000000001ULL};
    F64 dv[4];
    // The patterns are copied as bytes so that no floating-point conversion can quiet the
    // signalling NaN before the kernel sees it.
    std::memcpy(dv, d, sizeof d);
    ASSERT_EQ(vlAbs_F64_InPlace_Table[level()](dv, 4), VL_OK);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vltest::F64Bits(dv[i]), dw[i]) << i;

    // Every length and alignment.
    Rng rng(3);
    for (long long n : vltest::TestLengths({}, 40)) {
        // The first four offsets are the positions a float can take within 16 bytes. Offset 2
        // breaks even the 4-byte alignment, so no number of single-element steps could reach a
        // 16-byte boundary.
        for (size_t dOff : {0, 4, 8, 12, 2}) {
            // The source sits 4 bytes further round the 16-byte cycle than the destination, so the
            // two are not aligned at the same element. The buffers hold n * 8 bytes because db is
            // used again for the doubles.
            GuardedBuffer sb(n * 8, (dOff + 4) % 16, 1), db(n * 8, dOff, 2);
            std::vector<F32> x(n), w(n);
            for (long long i = 0; i < n; ++i) {
                x[i] = rng.Float(-30, 30);
                w[i] = std::fabs(x[i]);
            }
            std::memcpy(sb.data(), x.data(), n * 4);
            ASSERT_EQ(vlAbs_F32_Table[level()](sb.as<F32>(), db.as<F32>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(std::memcmp(db.data(), w.data(), n * 4), 0) << n << " " << dOff;
            std::vector<F64> xd(n), wd(n);
            for (long long i = 0; i < n; ++i) {
                xd[i] = rng.Uniform(-1e9, 1e9);
                wd[i] = std::fabs(xd[i]);
            }
            std::memcpy(db.data(), xd.data(), n * 8);
            ASSERT_EQ(vlAbs_F64_InPlace_Table[level()](db.as<F64>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(std::memcmp(db.data(), wd.data(), n * 8), 0) << n << " " << dOff;
            ASSERT_TRUE(db.GuardsIntact());
        }
    }
}

TEST_P(RealMath, Square) {
    // 2^64 squared is 2^128, beyond the largest float, so it becomes infinity. 2^-80 squared is
    // 2^-160, below the smallest subnormal 2^-149, and becomes +0. Negative zero squared loses its
    // sign.
    const std::vector<F32> in = {0x1p64f, -3.0f, -0.0f, -kInf, 0x1p-80f, std::nanf("")};
    std::vector<F32> out = in;
    ASSERT_EQ(vlSquare_F32_InPlace_Table[level()](out.data(), 6), VL_OK);
    EXPECT_EQ(out[0], kInf);
    EXPECT_EQ(out[1], 9.0f);
    EXPECT_EQ(F32Bits(out[2]), 0U);
    EXPECT_EQ(out[3], kInf);
    EXPECT_EQ(F32Bits(out[4]), 0U);  // underflows to +0
    EXPECT_TRUE(std::isnan(out[5]));
    Rng rng(4);
    for (long long n : vltest::TestLengths({}, 40)) {
        for (size_t dOff : {0, 4, 8, 12, 1}) {
            GuardedBuffer sb(n * 4, (dOff + 8) % 16, 1), db(n * 4, dOff, 2);
            std::vector<F32> x(n), w(n);
            for (long long i = 0; i < n; ++i) {
                x[i] = rng.Float(-70, 70);
                w[i] = x[i] * x[i];
            }
            std::memcpy(sb.data(), x.data(), n * 4);
            ASSERT_EQ(vlSquare_F32_Table[level()](sb.as<F32>(), db.as<F32>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(std::memcmp(db.data(), w.data(), n * 4), 0) << n << " " << dOff;
            // The in-place form runs on the source buffer of the previous call. It gives the right
            // squares only if that call left its source untouched, so this line checks both.
            ASSERT_EQ(vlSquare_F32_InPlace_Table[level()](sb.as<F32>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(std::memcmp(sb.data(), w.data(), n * 4), 0) << n << " " << dOff;
            ASSERT_TRUE(db.GuardsIntact());
            ASSERT_TRUE(sb.GuardsIntact());
        }
    }
}

// ---------------------------------------------------------------------------
// Square root

TEST_P(RealMath, SqrtSpecialValues) {
    const auto sqrtL = vlSqrt_F32_Table[level()];
    // Inside a block of eight and on single-element steps alike.
    for (int pad : {0, 3, 8}) {
        // With the five special values appended, the lengths are 5, 8 and 13, which moves the
        // specials between short runs, a full group of eight and the elements after one.
        std::vector<F32> in(pad, 1.0f);
        const std::vector<F32> tail = {4.0f, -1.0f, -0.0f, 0.0f, kInf};
        in.insert(in.end(), tail.begin(), tail.end());
        std::vector<F32> out(in.size());
        // The warning does not stop the work: the -1 becomes the NaN 0xFFC00000, and the elements
        // after it still get their roots. Negative zero keeps its sign, and infinity stays
        // infinity.
        ASSERT_EQ(sqrtL(in.data(), out.data(), static_cast<int>(in.size())), VL_WARN_SQRT_NEGATIVE);
        EXPECT_NEAR(out[pad], 2.0f, 2.0f * 0x1p-21f);
        EXPECT_EQ(F32Bits(out[pad + 1]), 0xFFC00000U);
        EXPECT_EQ(F32Bits(out[pad + 2]), 0x80000000U);
        EXPECT_EQ(F32Bits(out[pad + 3]), 0U);
        EXPECT_EQ(out[pad + 4], kInf);
    }
    const F32 squares[3] = {1.0f, 4.0f, 9.0f};
    F32 roots[3];
    ASSERT_EQ(sqrtL(squares, roots, 3), VL_OK);
    // 1e-40 is subnormal: its root is exact at every level, wherever it falls.
    for (int n : {1, 8, 16, 17}) {
        for (int at = 0; at < n; at += 3) {
            std::vector<F32> x(n, 2.0f), r(n);
            x[at] = 1e-40f;
            ASSERT_EQ(sqrtL(x.data(), r.data(), n), VL_OK);
            // The reference root is taken in double precision and rounded once to float. Equality
            // is required here, not the 2^-21 tolerance allowed for ordinary elements.
            EXPECT_EQ(r[at], static_cast<F32>(std::sqrt(static_cast<double>(1e-40f)))) << n << " " << at;
        }
    }
}

// NaN elements: the generic level writes 0xFFC00000 and warns; the SIMD levels
// pass the NaN through and warn only for a NaN with its sign set that falls on
// a single-element step of the SSE2, SSE3 and SSSE3 levels.
TEST_P(RealMath, SqrtNaNPerLevel) {
    const int L = level();
    // The alignment fixes where elements fall: 0 to 7 form one aligned block and element 8 is left
    // over. On an unaligned array, positions 3 and 8 could land on other code paths.
    alignas(16) F32 in[9], out[9];
    for (U32 nanBits : {0x7FC00000U, 0xFFC00001U}) {
        for (int at : {3, 8}) {  // inside the aligned block of eight; the last element
            for (int i = 0; i < 9; ++i) in[i] = 1.0f + i;
            in[at] = F32FromBits(nanBits);
            const vlStatus st = vlSqrt_F32_Table[L](in, out, 9);
            if (L == 0) {
                EXPECT_EQ(st, VL_WARN_SQRT_NEGATIVE);
                EXPECT_EQ(F32Bits(out[at]), 0xFFC00000U);
            } else {
                // For 0xFFC00001 at index 8, levels 2 to 4 warn while level 1 returns VL_OK. At
                // index 3 none of the SIMD levels warns. The NaN's bits come through unchanged in
                // each of these cases.
                const bool single = at == 8 && L >= 2;
                EXPECT_EQ(st, (single && (nanBits & 0x80000000U)) ? VL_WARN_SQRT_NEGATIVE : VL_OK)
                    << std::hex << nanBits << " at " << at;
                EXPECT_EQ(F32Bits(out[at]), nanBits) << std::hex << nanBits << " at " << at;
            }
        }
    }
}

// Relative error below 2^-21 everywhere; outside the refined blocks (and
// everywhere at the generic level) the correctly rounded root.
TEST_P(RealMath, SqrtAccuracyEveryLengthAndAlignment) {
    const int L = level();
    Rng rng(5);
    for (long long n : vltest::TestLengths({}, 40)) {
        for (size_t off : {0, 4, 8, 12, 2}) {
            // Each source offset is paired with an equal destination offset, where both align
            // together, and with one 4 bytes further on, where they cannot.
            for (size_t dOff : {off, (off + 4) % 16}) {
                GuardedBuffer sb(n * 4, off, 1), db(n * 4, dOff, 2);
                std::vector<F32> x(n);
                for (long long i = 0; i < n; ++i) x[i] = rng.Float(-126, 127, false);
                std::memcpy(sb.data(), x.data(), n * 4);
                ASSERT_EQ(vlSqrt_F32_Table[L](sb.as<F32>(), db.as<F32>(), static_cast<int>(n)), VL_OK);
                for (long long i = 0; i < n; ++i) {
                    // Read through vltest::Bits and not by plain indexing, because at offset 2 the
                    // elements do not lie on a 4-byte boundary.
                    const F32 got = vltest::Bits<F32>(db.as<F32>() + i);
                    const double exact = std::sqrt(static_cast<double>(x[i]));
                    if (L == 0) ASSERT_EQ(got, static_cast<F32>(exact)) << i;
                    else ASSERT_LT(vltest::RelError(got, exact), 0x1p-21) << n << " " << off << " " << i;
                }
                ASSERT_TRUE(db.GuardsIntact());
            }
        }
    }
    // Fewer than eight elements never reach a refined block at SSE2 and later.
    if (L >= 2) {
        F32 x[7], r[7];
        for (int i = 0; i < 7; ++i) x[i] = 2.0f + static_cast<F32>(i) * 1.37f;
        ASSERT_EQ(vlSqrt_F32_Table[L](x, r, 7), VL_OK);
        // Exact equality, not a tolerance: with seven elements the result must match the correctly
        // rounded std::sqrt.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(r[i], std::sqrt(x[i]));
    }
}

// A dense sweep over every exponent: within 2^-21 at every level.
TEST_P(RealMath, SqrtDenseSweepWithinBound) {
    std::vector<F32> x, r;
    // Walks the bit patterns from the smallest normal up to just below infinity. Each exponent
    // spans 2^23 patterns and so gets about 512 samples, and the odd step keeps the low mantissa
    // bits varying.
    for (U32 b = 0x00800000U; b < 0x7F800000U; b += 0x3FF1U) x.push_back(F32FromBits(b));
    r.resize(x.size());
    ASSERT_EQ(vlSqrt_F32_Table[level()](x.data(), r.data(), static_cast<int>(x.size())), VL_OK);
    double worst = 0;
    for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, vltest::RelError(r[i], std::sqrt(static_cast<double>(x[i]))));
    EXPECT_LT(worst, 0x1p-21);
}

// The caller's control state survives calls that raise the invalid-operation
// flag (negative elements); a caller running with denormals-are-zero still gets
// exact roots of subnormals, and its mode back.
TEST_P(RealMath, SqrtLeavesTheControlStateAlone) {
    // The negative elements make the calls raise the invalid-operation flag, and the two
    // subnormals at 5 and 20 show whether denormals-are-zero has leaked into the results.
    std::vector<F32> x(40, -2.0f), r(40);
    x[5] = 1e-40f;
    x[20] = 1e-40f;
    const vltest::FpControl before = vltest::CurrentFpControl();
    ASSERT_EQ(vlSqrt_F32_Table[level()](x.data(), r.data(), 40), VL_WARN_SQRT_NEGATIVE);
    EXPECT_EQ(vltest::CurrentFpControl(), before);
    const U32 saved = vlGetMxcsr();
    vlSetMxcsrBits(0x8040U, 0x8040U);  // flush-to-zero and denormals-are-zero
    // The sticky exception flags are masked off here and after the call, because the kernel may
    // raise them. Only the control part has to match.
    const U32 withDaz = vlGetMxcsr() & ~0x3FU;
    const vlStatus st = vlSqrt_F32_Table[level()](x.data(), r.data(), 40);
    const U32 after = vlGetMxcsr() & ~0x3FU;
    // The caller's mode is put back before the reference is computed below: with
    // denormals-are-zero still on, converting 1e-40f to double could give zero.
    vlRestoreMxcsr(saved);
    EXPECT_EQ(st, VL_WARN_SQRT_NEGATIVE);
    EXPECT_EQ(after, withDaz);
    const F32 exact = static_cast<F32>(std::sqrt(static_cast<double>(1e-40f)));
    if (level() > 0) {  // the generic level computes in double precision anyway
        EXPECT_EQ(r[5], exact);
        EXPECT_EQ(r[20], exact);
    }
    vltest::ScopedRounding up(2);
    // Taken after ScopedRounding has changed the mode, so the kernel must bring back the altered
    // state and not the default one.
    const vltest::FpControl rounding = vltest::CurrentFpControl();
    ASSERT_EQ(vlSqrt_F32_Table[level()](x.data(), r.data(), 40), VL_WARN_SQRT_NEGATIVE);
    EXPECT_EQ(vltest::CurrentFpControl(), rounding);
}

// ---------------------------------------------------------------------------
// Natural logarithm

TEST_P(RealMath, LogSpecialValuesAndWarnings) {
    const auto logIn = vlNaturalLog_F32_InPlace_Table[level()];
    for (int pad : {0, 5, 40}) {  // alone, in groups of four, in the fast path
        // Places the special values between pad elements of 2.0 and pad elements of 3.0, checks
        // the status of the whole call and returns only the results of the special values.
        auto run = [&](std::vector<F32> tail, vlStatus want) {
            std::vector<F32> v(pad, 2.0f);
            v.insert(v.end(), tail.begin(), tail.end());
            v.resize(v.size() + pad, 3.0f);
            EXPECT_EQ(logIn(v.data(), static_cast<int>(v.size())), want) << "pad " << pad;
            return std::vector<F32>(v.begin() + pad, v.begin() + pad + static_cast<long>(tail.size()));
        };
        // The logarithm of 1 is exactly +0. The zero comes before the negative element, so it
        // decides the warning, yet both still get their own result: minus infinity and the NaN
        // 0xFFC00000.
        auto r = run({1.0f, 0.0f, -2.0f}, VL_WARN_LOG_ZERO);
        EXPECT_EQ(F32Bits(r[0]), 0U);
        EXPECT_EQ(F32Bits(r[1]), 0xFF800000U);
        EXPECT_EQ(F32Bits(r[2]), 0xFFC00000U);
        run({-2.0f, 0.0f}, VL_WARN_LOG_NEGATIVE);
        // Negative zero is treated as a negative number, not as a zero: the result is a NaN and
        // the warning is the negative one.
        r = run({-0.0f}, VL_WARN_LOG_NEGATIVE);
        EXPECT_EQ(F32Bits(r[0]), 0xFFC00000U);
        r = run({kInf, 0x1p-140f, F32FromBits(0x7FC00000U), F32FromBits(0x7F800001U), F32FromBits(0xFF800000U)},
                VL_WARN_LOG_NEGATIVE);
        EXPECT_EQ(r[0], kInf);
        // The subnormal must match the rounded double-precision logarithm exactly, without the
        // 6-unit allowance for normal inputs. Its value is -140 * ln 2, about -97.04.
        EXPECT_EQ(r[1], static_cast<F32>(std::log(0x1p-140)));
        EXPECT_NEAR(r[1], -97.04f, 0.01f);
        EXPECT_EQ(F32Bits(r[2]), 0x7FC00000U);
        EXPECT_TRUE(std::isnan(r[3]));
        // Minus infinity counts as negative, so it gives the same NaN as -2.0 does.
        EXPECT_EQ(F32Bits(r[4]), 0xFFC00000U);
        r = run({F32FromBits(0x7FC00000U)}, VL_OK);  // a quiet NaN does not warn
        EXPECT_TRUE(std::isnan(r[0]));
    }
    // A quiet NaN with a payload: the two-pass kernel keeps its bits; the generic
    // level and the reciprocal kernel write 0x7FC00000.
    for (int n : {1, 6, 50}) {
        std::vector<F32> v(n, 5.0f);
        v[n - 1] = F32FromBits(0x7FC12345U);
        ASSERT_EQ(logIn(v.data(), n), VL_OK);
        EXPECT_EQ(F32Bits(v[n - 1]), level() >= 2 ? 0x7FC12345U : 0x7FC00000U) << n;
    }
}

// The first special element decides the warning, within a block of 256 and
// across blocks.
TEST_P(RealMath, LogFirstSpecialElementDecides) {
    struct Case {
        int zeroAt, negAt;
        vlStatus want;
    };
    // The pairs put the first special element on either side of a block edge (255 and 256), in an
    // earlier or later block (10 and 300), and within one block (513 and 700 both lie in 512 to
    // 767). A zeroAt of -1 means the input has no zero.
    const Case cases[] = {{300, 10, VL_WARN_LOG_NEGATIVE}, {10, 300, VL_WARN_LOG_ZERO},
                          {255, 256, VL_WARN_LOG_ZERO},    {256, 255, VL_WARN_LOG_NEGATIVE},
                          {700, 513, VL_WARN_LOG_NEGATIVE}, {3, 2, VL_WARN_LOG_NEGATIVE},
                          {2, 3, VL_WARN_LOG_ZERO},         {-1, 767, VL_WARN_LOG_NEGATIVE}};
    for (const Case& c : cases) {
        for (int extra = 0; extra < 2; ++extra) {  // a later zero and negative change nothing
            // 800 elements are three blocks of 256 and a remainder of 32. The extra zero and
            // negative at 790 and 791 fall in that remainder, after the elements that decide the
            // warning.
            std::vector<F32> v(800, 1.5f);
            if (c.zeroAt >= 0) v[c.zeroAt] = 0.0f;
            v[c.negAt] = -4.0f;
            if (extra) {
                v[790] = 0.0f;
                v[791] = -1.0f;
            }
            std::vector<F32> dst(v.size());
            EXPECT_EQ(vlNaturalLog_F32_Table[level()](v.data(), dst.data(), 800), c.want) << c.zeroAt << " " << c.negAt;
            // The in-place call overwrites v, so it must come after the call that reads v as its
            // source.
            EXPECT_EQ(vlNaturalLog_F32_InPlace_Table[level()](v.data(), 800), c.want);
        }
    }
}

// Within 6 units in the last place of the exact logarithm for positive normals,
// over every length (the fast path starts at 32 elements) and alignment, the
// in-place and source-to-destination forms alike.
TEST_P(RealMath, LogAccuracyEveryLengthAndAlignment) {
    const int L = level();
    Rng rng(6);
    for (long long n : vltest::TestLengths({256, 512}, 70)) {
        for (size_t off : {0, 4, 8, 2}) {
            for (size_t dOff : {off, (off + 8) % 16}) {
                GuardedBuffer sb(n * 4, off, 1), db(n * 4, dOff, 2);
                std::vector<F32> x(n);
                for (long long i = 0; i < n; ++i) x[i] = rng.Float(-126, 127, false);
                std::memcpy(sb.data(), x.data(), n * 4);
                ASSERT_EQ(vlNaturalLog_F32_Table[L](sb.as<F32>(), db.as<F32>(), static_cast<int>(n)), VL_OK);
                // This overwrites the source with its own logarithms, so it has to follow the
                // two-buffer call. Both results are then checked against the values kept in x.
                ASSERT_EQ(vlNaturalLog_F32_InPlace_Table[L](sb.as<F32>(), static_cast<int>(n)), VL_OK);
                for (long long i = 0; i < n; ++i) {
                    const F32 want = static_cast<F32>(std::log(static_cast<double>(x[i])));
                    const F32 got = vltest::Bits<F32>(db.as<F32>() + i);
                    const F32 gotIn = vltest::Bits<F32>(sb.as<F32>() + i);
                    // The generic level must equal the double-precision logarithm rounded to
                    // float, hence a bound of zero. The other levels may differ by up to 6 units.
                    const int64_t bound = L == 0 ? 0 : 6;
                    ASSERT_LE(vltest::UlpDistance(got, want), bound) << x[i] << " n " << n << " i " << i;
                    ASSERT_LE(vltest::UlpDistance(gotIn, want), bound) << x[i] << " n " << n << " i " << i;
                }
                ASSERT_TRUE(db.GuardsIntact());
                ASSERT_TRUE(sb.GuardsIntact());
            }
        }
    }
}

// Near 1 (where the logarithm is small) and over every exponent.
TEST_P(RealMath, LogDenseSweepWithinBound) {
    std::vector<F32> x;
    // These patterns run from 0.9375 to just below 1.0625. The logarithm passes through zero
    // there, so a small absolute error is many units in the last place.
    for (U32 b = 0x3F700000U; b < 0x3F880000U; b += 7) x.push_back(F32FromBits(b));
    for (U32 b = 0x00800000U; b < 0x7F800000U; b += 0x3FF1U) x.push_back(F32FromBits(b));
    std::vector<F32> r = x;
    ASSERT_EQ(vlNaturalLog_F32_InPlace_Table[level()](r.data(), static_cast<int>(r.size())), VL_OK);
    int64_t worst = 0;
    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max(worst, vltest::UlpDistance(r[i], static_cast<F32>(std::log(static_cast<double>(x[i])))));
    EXPECT_LE(worst, level() == 0 ? 0 : 6);
}

// The fast path begins at 32 elements, so the two lengths take different paths over the same
// values. Their results may differ by at most one unit; element 31 exists only in the longer run
// and is not compared.
TEST_P(RealMath, Log31And32ElementsAgree) {
    std::vector<F32> x(32);
    for (int i = 0; i < 32; ++i) x[i] = 0.37f + 1.91f * static_cast<F32>(i);
    std::vector<F32> a = x, b(x.begin(), x.end() - 1);
    ASSERT_EQ(vlNaturalLog_F32_InPlace_Table[level()](a.data(), 32), VL_OK);
    ASSERT_EQ(vlNaturalLog_F32_InPlace_Table[level()](b.data(), 31), VL_OK);
    for (int i = 0; i < 31; ++i) EXPECT_LE(vltest::UlpDistance(a[i], b[i]), 1) << i;
}

VL_INSTANTIATE_LEVELS(RealMath);

TEST(RealMathDispatch, EntryPointsRunTheActiveLevel) {
    // The exact comparisons below rely on the generic level, whose square root and logarithm are
    // correctly rounded. A test that left another level active is caught here first.
    ASSERT_EQ(vlActiveCpuVariant, VL_CPU_GENERIC);
    F32 x[2] = {-4.0f, 9.0f}, y[2];
    EXPECT_EQ(vlAbs_F32(x, y, 2), VL_OK);
    EXPECT_EQ(y[0], 4.0f);
    // y already holds the absolute values {4, 9} from the call above, so squaring in place gives
    // 16 in the first element.
    EXPECT_EQ(vlSquare_F32_InPlace(y, 2), VL_OK);
    EXPECT_EQ(y[0], 16.0f);
    // The source still holds -4, so the call warns, and the root of 9 in the second element is
    // written all the same.
    EXPECT_EQ(vlSqrt_F32(x, y, 2), VL_WARN_SQRT_NEGATIVE);
    EXPECT_EQ(y[1], 3.0f);
    F32 e[1] = {1.0f};
    EXPECT_EQ(vlNaturalLog_F32_InPlace(e, 1), VL_OK);
    EXPECT_EQ(e[0], 0.0f);
    F64 d[1] = {-2.5};
    EXPECT_EQ(vlAbs_F64_InPlace(d, 1), VL_OK);
    EXPECT_EQ(d[0], 2.5);
}

}  // namespace
