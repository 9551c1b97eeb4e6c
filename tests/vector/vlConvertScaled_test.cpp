// Scaled conversions to integers at every level: argument checks, the edge
// tables, NaN results per level, random inputs against the generic level and
// an exact definition, every offset, and the caller's rounding modes.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "vector/VectorTestSupport.h"
#include "vector/vlConvert.h"

namespace {

using vltest::GuardedBuffer;

// These tests call the conversions through their per-level tables, indexed by level(), so each
// reaches one implementation whatever level is active. Fixed tables pin the edge cases, then
// pseudo-random inputs are compared with Definition, a separate computation of the right answer
// that doesn't depend on the caller's rounding mode. NaN has no such answer and gets its own test.
// The plain test at the end switches vlActiveCpuVariant to check the dispatching entry points.
class ConvertScaled : public vltest::LevelTest {};

constexpr F32 kInf = std::numeric_limits<F32>::infinity();

TEST_P(ConvertScaled, ChecksComeFirstAndWriteNothing) {
    const int L = level();
    GuardedBuffer src(64, 1, 1), dst(64, 2, 2);
    auto all = [&](const void* a, void* b, int n) {
        return std::vector<vlStatus>{
            vlConvertScaled_F32_I16_Table[L](static_cast<const F32*>(a), static_cast<I16*>(b), n, 1, 0),
            vlConvertScaled_F32_I32_Table[L](static_cast<const F32*>(a), static_cast<I32*>(b), n, 0, 3),
            vlConvertScaled_F32_U8_Table[L](static_cast<const F32*>(a), static_cast<U8*>(b), n, 1, -2),
            vlConvertScaled_F64_I32_Table[L](static_cast<const F64*>(a), static_cast<I32*>(b), n, 0, 0)};
    };
    // The lengths -1 and 0 are wrong as well, so those calls carry two errors at once and show
    // that the pointer check must win over the length check.
    for (int n : {-1, 0, 4}) {
        for (vlStatus st : all(nullptr, dst.data(), n)) EXPECT_EQ(st, VL_ERR_NULL_POINTER);
        for (vlStatus st : all(src.data(), nullptr, n)) EXPECT_EQ(st, VL_ERR_NULL_POINTER);
    }
    for (int n : {0, -5}) for (vlStatus st : all(src.data(), dst.data(), n)) EXPECT_EQ(st, VL_ERR_BAD_LENGTH);
    EXPECT_TRUE(src.Unchanged());
    EXPECT_TRUE(dst.Unchanged());
}

// The expected value is in * 2^-scaleFactor, rounded to nearest with ties to even for roundMode 1
// or truncated for 0, then clamped. out is long long so that one row type serves the I16, U8 and
// I32 tables.
template <typename In>
struct EdgeRow {
    In in;
    int roundMode, scaleFactor;
    long long out;
};

// Runs each row alone and all rows in one call (so they pass through the
// vector loops as well as the tails).
template <typename In, typename Out, typename Fn>
void CheckRows(Fn fn, const std::vector<EdgeRow<In>>& rows) {
    for (const auto& r : rows) {
        Out out{};
        ASSERT_EQ(fn(&r.in, &out, 1, r.roundMode, r.scaleFactor), VL_OK);
        EXPECT_EQ(static_cast<long long>(out), r.out)
            << "in " << r.in << " mode " << r.roundMode << " scale " << r.scaleFactor;
        // One input fills all 21 positions, so a lane or tail element that rounds differently
        // shows up. 21 leaves a remainder after blocks of 2, 4, 8 or 16.
        std::vector<In> in(21, r.in);
        std::vector<Out> many(21);
        ASSERT_EQ(fn(in.data(), many.data(), 21, r.roundMode, r.scaleFactor), VL_OK);
        for (Out v : many) ASSERT_EQ(static_cast<long long>(v), r.out) << "in " << r.in << " (21 at once)";
    }
}

TEST_P(ConvertScaled, EdgeTable) {
    const int L = level();
    // Ties go to the even neighbour: 5.0 with scale 1 is 2.5 and gives 2. 1e30 doesn't fit in 32
    // bits, and x86 converts such a value to 0x80000000, which would narrow to -32768, so this row
    // passes only if the clamp comes before the integer conversion.
    CheckRows<F32, I16>(vlConvertScaled_F32_I16_Table[L], {
        {2.5f, 1, 0, 2}, {3.5f, 1, 0, 4}, {-2.5f, 1, 0, -2}, {0.5f, 1, 0, 0}, {-0.5f, 1, 0, 0},
        {1.4999999f, 1, 0, 1}, {32766.5f, 1, 0, 32766}, {32767.4f, 1, 0, 32767}, {40000.0f, 1, 0, 32767},
        {-32768.4f, 1, 0, -32768}, {-40000.0f, 1, 0, -32768}, {kInf, 1, 0, 32767}, {-kInf, 1, 0, -32768},
        {2.7f, 0, 0, 2}, {-2.7f, 0, 0, -2}, {32766.9f, 0, 0, 32766}, {-32768.9f, 0, 0, -32768},
        {5.0f, 1, 1, 2}, {3.0f, 1, -2, 12}, {100.0f, 1, 3, 12}, {100.0f, 0, 3, 12},
        {-0.0f, 1, 0, 0}, {1e30f, 0, 0, 32767}, {-3e9f, 0, 0, -32768}, {-3e9f, 1, 0, -32768},
    });
    CheckRows<F32, U8>(vlConvertScaled_F32_U8_Table[L], {
        {-0.4f, 1, 0, 0}, {-5.0f, 1, 0, 0}, {0.5f, 1, 0, 0}, {1.5f, 1, 0, 2}, {254.5f, 1, 0, 254},
        {254.9f, 0, 0, 254}, {255.4f, 1, 0, 255}, {300.0f, 1, 0, 255}, {-0.0f, 0, 0, 0},
        {kInf, 1, 0, 255}, {-kInf, 0, 0, 0}, {-3e9f, 1, 0, 0}, {600.0f, 1, 2, 150}, {2.0f, 1, -7, 255},
    });
    // F32 can't hold 2147483647: the largest value below 2^31 is 2147483520, and the next is 2^31
    // itself, which must clamp. The bound applies after scaling, so 4294967296.0 with scale 1
    // clamps too.
    CheckRows<F32, I32>(vlConvertScaled_F32_I32_Table[L], {
        {2147483520.0f, 1, 0, 2147483520LL}, {2147483648.0f, 1, 0, 2147483647LL},
        {-2147483648.0f, 1, 0, -2147483648LL}, {3e9f, 1, 0, 2147483647LL}, {-3e9f, 1, 0, -2147483648LL},
        {3e9f, 0, 0, 2147483647LL}, {kInf, 0, 0, 2147483647LL}, {-kInf, 1, 0, -2147483648LL},
        {4294967296.0f, 1, 1, 2147483647LL}, {4294967040.0f, 1, 1, 2147483520LL}, {1.5f, 1, 0, 2},
        {-1.5f, 1, 0, -2}, {-1.5f, 0, 0, -1}, {1073741824.0f, 1, -1, 2147483647LL},
    });
    // F64 holds fractions right at the I32 bounds, so rounding and clamping meet here:
    // 2147483646.5 is a tie that goes to the even 2147483646, while -2147483648.6 would round past
    // the bound and is clamped.
    CheckRows<F64, I32>(vlConvertScaled_F64_I32_Table[L], {
        {2147483646.5, 1, 0, 2147483646LL}, {2147483647.4, 1, 0, 2147483647LL},
        {-2147483648.4, 1, 0, -2147483648LL}, {-2147483648.6, 1, 0, -2147483648LL},
        {1e300, 1, 0, 2147483647LL}, {-1e300, 0, 0, -2147483648LL}, {2147483647.9, 0, 0, 2147483647LL},
        {-2147483648.9, 0, 0, -2147483648LL}, {-2147483647.5, 1, 0, -2147483648LL},
        {-2147483646.5, 1, 0, -2147483646LL}, {0.5, 1, 0, 0}, {1.5, 1, 0, 2}, {-0.5, 1, 0, 0},
        {5.0, 1, 1, 2}, {3.0, 0, -2, 12}, {100.0, 1, 3, 12}, {1e10, 1, 4, 625000000LL},
    });
}

TEST_P(ConvertScaled, NaNsGiveTheLevelsBound) {
    const int L = level();
    const F32 nanPlus = vltest::F32FromBits(0x7FC00000U), nanMinus = vltest::F32FromBits(0xFFC00000U);
    const F32 in[6] = {1.0f, nanPlus, 2.0f, nanMinus, 3.0f, vltest::F32FromBits(0x7F800001U)};
    I16 s[6];
    U8 b[6];
    I32 w[6];
    ASSERT_EQ(vlConvertScaled_F32_I16_Table[L](in, s, 6, 1, 0), VL_OK);
    ASSERT_EQ(vlConvertScaled_F32_U8_Table[L](in, b, 6, 1, 0), VL_OK);
    ASSERT_EQ(vlConvertScaled_F32_I32_Table[L](in, w, 6, 1, 0), VL_OK);
    const bool generic = L == VL_CPU_GENERIC;
    for (int i : {1, 3, 5}) {
        EXPECT_EQ(s[i], generic ? -32768 : 32767) << i;
        EXPECT_EQ(b[i], generic ? 0 : 255) << i;
    }
    // Above the generic level the I32 result follows the NaN's sign: w[3], the negative one, ends
    // at the lower bound, w[1] and w[5] at the upper. The lower bound is written as -2147483647 -
    // 1 because 2147483648 doesn't fit in an int.
    EXPECT_EQ(w[1], generic ? -2147483647 - 1 : 2147483647);
    EXPECT_EQ(w[3], -2147483647 - 1);
    EXPECT_EQ(w[5], generic ? -2147483647 - 1 : 2147483647);
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(s[i], i / 2 + 1);
        EXPECT_EQ(b[i], i / 2 + 1);
        EXPECT_EQ(w[i], i / 2 + 1);
    }
    const F64 d[3] = {7.0, std::numeric_limits<F64>::quiet_NaN(), -std::numeric_limits<F64>::quiet_NaN()};
    I32 out[3];
    ASSERT_EQ(vlConvertScaled_F64_I32_Table[L](d, out, 3, 1, 0), VL_OK);
    EXPECT_EQ(out[0], 7);
    // The F64 conversion changes bound one level later than the F32 ones: SSE still gives the
    // lower bound, and the NaN's sign plays no part.
    const I32 nanExpected = L <= VL_CPU_SSE ? -2147483647 - 1 : 2147483647;
    EXPECT_EQ(out[1], nanExpected);
    EXPECT_EQ(out[2], nanExpected);
}

