// Square root and natural logarithm of every float bit pattern, at every
// level: special patterns bit for bit, the generic level correctly rounded, the
// SIMD levels within their bounds (2^-21 relative for the root, 6 units in the
// last place for the logarithm), and the warnings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vector/vlCore.h"
#include "vector/vlMath.h"

namespace {

U32 Bits(F32 v) {
    U32 b;
    std::memcpy(&b, &v, 4);
    return b;
}
F32 FromBits(U32 b) {
    F32 v;
    std::memcpy(&v, &b, 4);
    return v;
}
// Maps floats to integers so that neighbouring values differ by 1, also across zero: both zeros
// give 0 and 0x80000001 gives -1. Subtracting two results counts units in the last place.
int64_t Ordered(F32 v) {
    const int32_t b = static_cast<int32_t>(Bits(v));
    return b < 0 ? -static_cast<int64_t>(b & 0x7FFFFFFF) : b;
}

class Exhaustive : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const char* on = std::getenv("LV_EXHAUSTIVE");
        if (!on || std::strcmp(on, "1") != 0) GTEST_SKIP() << "set LV_EXHAUSTIVE=1 to run the exhaustive sweeps";
        vlCpuFeatures f;
        vlReadCpuFeatures(&f);
        if (GetParam() > vlHighestSupportedVariant(&f)) GTEST_SKIP() << "level not supported here";
    }
};

constexpr U32 kChunk = 1U << 16;

TEST_P(Exhaustive, SqrtOfEveryPattern) {
    const int L = GetParam();
    std::vector<F32> x(kChunk), r(kChunk);
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 before reaching 2^32 and
    // the loop would not end.
    for (U64 base = 0; base < (U64{1} << 32); base += kChunk) {
        bool anyNegative = false, anyNaN = false;
        for (U32 i = 0; i < kChunk; ++i) {
            x[i] = FromBits(static_cast<U32>(base + i));
            // Negative zero and NaN both compare false here, so neither counts as negative;
            // negative infinity does.
            anyNegative |= x[i] < 0;
            anyNaN |= std::isnan(x[i]);
        }
        const vlStatus st = vlSqrt_F32_Table[L](x.data(), r.data(), static_cast<int>(kChunk));
        // The generic level also raises the negative warning for a NaN input, while the SIMD
        // levels do not.
        const bool warn = anyNegative || (L == 0 && anyNaN);
        ASSERT_EQ(st, warn ? VL_WARN_SQRT_NEGATIVE : VL_OK) << std::hex << base;
        for (U32 i = 0; i < kChunk; ++i) {
            const U32 b = static_cast<U32>(base + i);
            const F32 v = x[i];
            const U32 got = Bits(r[i]);
            if (std::isnan(v)) {
                // The generic level replaces any NaN with one fixed pattern. The others keep the
                // payload and set the quiet bit, so 0x7F800001 becomes 0x7FC00001.
                if (L == 0) ASSERT_EQ(got, 0xFFC00000U) << std::hex << b;
                else ASSERT_EQ(got, b | 0x00400000U) << std::hex << b;
            } else if (v < 0) {
                ASSERT_EQ(got, 0xFFC00000U) << std::hex << b;
            } else if (L == 0 || b < 0x00800000U || b == 0x80000000U || b == 0x7F800000U) {
                // Zeros, denormals and infinity must match exactly at every level; a relative
                // error would divide by zero or infinity for some of them. Rounding the double
                // root to single gives the correctly rounded result.
                ASSERT_EQ(got, Bits(static_cast<F32>(std::sqrt(static_cast<double>(v))))) << std::hex << b;
            } else {
                const double exact = std::sqrt(static_cast<double>(v));
                ASSERT_LT(std::fabs((r[i] - exact) / exact), 0x1p-21) << std::hex << b;
            }
        }
    }
}

TEST_P(Exhaustive, LogOfEveryPattern) {
    const int L = GetParam();
    std::vector<F32> x(kChunk), r(kChunk);
    for (U64 base = 0; base < (U64{1} << 32); base += kChunk) {
        vlStatus want = VL_OK;
        for (U32 i = 0; i < kChunk; ++i) {
            const U32 b = static_cast<U32>(base + i);
            x[i] = FromBits(b);
            // Tests the sign bit, so negative zero and negative NaNs count as well. All patterns
            // in a chunk share their upper 16 bits, so the two warnings cannot compete within one
            // chunk.
            if (want == VL_OK && (b & 0x80000000U)) want = VL_WARN_LOG_NEGATIVE;
            if (want == VL_OK && b == 0) want = VL_WARN_LOG_ZERO;
        }
        // The kernel overwrites r, while x keeps the inputs for computing the expected values
        // below.
        std::memcpy(r.data(), x.data(), kChunk * 4);
        ASSERT_EQ(vlNaturalLog_F32_InPlace_Table[L](r.data(), static_cast<int>(kChunk)), want) << std::hex << base;
        for (U32 i = 0; i < kChunk; ++i) {
            const U32 b = static_cast<U32>(base + i);
            const U32 got = Bits(r[i]);
            if (b & 0x80000000U) {
                ASSERT_EQ(got, 0xFFC00000U) << std::hex << b;
            } else if (b == 0) {
                ASSERT_EQ(got, 0xFF800000U) << std::hex << b;
            } else if ((b & 0x7FC00000U) == 0x7FC00000U) {  // positive quiet NaN
                // From level 2 up a quiet NaN comes back unchanged; the lower levels return the
                // plain 0x7FC00000.
                ASSERT_EQ(got, L >= 2 ? b : 0x7FC00000U) << std::hex << b;
            } else if (b > 0x7F800000U) {  // positive signalling NaN
                ASSERT_TRUE(std::isnan(r[i])) << std::hex << b;
            } else {
                const F32 exact = static_cast<F32>(std::log(static_cast<double>(x[i])));
                if (L == 0 || b < 0x00800000U || b == 0x7F800000U) {
                    ASSERT_EQ(got, Bits(exact)) << std::hex << b;
                } else {
                    // The distance is taken in 64 bits, so it cannot overflow whatever the kernel
                    // returned.
                    const int64_t d = Ordered(r[i]) - Ordered(exact);
                    ASSERT_LE(d < 0 ? -d : d, 6) << std::hex << b << " " << r[i] << " vs " << exact;
                }
            }
        }
    }
}

std::string LevelName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Generic", "SSE", "SSE2", "SSE3", "SSSE3"};
    // Needs no bounds check because the range below ends at the variant count; the table must hold
    // a name for each variant.
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Levels, Exhaustive, ::testing::Range(0, VL_CPU_VARIANT_COUNT), LevelName);

}  // namespace
