// Conversions to floating point at every level: argument checks, exhaustive
// small integer types, the edge values, every offset, the streaming switch of
// the float widening, and the floating-point control state.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "vector/VectorTestSupport.h"
#include "vector/vlConvert.h"

namespace {

using vltest::GuardedBuffer;

// These tests run the conversions to F32 and F64 through their per-level tables. Most of the
// checking goes through SweepOffsets, which slides a window over a list of values across lengths
// and byte offsets and compares bit for bit with a scalar expectation. NaNs are kept out of those
// lists and tested apart, because their results are checked by other rules.
class ConvertToFloat : public vltest::LevelTest {};

TEST_P(ConvertToFloat, ChecksComeFirstAndWriteNothing) {
    const int L = level();
    GuardedBuffer src(64, 1, 1), dst(64, 2, 2);
    const void* s = src.data();
    void* d = dst.data();
    auto all = [&](const void* a, void* b, int n) {
        return std::vector<vlStatus>{
            vlConvert_F32_F64_Table[L](static_cast<const F32*>(a), static_cast<F64*>(b), n),
            vlConvert_F64_F32_Table[L](static_cast<const F64*>(a), static_cast<F32*>(b), n),
            vlConvert_U8_F32_Table[L](static_cast<const U8*>(a), static_cast<F32*>(b), n),
            vlConvert_I16_F32_Table[L](static_cast<const I16*>(a), static_cast<F32*>(b), n),
            vlConvert_I32_F32_Table[L](static_cast<const I32*>(a), static_cast<F32*>(b), n)};
    };
    for (int n : {-1, 0, 4}) {
        for (vlStatus st : all(nullptr, d, n)) EXPECT_EQ(st, VL_ERR_NULL_POINTER) << n;
        for (vlStatus st : all(s, nullptr, n)) EXPECT_EQ(st, VL_ERR_NULL_POINTER) << n;
    }
    for (int n : {0, -1, -2147483647 - 1})
        for (vlStatus st : all(s, d, n)) EXPECT_EQ(st, VL_ERR_BAD_LENGTH) << n;
    EXPECT_TRUE(src.Unchanged());
    EXPECT_TRUE(dst.Unchanged());
}

// Runs a conversion over `values` at lengths 1..130 (windows of the value list)
// and every source/destination offset, comparing with expected(value).
template <typename In, typename Out, typename Fn, typename Expected>
void SweepOffsets(Fn fn, const std::vector<In>& values, Expected expected) {
    for (long long n : vltest::TestLengths({}))
        for (size_t so = 0; so < 16; ++so)
            for (size_t d = 0; d < 16; ++d) {
                // The modulus is the number of windows of length n that fit, so start + n never
                // passes the end; the list must hold at least n values. With 512 values, n = 4, so
                // = 1 and d = 2, start is 43 % 509 = 43.
                const size_t start = static_cast<size_t>((n * 7 + so * 13 + d) % (values.size() - n + 1));
                GuardedBuffer src(n * sizeof(In), so, 1), dst(n * sizeof(Out), d, 2);
                std::memcpy(src.data(), values.data() + start, n * sizeof(In));
                ASSERT_EQ(fn(src.as<In>(), dst.as<Out>(), static_cast<int>(n)), VL_OK);
                for (long long i = 0; i < n; ++i) {
                    const Out got = vltest::Bits<Out>(dst.data() + i * sizeof(Out));
                    const Out want = expected(values[start + i]);
                    // Comparing bytes tells -0.0 from 0.0, which == would treat as equal. The
                    // unary plus in the message makes a U8 print as a number.
                    ASSERT_EQ(std::memcmp(&got, &want, sizeof(Out)), 0)
                        << "value " << +values[start + i] << " n " << n << " offsets " << so << "/" << d
                        << " got " << got << " want " << want;
                }
                ASSERT_TRUE(dst.GuardsIntact()) << n << " " << so << " " << d;
            }
}

TEST_P(ConvertToFloat, BytesAndShortsConvertExactly) {
    std::vector<U8> bytes(512);
    // 37 is odd, so each run of 256 indices covers every byte value once. i >> 8 shifts the second
    // run by one, so index 0 gives 0 and index 256 gives 1.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<U8>(i * 37 + (i >> 8));
    SweepOffsets<U8, F32>(vlConvert_U8_F32_Table[level()], bytes, [](U8 v) { return static_cast<F32>(static_cast<int>(v)); });
    std::vector<I16> shorts = {-32768, -32767, -1, 0, 1, 32767, -256, 255};
    // The cast wraps values above 32767: i = 9 gives 38503, which becomes -27033. The list
    // therefore jumps between signs, which would expose a widening that doesn't extend the sign.
    for (int i = 0; i < 500; ++i) shorts.push_back(static_cast<I16>(i * 7919 - 32768));
    SweepOffsets<I16, F32>(vlConvert_I16_F32_Table[level()], shorts, [](I16 v) { return static_cast<F32>(static_cast<int>(v)); });
}

TEST_P(ConvertToFloat, EveryByteAndShortValue) {
    std::vector<U8> bytes(256);
    std::vector<F32> out(65536 + 3);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<U8>(i);
    ASSERT_EQ(vlConvert_U8_F32_Table[level()](bytes.data(), out.data(), 256), VL_OK);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], static_cast<F32>(i));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[255], 255.0f);
    std::vector<I16> shorts(65536);
    for (int i = 0; i < 65536; ++i) shorts[i] = static_cast<I16>(i - 32768);
    // The output starts three floats, 12 bytes, into the vector, which is why out has three extra
    // elements.
    ASSERT_EQ(vlConvert_I16_F32_Table[level()](shorts.data(), out.data() + 3, 65536), VL_OK);
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(out[i + 3], static_cast<F32>(i - 32768)) << i;
    EXPECT_EQ(out[3], -32768.0f);
    EXPECT_EQ(out[3 + 32767], -1.0f);
}

