// Element-wise floating-point arithmetic at every level: argument checks, the
// values of every loop path (short, misaligned, aligned, streaming), special
// constants, and the level differences of the complex product and quotient.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "vector/FloatTestUtil.h"
#include "vector/VectorTestSupport.h"
#include "vector/vlArith.h"

namespace {

using vltest::F32Bits;
using vltest::F32FromBits;
using vltest::F64Bits;
using vltest::GuardedBuffer;
using vltest::Rng;

// level() is the index into every function table; index 0 is the generic code and 1 to 4 are SSE,
// SSE2, SSE3 and SSSE3.
class Arith : public vltest::LevelTest {};

// A NaN compares unequal to itself, so results that may hold one are checked with isnan or by
// their bits.
const F32 kNaN = std::numeric_limits<F32>::quiet_NaN();
const F32 kInf = std::numeric_limits<F32>::infinity();

// ---------------------------------------------------------------------------
// Argument checks

TEST_P(Arith, ChecksComeFirstAndWriteNothing) {
    const int L = level();
    // Each buffer is viewed as every element type in turn. 64 bytes hold 16 floats or 8 doubles or
    // complex numbers, enough for the length of 4 used in the null checks.
    GuardedBuffer a(64, 3), b(64, 5);
    F32* fa = a.as<F32>();
    F32* fb = b.as<F32>();
    F64* da = a.as<F64>();
    F64* db = b.as<F64>();
    CF32* ca = a.as<CF32>();
    CF32* cb = b.as<CF32>();
    struct Case {
        const char* name;
        // The flags replace one pointer by null, so a single loop can drive functions with
        // different element types. Constant forms have no source and ignore the first flag.
        std::function<vlStatus(bool nullSrc, bool nullDst, int len)> call;
        // Tells which error wins when the destination is null and the length is zero at once: true
        // for the complex sum and difference, false for the rest.
        bool lengthFirst;
        bool hasSource = true;
    };
    const std::vector<Case> cases = {
        {"Add_F32", [&](bool s, bool d, int n) { return vlAdd_F32_InPlace_Table[L](s ? nullptr : fa, d ? nullptr : fb, n); }, false},
        {"Subtract_F32", [&](bool s, bool d, int n) { return vlSubtract_F32_InPlace_Table[L](s ? nullptr : fa, d ? nullptr : fb, n); }, false},
        {"Multiply_F32", [&](bool s, bool d, int n) { return vlMultiply_F32_InPlace_Table[L](s ? nullptr : fa, d ? nullptr : fb, n); }, false},
        {"Add_F64", [&](bool s, bool d, int n) { return vlAdd_F64_InPlace_Table[L](s ? nullptr : da, d ? nullptr : db, n); }, false},
        {"Subtract_F64", [&](bool s, bool d, int n) { return vlSubtract_F64_InPlace_Table[L](s ? nullptr : da, d ? nullptr : db, n); }, false},
        {"Add_CF32", [&](bool s, bool d, int n) { return vlAdd_CF32_InPlace_Table[L](s ? nullptr : ca, d ? nullptr : cb, n); }, true},
        {"Subtract_CF32", [&](bool s, bool d, int n) { return vlSubtract_CF32_InPlace_Table[L](s ? nullptr : ca, d ? nullptr : cb, n); }, true},
        {"Multiply_CF32", [&](bool s, bool d, int n) { return vlMultiply_CF32_InPlace_Table[L](s ? nullptr : ca, d ? nullptr : cb, n); }, false},
        {"Divide_CF32_InPlace", [&](bool s, bool d, int n) { return vlDivide_CF32_InPlace_Table[L](s ? nullptr : ca, d ? nullptr : cb, n); }, false},
        {"AddConst_F32", [&](bool, bool d, int n) { return vlAddConst_F32_InPlace_Table[L](2.0f, d ? nullptr : fb, n); }, false, false},
        {"AddConst_F64", [&](bool, bool d, int n) { return vlAddConst_F64_InPlace_Table[L](2.0, d ? nullptr : db, n); }, false, false},
        {"MultiplyConst_F32", [&](bool, bool d, int n) { return vlMultiplyConst_F32_InPlace_Table[L](0.0f, d ? nullptr : fb, n); }, false, false},
        {"MultiplyConst_F64", [&](bool, bool d, int n) { return vlMultiplyConst_F64_InPlace_Table[L](0.0, d ? nullptr : db, n); }, false, false},
        {"MultiplyConst_CF32", [&](bool, bool d, int n) { return vlMultiplyConst_CF32_InPlace_Table[L](1.0f, 2.0f, d ? nullptr : cb, n); }, false, false},
        {"AddScaled_I32", [&](bool s, bool d, int n) { return vlAddScaled_I32_InPlace_Table[L](s ? nullptr : a.as<I32>(), d ? nullptr : b.as<I32>(), n, 0); }, false},
        {"AddConstScaled_I32", [&](bool, bool d, int n) { return vlAddConstScaled_I32_InPlace_Table[L](5, d ? nullptr : b.as<I32>(), n, 40); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(false, true, 4), VL_ERR_NULL_POINTER);
        if (c.hasSource) {
            EXPECT_EQ(c.call(true, false, 4), VL_ERR_NULL_POINTER);
        }
        EXPECT_EQ(c.call(false, false, 0), VL_ERR_BAD_LENGTH);
        EXPECT_EQ(c.call(false, false, -5), VL_ERR_BAD_LENGTH);
        // Two faults in one call expose the order of the checks. A caller sees a different status
        // depending on the function, so reordering the checks in a kernel changes its behaviour.
        EXPECT_EQ(c.call(false, true, 0), c.lengthFirst ? VL_ERR_BAD_LENGTH : VL_ERR_NULL_POINTER);
        // The buffers are not reset between cases, so the trace name of the first failing case
        // points to the function that wrote.
        EXPECT_TRUE(a.Unchanged());
        EXPECT_TRUE(b.Unchanged());
    }
    using DivFn = vlStatus (*)(const CF32*, const CF32*, CF32*, int);
    // The out-of-place quotient is reached through its per-level functions, listed in level order
    // so that level() can index them. The arguments are divisor, dividend, destination and length.
    const DivFn divide[5] = {vlDivide_CF32_Generic, vlDivide_CF32_SSE, vlDivide_CF32_SSE2, vlDivide_CF32_SSE3,
                             vlDivide_CF32_SSSE3};
    EXPECT_EQ(divide[L](nullptr, ca, cb, 2), VL_ERR_NULL_POINTER);
    EXPECT_EQ(divide[L](ca, nullptr, cb, 2), VL_ERR_NULL_POINTER);
    // Null destination together with length zero: the pointer error has to win here.
    EXPECT_EQ(divide[L](ca, ca, nullptr, 0), VL_ERR_NULL_POINTER);
    EXPECT_EQ(divide[L](ca, ca, cb, 0), VL_ERR_BAD_LENGTH);
    EXPECT_TRUE(b.Unchanged());
}

// ---------------------------------------------------------------------------
// Real array operations: one IEEE operation per element at every level, over
// short lengths and every alignment of both arrays.

struct RealOp {
    const char* name;
    // The reference takes the destination value first, so the difference is d - s, whereas the
    // kernels take the source array first.
    F32 (*f)(F32 d, F32 s);
    // One table type serves all three operations, since they share the signature of the addition.
    const vlAdd_F32_InPlace_Fn* table;
};

TEST_P(Arith, RealF32ArraysEveryLengthAndAlignment) {
    const RealOp ops[] = {
        {"add", [](F32 d, F32 s) { return d + s; }, vlAdd_F32_InPlace_Table},
        {"subtract", [](F32 d, F32 s) { return d - s; }, vlSubtract_F32_InPlace_Table},
        {"multiply", [](F32 d, F32 s) { return d * s; }, vlMultiply_F32_InPlace_Table},
    };
    Rng rng(7);
    for (const RealOp& op : ops) {
        for (long long n : vltest::TestLengths({}, 40)) {
            // Offsets 4, 8 and 12 reach a 16-byte boundary after 3, 2 and 1 floats. Offset 2 never
            // does, so the kernel must cope with an unaligned destination throughout.
            for (size_t dOff : {0, 4, 8, 12, 2}) {
                for (size_t sOff : {0, 4, 8, 1}) {
                    GuardedBuffer sb(n * 4, sOff, 1), db(n * 4, dOff, 2);
                    std::vector<F32> s(n), d(n), want(n);
                    for (long long i = 0; i < n; ++i) {
                        s[i] = rng.Float(-20, 20);
                        d[i] = rng.Float(-20, 20);
                        // Each result is a single rounded operation, so the levels must agree bit
                        // for bit and no tolerance is needed.
                        want[i] = op.f(d[i], s[i]);
                    }
                    std::memcpy(sb.data(), s.data(), n * 4);
                    std::memcpy(db.data(), d.data(), n * 4);
                    ASSERT_EQ(op.table[level()](sb.as<F32>(), db.as<F32>(), static_cast<int>(n)), VL_OK);
                    std::vector<F32> got(n);
                    std::memcpy(got.data(), db.data(), n * 4);
                    ASSERT_TRUE(vltest::SameBits(got.data(), want.data(), n))
                        << op.name << " n=" << n << " dOff=" << dOff << " sOff=" << sOff;
                    ASSERT_TRUE(db.GuardsIntact());
                    // The source has to come through unmodified.
                    ASSERT_EQ(std::memcmp(sb.data(), s.data(), n * 4), 0);
                }
            }
        }
    }
}

TEST_P(Arith, RealF64AndComplexSumsEveryLengthAndAlignment) {
    Rng rng(8);
    for (long long n : vltest::TestLengths({}, 24)) {
        // For 8-byte elements, offset 8 is aligned after one element, while offset 4 stays
        // misaligned however many are stepped over.
        for (size_t dOff : {0, 8, 4}) {
            for (size_t sOff : {0, 8, 3}) {
                for (int sub = 0; sub < 2; ++sub) {
                    GuardedBuffer sb(n * 8, sOff, 1), db(n * 8, dOff, 2);
                    std::vector<F64> s(n), d(n), want(n);
                    for (long long i = 0; i < n; ++i) {
                        s[i] = rng.Uniform(-1e6, 1e6);
                        d[i] = rng.Uniform(-1e6, 1e6);
                        want[i] = sub ? d[i] - s[i] : d[i] + s[i];
                    }
                    std::memcpy(sb.data(), s.data(), n * 8);
                    std::memcpy(db.data(), d.data(), n * 8);
                    const auto fn = sub ? vlSubtract_F64_InPlace_Table[level()] : vlAdd_F64_InPlace_Table[level()];
                    ASSERT_EQ(fn(sb.as<F64>(), db.as<F64>(), static_cast<int>(n)), VL_OK);
                    ASSERT_EQ(std::memcmp(db.data(), want.data(), n * 8), 0) << "n=" << n << " sub=" << sub;
                    ASSERT_TRUE(db.GuardsIntact());

                    // The same bytes as complex numbers: both parts added or subtracted.
                    GuardedBuffer cs(n * 8, sOff, 3), cd(n * 8, dOff, 4);
                    // n complex numbers are 2n independent floats here, because a complex sum or
                    // difference never mixes the two parts.
                    std::vector<F32> fs(2 * n), fd(2 * n), fw(2 * n);
                    for (long long i = 0; i < 2 * n; ++i) {
                        fs[i] = rng.Float(-10, 10);
                        fd[i] = rng.Float(-10, 10);
                        fw[i] = sub ? fd[i] - fs[i] : fd[i] + fs[i];
                    }
                    std::memcpy(cs.data(), fs.data(), n * 8);
                    std::memcpy(cd.data(), fd.data(), n * 8);
                    const auto cfn = sub ? vlSubtract_CF32_InPlace_Table[level()] : vlAdd_CF32_InPlace_Table[level()];
                    ASSERT_EQ(cfn(cs.as<CF32>(), cd.as<CF32>(), static_cast<int>(n)), VL_OK);
                    std::vector<F32> got(2 * n);
                    std::memcpy(got.data(), cd.data(), n * 8);
                    ASSERT_TRUE(vltest::SameBits(got.data(), fw.data(), 2 * n));
                    ASSERT_TRUE(cd.GuardsIntact());
                }
            }
        }
    }
}

TEST_P(Arith, SourceMayBeTheDestination) {
    std::vector<F32> f(37);
    std::vector<F64> d(37);
    for (size_t i = 0; i < f.size(); ++i) {
        f[i] = static_cast<F32>(i) * 0.75f - 9.0f;
        d[i] = static_cast<F64>(i) * -1.5 + 3.0;
    }
    // Subtracting -0.0 from itself gives +0.0 in the default rounding mode, so the check below for
    // all-zero bits also covers the sign of this element.
    d[5] = -0.0;
    std::vector<F32> f0 = f;
    ASSERT_EQ(vlAdd_F32_InPlace_Table[level()](f.data(), f.data(), 37), VL_OK);
    // Doubling a float of this size is exact, so plain equality is enough. A kernel that stored an
    // element before reading it as source would fail here.
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i], 2 * f0[i]);
    ASSERT_EQ(vlSubtract_F64_InPlace_Table[level()](d.data(), d.data(), 37), VL_OK);
    for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(F64Bits(d[i]), 0U) << i;
}

