// Copy, fill, zero-fill, ramp, split and join primitives at every level:
// argument checks, typed lengths and offsets, special bit patterns, ramp
// arithmetic.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <vector>

#include "vector/VectorTestSupport.h"
#include "vector/vlMove.h"

namespace {

using vltest::GuardedBuffer;

// Runs the move primitives of one CPU level at a time: level() picks the entry of each per-level
// table, the call writes into a GuardedBuffer, and the test compares the bytes and then the guards
// around them. Copies, fills, splits and joins are judged by bit pattern, because NaN and signed
// zeros would mislead a floating-point comparison. Ramps are judged in three ways: against exactly
// representable lines, against a rounding tolerance, and bit for bit against RampF32Model and
// RampF64Model, which replay the order of additions each level uses. The buffer offsets matter as
// much as the lengths, since alignment decides which path a SIMD ramp takes.
class Move : public vltest::LevelTest {};

// ---------------------------------------------------------------------------
// Argument checks: pointers first, then the length; nothing written.

TEST_P(Move, ChecksComeFirstAndWriteNothing) {
    const int L = level();
    // 64 bytes are enough for the longest call below, eight elements of 8 bytes (F64 or CF32), so
    // even a call that wrongly went ahead would stay inside its buffer.
    GuardedBuffer a(64, 1, 1), b(64, 3, 2), c(64, 5, 3);
    U8* pa = a.data();
    U8* pb = b.data();
    U8* pc = c.data();
    auto f32 = [](U8* p) { return reinterpret_cast<F32*>(p); };
    auto cf = [](U8* p) { return reinterpret_cast<CF32*>(p); };
    // Gives functions with different signatures one common shape, so that a single loop can null
    // their pointers and vary their lengths.
    struct Call {
        const char* name;
        std::function<vlStatus(U8*, U8*, U8*, int)> run;  // (src-ish, dst-ish, third, len)
        // Number of pointers that must not be null: 1 means the destination only, 2 adds the
        // source, 3 adds the second output of the split.
        int pointers;
    };
    // Entries ignore the arguments they have no use for, such as the source of a fill. Join is not
    // in the list because it accepts one null source and checks in another order; the next test
    // covers it.
    const std::vector<Call> calls = {
        {"Copy_U8", [&](U8* s, U8* d, U8*, int n) { return vlCopy_U8_Table[L](s, d, n); }, 2},
        {"Copy_I16", [&](U8* s, U8* d, U8*, int n) { return vlCopy_I16_Table[L]((I16*)s, (I16*)d, n); }, 2},
        {"Copy_I32", [&](U8* s, U8* d, U8*, int n) { return vlCopy_I32_Table[L]((I32*)s, (I32*)d, n); }, 2},
        {"Copy_F32", [&](U8* s, U8* d, U8*, int n) { return vlCopy_F32_Table[L](f32(s), f32(d), n); }, 2},
        {"Copy_F64", [&](U8* s, U8* d, U8*, int n) { return vlCopy_F64_Table[L]((F64*)s, (F64*)d, n); }, 2},
        {"Copy_CF32", [&](U8* s, U8* d, U8*, int n) { return vlCopy_CF32_Table[L](cf(s), cf(d), n); }, 2},
        {"Fill_F32", [&](U8*, U8* d, U8*, int n) { return vlFill_F32_Table[L](1.0f, f32(d), n); }, 1},
        {"Fill_I32", [&](U8*, U8* d, U8*, int n) { return vlFill_I32_Table[L](7, (I32*)d, n); }, 1},
        {"Fill_F64", [&](U8*, U8* d, U8*, int n) { return vlFill_F64_Table[L](2.0, (F64*)d, n); }, 1},
        {"Fill_CF32", [&](U8*, U8* d, U8*, int n) { return vlFill_CF32_Table[L](1.0f, 2.0f, cf(d), n); }, 1},
        {"ZeroFill_U8", [&](U8*, U8* d, U8*, int n) { return vlZeroFill_U8_Table[L](d, n); }, 1},
        {"ZeroFill_I32", [&](U8*, U8* d, U8*, int n) { return vlZeroFill_I32_Table[L]((I32*)d, n); }, 1},
        {"ZeroFill_F32", [&](U8*, U8* d, U8*, int n) { return vlZeroFill_F32_Table[L](f32(d), n); }, 1},
        {"ZeroFill_F64", [&](U8*, U8* d, U8*, int n) { return vlZeroFill_F64_Table[L]((F64*)d, n); }, 1},
        {"ZeroFill_CF32", [&](U8*, U8* d, U8*, int n) { return vlZeroFill_CF32_Table[L](cf(d), n); }, 1},
        {"Ramp_F32", [&](U8*, U8* d, U8*, int n) { return vlRamp_F32_Table[L](f32(d), n, 1.0f, 2.0f); }, 1},
        {"Ramp_F64", [&](U8*, U8* d, U8*, int n) { return vlRamp_F64_Table[L]((F64*)d, n, 1.0, 2.0); }, 1},
        {"RealPart", [&](U8* s, U8* d, U8*, int n) { return vlRealPart_CF32_Table[L](cf(s), f32(d), n); }, 2},
        {"ImagPart", [&](U8* s, U8* d, U8*, int n) { return vlImagPart_CF32_Table[L](cf(s), f32(d), n); }, 2},
        {"Split", [&](U8* s, U8* d, U8* e, int n) { return vlSplit_CF32_Table[L](cf(s), f32(d), f32(e), n); }, 3},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Lengths 0 and -1 are wrong too, so getting the null-pointer code for them proves that
        // the pointers are looked at before the length.
        for (int n : {0, -1, 1, 8}) {
            // Each required pointer null in turn: -8 whatever the length.
            U8* args[3] = {pa, pb, pc};
            // Single-pointer calls take their pointer in the second slot, so k runs over 1 alone
            // for them; two pointers give 0 and 1, three give 0 to 2.
            const int firstArg = call.pointers == 1 ? 1 : 0;
            for (int k = firstArg; k < firstArg + call.pointers; ++k) {
                U8* saved = args[k];
                args[k] = nullptr;
                EXPECT_EQ(call.run(args[0], args[1], args[2], n), VL_ERR_NULL_POINTER) << k << " " << n;
                // Put back before the next round so that exactly one pointer is null per call.
                args[k] = saved;
            }
        }
        // The smallest int is spelled as a subtraction because 2147483648 does not fit an int, and
        // a wider literal would break the deduced element type of the braced list.
        for (int n : {0, -1, -2147483647 - 1}) EXPECT_EQ(call.run(pa, pb, pc, n), VL_ERR_BAD_LENGTH) << n;
        // The three buffers are shared by the whole list, so a stray write by one entry would also
        // show in the entries after it; the first trace name reported is the one to follow.
        EXPECT_TRUE(a.Unchanged());
        EXPECT_TRUE(b.Unchanged());
        EXPECT_TRUE(c.Unchanged());
    }
}

// Join checks in three stages: the destination pointer, then the length, then whether both sources
// are null. Each pair of bad arguments below separates two neighbouring stages.
TEST_P(Move, JoinChecksItsLengthBeforeItsSources) {
    const auto join = vlJoin_CF32_Table[level()];
    GuardedBuffer re(16, 0, 1), im(16, 0, 2), dst(32, 0, 3);
    const F32* r = re.as<F32>();
    const F32* i = im.as<F32>();
    CF32* d = dst.as<CF32>();
    // Destination null and length 0 together: the pointer error wins.
    EXPECT_EQ(join(r, i, nullptr, 0), VL_ERR_NULL_POINTER);
    EXPECT_EQ(join(r, i, nullptr, 4), VL_ERR_NULL_POINTER);
    // Both sources null and length 0 together: here the length error wins, unlike in the functions
    // of the list above.
    EXPECT_EQ(join(nullptr, nullptr, d, 0), VL_ERR_BAD_LENGTH);
    EXPECT_EQ(join(nullptr, nullptr, d, -3), VL_ERR_BAD_LENGTH);
    // With a usable length two null sources are an error. A single null source is allowed and
    // stands for zeros.
    EXPECT_EQ(join(nullptr, nullptr, d, 4), VL_ERR_NULL_POINTER);
    EXPECT_EQ(join(r, i, d, 0), VL_ERR_BAD_LENGTH);
    EXPECT_TRUE(dst.Unchanged());
}

// ---------------------------------------------------------------------------
// Typed copies and zero-fills: the byte kernels with element counts.

template <typename T, typename Fn>
void CheckTypedCopy(Fn copy, std::initializer_list<long long> switches) {
    // Up to 130 elements all 256 pairs of offsets are tried. Above that the steps of 5 and 3 leave
    // 4 x 6 = 24 pairs, which still mix odd and even addresses but keep the long copies
    // affordable.
    for (long long n : vltest::TestLengths(switches))
        for (size_t so = 0; so < 16; so += (n > 130 ? 5 : 1))
            for (size_t d = 0; d < 16; d += (n > 130 ? 3 : 1)) {
                // The buffer size is in bytes while copy takes elements; passing n straight
                // through would make the buffers too small for any type wider than a byte.
                GuardedBuffer src(n * sizeof(T), so, 1), dst(n * sizeof(T), d, 2);
                // A failing ASSERT leaves only this helper, so the calling test still goes on with
                // its remaining element types.
                ASSERT_EQ(copy(src.as<T>(), dst.as<T>(), static_cast<int>(n)), VL_OK);
                ASSERT_EQ(std::memcmp(src.data(), dst.data(), n * sizeof(T)), 0) << n << " " << so << " " << d;
                ASSERT_TRUE(dst.GuardsIntact()) << n << " " << so << " " << d;
            }
}

template <typename T, typename Fn>
void CheckTypedZero(Fn zero, std::initializer_list<long long> switches) {
    // A zero-fill has one address to vary, so every offset is tried even at the long lengths.
    for (long long n : vltest::TestLengths(switches))
        for (size_t d = 0; d < 16; ++d) {
            GuardedBuffer dst(n * sizeof(T), d, 2);
            ASSERT_EQ(zero(dst.as<T>(), static_cast<int>(n)), VL_OK);
            // Looks at single bytes, which also rejects -0.0 in the floating-point types.
            for (size_t i = 0; i < n * sizeof(T); ++i) ASSERT_EQ(dst.data()[i], 0) << n << " " << d;
            ASSERT_TRUE(dst.GuardsIntact()) << n << " " << d;
        }
}

// The counts are the same byte sizes divided by the element size: 8192, 16384 and 20480 bytes are
// 4096, 8192 and 10240 I16, or 1024, 2048 and 2560 F64. When a size changes, each row has to
// change with it.
TEST_P(Move, TypedCopiesAtTheirElementSwitchPoints) {
    const int L = level();
    CheckTypedCopy<I16>(vlCopy_I16_Table[L], {4096, 8192, 10240});
    CheckTypedCopy<I32>(vlCopy_I32_Table[L], {2048, 4096, 5120});
    CheckTypedCopy<F32>(vlCopy_F32_Table[L], {2048, 4096});
    CheckTypedCopy<F64>(vlCopy_F64_Table[L], {1024, 2048, 2560});
    CheckTypedCopy<CF32>(vlCopy_CF32_Table[L], {1024, 2048});
}

// Each count is 20480 bytes in elements of its type: 10240 x 2, 5120 x 4 and 2560 x 8.
TEST_P(Move, TypedZeroFillsAtTheirElementSwitchPoints) {
    const int L = level();
    // Indexed by the level number, so the functions must stay in level order from generic to
    // SSSE3.
    const std::array<vlStatus (*)(I16*, int), 5> zeroI16 = {vlZeroFill_I16_Generic, vlZeroFill_I16_SSE,
                                                          vlZeroFill_I16_SSE2, vlZeroFill_I16_SSE3,
                                                          vlZeroFill_I16_SSSE3};
    CheckTypedZero<I16>(zeroI16[L], {10240});
    CheckTypedZero<I32>(vlZeroFill_I32_Table[L], {5120});
    CheckTypedZero<F32>(vlZeroFill_F32_Table[L], {5120});
    CheckTypedZero<F64>(vlZeroFill_F64_Table[L], {2560});
    CheckTypedZero<CF32>(vlZeroFill_CF32_Table[L], {2560});
}

TEST_P(Move, LengthOneWritesExactlyOneElement) {
    const int L = level();
    // Each buffer holds exactly one element at an odd address, so a kernel that writes a whole
    // vector for a single element damages the guards.
    GuardedBuffer d8(8, 7, 1), d4(4, 3, 2), src(8, 5, 3);
    ASSERT_EQ(vlCopy_CF32_Table[L](src.as<CF32>(), d8.as<CF32>(), 1), VL_OK);
    EXPECT_EQ(std::memcmp(src.data(), d8.data(), 8), 0);
    EXPECT_TRUE(d8.GuardsIntact());
    // Negative zero is compared through its bits, because -0.0f == 0.0f would also accept a fill
    // that lost the sign.
    ASSERT_EQ(vlFill_F32_Table[L](-0.0f, d4.as<F32>(), 1), VL_OK);
    EXPECT_EQ(vltest::Bits<U32>(d4.data()), 0x80000000U);
    EXPECT_TRUE(d4.GuardsIntact());
    // The huge slope must not reach the only element: index 0 gives the plain offset 2.5, and any
    // added slope would be unmistakable.
    ASSERT_EQ(vlRamp_F32_Table[L](d4.as<F32>(), 1, 2.5f, 1e30f), VL_OK);
    EXPECT_EQ(vltest::Bits<F32>(d4.data()), 2.5f);
    ASSERT_EQ(vlRamp_F64_Table[L](d8.as<F64>(), 1, -7.25, 3.0), VL_OK);
    EXPECT_EQ(vltest::Bits<F64>(d8.data()), -7.25);
    EXPECT_TRUE(d8.GuardsIntact());
}

// ---------------------------------------------------------------------------
// Fills keep bit patterns (vlFill_F64 quiets a signalling NaN).

TEST_P(Move, FillsStoreBitPatterns) {
    const int L = level();
    const U32 f32Patterns[] = {0x7F800001U /* signalling NaN */, 0xFFC00000U, 0x80000000U,
                               0x00000001U /* subnormal */, 0x7F800000U};
    for (U32 bits : f32Patterns)
        for (size_t d : {0, 2, 5}) {
            // 37 elements are nine groups of four and one left over, so both grouped and single
            // stores are reached. Of the offsets only 0 is a multiple of the element size.
            GuardedBuffer dst(4 * 37, d, 1);
            ASSERT_EQ(vlFill_F32_Table[L](vltest::F32FromBits(bits), dst.as<F32>(), 37), VL_OK);
            for (int i = 0; i < 37; ++i) ASSERT_EQ(vltest::Bits<U32>(dst.data() + 4 * i), bits) << std::hex << bits;
            ASSERT_TRUE(dst.GuardsIntact());
            GuardedBuffer cdst(8 * 37, d, 2);
            // The imaginary part is the complement of the real one (0x7F800001 goes with
            // 0x807FFFFE), so swapped or duplicated parts cannot pass.
            ASSERT_EQ(vlFill_CF32_Table[L](vltest::F32FromBits(bits), vltest::F32FromBits(~bits), cdst.as<CF32>(), 37), VL_OK);
            for (int i = 0; i < 37; ++i) {
                ASSERT_EQ(vltest::Bits<U32>(cdst.data() + 8 * i), bits);
                ASSERT_EQ(vltest::Bits<U32>(cdst.data() + 8 * i + 4), ~bits);
            }
            ASSERT_TRUE(cdst.GuardsIntact());
        }
    // Quieting sets the top mantissa bit, 0x0008000000000000, and keeps sign and payload:
    // 0xFFF4000000000000 becomes 0xFFFC000000000000. Patterns that are not signalling NaNs come
    // back as they went in.
    const struct { U64 in, out; } f64Patterns[] = {
        {0x7FF0000000000001ULL, 0x7FF8000000000001ULL},  // signalling NaN -> quiet, payload kept
        {0xFFF4000000000000ULL, 0xFFFC000000000000ULL},
        {0x7FF8000000000123ULL, 0x7FF8000000000123ULL},  // quiet NaN unchanged
        {0x7FF0000000000000ULL, 0x7FF0000000000000ULL},  // infinity
        {0x8000000000000000ULL, 0x8000000000000000ULL},  // -0.0
        {0x0000000000000001ULL, 0x0000000000000001ULL},  // subnormal
    };
    for (const auto& p : f64Patterns) {
        // 21 doubles are an odd count, and offset 4 is not a multiple of 8, so neither the length
        // nor the address suits pairs of doubles.
        GuardedBuffer dst(8 * 21, 4, 3);
        ASSERT_EQ(vlFill_F64_Table[L](vltest::F64FromBits(p.in), dst.as<F64>(), 21), VL_OK);
        for (int i = 0; i < 21; ++i) ASSERT_EQ(vltest::Bits<U64>(dst.data() + 8 * i), p.out) << std::hex << p.in;
        ASSERT_TRUE(dst.GuardsIntact());
    }
}

// ---------------------------------------------------------------------------
// Split, part extraction and join move words unchanged.

TEST_P(Move, SplitPartsAndJoinMoveWordsUnchanged) {
    const int L = level();
    for (long long n : vltest::TestLengths({})) {
        for (size_t so = 0; so < 16; ++so)
            for (size_t d = 0; d < 16; ++d) {
                // Shifting im by 7 bytes from re means the two outputs are never both on a 4-byte
                // boundary: d = 0 puts im at 7, d = 9 puts it at 0.
                GuardedBuffer src(8 * n, so, 1), re(4 * n, d, 2), im(4 * n, (d + 7) % 16, 3);
                ASSERT_EQ(vlSplit_CF32_Table[L](src.as<CF32>(), re.as<F32>(), im.as<F32>(), static_cast<int>(n)), VL_OK);
                for (long long i = 0; i < n; ++i) {
                    // Complex element i takes 8 bytes, the real word at 8 * i and the imaginary
                    // word 4 bytes later.
                    ASSERT_EQ(std::memcmp(re.data() + 4 * i, src.data() + 8 * i, 4), 0) << n << " " << so << " " << d;
                    ASSERT_EQ(std::memcmp(im.data() + 4 * i, src.data() + 8 * i + 4, 4), 0) << n;
                }
                ASSERT_TRUE(re.GuardsIntact());
                ASSERT_TRUE(im.GuardsIntact());

                GuardedBuffer part(4 * n, d, 4);
                // The imaginary part goes into the buffer first and the real part then replaces
                // it, so a real extraction that stored nothing would leave the wrong words behind.
                ASSERT_EQ(vlImagPart_CF32_Table[L](src.as<CF32>(), part.as<F32>(), static_cast<int>(n)), VL_OK);
                // re and im were just checked against the source word by word, so they can serve
                // as the expected result here.
                ASSERT_EQ(std::memcmp(part.data(), im.data(), 4 * n), 0);
                ASSERT_EQ(vlRealPart_CF32_Table[L](src.as<CF32>(), part.as<F32>(), static_cast<int>(n)), VL_OK);
                ASSERT_EQ(std::memcmp(part.data(), re.data(), 4 * n), 0);
                ASSERT_TRUE(part.GuardsIntact());

                // Join back: sources at d and d+7, destination at the source's offset.
                GuardedBuffer joined(8 * n, (so + 3) % 16, 5);
                // The joined array starts at (so + 3) % 16, so so = 15 puts it at 2. Getting the
                // source back shows that split and join agree on which word comes first.
                ASSERT_EQ(vlJoin_CF32_Table[L](re.as<F32>(), im.as<F32>(), joined.as<CF32>(), static_cast<int>(n)), VL_OK);
                ASSERT_EQ(std::memcmp(joined.data(), src.data(), 8 * n), 0) << n << " " << so << " " << d;
                ASSERT_TRUE(joined.GuardsIntact());
            }
    }
}

TEST_P(Move, JoinWritesPositiveZeroForAMissingPart) {
    const int L = level();
    for (long long n : {1LL, 2LL, 7LL, 8LL, 9LL, 33LL, 130LL})
        for (size_t d = 0; d < 16; ++d)
            for (int missing = 0; missing < 2; ++missing) {
                GuardedBuffer part(4 * n, (d + 5) % 16, 1), dst(8 * n, d, 2);
                // Exactly one of the two sources is null in each round: the real one for missing =
                // 0, the imaginary one for missing = 1.
                const F32* re = missing == 0 ? nullptr : part.as<F32>();
                const F32* im = missing == 1 ? nullptr : part.as<F32>();
                ASSERT_EQ(vlJoin_CF32_Table[L](re, im, dst.as<CF32>(), static_cast<int>(n)), VL_OK);
                for (long long i = 0; i < n; ++i) {
                    // 4 * missing selects the word of the absent part and 4 * (1 - missing) the
                    // other. The bits must be 0, since -0.0 would pass a floating-point
                    // comparison.
                    ASSERT_EQ(vltest::Bits<U32>(dst.data() + 8 * i + 4 * missing), 0U) << n << " " << d;
                    ASSERT_EQ(std::memcmp(dst.data() + 8 * i + 4 * (1 - missing), part.data() + 4 * i, 4), 0);
                }
                ASSERT_TRUE(dst.GuardsIntact());
            }
}

// ---------------------------------------------------------------------------
// Ramps

TEST_P(Move, RampsOfExactValuesAreExactEverywhere) {
    // Offsets and slopes whose every partial sum is representable: all levels
    // agree with the exact value, at every alignment and length.
    const int L = level();
    for (long long n : vltest::TestLengths({}))
        for (size_t d = 0; d < 16; d += 2) {
            GuardedBuffer f(4 * n, d, 1), g(8 * n, d, 2);
            // The values are multiples of 0.25, which a float holds exactly below 2^22, so
            // repeated addition and direct multiplication must give the same number. Multiples of
            // 0.125 do the same for the doubles.
            ASSERT_EQ(vlRamp_F32_Table[L](f.as<F32>(), static_cast<int>(n), -3.0f, 0.25f), VL_OK);
            ASSERT_EQ(vlRamp_F64_Table[L](g.as<F64>(), static_cast<int>(n), 100.5, -0.125), VL_OK);
            for (long long i = 0; i < n; ++i) {
                ASSERT_EQ(vltest::Bits<F32>(f.data() + 4 * i), -3.0f + 0.25f * i) << n << " " << i;
                ASSERT_EQ(vltest::Bits<F64>(g.data() + 8 * i), 100.5 - 0.125 * i) << n << " " << i;
            }
            ASSERT_TRUE(f.GuardsIntact());
            ASSERT_TRUE(g.GuardsIntact());
        }
}

// 0.1f and -0.3 are not exact decimals, but adding a zero step never rounds, so each element must
// equal the offset itself at any level.
TEST_P(Move, RampWithZeroSlopeIsConstant) {
    const int L = level();
    GuardedBuffer f(4 * 100, 4, 1), g(8 * 100, 8, 2);
    ASSERT_EQ(vlRamp_F32_Table[L](f.as<F32>(), 100, 0.1f, 0.0f), VL_OK);
    ASSERT_EQ(vlRamp_F64_Table[L](g.as<F64>(), 100, -0.3, 0.0), VL_OK);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(vltest::Bits<F32>(f.data() + 4 * i), 0.1f);
        ASSERT_EQ(vltest::Bits<F64>(g.data() + 8 * i), -0.3);
    }
}