TEST_P(ConvertToFloat, IntsRoundToNearestFloat) {
    // F32 holds integers exactly only up to 2^24 = 16777216; above that they may need rounding.
    // 16777217 is a tie and goes down to 16777216, while 16777219 is a tie that goes up to
    // 16777220, the neighbour with the even significand.
    std::vector<I32> ints = {16777217, 16777216, 16777219, 2147483647, -2147483647 - 1, -16777217,
                             0, -1, 33554435, 1000000007};
    for (int i = 0; i < 300; ++i) ints.push_back(static_cast<I32>(0x9E3779B9U * static_cast<U32>(i)));
    // The double holds the integer exactly, so this is one rounding to float.
    SweepOffsets<I32, F32>(vlConvert_I32_F32_Table[level()], ints,
                           [](I32 v) { return static_cast<F32>(static_cast<double>(v)); });
    I32 edge[3] = {16777217, 2147483647, -2147483647 - 1};
    F32 out[3];
    ASSERT_EQ(vlConvert_I32_F32_Table[level()](edge, out, 3), VL_OK);
    EXPECT_EQ(out[0], 16777216.0f);
    EXPECT_EQ(out[1], 2147483648.0f);
    EXPECT_EQ(out[2], -2147483648.0f);
}

std::vector<U32> FloatPatterns() {
    std::vector<U32> v = {0x00000000U, 0x80000000U, 0x00000001U, 0x807FFFFFU, 0x7F7FFFFFU, 0xFF7FFFFFU,
                          0x7F800000U, 0xFF800000U, 0x3F800000U, 0xC0490FDBU};
    U32 x = 12345;
    for (int i = 0; i < 400; ++i) {
        x = x * 1664525U + 1013904223U;
        // An exponent field of all ones also means infinity, so random infinities are dropped too;
        // the fixed list above supplies both signs.
        if (((x >> 23) & 0xFF) != 0xFF) v.push_back(x);  // no NaNs here
    }
    return v;
}