// ---------------------------------------------------------------------------
// Constants

TEST_P(Arith, IdentityConstantsLeaveEveryBitAlone) {
    const int L = level();
    for (size_t off : {0, 4, 8}) {
        for (int n : {1, 7, 33}) {
            // The same bytes seen as floats and as doubles: -0, NaN, infinities
            // and ordinary values in both views.
            GuardedBuffer b(n * 8, off, 9);
            F32* f = b.as<F32>();
            const F32 v[4] = {-0.0f, kNaN, 5.0f, -kInf};
            for (int i = 0; i < 2 * n; ++i) std::memcpy(f + i, &v[i % 4], 4);
            F64* d = b.as<F64>();
            const F64 w[3] = {-0.0, std::nan(""), -7.5};
            // Only the even-numbered doubles are replaced; the odd ones keep the floats 5 and
            // -infinity. On little-endian x86 the upper halves of the doubles -0.0 and NaN read as
            // the floats -0.0 and NaN, so these values remain present in both views.
            for (int i = 0; i < n; i += 2) std::memcpy(d + i, &w[(i / 2) % 3], 8);
            const std::vector<U8> before(b.data(), b.data() + n * 8);
            // Real addition would not be neutral here: -0.0 + 0.0 is +0.0, which would clear the
            // sign bit. The zero constant therefore has to skip the arithmetic.
            EXPECT_EQ(vlAddConst_F32_InPlace_Table[L](0.0f, f, 2 * n), VL_OK);
            EXPECT_EQ(vlAddConst_F32_InPlace_Table[L](-0.0f, f, 2 * n), VL_OK);
            // A NaN constant also counts as "leave the array alone". Ordinary arithmetic would
            // turn every element into NaN.
            EXPECT_EQ(vlAddConst_F32_InPlace_Table[L](kNaN, f, 2 * n), VL_OK);
            EXPECT_EQ(vlMultiplyConst_F32_InPlace_Table[L](1.0f, f, 2 * n), VL_OK);
            EXPECT_EQ(vlMultiplyConst_F32_InPlace_Table[L](-kNaN, f, 2 * n), VL_OK);
            EXPECT_EQ(vlAddConst_F64_InPlace_Table[L](0.0, d, n), VL_OK);
            EXPECT_EQ(vlAddConst_F64_InPlace_Table[L](-0.0, d, n), VL_OK);
            EXPECT_EQ(vlAddConst_F64_InPlace_Table[L](std::nan(""), d, n), VL_OK);
            EXPECT_EQ(vlMultiplyConst_F64_InPlace_Table[L](1.0, d, n), VL_OK);
            EXPECT_EQ(vlMultiplyConst_F64_InPlace_Table[L](-std::nan(""), d, n), VL_OK);
            EXPECT_TRUE(b.GuardsIntact());
            // Nothing is restored between the calls, so one comparison at the end covers them all.
            EXPECT_EQ(std::memcmp(b.data(), before.data(), before.size()), 0) << "n " << n << " offset " << off;
        }
    }
}