TEST_P(Move, RampsStayCloseToTheExactLine) {
    // Levels differ in rounding, but not by much: the error grows by at most one
    // rounding per addition the level makes.
    const int L = level();
    const int n = 5000;
    const F32 o32 = -11.3f, s32 = 0.37f;
    const F64 o64 = 1.0 / 3.0, s64 = 0.1;
    GuardedBuffer f(4 * n, 0, 1), g(8 * n, 0, 2);
    ASSERT_EQ(vlRamp_F32_Table[L](f.as<F32>(), n, o32, s32), VL_OK);
    ASSERT_EQ(vlRamp_F64_Table[L](g.as<F64>(), n, o64, s64), VL_OK);
    for (int i = 0; i < n; ++i) {
        // The expected line is worked out in long double from the already rounded float offset and
        // slope, so their decimal rounding does not count as an error of the ramp.
        const long double e32 = static_cast<long double>(o32) + static_cast<long double>(i) * s32;
        const long double e64 = static_cast<long double>(o64) + static_cast<long double>(i) * s64;
        // At most one rounding (half a step of the last bit) per addition.
        const F32 m32 = static_cast<F32>(std::fabs(static_cast<double>(e32)) + 1.0);
        // The added 1.0 keeps the tolerance usable where the line crosses zero. The float ramp
        // does so between i = 30 and 31, where one step of the last bit is tiny but the error
        // carried along comes from values near 11.
        const F64 m64 = static_cast<F64>(std::fabs(static_cast<double>(e64)) + 1.0);
        // The unrolled loops advance 16 floats or 8 doubles per addition, so element i has seen
        // about i / 16 or i / 8 of them; the 8 covers the set-up steps. The last float may be
        // about 320 steps off.
        const long double tol32 = (i / 16.0L + 8) * (std::nextafter(m32, 1e30f) - m32);
        const long double tol64 = (i / 8.0L + 8) * (std::nextafter(m64, 1e300) - m64);
        ASSERT_NEAR(vltest::Bits<F32>(f.data() + 4 * i), e32, tol32) << i;
        ASSERT_NEAR(vltest::Bits<F64>(g.data() + 8 * i), e64, tol64) << i;
    }
}

