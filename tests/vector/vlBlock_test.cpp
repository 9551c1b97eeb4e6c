// Copies, zero-fills and pattern fills at every level: exact bytes for every
// length up to 130 and around every switch point, at every source/destination
// offset modulo 16, nothing written outside the block; the streaming paths
// (switched on by a replayed cache descriptor) write the same bytes.

#include <gtest/gtest.h>

#include <cstring>

#include "vector/VectorTestSupport.h"
#include "vector/vlBlock.h"
#include "vector/vlMove.h"

namespace {

using vltest::GuardedBuffer;

// Sizes at which some level changes its way of working, in bytes.
const std::initializer_list<long long> kByteSwitches = {
    16, 32, 64, 512, 4096, 8192, 16384, 20480, 24576, 16384 + 4096 + 20480};

::testing::AssertionResult CopyMatches(vlCopy_U8_Fn copy, size_t n, size_t srcOff, size_t dstOff) {
    GuardedBuffer src(n, srcOff, 1), dst(n, dstOff, 2);
    const vlStatus st = copy(src.data(), dst.data(), static_cast<int>(n));
    if (st != VL_OK) return ::testing::AssertionFailure() << "status " << st;
    if (!src.Unchanged()) return ::testing::AssertionFailure() << "source side written";
    if (std::memcmp(dst.data(), src.data(), n) != 0) {
        size_t i = 0;
        while (dst.data()[i] == src.data()[i]) ++i;
        return ::testing::AssertionFailure() << "byte " << i << " of " << n << " differs";
    }
    return dst.GuardsIntact();
}

::testing::AssertionResult ZeroMatches(vlZeroFill_U8_Fn zero, size_t n, size_t dstOff) {
    GuardedBuffer dst(n, dstOff, 3);
    const vlStatus st = zero(dst.data(), static_cast<int>(n));
    if (st != VL_OK) return ::testing::AssertionFailure() << "status " << st;
    for (size_t i = 0; i < n; ++i)
        if (dst.data()[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " of " << n;
    return dst.GuardsIntact();
}

template <typename T, typename Fn, typename V>
::testing::AssertionResult FillMatches(Fn fill, V value, size_t count, size_t dstOff) {
    GuardedBuffer dst(count * sizeof(T), dstOff, 4);
    const vlStatus st = fill(value, dst.as<T>(), static_cast<int>(count));
    if (st != VL_OK) return ::testing::AssertionFailure() << "status " << st;
    for (size_t i = 0; i < count; ++i)
        if (std::memcmp(dst.data() + i * sizeof(T), &value, sizeof(T)) != 0)
            return ::testing::AssertionFailure() << "element " << i << " of " << count << " at offset " << dstOff;
    return dst.GuardsIntact();
}

class BlockKernels : public vltest::LevelTest {};

TEST_P(BlockKernels, CopyEveryLengthAndOffsetPair) {
    const auto copy = vlCopy_U8_Table[level()];
    for (long long n : vltest::TestLengths(kByteSwitches))
        for (size_t so = 0; so < 16; ++so)
            for (size_t d = 0; d < 16; ++d)
                ASSERT_TRUE(CopyMatches(copy, n, so, d)) << "n " << n << " src " << so << " dst " << d;
}

TEST_P(BlockKernels, CopyAcrossPages) {
    // Blocks several pages long, so the page-wise paths loop and end in every way.
    const auto copy = vlCopy_U8_Table[level()];
    for (long long n : {40000LL, 65536LL, 65536LL + 4095, 100003LL})
        for (size_t so : {0, 1, 4, 8, 12, 15})
            for (size_t d : {0, 3, 8})
                ASSERT_TRUE(CopyMatches(copy, n, so, d)) << "n " << n << " src " << so << " dst " << d;
}

TEST_P(BlockKernels, ZeroFillEveryLengthAndOffset) {
    const auto zero = vlZeroFill_U8_Table[level()];
    for (long long n : vltest::TestLengths(kByteSwitches))
        for (size_t d = 0; d < 16; ++d) ASSERT_TRUE(ZeroMatches(zero, n, d)) << "n " << n << " dst " << d;
}

TEST_P(BlockKernels, FillsPutTheExactPatternEverywhere) {
    // Patterns with distinct bytes show any rotation mistake at odd, 2 mod 4 and
    // 4 mod 8 destinations.
    const auto fill32 = vlFill_I32_Table[level()];
    const auto fill64 = vlFill_F64_Table[level()];
    const F64 pattern64 = vltest::F64FromBits(0x0102030405060708ULL);
    for (long long n : vltest::TestLengths({5120, 2560, 4096}))
        for (size_t d = 0; d < 16; ++d) {
            ASSERT_TRUE(FillMatches<I32>(fill32, I32{0x11223344}, n, d)) << n;
            ASSERT_TRUE(FillMatches<F64>(fill64, pattern64, n, d)) << n;
        }
}

TEST_P(BlockKernels, KernelsAcceptZeroBytes) {
    // The primitives never pass 0, but the kernels are called directly by the
    // transform code with computed sizes.
    using CopyK = void* (*)(const void*, void*, size_t);
    using ZeroK = void* (*)(void*, size_t);
    const CopyK copies[] = {vlCopyBytes_Generic, vlCopyBytes_SSE, vlCopyBytes_SSE2, vlCopyBytes_SSE3,
                            vlCopyBytes_SSSE3};
    const ZeroK zeros[] = {vlZeroBytes_Generic, vlZeroBytes_SSE, vlZeroBytes_SSE2, vlZeroBytes_SSE3,
                           vlZeroBytes_SSSE3};
    GuardedBuffer src(8, 3), dst(8, 5);
    EXPECT_EQ(copies[level()](src.data(), dst.data(), 0), dst.data());
    EXPECT_EQ(zeros[level()](dst.data(), 0), dst.data());
    EXPECT_TRUE(dst.Unchanged());
}

// ---------------------------------------------------------------------------
// Streaming paths

struct StreamingCase {
    const char* what;
    long long size;       // bytes (copy, zero) or elements (fills)
    int firstLevel;       // the lowest level whose decision consults the cache at this size
};

class BlockStreaming : public vltest::LevelTest {
protected:
    // Runs `body` with a processor whose largest cache is 512 KB and with one
    // whose cache is unknown; returns how many times the cache was looked up.
    template <typename Body>
    int RunBothWays(Body body) {
        int lookups = 0;
        for (bool small : {true, false}) {
            vltest::FakeCpu cpu = small ? vltest::SmallCacheCpu() : vltest::UnknownCacheCpu();
            vltest::ScopedCacheSource scope(&cpu);
            body();
            lookups += cpu.leaf2Queries;
        }
        return lookups;
    }
};

TEST_P(BlockStreaming, CopyDecisionSwitchesAtTheLevelsThreshold) {
    // Below the threshold no level asks for the cache; from it on the level does.
    // (Sizes with both pointers 16-byte aligned, so nothing is used up aligning.)
    const long long above[] = {0, 0, 131073, 524288, 1048576};
    const auto copy = vlCopy_U8_Table[level()];
    if (level() < VL_CPU_SSE2) {
        EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(CopyMatches(copy, 1048576 + 64, 0, 0)); }), 0)
            << "this level streams by size alone";
        return;
    }
    const long long t = above[level()];
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(CopyMatches(copy, t - 1, 0, 0)); }), 0);
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(CopyMatches(copy, t, 0, 0)); }), 2);
}