TEST_P(Arith, MultiplyingByZeroClearsEveryElement) {
    const int L = level();
    for (F32 zero : {0.0f, -0.0f}) {
        for (int n : {1, 3, 11, 12, 40}) {
            for (size_t off : {0, 4, 2}) {
                // The buffer is sized for n doubles; the float part of the test uses only its
                // first half.
                GuardedBuffer b(n * 8, off, 4);
                F32* f = b.as<F32>();
                // IEEE multiplication by zero would keep NaN, turn infinities into NaN and give
                // -0.0 for -3 times +0.0. All-zero bits can therefore only come from a real clear.
                const F32 v[4] = {kNaN, -kInf, -3.0f, kInf};
                for (int i = 0; i < n; ++i) std::memcpy(f + i, &v[i % 4], 4);
                ASSERT_EQ(vlMultiplyConst_F32_InPlace_Table[L](zero, f, n), VL_OK);
                for (int i = 0; i < n; ++i) ASSERT_EQ(vltest::Bits<U32>(f + i), 0U) << i;
                ASSERT_TRUE(b.GuardsIntact());
                F64* d = b.as<F64>();
                for (int i = 0; i < n; ++i) {
                    const F64 x = i % 2 ? -std::numeric_limits<F64>::infinity() : std::nan("");
                    std::memcpy(d + i, &x, 8);
                }
                // The conversion keeps the sign of zero, so -0.0 is tried as a double constant as
                // well.
                ASSERT_EQ(vlMultiplyConst_F64_InPlace_Table[L](static_cast<F64>(zero), d, n), VL_OK);
                for (int i = 0; i < n; ++i) ASSERT_EQ(vltest::Bits<U64>(d + i), 0U) << i;
                ASSERT_TRUE(b.GuardsIntact());
            }
        }
    }
}

