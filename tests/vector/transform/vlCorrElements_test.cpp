// Element kernels of the correlation group at every level: products into a
// third array and the complex sum, against scalar definitions of each level's
// rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlTransform.h"

namespace {

using vltest::F32Bits;
using vltest::GuardedBuffer;

// The generic product: exact double products, one rounding of each part.
CF32 ProductGeneric(CF32 a, CF32 b) {
    return CF32{static_cast<F32>(static_cast<double>(a.re) * b.re - static_cast<double>(a.im) * b.im),
                static_cast<F32>(static_cast<double>(a.re) * b.im + static_cast<double>(a.im) * b.re)};
}

// The SIMD product: each product rounded to single, then the sum rounded.
CF32 ProductSingle(CF32 a, CF32 b) {
    const F32 rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
    return CF32{rr - ii, ri + ir};
}

template <typename T>
T At(const GuardedBuffer& b, size_t i) {
    T v;
    std::memcpy(&v, b.data() + sizeof(T) * i, sizeof v);
    return v;
}

template <typename T>
void Fill(GuardedBuffer& b, const std::vector<T>& v) {
    std::memcpy(b.data(), v.data(), sizeof(T) * v.size());
}

std::vector<F32> RandomFloats(size_t n, unsigned seed) {
    const auto c = ffttest::RandomSignal((n + 1) / 2, seed);
    std::vector<F32> f(n);
    std::memcpy(f.data(), c.data(), sizeof(F32) * n);
    return f;
}

class CorrElements : public vltest::LevelTest {};

TEST_P(CorrElements, ComplexProductAtEveryLengthAndAlignment) {
    const auto mul = vlMultiply_CF32_Table[level()];
    const auto expect = level() == VL_CPU_GENERIC ? ProductGeneric : ProductSingle;
    // Destinations 8-byte aligned on and off a 16-byte boundary, and not 8-byte
    // aligned at all (unaligned stores); sources aligned or not.
    const size_t offsets[][3] = {{0, 0, 0}, {0, 0, 8}, {8, 8, 8}, {4, 12, 0}, {0, 4, 4}, {12, 8, 3}, {1, 2, 0}};
    for (long long len : vltest::TestLengths({257, 1024}, 40)) {
        const size_t n = static_cast<size_t>(len);
        const auto a = ffttest::RandomSignal(n, 1), b = ffttest::RandomSignal(n, 2);
        for (const auto& off : offsets) {
            GuardedBuffer s1(n * 8, off[0], 1), s2(n * 8, off[1], 2), d(n * 8, off[2], 3);
            Fill(s1, a);
            Fill(s2, b);
            ASSERT_EQ(mul(s1.as<CF32>(), s2.as<CF32>(), d.as<CF32>(), static_cast<int>(len)), VL_OK);
            ASSERT_TRUE(d.GuardsIntact());
            ASSERT_EQ(std::memcmp(s1.data(), a.data(), n * 8), 0);
            for (size_t i = 0; i < n; ++i) {
                const CF32 got = At<CF32>(d, i), want = expect(a[i], b[i]);
                ASSERT_EQ(F32Bits(got.re), F32Bits(want.re)) << "len " << len << ", element " << i;
                ASSERT_EQ(F32Bits(got.im), F32Bits(want.im)) << "len " << len << ", element " << i;
            }
        }
    }
}

// Past 65536 elements the SSE kernel streams to an aligned destination; the
// SSE3 kernel streams whenever all three arrays are aligned.
TEST_P(CorrElements, ComplexProductOfLargeArrays) {
    const auto mul = vlMultiply_CF32_Table[level()];
    const auto expect = level() == VL_CPU_GENERIC ? ProductGeneric : ProductSingle;
    const size_t n = 65536 + 4 + 7;
    const auto a = ffttest::RandomSignal(n, 3), b = ffttest::RandomSignal(n, 4);
    for (size_t off : {0, 8, 4}) {
        GuardedBuffer s1(n * 8, 0, 1), s2(n * 8, off, 2), d(n * 8, off, 3);
        Fill(s1, a);
        Fill(s2, b);
        ASSERT_EQ(mul(s1.as<CF32>(), s2.as<CF32>(), d.as<CF32>(), static_cast<int>(n)), VL_OK);
        ASSERT_TRUE(d.GuardsIntact());
        for (size_t i = 0; i < n; ++i) {
            const CF32 got = At<CF32>(d, i), want = expect(a[i], b[i]);
            ASSERT_TRUE(F32Bits(got.re) == F32Bits(want.re) && F32Bits(got.im) == F32Bits(want.im)) << i;
        }
    }
}

// Each element's factors are read before its product is stored, so the product
// may replace either factor.
TEST_P(CorrElements, ComplexProductInPlace) {
    const auto mul = vlMultiply_CF32_Table[level()];
    const auto expect = level() == VL_CPU_GENERIC ? ProductGeneric : ProductSingle;
    for (int len : {1, 4, 5, 6, 33}) {
        const auto a = ffttest::RandomSignal(static_cast<size_t>(len), 5);
        const auto b = ffttest::RandomSignal(static_cast<size_t>(len), 6);
        auto x = a, y = b;
        ASSERT_EQ(mul(x.data(), b.data(), x.data(), len), VL_OK);
        ASSERT_EQ(mul(a.data(), y.data(), y.data(), len), VL_OK);
        for (size_t i = 0; i < a.size(); ++i) {
            const CF32 want = expect(a[i], b[i]);
            EXPECT_EQ(F32Bits(x[i].re), F32Bits(want.re));
            EXPECT_EQ(F32Bits(x[i].im), F32Bits(want.im));
            EXPECT_EQ(F32Bits(y[i].re), F32Bits(want.re));
            EXPECT_EQ(F32Bits(y[i].im), F32Bits(want.im));
        }
    }
}

TEST_P(CorrElements, RealProductIsTheSameAtEveryLevel) {
    const auto mul = vlMultiply_F32_Table[level()];
    for (long long len : vltest::TestLengths({}, 40)) {
        const size_t n = static_cast<size_t>(len);
        const auto a = RandomFloats(n, 7), b = RandomFloats(n, 8);
        for (size_t off = 0; off < 16; off += 3) {
            GuardedBuffer s1(n * 4, off, 1), s2(n * 4, (off * 5) % 16, 2), d(n * 4, (off * 7) % 16, 3);
            Fill(s1, a);
            Fill(s2, b);
            ASSERT_EQ(mul(s1.as<F32>(), s2.as<F32>(), d.as<F32>(), static_cast<int>(len)), VL_OK);
            ASSERT_TRUE(d.GuardsIntact());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(F32Bits(At<F32>(d, i)), F32Bits(a[i] * b[i])) << "len " << len << ", element " << i;
        }
    }
}

TEST_P(CorrElements, SumOfOneElementIsTheElement) {
    const auto sum = vlSum_CF32_Table[level()];
    for (size_t off : {0, 4, 8, 12, 1}) {
        GuardedBuffer s(8, off, 1);
        const CF32 x{-3.25e-7f, 6.5e12f};
        std::memcpy(s.data(), &x, 8);
        for (int hint : {VL_HINT_DEFAULT, VL_HINT_SPEED, VL_HINT_PRECISION}) {
            CF32 r{0, 0};
            ASSERT_EQ(sum(s.as<CF32>(), 1, &r, hint), VL_OK);
            EXPECT_EQ(F32Bits(r.re), F32Bits(x.re));
            EXPECT_EQ(F32Bits(r.im), F32Bits(x.im));
        }
    }
}

// The order of the additions is visible with large magnitudes in double:
// 2^60 + 1 loses the 1. The generic level adds in index order; the SIMD levels
// keep four running sums, combine (s0 + s2) + (s1 + s3), then add the fifth.
TEST_P(CorrElements, SumOrderOfEachLevel) {
    const auto sum = vlSum_CF32_Table[level()];
    const F32 big = 0x1p60f;
    const std::vector<CF32> x = {{big, -big}, {1, 2}, {-big, big}, {1, 2}, {0.5f, 0.25f}};
    CF32 r;
    ASSERT_EQ(sum(x.data(), 5, &r, VL_HINT_PRECISION), VL_OK);
    if (level() == VL_CPU_GENERIC) {
        EXPECT_EQ(r.re, 1.5f);   // ((big + 1) - big) + 1 + 0.5
        EXPECT_EQ(r.im, 2.25f);  // ((-big + 2) + big) + 2 + 0.25
    } else {
        EXPECT_EQ(r.re, 2.5f);  // (big - big) + (1 + 1), then 0.5
        EXPECT_EQ(r.im, 4.25f);
    }
    // The generic level ignores the hint.
    CF32 fast, deflt;
    ASSERT_EQ(sum(x.data(), 5, &fast, VL_HINT_SPEED), VL_OK);
    ASSERT_EQ(sum(x.data(), 5, &deflt, VL_HINT_DEFAULT), VL_OK);
    EXPECT_EQ(F32Bits(deflt.re), F32Bits(r.re));
    if (level() == VL_CPU_GENERIC) {
        EXPECT_EQ(F32Bits(fast.re), F32Bits(r.re));
    }
}

// The fast kernel takes leading floats alone up to an aligned address, so the
// parity of what follows depends on the start; blocks hold 32768 floats.
TEST_P(CorrElements, FastAndPreciseSumsAgree) {
    const auto sum = vlSum_CF32_Table[level()];
    for (size_t n : {2, 3, 7, 8, 9, 31, 100, 16383, 16385, 40000}) {
        // Integer parts: every partial sum is exact, so both kernels must give
        // the exact totals, with real and imaginary parts kept apart.
        std::vector<CF32> ints(n);
        double sumRe = 0, sumIm = 0;
        for (size_t i = 0; i < n; ++i) {
            ints[i] = CF32{static_cast<F32>(i % 5) + 1.0f, 100.0f + static_cast<F32>(i % 3)};
            sumRe += ints[i].re;
            sumIm += ints[i].im;
        }
        const auto rnd = ffttest::RandomSignal(n, static_cast<unsigned>(n));
        double rndRe = 0, rndIm = 0, absSum = 0;
        for (const CF32& v : rnd) {
            rndRe += v.re;
            rndIm += v.im;
            absSum += std::fabs(v.re) + std::fabs(v.im);
        }
        for (size_t off : {0, 4, 8, 12, 1, 2, 3, 5}) {
            GuardedBuffer a(n * 8, off, 1), b(n * 8, off, 2);
            Fill(a, ints);
            Fill(b, rnd);
            for (int hint : {VL_HINT_SPEED, VL_HINT_PRECISION}) {
                SCOPED_TRACE(testing::Message() << "n " << n << ", offset " << off << ", hint " << hint);
                CF32 r;
                ASSERT_EQ(sum(a.as<CF32>(), static_cast<int>(n), &r, hint), VL_OK);
                EXPECT_EQ(r.re, static_cast<F32>(sumRe));
                EXPECT_EQ(r.im, static_cast<F32>(sumIm));
                ASSERT_EQ(sum(b.as<CF32>(), static_cast<int>(n), &r, hint), VL_OK);
                const double tol = 1e-6 * absSum + 1e-6;
                EXPECT_NEAR(r.re, rndRe, tol);
                EXPECT_NEAR(r.im, rndIm, tol);
            }
        }
    }
}

TEST_P(CorrElements, ArgumentChecksWriteNothing) {
    const auto mulC = vlMultiply_CF32_Table[level()];
    const auto mulF = vlMultiply_F32_Table[level()];
    const auto sum = vlSum_CF32_Table[level()];
    const std::vector<CF32> c(4, CF32{1, 2});
    const std::vector<F32> f(4, 3.0f);
    GuardedBuffer dst(32, 0, 7);
    CF32* dc = dst.as<CF32>();
    F32* df = dst.as<F32>();
    const vlStatus nul = VL_ERR_NULL_POINTER, bad = VL_ERR_BAD_LENGTH;
    EXPECT_EQ(mulC(nullptr, c.data(), dc, 4), nul);
    EXPECT_EQ(mulC(c.data(), nullptr, dc, 4), nul);
    EXPECT_EQ(mulC(c.data(), c.data(), nullptr, 4), nul);
    EXPECT_EQ(mulC(nullptr, c.data(), dc, 0), nul);
    EXPECT_EQ(mulC(c.data(), c.data(), dc, 0), bad);
    EXPECT_EQ(mulC(c.data(), c.data(), dc, -1), bad);
    EXPECT_EQ(mulF(nullptr, f.data(), df, 4), nul);
    EXPECT_EQ(mulF(f.data(), nullptr, df, 4), nul);
    EXPECT_EQ(mulF(f.data(), f.data(), nullptr, 4), nul);
    EXPECT_EQ(mulF(f.data(), f.data(), df, 0), bad);
    EXPECT_EQ(mulF(f.data(), f.data(), df, -7), bad);
    EXPECT_EQ(sum(nullptr, 4, dc, VL_HINT_PRECISION), nul);
    EXPECT_EQ(sum(c.data(), 4, nullptr, VL_HINT_PRECISION), nul);
    EXPECT_EQ(sum(nullptr, 0, dc, VL_HINT_SPEED), nul);
    EXPECT_EQ(sum(c.data(), 0, dc, VL_HINT_SPEED), bad);
    EXPECT_EQ(sum(c.data(), -4, dc, VL_HINT_PRECISION), bad);
    EXPECT_TRUE(dst.Unchanged());
}

VL_INSTANTIATE_LEVELS(CorrElements);

TEST(CorrElementsTables, OneRealProductServesTheSse2AndLaterSlots) {
    EXPECT_EQ(vlMultiply_F32_Table[VL_CPU_SSE3], vlMultiply_F32_Table[VL_CPU_SSE2]);
    EXPECT_EQ(vlMultiply_F32_Table[VL_CPU_SSSE3], vlMultiply_F32_Table[VL_CPU_SSE2]);
    EXPECT_NE(vlMultiply_F32_Table[VL_CPU_SSE], vlMultiply_F32_Table[VL_CPU_SSE2]);
    const std::vector<F32> a = {1.5f, -2.0f}, b = {4.0f, 0.25f};
    std::vector<F32> d(2);
    ASSERT_EQ(vlMultiply_F32(a.data(), b.data(), d.data(), 2), VL_OK);
    EXPECT_EQ(d[0], 6.0f);
    EXPECT_EQ(d[1], -0.5f);
}

}  // namespace