TEST_P(BlockStreaming, StreamedCopiesGiveTheSameBytes) {
    // With a 512 KB cache every SIMD level streams these (whole 256 KB blocks,
    // whole blocks only, a partial last block shorter than four pages, and one
    // of three groups of four pages and more), at aligned, shifted and odd
    // offsets; with an unknown cache the same copies run the ordinary loops.
    const auto copy = vlCopy_U8_Table[level()];
    const size_t offsets[][2] = {{0, 0}, {4, 0}, {8, 3}, {12, 12}, {5, 9}, {0, 15}};
    for (long long n : {262144LL * 2, 262144LL * 4, 262144LL * 4 + 4096 + 77, 262144LL * 2 + 3 * 16384 + 4096 + 77})
        for (const auto& o : offsets)
            RunBothWays([&] { ASSERT_TRUE(CopyMatches(copy, n, o[0], o[1])) << n << " " << o[0] << "/" << o[1]; });
}

TEST_P(BlockStreaming, ZeroFillDecisionAndBytes) {
    const auto zero = vlZeroFill_U8_Table[level()];
    const int expectLookups = level() >= VL_CPU_SSE2 ? 2 : 0;
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(ZeroMatches(zero, 524288, 0)); }), 0);
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(ZeroMatches(zero, 524289, 0)); }), expectLookups);
    for (size_t d : {0, 1, 8, 13})
        RunBothWays([&] { ASSERT_TRUE(ZeroMatches(zero, 524288 + 16 + 4095, d)) << d; });
}