// Lengths around the data sizes where the constant loops switch to
// non-temporal prefetches or streaming stores, with an aligned and a misaligned
// start: the values stay those of the plain loop.
TEST_P(Arith, ConstantLoopsGiveTheSameValuesAcrossTheirThresholds) {
    const int L = level();
    Rng rng(11);
    // 131072 floats are 512 KiB and 262144 are 1 MiB. The neighbouring lengths add a few elements
    // so that blocks and tails on both sides of each size are run.
    const std::vector<long long> f32Lengths = {131071, 131072, 131080, 131081, 131083, 262144, 262152, 262155};
    for (long long n : f32Lengths) {
        for (size_t off : {0, 4}) {
            GuardedBuffer b(n * 4, off, 2);
            std::vector<F32> x(n), add(n), mul(n);
            for (long long i = 0; i < n; ++i) {
                x[i] = rng.Float(-8, 8);
                add[i] = x[i] + 1.25f;
                // The product is applied in place to the result of the addition, so its reference
                // starts from the rounded sum and the two calls must keep this order.
                mul[i] = (x[i] + 1.25f) * -3.5f;
            }
            std::memcpy(b.data(), x.data(), n * 4);
            ASSERT_EQ(vlAddConst_F32_InPlace_Table[L](1.25f, b.as<F32>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(std::memcmp(b.data(), add.data(), n * 4), 0) << n;
            ASSERT_EQ(vlMultiplyConst_F32_InPlace_Table[L](-3.5f, b.as<F32>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(std::memcmp(b.data(), mul.data(), n * 4), 0) << n;
            ASSERT_TRUE(b.GuardsIntact());
        }
    }
    // The same 512 KiB and 1 MiB sizes in doubles, each also with five extra elements.
    for (long long n : {65536LL, 65541LL, 131072LL, 131077LL}) {
        for (size_t off : {0, 8}) {
            GuardedBuffer b(n * 8, off, 2);
            std::vector<F64> x(n), want(n);
            for (long long i = 0; i < n; ++i) {
                x[i] = rng.Uniform(-100, 100);
                // Two roundings, one for the sum and one for the product, exactly as the two calls
                // below perform them.
                want[i] = (x[i] + 0.1) * 7.25;
            }
            std::memcpy(b.data(), x.data(), n * 8);
            ASSERT_EQ(vlAddConst_F64_InPlace_Table[L](0.1, b.as<F64>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(vlMultiplyConst_F64_InPlace_Table[L](7.25, b.as<F64>(), static_cast<int>(n)), VL_OK);
            ASSERT_EQ(std::memcmp(b.data(), want.data(), n * 8), 0) << n;
            ASSERT_TRUE(b.GuardsIntact());
        }
    }
}

// ---------------------------------------------------------------------------
// Complex products. SIMD levels round each of the four products to single
// precision and then the sum; the generic level rounds once from exact products.

CF32 ProductSingle(CF32 d, CF32 s) {
    // Every product is stored as a float before the parts are combined, which gives the SIMD
    // rounding. For (1, 2) times (3, -1) the products are 3, -2, -1 and 6, and the result is (5,
    // 5).
    const F32 a = d.re * s.re, b = d.im * s.im, c = d.re * s.im, e = d.im * s.re;
    return CF32{a - b, c + e};
}

CF32 ProductExact(CF32 d, CF32 s) {
    // The product of two 24-bit significands needs at most 48 bits and so is exact in a double.
    // The parts are combined in double precision and narrowed to single only at the end.
    const double re = static_cast<double>(d.re) * s.re - static_cast<double>(d.im) * s.im;
    const double im = static_cast<double>(d.re) * s.im + static_cast<double>(d.im) * s.re;
    return CF32{static_cast<F32>(re), static_cast<F32>(im)};
}

::testing::AssertionResult SameComplex(const CF32* got, const CF32* want, size_t n) {
    return vltest::SameBits(reinterpret_cast<const F32*>(got), reinterpret_cast<const F32*>(want), 2 * n);
}

TEST_P(Arith, ComplexProductEveryLengthAndAlignment) {
    Rng rng(12);
    for (long long n : vltest::TestLengths({}, 24)) {
        // A destination at offset 8 is aligned after one complex number; at 4 or 1 it never
        // becomes aligned.
        for (size_t dOff : {0, 8, 4, 1}) {
            for (size_t sOff : {0, 8, 4}) {
                GuardedBuffer sb(n * 8, sOff, 1), db(n * 8, dOff, 2);
                std::vector<CF32> s(n), d(n), want(n);
                for (long long i = 0; i < n; ++i) {
                    s[i] = CF32{rng.Float(-10, 10), rng.Float(-10, 10)};
                    d[i] = CF32{rng.Float(-10, 10), rng.Float(-10, 10)};
                    // The two references can differ in the last bits, above all when a part
                    // cancels, so the bit comparison needs the one that belongs to the level.
                    want[i] = level() == 0 ? ProductExact(d[i], s[i]) : ProductSingle(d[i], s[i]);
                }
                std::memcpy(sb.data(), s.data(), n * 8);
                std::memcpy(db.data(), d.data(), n * 8);
                ASSERT_EQ(vlMultiply_CF32_InPlace_Table[level()](sb.as<CF32>(), db.as<CF32>(), static_cast<int>(n)), VL_OK);
                std::vector<CF32> got(n);
                std::memcpy(got.data(), db.data(), n * 8);
                ASSERT_TRUE(SameComplex(got.data(), want.data(), n)) << "n=" << n << " dOff=" << dOff << " sOff=" << sOff;
                ASSERT_TRUE(db.GuardsIntact());
            }
        }
    }
}

// A part whose two products have opposite signs (so their difference adds
// magnitudes) is within one unit in the last place of the generic level; a part
// whose products cancel is within a rounding of each product.
TEST_P(Arith, ComplexProductAgreesWithGeneric) {
    Rng rng(13);
    const int n = 4099;
    std::vector<CF32> s(n), d(n), g(n);
    for (int i = 0; i < n; ++i) {
        d[i] = CF32{rng.Float(-30, 30), rng.Float(-30, 30)};
        s[i] = CF32{rng.Float(-30, 30), rng.Float(-30, 30)};
        g[i] = d[i];
    }
    // The kernels overwrite their destination, so the original factors are kept for the error
    // bounds below.
    const std::vector<CF32> d0 = d;
    ASSERT_EQ(vlMultiply_CF32_InPlace_Generic(s.data(), g.data(), n), VL_OK);
    ASSERT_EQ(vlMultiply_CF32_InPlace_Table[level()](s.data(), d.data(), n), VL_OK);
    int oneUlpParts = 0;
    for (int i = 0; i < n; ++i) {
        // The second term of the real part is already negated, so each part is the plain sum of
        // its pair: p[0] + p[1] is real and p[2] + p[3] imaginary.
        const double p[4] = {static_cast<double>(d0[i].re) * s[i].re, -static_cast<double>(d0[i].im) * s[i].im,
                             static_cast<double>(d0[i].re) * s[i].im, static_cast<double>(d0[i].im) * s[i].re};
        const F32 got[2] = {d[i].re, d[i].im}, gen[2] = {g[i].re, g[i].im};
        for (int part = 0; part < 2; ++part) {
            const double t1 = p[2 * part], t2 = p[2 * part + 1];
            // Terms of equal sign cannot cancel, so the rounding errors of the products stay small
            // relative to the result.
            if ((t1 >= 0) == (t2 >= 0)) {
                ++oneUlpParts;
                ASSERT_LE(vltest::UlpDistance(got[part], gen[part]), 1) << i << " part " << part;
            } else {
                // After cancellation the result can be tiny while the errors still have the size
                // of the products, so the bound scales with the sum of the term magnitudes instead
                // of the result.
                ASSERT_LE(std::fabs(got[part] - (t1 + t2)), 0x1p-23 * (std::fabs(t1) + std::fabs(t2)))
                    << i << " part " << part;
            }
        }
    }
    // Random signs put about half of the 2n parts, roughly n, into the strict branch. The check
    // makes sure that branch was really exercised.
    EXPECT_GT(oneUlpParts, n / 2);
}

TEST_P(Arith, ComplexConstantProduct) {
    const int L = level();
    Rng rng(14);
    // Streaming stores start above 32768 (SSE, SSE2) or 65536 (SSE3, SSSE3)
    // blocks of two after the alignment step: 65538 and 131074 elements are the
    // first lengths that stream from an aligned start, one more from 8 mod 16.
    for (long long n : vltest::TestLengths({65538, 131074}, 20)) {
        for (size_t off : {0, 8, 4}) {
            // The long arrays are run only from offsets 0 and 8, the two that can reach 16-byte
            // alignment in steps of 8 bytes.
            if (n > 100 && off == 4) continue;
            GuardedBuffer b(n * 8, off, 3);
            std::vector<CF32> x(n), want(n);
            const CF32 c{1.5f, -0.3f};
            for (long long i = 0; i < n; ++i) {
                x[i] = CF32{rng.Float(-5, 5), rng.Float(-5, 5)};
                // The constant acts as the source factor; because it is the same for every
                // element, only the rounding differs between levels.
                want[i] = L == 0 ? ProductExact(x[i], c) : ProductSingle(x[i], c);
            }
            std::memcpy(b.data(), x.data(), n * 8);
            ASSERT_EQ(vlMultiplyConst_CF32_InPlace_Table[L](c.re, c.im, b.as<CF32>(), static_cast<int>(n)), VL_OK);
            std::vector<CF32> got(n);
            std::memcpy(got.data(), b.data(), n * 8);
            ASSERT_TRUE(SameComplex(got.data(), want.data(), n)) << "n=" << n << " off=" << off;
            ASSERT_TRUE(b.GuardsIntact());
        }
    }
    // (2, 0) doubles both parts; there are no special constants, so an infinite
    // imaginary part times the zero imaginary constant gives a NaN real part.
    CF32 v[3] = {{1.5f, -2.0f}, {0.0f, kInf}, {3.0f, 4.0f}};
    // Three elements make an odd length, so at least one is handled outside a block of two.
    ASSERT_EQ(vlMultiplyConst_CF32_InPlace_Table[L](2.0f, 0.0f, v, 3), VL_OK);
    EXPECT_EQ(v[0].re, 3.0f);
    EXPECT_EQ(v[0].im, -4.0f);
    EXPECT_TRUE(std::isnan(v[1].re));
    EXPECT_EQ(v[1].im, kInf);
    EXPECT_EQ(v[2].re, 6.0f);
    EXPECT_EQ(v[2].im, 8.0f);
}

// ---------------------------------------------------------------------------
// Complex quotients

using DivFn = vlStatus (*)(const CF32*, const CF32*, CF32*, int);
// Same order as level(). The first argument is the divisor and the second the dividend, so the
// result is second / first.
const DivFn kDivide[5] = {vlDivide_CF32_Generic, vlDivide_CF32_SSE, vlDivide_CF32_SSE2, vlDivide_CF32_SSE3,
                          vlDivide_CF32_SSSE3};

TEST_P(Arith, QuotientAccuracyEveryLengthAndAlignment) {
    Rng rng(15);
    for (long long n : vltest::TestLengths({}, 21)) {
        for (size_t dOff : {0, 8, 4}) {
            // Divisor and dividend start at offsets 0 and 8, so they are never aligned to 16 bytes
            // at the same element.
            GuardedBuffer ab(n * 8, 0, 1), bb(n * 8, 8, 2), db(n * 8, dOff, 3);
            std::vector<CF32> a(n), b(n);
            for (long long i = 0; i < n; ++i) {
                a[i] = CF32{rng.Float(-10, 10), rng.Float(-10, 10)};
                b[i] = CF32{rng.Float(-10, 10), rng.Float(-10, 10)};
            }
            std::memcpy(ab.data(), a.data(), n * 8);
            std::memcpy(bb.data(), b.data(), n * 8);
            ASSERT_EQ(kDivide[level()](ab.as<CF32>(), bb.as<CF32>(), db.as<CF32>(), static_cast<int>(n)), VL_OK);
            std::vector<CF32> got(n);
            std::memcpy(got.data(), db.data(), n * 8);
            for (long long i = 0; i < n; ++i) {
                // The reference multiplies the dividend by the conjugate of the divisor and
                // divides by the squared magnitude. For (4, -3) / (2, 1), D is 5, the real part is
                // (8 - 3) / 5 = 1 and the imaginary part (-6 - 4) / 5 = -2.
                const double D = static_cast<double>(a[i].re) * a[i].re + static_cast<double>(a[i].im) * a[i].im;
                const double re = (static_cast<double>(b[i].re) * a[i].re + static_cast<double>(b[i].im) * a[i].im) / D;
                const double im = (static_cast<double>(b[i].im) * a[i].re - static_cast<double>(b[i].re) * a[i].im) / D;
                // One part of a quotient can cancel to almost nothing while its error still
                // follows the size of the whole quotient, hence a tolerance based on the
                // magnitude.
                const double mag = std::sqrt(re * re + im * im);
                // Generic: each part within one rounding of the exact quotient part;
                // SIMD: single-precision numerators and a refined reciprocal,
                // within a few units of the quotient's magnitude.
                const double tol = level() == 0 ? 0x1p-23 * std::fabs(re) + 0x1p-40 * mag : 0x1p-20 * mag;
                // The extra 2^-24 term allows for rounding the result to single precision.
                ASSERT_LE(std::fabs(got[i].re - re), tol + 0x1p-24 * std::fabs(re)) << i;
                // The generic tolerance in tol was built from the real part, so the imaginary part
                // needs its own; the SIMD one depends only on the magnitude and is shared.
                ASSERT_LE(std::fabs(got[i].im - im), (level() == 0 ? 0x1p-23 * std::fabs(im) + 0x1p-40 * mag : tol) + 0x1p-24 * std::fabs(im)) << i;
            }
            ASSERT_TRUE(db.GuardsIntact());
            // In place and into the divisor's array: the same values.
            std::vector<CF32> inPlace = b, intoDivisor = a;
            ASSERT_EQ(vlDivide_CF32_InPlace_Table[level()](a.data(), inPlace.data(), static_cast<int>(n)), VL_OK);
            // The destination is also the divisor, so a kernel must load both operands of a block
            // before it stores any of its results.
            ASSERT_EQ(kDivide[level()](intoDivisor.data(), b.data(), intoDivisor.data(), static_cast<int>(n)), VL_OK);
            ASSERT_TRUE(SameComplex(inPlace.data(), got.data(), n));
            ASSERT_TRUE(SameComplex(intoDivisor.data(), got.data(), n));
        }
    }
}

// A zero divisor gives NaN in both parts (generic 0xFFC00000, SIMD 0x7FC00000)
// and the warning; a NaN divisor warns only at the generic level; a divisor whose
// squared magnitude underflows in single precision fires only at SIMD levels.
TEST_P(Arith, QuotientSpecialDivisorsPerLevel) {
    const bool generic = level() == 0;
    const U32 nanBits = generic ? 0xFFC00000U : 0x7FC00000U;
    for (int n : {1, 2, 3, 5, 9}) {
        // The zero divisor moves through every position, so it falls into vector blocks as well as
        // into the tail.
        for (int at = 0; at < n; ++at) {
            std::vector<CF32> a(n, CF32{2.0f, 1.0f}), b(n, CF32{4.0f, -3.0f});
            // Signs of zero do not matter: the squared magnitude of (0, -0) is still zero.
            a[at] = CF32{0.0f, -0.0f};
            std::vector<CF32> d = b;
            // The result is a warning, not an error: the remaining elements must still hold their
            // quotients.
            ASSERT_EQ(vlDivide_CF32_InPlace_Table[level()](a.data(), d.data(), n), VL_WARN_DIVIDE_BY_ZERO);
            for (int i = 0; i < n; ++i) {
                if (i == at) {
                    EXPECT_EQ(F32Bits(d[i].re), nanBits);
                    EXPECT_EQ(F32Bits(d[i].im), nanBits);
                } else {
                    // The neighbours are (4, -3) / (2, 1) = (1, -2). A NaN spreading from the zero
                    // divisor to another lane would show here.
                    EXPECT_NEAR(d[i].re, 1.0f, 1e-6f);
                    EXPECT_NEAR(d[i].im, -2.0f, 2e-6f);
                }
            }
        }
    }
    CF32 nanDivisor[3] = {{1.0f, 0.0f}, {kNaN, 1.0f}, {1.0f, 1.0f}};
    CF32 dividend[3] = {{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    // The NaN sits in the middle element, between two ordinary divisors. The quotient is NaN at
    // every level, but the returned status differs.
    ASSERT_EQ(vlDivide_CF32_InPlace_Table[level()](nanDivisor, dividend, 3), generic ? VL_WARN_DIVIDE_BY_ZERO : VL_OK);
    EXPECT_TRUE(std::isnan(dividend[1].re) && std::isnan(dividend[1].im));
    if (generic) {
        EXPECT_EQ(F32Bits(dividend[1].re), 0xFFC00000U);
    }

    // The square of 1e-23 is 1e-46, less than half the smallest single-precision subnormal of
    // about 1.4e-45, so it rounds to zero. In double precision it is an ordinary number and the
    // quotient 1e23 comes out.
    CF32 tiny[1] = {{1e-23f, 0.0f}};
    CF32 one[1] = {{1.0f, 0.0f}};
    const vlStatus st = vlDivide_CF32_InPlace_Table[level()](tiny, one, 1);
    if (generic) {
        EXPECT_EQ(st, VL_OK);
        // 1e23 is far above 1, so the tolerance is written relative to the expected value.
        EXPECT_NEAR(one[0].re, 1e23f, 1e23f * 1e-6f);
    } else {
        EXPECT_EQ(st, VL_WARN_DIVIDE_BY_ZERO);
        EXPECT_EQ(F32Bits(one[0].re), 0x7FC00000U);
    }
}

// Creates the tests above once for each level; without it the parameterised tests would have no
// instances.
VL_INSTANTIATE_LEVELS(Arith);

// ---------------------------------------------------------------------------
// Entry points go to the active level's implementation.

TEST(ArithDispatch, EntryPointsRunTheActiveLevel) {
    // The selection has not run in the test program: every entry point runs the
    // generic code, whose NaN pattern for a zero divisor is 0xFFC00000.
    ASSERT_EQ(vlActiveCpuVariant, VL_CPU_GENERIC);
    // The array carries its values from call to call. The second element goes 2 + 4 = 6, 6 * 4 =
    // 24, 24 + 1 = 25 and 25 * 0.5 = 12.5, so a changed or reordered call alters all later
    // expectations.
    F32 f[2] = {1.0f, 2.0f};
    const F32 g[2] = {3.0f, 4.0f};
    EXPECT_EQ(vlAdd_F32_InPlace(g, f, 2), VL_OK);
    EXPECT_EQ(f[1], 6.0f);
    EXPECT_EQ(vlMultiply_F32_InPlace(g, f, 2), VL_OK);
    EXPECT_EQ(f[1], 24.0f);
    // The chain for doubles is 5 - 1.5 = 3.5, then (3.5 + 1) * 2 = 9. The first step also shows
    // that the source is subtracted from the destination.
    F64 d[1] = {5.0};
    const F64 e[1] = {1.5};
    EXPECT_EQ(vlSubtract_F64_InPlace(e, d, 1), VL_OK);
    EXPECT_EQ(d[0], 3.5);
    EXPECT_EQ(vlAddConst_F32_InPlace(1.0f, f, 2), VL_OK);
    EXPECT_EQ(vlMultiplyConst_F32_InPlace(0.5f, f, 2), VL_OK);
    EXPECT_EQ(f[1], 12.5f);
    EXPECT_EQ(vlAddConst_F64_InPlace(1.0, d, 1), VL_OK);
    EXPECT_EQ(vlMultiplyConst_F64_InPlace(2.0, d, 1), VL_OK);
    EXPECT_EQ(d[0], 9.0);
    // (1, 2) times (3, -1) is (5, 5). Multiplying that by the constant (0, 1) turns it by a
    // quarter circle to (-5, 5).
    CF32 c[1] = {{1.0f, 2.0f}};
    const CF32 s[1] = {{3.0f, -1.0f}};
    EXPECT_EQ(vlMultiply_CF32_InPlace(s, c, 1), VL_OK);
    EXPECT_EQ(c[0].re, 5.0f);
    EXPECT_EQ(c[0].im, 5.0f);
    EXPECT_EQ(vlMultiplyConst_CF32_InPlace(0.0f, 1.0f, c, 1), VL_OK);
    EXPECT_EQ(c[0].re, -5.0f);
    // The first element saturates at 0x7FFFFFFF instead of wrapping. The second becomes 4 + 5 = 9,
    // and the constant form with scale factor 1 then gives (9 + 1) / 2 = 5.
    I32 i[2] = {0x7FFFFFFF, 4};
    const I32 j[2] = {1, 5};
    EXPECT_EQ(vlAddScaled_I32_InPlace(j, i, 2, 0), VL_OK);
    EXPECT_EQ(i[0], 0x7FFFFFFF);
    EXPECT_EQ(i[1], 9);
    EXPECT_EQ(vlAddConstScaled_I32_InPlace(1, i, 2, 1), VL_OK);
    EXPECT_EQ(i[1], 5);
}

}  // namespace