// ---------------------------------------------------------------------------
// Random inputs: every level equals the generic level, which equals the exact
// definition: y = x * 2^-scale exactly, rounded (ties to even) or truncated,
// clamped to the range.

long long Definition(long double x, int mode, int scale, long long lo, long long hi) {
    // ldexp only moves the exponent, so y carries no rounding error: 5 with scale 1 is exactly
    // 2.5. x must not be NaN, since both range comparisons would be false and the final cast would
    // have no defined result.
    const long double y = std::ldexp(x, -scale);
    if (y >= static_cast<long double>(hi)) return hi;
    if (y <= static_cast<long double>(lo)) return lo;
    // Nearest with ties to even, from floor and the exact remainder (independent
    // of the thread's rounding mode, which some tests change).
    long double r = std::trunc(y);
    if (mode == VL_ROUND_NEAREST) {
        // floor keeps rest in [0, 1) for negative values too. For -2.5, f is -3 and rest is 0.5;
        // -3 is odd, so the result is f + 1 = -2. For 2.5, f is 2, already even, and stays.
        const long double f = std::floor(y), rest = y - f;
        r = rest > 0.5L ? f + 1 : rest < 0.5L ? f : (std::fmod(f, 2.0L) == 0 ? f : f + 1);
    }
    return r < lo ? lo : r > hi ? hi : static_cast<long long>(r);
}