TEST_P(BlockStreaming, FillDecisionAndBytes) {
    const auto fill32 = vlFill_F32_Table[level()];
    const auto fill64 = vlFill_CF32_Table[level()];
    const int expectLookups = level() >= VL_CPU_SSE2 ? 2 : 0;
    const F32 v32 = vltest::F32FromBits(0x7FA0B0C1U);  // a signalling NaN stays as it is
    auto fill64Matches = [&](size_t count, size_t d) {
        GuardedBuffer dst(count * 8, d, 5);
        EXPECT_EQ(fill64(1.5f, v32, dst.as<CF32>(), static_cast<int>(count)), VL_OK);
        const U8 expected[8] = {0x00, 0x00, 0xC0, 0x3F, 0xC1, 0xB0, 0xA0, 0x7F};
        for (size_t i = 0; i < count; ++i)
            if (std::memcmp(dst.data() + 8 * i, expected, 8) != 0)
                return ::testing::AssertionFailure() << "element " << i;
        return dst.GuardsIntact();
    };
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(FillMatches<F32>(fill32, v32, 262144, 0)); }), 0);
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(FillMatches<F32>(fill32, v32, 262145, 0)); }), expectLookups);
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(fill64Matches(131072, 0)); }), 0);
    EXPECT_EQ(RunBothWays([&] { ASSERT_TRUE(fill64Matches(131073, 0)); }), expectLookups);
    for (size_t d : {1, 2, 4, 6, 12})
        RunBothWays([&] {
            ASSERT_TRUE(FillMatches<F32>(fill32, v32, 262144 + 1000, d)) << d;
            ASSERT_TRUE(fill64Matches(131072 + 1000, d)) << d;
        });
}

// The large switch points of the SIMD levels, each -1/0/+1, at every pair of
// source and destination offsets (copies) or every destination offset (fills),
// with a processor whose largest cache (512 KB) lets every consulted decision
// stream. The copy and zero-fill thresholds count the bytes left once the
// destination is 16-byte aligned, so the sizes are shifted by that step; the
// decision is seen in whether the cache descriptors are read, the bytes are
// those of the ordinary loops either way.
TEST_P(BlockStreaming, LargeSwitchPointsAtEveryOffset) {
    const int L = level();
    if (L < VL_CPU_SSE2) GTEST_SKIP() << "this level streams by size alone (its switch points are swept above)";
    const auto copy = vlCopy_U8_Table[L];
    const auto zero = vlZeroFill_U8_Table[L];
    const auto fill32 = vlFill_I32_Table[L];
    const auto fill64 = vlFill_F64_Table[L];
    auto lookups = [](auto body) {
        vltest::FakeCpu cpu = vltest::SmallCacheCpu();
        vltest::ScopedCacheSource scope(&cpu);
        body();
        return cpu.leaf2Queries;
    };
    // Copy: SSE2 consults the cache when more than 131072 bytes remain, SSE3 and
    // SSSE3 from 524288 and 1048576 bytes; the alignment step (taken by SSE2
    // unless both pointers are aligned, by SSE3 and SSSE3 when the destination
    // is not) comes first, and SSE3 and SSSE3 skip the test when that step
    // leaves the source aligned.
    const long long from[] = {0, 0, 131073, 524288, 1048576};
    for (size_t so = 0; so < 16; ++so)
        for (size_t d = 0; d < 16; ++d) {
            const bool step = L == VL_CPU_SSE2 ? (so != 0 || d != 0) : d != 0;
            const long long adv = step ? 16 - static_cast<long long>(d) : 0;
            const bool skips = L >= VL_CPU_SSE3 && d != 0 && (so + static_cast<size_t>(adv)) % 16 == 0;
            for (long long remain : {from[L] - 1, from[L], from[L] + 1}) {
                const long long n = remain + adv;
                const int seen = lookups([&] { ASSERT_TRUE(CopyMatches(copy, n, so, d)) << n << " " << so << "/" << d; });
                EXPECT_EQ(seen, remain >= from[L] && !skips ? 1 : 0) << "n " << n << " offsets " << so << "/" << d;
            }
        }
    // SSE2 streams only from half the largest cache (262144 bytes here).
    if (L == VL_CPU_SSE2)
        for (size_t so = 0; so < 16; ++so)
            for (size_t d = 0; d < 16; ++d)
                for (long long n : {262143LL, 262144LL, 262145LL})
                    lookups([&] { ASSERT_TRUE(CopyMatches(copy, n, so, d)) << n << " " << so << "/" << d; });
    // Zero-fill: more than 524288 bytes left after the alignment stores.
    for (size_t d = 0; d < 16; ++d) {
        const long long head = (16 - static_cast<long long>(d)) % 16;
        for (long long remain : {524287LL, 524288LL, 524289LL}) {
            const int seen = lookups([&] { ASSERT_TRUE(ZeroMatches(zero, remain + head, d)) << d; });
            EXPECT_EQ(seen, remain > 524288 ? 1 : 0) << "remain " << remain << " offset " << d;
        }
    }
    // Pattern fills: above 262144 (4-byte) or 131072 (8-byte) elements.
    const F64 pattern64 = vltest::F64FromBits(0x0102030405060708ULL);
    for (size_t d = 0; d < 16; ++d) {
        for (long long n : {262143LL, 262144LL, 262145LL}) {
            const int seen = lookups([&] { ASSERT_TRUE(FillMatches<I32>(fill32, I32{0x11223344}, n, d)) << d; });
            EXPECT_EQ(seen, n > 262144 ? 1 : 0) << "4-byte fill of " << n << " at offset " << d;
        }
        for (long long n : {131071LL, 131072LL, 131073LL}) {
            const int seen = lookups([&] { ASSERT_TRUE(FillMatches<F64>(fill64, pattern64, n, d)) << d; });
            EXPECT_EQ(seen, n > 131072 ? 1 : 0) << "8-byte fill of " << n << " at offset " << d;
        }
    }
}