TEST_P(ConvertToFloat, FloatsWidenExactly) {
    std::vector<F32> values;
    for (U32 b : FloatPatterns()) values.push_back(vltest::F32FromBits(b));
    SweepOffsets<F32, F64>(vlConvert_F32_F64_Table[level()], values, [](F32 v) { return static_cast<F64>(v); });
    // NaNs stay quiet NaNs of the same sign.
    const U32 nans[] = {0x7FC00000U, 0xFFC00001U, 0x7F800001U, 0xFF812345U};
    for (U32 b : nans) {
        const F32 in = vltest::F32FromBits(b);
        F64 out;
        ASSERT_EQ(vlConvert_F32_F64_Table[level()](&in, &out, 1), VL_OK);
        // The sign moves from bit 31 to bit 63, and bit 51 is the F64 quiet bit. The last two
        // inputs have the F32 quiet bit clear, so the conversion must set it.
        const U64 bits = vltest::F64Bits(out);
        EXPECT_TRUE(std::isnan(out));
        EXPECT_EQ(bits >> 63, b >> 31);
        EXPECT_NE(bits & (1ULL << 51), 0U) << "quiet";
    }
}

TEST_P(ConvertToFloat, DoublesNarrowWithSaturation) {
    const F64 fmax = FLT_MAX;
    // 3.4028235677973366e38 lies halfway between FLT_MAX and the next power of two step, so plain
    // rounding to nearest would give infinity; it has to be clamped instead. 1e-50 is below the
    // smallest F32 subnormal and becomes 0.
    const struct { F64 in; F32 out; } table[] = {
        {1e39, FLT_MAX}, {-1e39, -FLT_MAX}, {HUGE_VAL, FLT_MAX}, {-HUGE_VAL, -FLT_MAX},
        {fmax, FLT_MAX}, {-fmax, -FLT_MAX}, {1e-50, 0.0f}, {1.0, 1.0f}, {0.1, 0.1f},
        {std::nextafter(fmax, 0.0), FLT_MAX}, {3.4028235677973366e38, FLT_MAX},
        {1e-40, 1e-40f} /* subnormal, no flush to zero */};
    for (const auto& row : table)
        for (size_t so : {0, 4, 8}) {
            GuardedBuffer src(8, so, 1), dst(4, so / 2, 2);
            std::memcpy(src.data(), &row.in, 8);
            ASSERT_EQ(vlConvert_F64_F32_Table[level()](src.as<F64>(), dst.as<F32>(), 1), VL_OK);
            EXPECT_EQ(vltest::Bits<F32>(dst.data()), row.out) << row.in;
        }
    F64 negZero = -0.0;
    F32 out;
    ASSERT_EQ(vlConvert_F64_F32_Table[level()](&negZero, &out, 1), VL_OK);
    EXPECT_EQ(vltest::F32Bits(out), 0x80000000U);
    // A NaN: -FLT_MAX at the generic and SSE levels, +FLT_MAX above.
    const F64 nan[5] = {std::numeric_limits<F64>::quiet_NaN(), 1.0, -std::numeric_limits<F64>::quiet_NaN(),
                        vltest::F64FromBits(0x7FF0000000000001ULL), 2.0};
    F32 nanOut[5];
    ASSERT_EQ(vlConvert_F64_F32_Table[level()](nan, nanOut, 5), VL_OK);
    const F32 expectNan = level() <= VL_CPU_SSE ? -FLT_MAX : FLT_MAX;
    EXPECT_EQ(nanOut[0], expectNan);
    EXPECT_EQ(nanOut[1], 1.0f);
    EXPECT_EQ(nanOut[2], expectNan);
    EXPECT_EQ(nanOut[3], expectNan);
    EXPECT_EQ(nanOut[4], 2.0f);

    // Random finite doubles at every offset, against the definition.
    std::vector<F64> values;
    U64 x = 99;
    for (int i = 0; i < 400; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        // The sign and fraction come from x, and the exponent field is forced into 0x300 to 0x4FE,
        // or 2^-255 to 2^255. That keeps the values finite yet reaches well past F32 at both ends,
        // giving zeros, subnormals and saturated results.
        const U64 bits = (x & 0x800FFFFFFFFFFFFFULL) | (static_cast<U64>(0x300 + (x >> 53) % 0x1FF) << 52);
        values.push_back(vltest::F64FromBits(bits));
    }
    // The bounds are tested before the cast because C++ leaves casting a double outside the F32
    // range undefined.
    SweepOffsets<F64, F32>(vlConvert_F64_F32_Table[level()], values, [](F64 v) {
        return v >= FLT_MAX ? FLT_MAX : v <= -FLT_MAX ? -FLT_MAX : static_cast<F32>(v);
    });
}