std::vector<F32> RandomFloats(int scale, long long hi) {
    // Around the range and its bounds, with exact halves, seen after scaling.
    std::vector<F32> v;
    U32 x = 777 + static_cast<U32>(scale) * 31;
    const double span = static_cast<double>(hi) * 1.2;
    for (int i = 0; i < 600; ++i) {
        x = x * 1664525U + 1013904223U;
        // The top 24 bits of x become a number in [-1, 1). The low bits of such a generator repeat
        // with short periods, so they are dropped.
        const double u = (x >> 8) / 16777216.0 * 2.0 - 1.0;
        double y;
        switch (i % 4) {
        case 0: y = u * span; break;                                      // anywhere
        case 1: y = std::floor(u * span) + 0.5; break;                    // exact halves
        // For the I32 range most halves of the previous case are lost in the cast to F32, which
        // holds n + 0.5 only below 2^23. These stay within 39.5 either side of zero, so real ties
        // remain.
        case 2: y = std::floor(u * 40.0) + 0.5; break;                    // small halves
        default: y = (u < 0 ? -1 : 1) * (static_cast<double>(hi) + u * 3.0); break;  // near the bounds
        }
        // Multiplying by 2^scale cancels the conversion's own 2^-scale, so y is where the value
        // lands after scaling, apart from the rounding to F32.
        v.push_back(static_cast<F32>(std::ldexp(y, scale)));
    }
    // With scale -20, 3.4e38 grows beyond the F32 range and must still saturate. NaN stays out
    // because Definition has no answer for it.
    v.insert(v.end(), {0.0f, -0.0f, kInf, -kInf, 1e-40f, -1e-40f, 3.4e38f, -3.4e38f});
    return v;
}