VL_INSTANTIATE_LEVELS(BlockKernels);
VL_INSTANTIATE_LEVELS(BlockStreaming);

// The SSE level's kernels, each on its own, beyond the sizes the primitive
// would give it.
TEST(BlockKernelsSse, EachKernelAtEveryOffset) {
    if (vltest::HostMaxLevel() < VL_CPU_SSE) GTEST_SKIP();
    using CopyK = void* (*)(const void*, void*, size_t);
    const CopyK copies[] = {vlCopyBytes_SSE_Small, vlCopyBytes_SSE_Medium, vlCopyBytes_SSE_Large};
    for (CopyK k : copies)
        for (size_t n : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{200}, size_t{4096 + 100},
                         size_t{30000}})
            for (size_t so = 0; so < 16; so += 3)
                for (size_t d = 0; d < 16; d += 5) {
                    GuardedBuffer src(n, so, 1), dst(n, d, 2);
                    EXPECT_EQ(k(src.data(), dst.data(), n), dst.data());
                    ASSERT_EQ(std::memcmp(src.data(), dst.data(), n), 0) << n << " " << so << " " << d;
                    ASSERT_TRUE(dst.GuardsIntact());
                }
    for (auto k : {vlZeroBytes_SSE_Ordinary, vlZeroBytes_SSE_Stream})
        for (size_t n : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{63}, size_t{64}, size_t{100}})
            for (size_t d = 0; d < 16; ++d) {
                GuardedBuffer dst(n, d, 3);
                k(dst.data(), n);
                for (size_t i = 0; i < n; ++i) ASSERT_EQ(dst.data()[i], 0) << n << " " << d;
                ASSERT_TRUE(dst.GuardsIntact());
            }
    for (auto k : {vlFill32_SSE_Ordinary, vlFill32_SSE_Stream})
        for (size_t n : {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{17}, size_t{100}})
            for (size_t d = 0; d < 16; ++d) {
                GuardedBuffer dst(4 * n, d, 3);
                k(0xA1B2C3D4U, dst.data(), n);
                for (size_t i = 0; i < n; ++i) ASSERT_EQ(vltest::Bits<U32>(dst.data() + 4 * i), 0xA1B2C3D4U);
                ASSERT_TRUE(dst.GuardsIntact());
            }
    for (auto k : {vlFill64_SSE_Ordinary, vlFill64_SSE_Stream})
        for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{9}, size_t{50}})
            for (size_t d = 0; d < 16; ++d) {
                GuardedBuffer dst(8 * n, d, 3);
                k(0x0102030405060708ULL, dst.data(), n);
                for (size_t i = 0; i < n; ++i) ASSERT_EQ(vltest::Bits<U64>(dst.data() + 8 * i), 0x0102030405060708ULL);
                ASSERT_TRUE(dst.GuardsIntact());
            }
}

}  // namespace