TEST_P(ConvertToFloat, WideningStreamSwitchGivesTheSameValues) {
    // Elements left after the prologue: threshold + 8 uses ordinary stores,
    // threshold + 9 streaming stores.
    const int thresholds[] = {0, 0, 43690, 174762, 349525};
    // The array is indexed by level, so it needs an entry for each level that runs. Levels with a
    // 0 entry borrow 43690 and simply convert arrays of that size.
    const int t = thresholds[level()] ? thresholds[level()] : 43690;
    for (int n : {t + 8, t + 9}) {
        // With offset 8 the length grows by one to make up for the prologue element, so the count
        // left after it is still n and stays on the intended side of the threshold.
        for (size_t d : {0, 8}) {  // 8: one element of prologue
            const int len = n + (d ? 1 : 0);
            std::vector<F32> src(len);
            for (int i = 0; i < len; ++i) src[i] = static_cast<F32>(i) * 0.37f - 1000.0f;
            GuardedBuffer dst(len * sizeof(F64), d, 3);
            ASSERT_EQ(vlConvert_F32_F64_Table[level()](src.data(), dst.as<F64>(), len), VL_OK);
            for (int i = 0; i < len; ++i)
                ASSERT_EQ(vltest::Bits<F64>(dst.data() + 8 * i), static_cast<F64>(src[i])) << n << " " << i;
            ASSERT_TRUE(dst.GuardsIntact());
        }
    }
}

TEST_P(ConvertToFloat, ControlStateUnchanged) {
    const int L = level();
    for (int mode = 0; mode < 4; ++mode) {
        vltest::ScopedRounding rounding(mode);
        const vltest::FpControl before = vltest::CurrentFpControl();
        F32 f[40];
        F64 g[40];
        I16 s[40] = {};
        U8 b[40] = {};
        I32 w[40] = {};
        // The values run from -2e39 to 1.9e39, past the F32 range on both sides, so the narrowing
        // call has to saturate under each rounding mode.
        for (int i = 0; i < 40; ++i) g[i] = i * 1e38 - 2e39;
        // This call has to come first: it fills f, which starts uninitialized and is the input of
        // the widening call after it.
        EXPECT_EQ(vlConvert_F64_F32_Table[L](g, f, 40), VL_OK);
        EXPECT_EQ(vlConvert_F32_F64_Table[L](f, g, 40), VL_OK);
        EXPECT_EQ(vlConvert_U8_F32_Table[L](b, f, 40), VL_OK);
        EXPECT_EQ(vlConvert_I16_F32_Table[L](s, f, 40), VL_OK);
        EXPECT_EQ(vlConvert_I32_F32_Table[L](w, f, 40), VL_OK);
        EXPECT_EQ(vltest::CurrentFpControl(), before) << mode;
    }
}

VL_INSTANTIATE_LEVELS(ConvertToFloat);

}  // namespace