template <typename Out, typename Table>
void CheckRandomF32(const Table& table, int L, long long lo, long long hi) {
    for (int scale : {0, 1, 3, -2, 7, -10, 20, -20})
        for (int mode : {VL_ROUND_TRUNCATE, VL_ROUND_NEAREST}) {
            const std::vector<F32> in = RandomFloats(scale, hi);
            const int n = static_cast<int>(in.size());
            std::vector<Out> got(n), generic(n);
            ASSERT_EQ(table[L](in.data(), got.data(), n, mode, scale), VL_OK);
            ASSERT_EQ(table[0](in.data(), generic.data(), n, mode, scale), VL_OK);
            for (int i = 0; i < n; ++i) {
                const long long want = Definition(in[i], mode, scale, lo, hi);
                // Checking the generic result first tells whether the reference level departs from
                // the definition or only level L does.
                ASSERT_EQ(static_cast<long long>(generic[i]), want)
                    << "generic, in " << in[i] << " mode " << mode << " scale " << scale;
                ASSERT_EQ(static_cast<long long>(got[i]), want)
                    << "in " << in[i] << " mode " << mode << " scale " << scale;
            }
        }
}

TEST_P(ConvertScaled, RandomFloatsMatchTheDefinition) {
    const int L = level();
    CheckRandomF32<I16>(vlConvertScaled_F32_I16_Table, L, -32768, 32767);
    CheckRandomF32<U8>(vlConvertScaled_F32_U8_Table, L, 0, 255);
    CheckRandomF32<I32>(vlConvertScaled_F32_I32_Table, L, -2147483648LL, 2147483647LL);
}