TEST_P(Move, GenericRampsRoundOnceFromDoublePrecision) {
    // The generic level (and, for doubles, the SSE level) compute every element
    // as offset + i * slope in double precision, rounded once to the element type.
    const int L = level();
    if (L > VL_CPU_SSE) GTEST_SKIP() << "the SIMD levels build ramps by repeated addition";
    // Below 2^24 an index converts to float exactly, so the SSE level's float index makes no
    // difference in 300 elements and one formula serves both levels.
    const int n = 300;
    const F32 o = 1e-3f, s = 1.0f / 3.0f;
    const F64 o64 = -2.0 / 7.0, s64 = 1e-3;
    GuardedBuffer f(4 * n, 0, 1), g(8 * n, 8, 2);
    ASSERT_EQ(vlRamp_F32_Table[L](f.as<F32>(), n, o, s), VL_OK);
    ASSERT_EQ(vlRamp_F64_Table[L](g.as<F64>(), n, o64, s64), VL_OK);
    for (int i = 0; i < n; ++i) {
        // Product and sum stay in double and only the final cast rounds to float; float arithmetic
        // would round after each operation and miss the last bit.
        const F32 e32 = static_cast<F32>(static_cast<F64>(o) + static_cast<F64>(i) * static_cast<F64>(s));
        const F64 e64 = o64 + static_cast<F64>(i) * s64;
        ASSERT_EQ(vltest::Bits<F32>(f.data() + 4 * i), e32) << i;
        ASSERT_EQ(vltest::Bits<F64>(g.data() + 8 * i), e64) << i;
    }
}