TEST_P(ConvertScaled, RandomDoublesMatchTheDefinition) {
    const int L = level();
    for (int scale : {0, 1, -3, 10, -20, 30})
        for (int mode : {VL_ROUND_TRUNCATE, VL_ROUND_NEAREST}) {
            std::vector<F64> in;
            U64 x = 4242 + static_cast<U64>(scale + 100);
            for (int i = 0; i < 600; ++i) {
                x = x * 6364136223846793005ULL + 1442695040888963407ULL;
                const double u = static_cast<double>(x >> 11) / 9007199254740992.0 * 2.0 - 1.0;
                // Three kinds in turn: values up to 2.6e9, beyond the I32 range; exact halves,
                // which F64 can hold at this size; and values at or just outside the bounds, such
                // as 2147483649 for u = 0.5.
                double y = i % 3 == 0 ? u * 2.6e9 : i % 3 == 1 ? std::floor(u * 2.2e9) + 0.5
                                                               : std::copysign(2147483647.0, u) + u * 4.0;
                in.push_back(std::ldexp(y, scale));
            }
            const int n = static_cast<int>(in.size());
            std::vector<I32> got(n), generic(n);
            ASSERT_EQ(vlConvertScaled_F64_I32_Table[L](in.data(), got.data(), n, mode, scale), VL_OK);
            ASSERT_EQ(vlConvertScaled_F64_I32_Table[0](in.data(), generic.data(), n, mode, scale), VL_OK);
            for (int i = 0; i < n; ++i) {
                const long long want = Definition(in[i], mode, scale, -2147483648LL, 2147483647LL);
                ASSERT_EQ(generic[i], want) << "generic, in " << in[i] << " mode " << mode << " scale " << scale;
                ASSERT_EQ(got[i], want) << in[i] << " mode " << mode << " scale " << scale;
            }
        }
}

TEST_P(ConvertScaled, EveryOffsetAndLength) {
    const int L = level();
    const std::vector<F32> values = RandomFloats(0, 40000);
    for (long long n = 1; n <= 40; ++n)
        for (size_t so = 0; so < 16; ++so)
            for (size_t d = 0; d < 16; d += 3) {
                // Offsets are in bytes, so many of these pointers aren't aligned for their element
                // type. Each destination is exactly as large as the output, so a write past the
                // last element lands in the guard.
                GuardedBuffer src(4 * n, so, 1), s16(2 * n, d, 2), s8(n, d, 3), s32(4 * n, d, 4);
                std::memcpy(src.data(), values.data() + n, 4 * n);
                ASSERT_EQ(vlConvertScaled_F32_I16_Table[L](src.as<F32>(), s16.as<I16>(), n, 1, 0), VL_OK);
                ASSERT_EQ(vlConvertScaled_F32_U8_Table[L](src.as<F32>(), s8.as<U8>(), n, 1, 0), VL_OK);
                ASSERT_EQ(vlConvertScaled_F32_I32_Table[L](src.as<F32>(), s32.as<I32>(), n, 0, 0), VL_OK);
                for (long long i = 0; i < n; ++i) {
                    const F32 x = values[n + i];
                    ASSERT_EQ(vltest::Bits<I16>(s16.data() + 2 * i), Definition(x, 1, 0, -32768, 32767));
                    ASSERT_EQ(s8.data()[i], Definition(x, 1, 0, 0, 255));
                    ASSERT_EQ(vltest::Bits<I32>(s32.data() + 4 * i), Definition(x, 0, 0, -2147483648LL, 2147483647LL));
                }
                ASSERT_TRUE(s16.GuardsIntact());
                ASSERT_TRUE(s8.GuardsIntact());
                ASSERT_TRUE(s32.GuardsIntact());
                GuardedBuffer dsrc(8 * n, so, 5), d32(4 * n, d, 6);
                for (long long i = 0; i < n; ++i) {
                    // A half k + 0.5 becomes 1.5k + 1, which is a tie again when k is odd: 1.5
                    // gives 2.5, while 0.5 gives 1.
                    const F64 v = values[i] * 1.5 + 0.25;
                    std::memcpy(dsrc.data() + 8 * i, &v, 8);
                }
                ASSERT_EQ(vlConvertScaled_F64_I32_Table[L](dsrc.as<F64>(), d32.as<I32>(), n, 1, 0), VL_OK);
                for (long long i = 0; i < n; ++i)
                    ASSERT_EQ(vltest::Bits<I32>(d32.data() + 4 * i),
                              Definition(values[i] * 1.5 + 0.25, 1, 0, -2147483648LL, 2147483647LL));
                ASSERT_TRUE(d32.GuardsIntact());
            }
}

// ---------------------------------------------------------------------------
// The caller's floating-point state

TEST_P(ConvertScaled, CallerRoundingModesAreKeptAndDoNotMatter) {
    const int L = level();
    const F32 f[9] = {2.5f, -2.5f, 3.5f, 2.7f, -2.7f, 1e10f, -1e10f, 0.5f, 1.5f};
    const F64 g[9] = {2.5, -2.5, 3.5, 2.7, -2.7, 1e10, -1e10, 0.5, 1.5};
    const long long nearestI32[9] = {2, -2, 4, 3, -3, 2147483647LL, -2147483648LL, 0, 2};
    const long long truncI32[9] = {2, -2, 3, 2, -2, 2147483647LL, -2147483648LL, 0, 1};
    for (int mode = 0; mode < 4; ++mode) {
        vltest::ScopedRounding rounding(mode);
        for (int roundMode : {VL_ROUND_TRUNCATE, VL_ROUND_NEAREST}) {
            const long long* want = roundMode == VL_ROUND_NEAREST ? nearestI32 : truncI32;
            vlSetMxcsrBits(0, 0x3F);  // clear the flags
            const vltest::FpControl before = vltest::CurrentFpControl();
            I32 a[9], b[9];
            I16 s[9];
            U8 u[9];
            ASSERT_EQ(vlConvertScaled_F32_I32_Table[L](f, a, 9, roundMode, 0), VL_OK);
            ASSERT_EQ(vlConvertScaled_F64_I32_Table[L](g, b, 9, roundMode, 0), VL_OK);
            ASSERT_EQ(vlConvertScaled_F32_I16_Table[L](f, s, 9, roundMode, 1), VL_OK);
            ASSERT_EQ(vlConvertScaled_F32_U8_Table[L](f, u, 9, roundMode, -1), VL_OK);
            EXPECT_EQ(vltest::CurrentFpControl(), before) << "caller mode " << mode;
            // Bit 0 of MXCSR is the sticky invalid-operation flag, which an x86 conversion of 1e10
            // to a 32-bit integer would set. It stays clear only if such elements are clamped
            // before converting, and the check relies on the flags being cleared before the calls.
            if (L >= VL_CPU_SSE) {
                EXPECT_EQ(vlGetMxcsr() & 0x1, 0U) << "no invalid-operation flag for out-of-range elements";
            }
            for (int i = 0; i < 9; ++i) {
                EXPECT_EQ(a[i], want[i]) << "caller mode " << mode << " element " << i;
                EXPECT_EQ(b[i], want[i]) << "caller mode " << mode << " element " << i;
                EXPECT_EQ(s[i], Definition(f[i], roundMode, 1, -32768, 32767));
                EXPECT_EQ(u[i], Definition(f[i], roundMode, -1, 0, 255));
            }
        }
    }
}

VL_INSTANTIATE_LEVELS(ConvertScaled);

// The entry points run the selected level: the levels differ for NaNs.
TEST(ConvertScaledDispatch, EntryPointsFollowTheActiveLevel) {
    const int saved = vlActiveCpuVariant;
    const F32 nan = std::numeric_limits<F32>::quiet_NaN();
    const F64 dnan = std::numeric_limits<F64>::quiet_NaN();
    for (int L = 0; L <= vltest::HostMaxLevel(); ++L) {
        vlActiveCpuVariant = L;
        I16 s;
        I32 w;
        // Two conversions are needed to separate the levels: the I16 result sets level 0 apart
        // from the rest, the F64 one sets levels 0 and 1 apart from those above. From level 2 up
        // the pair is the same, so those levels aren't told apart.
        ASSERT_EQ(vlConvertScaled_F32_I16(&nan, &s, 1, 1, 0), VL_OK);
        ASSERT_EQ(vlConvertScaled_F64_I32(&dnan, &w, 1, 1, 0), VL_OK);
        EXPECT_EQ(s, L == 0 ? -32768 : 32767) << L;
        EXPECT_EQ(w, L <= 1 ? -2147483647 - 1 : 2147483647) << L;
    }
    vlActiveCpuVariant = saved;
}

}  // namespace