// The arithmetic each level is specified to use, written out element by
// element in scalar code: the ramps of every level must match it bit for bit.
// `misalign` is the destination address modulo 16.
std::vector<F32> RampF32Model(int level, int n, F32 o, F32 s, size_t misalign) {
    std::vector<F32> out(static_cast<size_t>(n));
    if (level <= VL_CPU_SSE) {
        // One rounding from double precision; the SSE level first rounds the
        // index to a float.
        for (int i = 0; i < n; ++i) {
            // The conversion to float matters only past 2^24: index 16777217 becomes 16777216.
            const double index = level == VL_CPU_SSE ? static_cast<double>(static_cast<F32>(i)) : i;
            out[static_cast<size_t>(i)] = static_cast<F32>(static_cast<double>(o) + index * static_cast<double>(s));
        }
        return out;
    }
    // Four single-precision lanes L = {0s, 1s, 2s, 3s}; single steps until the
    // destination is 16-byte aligned (never, when it is not 4-byte aligned).
    F32 lane[4] = {0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s};
    int i = 0;
    size_t address = misalign;
    auto aligned = [&] { return address % 16 == 0; };
    // With misalign 4 the address goes 4, 8, 12, 16, so three elements are written singly. With
    // misalign 2 it never becomes a multiple of 16 and this loop produces the whole array.
    for (; i < n && !aligned(); ++i, address += 4) {
        out[static_cast<size_t>(i)] = lane[0] + o;
        // All four lanes move on together, so lane[k] stays k slopes ahead of the next element.
        // The sums are repeated on purpose: multiplying by the index would round differently.
        for (F32& l : lane) l = l + s;
    }
    F32 v[4][4];
    // Worked out even when no block of 16 follows, because the tail takes its first value from
    // v[0][0].
    for (int k = 0; k < 4; ++k) v[0][k] = lane[k] + o;
    if (n - i >= 16) {
        const F32 s4 = 4.0f * s, s16 = 16.0f * s;  // exact
        F32 l[4][4];
        for (int k = 0; k < 4; ++k) l[0][k] = lane[k];
        for (int b = 1; b < 4; ++b)
            for (int k = 0; k < 4; ++k) {
                // Each group of four is built from the one before, so the rounding of one group
                // carries into the next. Using (4 * b + k) * s would not match bit for bit.
                l[b][k] = l[b - 1][k] + s4;
                v[b][k] = l[b][k] + o;
            }
        for (; n - i >= 16; i += 16) {
            for (int b = 0; b < 4; ++b)
                for (int k = 0; k < 4; ++k) out[static_cast<size_t>(i + 4 * b + k)] = v[b][k];
            // The offset is already inside v, so the step is added to finished values. After the
            // loop v[0][0] is the value for element i, where the tail begins.
            for (int b = 0; b < 4; ++b)
                for (F32& x : v[b]) x = x + s16;
        }
    }
    // The tail adds one slope at a time from here. For n = 37 at misalign 4 there are 3 single
    // elements, two blocks of 16 and 2 tail elements.
    F32 x = v[0][0];
    for (; i < n; ++i) {
        out[static_cast<size_t>(i)] = x;
        x = x + s;
    }
    return out;
}

// Same plan as the float model with two lanes and blocks of eight, except that the single steps
// count exact indices and multiply, so their errors do not build up.
std::vector<F64> RampF64Model(int level, int n, F64 o, F64 s, size_t misalign) {
    std::vector<F64> out(static_cast<size_t>(n));
    if (level <= VL_CPU_SSE) {
        for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = o + static_cast<F64>(i) * s;
        return out;
    }
    // Two double lanes of element indices I = {0, 1}.
    F64 index[2] = {0.0, 1.0};
    int i = 0;
    size_t address = misalign;
    // Misalign 8 needs one single step. Misalign 4 alternates between 4 and 12 modulo 16, so the
    // whole array is computed here as index * s + o.
    for (; i < n && address % 16 != 0; ++i, address += 8) {
        out[static_cast<size_t>(i)] = index[0] * s + o;
        index[0] += 1.0;
        index[1] += 1.0;
    }
    F64 p[4][2], v[4][2];
    for (int k = 0; k < 2; ++k) {
        p[0][k] = index[k] * s;
        v[0][k] = p[0][k] + o;
    }
    if (n - i >= 8) {
        const F64 s2 = 2.0 * s, s8 = 8.0 * s;  // exact
        for (int b = 1; b < 4; ++b)
            for (int k = 0; k < 2; ++k) {
                // Only the first pair comes from a direct product; the pairs after it add 2 * s to
                // the rounded product before them.
                p[b][k] = p[b - 1][k] + s2;
                v[b][k] = p[b][k] + o;
            }
        for (; n - i >= 8; i += 8) {
            for (int b = 0; b < 4; ++b)
                for (int k = 0; k < 2; ++k) out[static_cast<size_t>(i + 2 * b + k)] = v[b][k];
            for (int b = 0; b < 4; ++b)
                for (F64& x : v[b]) x = x + s8;
        }
    }
    F64 x = v[0][0];
    for (; i < n; ++i) {
        out[static_cast<size_t>(i)] = x;
        x = x + s;
    }
    return out;
}

TEST_P(Move, RampsFollowTheirLevelsArithmeticBitForBit) {
    const int L = level();
    // These slopes and offsets force rounding. Near 1e15 doubles lie 0.125 apart, so steps of -2.7
    // cannot be followed exactly and a change in the order of additions shows.
    const struct { F32 o, s; } f32Cases[] = {{0.1f, 1.0f / 3.0f}, {-7.3f, 0.013f}, {1e6f, -2.7f}};
    const struct { F64 o, s; } f64Cases[] = {{0.1, 1.0 / 3.0}, {-7.3, 1e-3}, {1e15, -2.7}};
    for (long long n : vltest::TestLengths({256, 1000})) {
        for (size_t d = 0; d < 16; ++d) {
            for (const auto& c : f32Cases) {
                GuardedBuffer f(4 * n, d, 1);
                ASSERT_EQ(vlRamp_F32_Table[L](f.as<F32>(), static_cast<int>(n), c.o, c.s), VL_OK);
                // The offset d is passed as the address modulo 16, since the number of single
                // steps, and with it the rounding, depends on it.
                const std::vector<F32> want = RampF32Model(L, static_cast<int>(n), c.o, c.s, d);
                ASSERT_EQ(std::memcmp(f.data(), want.data(), 4 * n), 0) << "F32 n " << n << " offset " << d;
                ASSERT_TRUE(f.GuardsIntact());
            }
            for (const auto& c : f64Cases) {
                GuardedBuffer g(8 * n, d, 2);
                ASSERT_EQ(vlRamp_F64_Table[L](g.as<F64>(), static_cast<int>(n), c.o, c.s), VL_OK);
                const std::vector<F64> want = RampF64Model(L, static_cast<int>(n), c.o, c.s, d);
                ASSERT_EQ(std::memcmp(g.data(), want.data(), 8 * n), 0) << "F64 n " << n << " offset " << d;
                ASSERT_TRUE(g.GuardsIntact());
            }
        }
    }
}

TEST_P(Move, DoubleRampElementsComputedDirectly) {
    // A destination that is not 8-byte aligned gets every element as i * s + o;
    // an aligned one gets at least its first two that way.
    const int L = level();
    const F64 o = 1.0 / 3.0, s = 0.1;
    const int n = 64;
    GuardedBuffer odd(8 * n, 4, 1), aligned(8 * n, 0, 2);
    ASSERT_EQ(vlRamp_F64_Table[L](odd.as<F64>(), n, o, s), VL_OK);
    ASSERT_EQ(vlRamp_F64_Table[L](aligned.as<F64>(), n, o, s), VL_OK);
    for (int i = 0; i < n; ++i) {
        const F64 direct = static_cast<F64>(i) * s + o;
        ASSERT_EQ(vltest::Bits<F64>(odd.data() + 8 * i), direct) << i;
        // From the third element on, an aligned SIMD ramp uses added steps, which may differ from
        // the direct product in the last bit.
        if (i < 2) {
            ASSERT_EQ(vltest::Bits<F64>(aligned.data() + 8 * i), direct) << i;
        }
    }
}

// Parameterised tests need an instantiation to run; this one supplies the levels that level()
// returns.
VL_INSTANTIATE_LEVELS(Move);

}  // namespace
