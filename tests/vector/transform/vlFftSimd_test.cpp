// The SIMD levels of the FFT (SSE, SSE2, SSE3, SSSE3): accuracy against the
// double reference and agreement with the generic level at the orders around
// each level's cut-over and paths, identical bits for every way of calling a
// level (alignment, in place, work buffer, tiled copy), the permutation and
// scale kernels, the work-buffer sizes, the stage tables and the dispatch
// slots. The levels compute the same transform but not the same bits (their
// w_8 constant is one ulp from the tables'), so levels are compared with
// tolerances and a level only with itself bit for bit.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FftTestSupport.h"
#include "vector/VectorTestSupport.h"
#include "vector/transform/vlFftSimdKernels.h"
#include "vector/vlCore.h"

namespace ffttest {
namespace {

constexpr int kSimdLevels[] = {VL_CPU_SSE, VL_CPU_SSE2, VL_CPU_SSE3, VL_CPU_SSSE3};
constexpr int kCutover[] = {10, 10, 15, 16, 17};
constexpr double kPi = 3.14159265358979323846;

bool SameBits(const CF32* a, const CF32* b, size_t n) { return std::memcmp(a, b, n * sizeof(CF32)) == 0; }

// One order per case: the reference and the generic result are computed once
// and every SIMD level that lists the order is held against both.
class FftSimdAgreement : public ::testing::TestWithParam<int> {};

TEST_P(FftSimdAgreement, MatchesReferenceAndGeneric) {
    const int order = GetParam();
    std::vector<int> levels;
    for (int level : kSimdLevels)
        if (level <= vltest::HostMaxLevel() && DefaultSimdOrder(level, order)) levels.push_back(level);
    if (levels.empty()) GTEST_SKIP() << "no SIMD level of this processor lists order " << order;
    ExpectAgreement(order, levels);
}

std::vector<int> AgreementOrders() {
    std::vector<int> orders;
    for (int order = 4; order <= 24; ++order)
        for (int level : kSimdLevels)
            if (DefaultSimdOrder(level, order)) {
                orders.push_back(order);
                break;
            }
    return orders;
}

INSTANTIATE_TEST_SUITE_P(Orders, FftSimdAgreement, ::testing::ValuesIn(AgreementOrders()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "order" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------------------
// Within one level every way of calling it gives the same bits.

class FftSimdPaths : public FftLevelTest {
protected:
    // The fused orders, the cut-over and the orders above it that change the
    // permutation (4x4 tiles, 64x64 tiles, the tiled copy) or the large path
    // (SSE's halving orders and chunked rows at depth 1).
    std::vector<int> Orders() const {
        const int c = kCutover[level()];
        std::vector<int> orders = {4, 5, c - 1, c, c + 1, c + 2, c + 3};
        if (level() == VL_CPU_SSE || level() == VL_CPU_GENERIC) orders.push_back(21);
        if (level() == VL_CPU_SSE2) orders.push_back(19);   // copy, then the tiled permutation
        if (level() == VL_CPU_SSSE3) orders.push_back(21);  // the same after the tiled copy
        return orders;
    }
};

// Data at an 8-byte but not 16-byte boundary, in place or out of place (either
// array misaligned), with or without a caller work buffer: the bits of the
// aligned in-place transform with a caller buffer, and the source untouched.
TEST_P(FftSimdPaths, AlignmentPlacementAndWorkBufferGiveTheSameBits) {
    for (int order : Orders()) {
        const size_t n = static_cast<size_t>(1) << order;
        Plan plan(level(), order, VL_FFT_SCALE_SQRT);
        ASSERT_EQ(plan.status(), VL_OK);
        size_t bytes = 0;
        ASSERT_EQ(vlFftGetWorkBufferSize_CF32(plan.get(), &bytes), VL_OK);
        // A caller buffer of exactly the reported size, 8 bytes past a 64-byte
        // boundary: only workBufferBytes from its first 32-byte boundary may change.
        vltest::GuardedBuffer guarded(bytes > 0 ? bytes : 64, 8, 5);
        U8* work = guarded.data();
        const size_t skip = static_cast<size_t>(vlFftAlignUp32(work) - work);
        auto onlyWorkRegionWritten = [&]() -> ::testing::AssertionResult {
            if (!guarded.GuardsIntact()) return ::testing::AssertionFailure() << "guard bytes written";
            for (size_t i = 0; i < guarded.size(); ++i)
                if ((i < skip || i >= skip + plan->workBufferBytes) && work[i] != guarded.original(i))
                    return ::testing::AssertionFailure() << "byte " << i << " of the caller buffer written";
            return ::testing::AssertionSuccess();
        };
        // One extra point so that each array can start one point (8 bytes) in.
        CF32* a = vlAlignedAlloc_CF32(n + 1);
        CF32* b = vlAlignedAlloc_CF32(n + 1);
        ASSERT_TRUE(a && b);
        const std::vector<CF32> x = RandomSignal(n, 700 + order);
        for (int inv = 0; inv < 2; ++inv) {
            const auto inPlace = inv ? bodies().inverseInPlace : bodies().forwardInPlace;
            const auto driver = inv ? bodies().inverse : bodies().forward;
            std::vector<CF32> expect = x;
            ASSERT_EQ(inPlace(expect.data(), plan.get(), work), VL_OK);
            EXPECT_TRUE(onlyWorkRegionWritten()) << "order " << order;
            const std::string at = std::string(inv ? "inverse" : "forward") + ", order " + std::to_string(order);

            for (size_t shift : {0, 1}) {
                CF32* p = a + shift;
                std::memcpy(p, x.data(), n * sizeof(CF32));
                ASSERT_EQ(inPlace(p, plan.get(), shift ? work : nullptr), VL_OK);
                EXPECT_TRUE(SameBits(p, expect.data(), n)) << at << ", in place at +" << 8 * shift << " bytes";
            }
            for (size_t srcShift : {0, 1})
                for (size_t dstShift : {0, 1}) {
                    CF32* s = a + srcShift;
                    CF32* d = b + dstShift;
                    std::memcpy(s, x.data(), n * sizeof(CF32));
                    ASSERT_EQ(driver(s, d, plan.get(), (srcShift + dstShift) % 2 ? nullptr : work), VL_OK);
                    EXPECT_TRUE(SameBits(d, expect.data(), n))
                        << at << ", source at +" << 8 * srcShift << ", destination at +" << 8 * dstShift;
                    EXPECT_TRUE(SameBits(s, x.data(), n)) << at << ": source written";
                }
        }
        EXPECT_TRUE(onlyWorkRegionWritten()) << "order " << order;
        vlAlignedFree(a);
        vlAlignedFree(b);
    }
}

// The plan's work-buffer size for every order, as the level's tables give it:
// 8N up to the cut-over; above it SSE keeps four columns (32 * 2^a) or the
// innermost rows (8 * 2^sub, 8192 for the halving orders), the other levels a
// column group (8 * 2^W) or the innermost rows, and at least the two 4096-point
// tiles (65536) from the cut-over + 2.
TEST(FftSimdPlan, WorkBufferBytesForEveryOrder) {
    for (int level : kSimdLevels)
        for (int order = 0; order <= 30; ++order) {
            size_t planBytes = 0, scratch = 0, work = 1;
            ASSERT_EQ(vlFftGetPlanSizes_CF32_Table[level](order, VL_FFT_SCALE_INVERSE, 0, &planBytes, &scratch, &work),
                      VL_OK);
            EXPECT_EQ(work, ExpectedWorkBufferBytes(level, order)) << vltest::LevelName(level) << ", order " << order;
            if (order <= 18 && level <= vltest::HostMaxLevel()) {
                Plan plan(level, order, VL_FFT_SCALE_INVERSE);
                ASSERT_EQ(plan.status(), VL_OK);
                EXPECT_EQ(plan->workBufferBytes, ExpectedWorkBufferBytes(level, order))
                    << vltest::LevelName(level) << ", order " << order;
                EXPECT_LE(plan->blockBytes, planBytes);
            }
        }
}

// The stage records a plan holds: for every stage S, four positions k per
// record, the real parts and imaginary parts of w_S^k, w_S^2k, w_S^3k; the
// stages of the order's parity (SSE, SSE2) or the even stages and a final
// radix-2 table w_N^k, k < N/2 (SSE3, SSSE3, odd orders).
class FftSimdTables : public FftLevelTest {};

TEST_P(FftSimdTables, StageRecordsOfTheSmallOrders) {
    if (level() == VL_CPU_GENERIC) GTEST_SKIP() << "the generic level has radix-4 records";
    const bool radix2Last = level() >= VL_CPU_SSE3;
    for (int order = 4; order <= 9; ++order) {
        Plan plan(level(), order, VL_FFT_SCALE_NONE);
        ASSERT_EQ(plan.status(), VL_OK);
        const F32* t = plan->twiddleTable;
        auto check = [&](size_t S, size_t power, size_t k, const F32* re, const F32* im) {
            const double angle = -2.0 * kPi * static_cast<double>(power * k) / static_cast<double>(S);
            EXPECT_NEAR(*re, std::cos(angle), 1e-7) << "order " << order << ", stage " << S << ", k " << k;
            EXPECT_NEAR(*im, std::sin(angle), 1e-7) << "order " << order << ", stage " << S << ", k " << k;
        };
        const int first = (!radix2Last && (order & 1)) ? 5 : 4;
        const int last = (radix2Last && (order & 1)) ? order - 1 : order;
        for (int s = first; s <= last; s += 2) {
            const size_t S = static_cast<size_t>(1) << s;
            for (size_t k0 = 0; k0 < S / 4; k0 += 4, t += 24)
                for (size_t p = 1; p <= 3; ++p)
                    for (size_t l = 0; l < 4; ++l) check(S, p, k0 + l, t + 8 * (p - 1) + l, t + 8 * (p - 1) + 4 + l);
        }
        if (radix2Last && (order & 1)) {
            const size_t N = static_cast<size_t>(1) << order;
            for (size_t k0 = 0; k0 < N / 2; k0 += 4, t += 8)
                for (size_t l = 0; l < 4; ++l) check(N, 1, k0 + l, t + l, t + 4 + l);
        }
        EXPECT_LE(reinterpret_cast<const U8*>(t), reinterpret_cast<const U8*>(plan.get()) + plan->blockBytes);
        // Orders up to the cut-over carry the permutation table (SSE: up to 9):
        // entry k = 2 rev(k) over order - 2 bits, then 0.
        const U32* perm = plan->bitReversalTable;
        const U32 quarter = 1U << (order - 2);
        for (U32 j = 0; j < quarter; ++j) {
            U32 r = 0;
            for (int bit = 0; bit < order - 2; ++bit) r |= ((j >> bit) & 1U) << (order - 3 - bit);
            ASSERT_EQ(perm[j], 2 * r) << "order " << order << ", entry " << j;
        }
        EXPECT_EQ(perm[quarter], 0U);
    }
}

FFT_INSTANTIATE_LEVELS(FftSimdTables);
FFT_INSTANTIATE_LEVELS(FftSimdPaths);

// ---------------------------------------------------------------------------
// Permutation kernels, called directly: y[rev(i)] = x[i] against an index
// reversal of the test's own, in place and copying, at 16- and 8-byte
// boundaries; a second application restores the input.

struct PermutationKernels {
    int level;
    void (*inPlace)(CF32*, size_t, const U32*);
    void (*copy)(const CF32*, CF32*, size_t, const U32*);
    void (*tiledInPlace)(CF32*, size_t, const U32*, U8*);
    void (*tiledCopy)(const CF32*, CF32*, size_t, const U32*, U8*);
    bool pairTable;  // SSE: swap pairs; the others: the permutation table
};

const PermutationKernels kPermutations[] = {
    {VL_CPU_SSE, vlFftBitReverse_CF32_InPlace_SSE, vlFftBitReverse_CF32_SSE, nullptr, nullptr, true},
    {VL_CPU_SSE2, vlFftBitReverse_CF32_InPlace_SSE2, vlFftBitReverse_CF32_SSE2,
     vlFftBitReverseTiled_CF32_InPlace_SSE2, vlFftBitReverseTiled_CF32_SSE2, false},
    {VL_CPU_SSE3, vlFftBitReverse_CF32_InPlace_SSE3, vlFftBitReverse_CF32_SSE3,
     vlFftBitReverseTiled_CF32_InPlace_SSE3, nullptr, false},
    {VL_CPU_SSSE3, vlFftBitReverse_CF32_InPlace_SSSE3, vlFftBitReverse_CF32_SSSE3,
     vlFftBitReverseTiled_CF32_InPlace_SSSE3, vlFftBitReverseTiled_CF32_SSSE3, false},
};

// Every point carries its index, so a misplaced point is seen exactly.
std::vector<CF32> Indexed(size_t n) {
    std::vector<CF32> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = CF32{static_cast<F32>(i), -static_cast<F32>(i) - 0.5f};
    return x;
}

std::vector<CF32> Reversed(const std::vector<CF32>& x) {
    const size_t n = x.size();
    int bits = 0;
    while ((static_cast<size_t>(1) << bits) < n) ++bits;
    std::vector<CF32> y(n);
    for (size_t i = 0; i < n; ++i) {
        size_t r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        y[r] = x[i];
    }
    return y;
}

class FftSimdPermutation : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (kPermutations[GetParam()].level > vltest::HostMaxLevel()) GTEST_SKIP() << "level not supported here";
    }
    const PermutationKernels& k() const { return kPermutations[GetParam()]; }
};

TEST_P(FftSimdPermutation, FourByFourAndPairTables) {
    // 32768 and 65536 points and just above: the copy changes its traversal there.
    for (int order = 4; order <= 20; ++order) {
        const size_t n = static_cast<size_t>(1) << order;
        std::vector<U32> table(n / 4 + 1);
        if (k().pairTable)
            vlFftBuildBitReversalPairs(table.data(), order);
        else
            vlFftBuildBitReversalPermutation(table.data(), order);
        const std::vector<CF32> x = Indexed(n), expect = Reversed(x);
        CF32* a = vlAlignedAlloc_CF32(n + 1);
        CF32* b = vlAlignedAlloc_CF32(n + 1);
        for (size_t shift : {0, 1}) {
            CF32* p = a + shift;
            std::memcpy(p, x.data(), n * sizeof(CF32));
            k().inPlace(p, n, table.data());
            EXPECT_TRUE(SameBits(p, expect.data(), n)) << "in place, order " << order << ", +" << 8 * shift;
            k().inPlace(p, n, table.data());
            EXPECT_TRUE(SameBits(p, x.data(), n)) << "twice, order " << order << ", +" << 8 * shift;
            CF32* q = b + (1 - shift);
            k().copy(p, q, n, table.data());
            EXPECT_TRUE(SameBits(q, expect.data(), n)) << "copy, order " << order << ", +" << 8 * shift;
            EXPECT_TRUE(SameBits(p, x.data(), n)) << "copy wrote its source, order " << order;
        }
        vlAlignedFree(a);
        vlAlignedFree(b);
    }
}

// 64x64 tiles through the work buffer: the same permutation as the 4x4 form,
// and nothing written past 65536 bytes in place or 32768 bytes copying.
TEST_P(FftSimdPermutation, TiledThroughTheWorkBuffer) {
    if (!k().tiledInPlace) GTEST_SKIP() << "the SSE level has no tiled permutation";
    for (int order = 14; order <= 21; ++order) {
        const size_t n = static_cast<size_t>(1) << order;
        std::vector<U32> twoLevel(n / 4 + 1);
        vlFftBuildBitReversalTwoLevel(twoLevel.data(), order);
        const std::vector<CF32> x = Indexed(n), expect = Reversed(x);
        CF32* a = vlAlignedAlloc_CF32(n + 1);
        CF32* b = vlAlignedAlloc_CF32(n + 1);
        for (size_t shift : {0, 1}) {
            CF32* p = a + shift;
            std::memcpy(p, x.data(), n * sizeof(CF32));
            {
                vltest::GuardedBuffer work(65536, 0, 9);
                k().tiledInPlace(p, n, twoLevel.data(), work.data());
                EXPECT_TRUE(work.GuardsIntact());
            }
            EXPECT_TRUE(SameBits(p, expect.data(), n)) << "tiled in place, order " << order << ", +" << 8 * shift;
            if (!k().tiledCopy) continue;
            CF32* q = b + (1 - shift);
            {
                vltest::GuardedBuffer work(32768, 0, 9);
                k().tiledCopy(expect.data(), q, n, twoLevel.data(), work.data());
                EXPECT_TRUE(work.GuardsIntact());
            }
            EXPECT_TRUE(SameBits(q, x.data(), n)) << "tiled copy, order " << order << ", +" << 8 * (1 - shift);
        }
        vlAlignedFree(a);
        vlAlignedFree(b);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FftSimdPermutation, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(vltest::LevelName(kPermutations[info.param].level));
                         });

// The scale kernels: every float of the count multiplied once, in single
// precision, whatever the count and the array's alignment; nothing around it.
TEST(FftSimdScale, EveryCountAndAlignment) {
    void (*const kernels[])(F32, F32*, size_t) = {vlFftScale_F32_InPlace_SSE, vlFftScale_F32_InPlace_SSE2,
                                                   vlFftScale_F32_InPlace_SSE3, vlFftScale_F32_InPlace_SSSE3};
    const F32 scale = 0.37f;
    for (int i = 0; i < 4; ++i) {
        if (kSimdLevels[i] > vltest::HostMaxLevel()) continue;
        for (size_t count = 0; count <= 40; ++count)
            for (size_t offset = 0; offset < 4; ++offset) {
                std::vector<F32> buf(count + 12);
                for (size_t j = 0; j < buf.size(); ++j) buf[j] = 1.0f + static_cast<F32>(j) * 0.173f;
                // The array starts `offset` floats past a 16-byte boundary.
                F32* base = reinterpret_cast<F32*>((reinterpret_cast<uintptr_t>(buf.data()) + 15) & ~uintptr_t{15});
                const size_t start = static_cast<size_t>(base - buf.data()) + offset;
                const std::vector<F32> before = buf;
                kernels[i](scale, buf.data() + start, count);
                for (size_t j = 0; j < buf.size(); ++j) {
                    const bool inside = j >= start && j < start + count;
                    ASSERT_EQ(buf[j], inside ? before[j] * scale : before[j])
                        << vltest::LevelName(kSimdLevels[i]) << ", count " << count << ", offset " << offset
                        << ", float " << j;
                }
            }
    }
}

// Every slot of the FFT tables holds its own level's body: no SIMD slot
// points at a generic body or at another level's. Release only reads the plan
// header and has one body for every level.
TEST(FftDispatch, EverySimdSlotHoldsItsLevelsOwnBody) {
    struct Table {
        const char* name;
        const void* slots[VL_CPU_VARIANT_COUNT];
    };
    auto row = [](const char* name, auto table) {
        Table t{name, {}};
        for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level)
            t.slots[level] = reinterpret_cast<const void*>(table[level]);
        return t;
    };
    const Table tables[] = {
        row("vlFftCreatePlan_CF32", vlFftCreatePlan_CF32_Table),
        row("vlFftForward_CF32_InPlace", vlFftForward_CF32_InPlace_Table),
        row("vlFftInverse_CF32_InPlace", vlFftInverse_CF32_InPlace_Table),
        row("vlFftForward_CF32", vlFftForward_CF32_Table),
        row("vlFftInverse_CF32", vlFftInverse_CF32_Table),
        row("vlFftGetPlanSizes_CF32", vlFftGetPlanSizes_CF32_Table),
        row("vlFftInitPlan_CF32", vlFftInitPlan_CF32_Table),
    };
    for (const Table& t : tables)
        for (int level = VL_CPU_SSE; level < VL_CPU_VARIANT_COUNT; ++level)
            for (int other = 0; other < level; ++other)
                EXPECT_NE(t.slots[level], t.slots[other])
                    << t.name << ": the " << vltest::LevelName(level) << " slot holds the "
                    << vltest::LevelName(other) << " body";
    for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level)
        EXPECT_EQ(vlFftFreePlan_CF32_Table[level], vlFftFreePlan_CF32_Table[0]);
    // And the test seam sees every level as a level of its own.
    EXPECT_EQ(DistinctLevels().size(), static_cast<size_t>(VL_CPU_VARIANT_COUNT));
}

// Each level's transforms refuse the plans of every other level (their tables
// have other forms).
TEST(FftDispatch, TransformsRefuseOtherLevelsPlans) {
    const int top = vltest::HostMaxLevel();
    for (int maker = 0; maker <= top; ++maker) {
        Plan plan(maker, 12, VL_FFT_SCALE_NONE);
        ASSERT_EQ(plan.status(), VL_OK);
        std::vector<CF32> x = RandomSignal(4096, 3), y = x;
        for (int user = 0; user <= top; ++user) {
            if (user == maker) continue;
            EXPECT_EQ(BodiesOf(user).forwardInPlace(y.data(), plan.get(), nullptr), VL_ERR_NOT_FFT_PLAN)
                << vltest::LevelName(user) << " ran a " << vltest::LevelName(maker) << " plan";
            EXPECT_EQ(BodiesOf(user).inverse(x.data(), y.data(), plan.get(), nullptr), VL_ERR_NOT_FFT_PLAN);
        }
        EXPECT_TRUE(SameBits(x.data(), y.data(), x.size()));
    }
}

}  // namespace
}  // namespace ffttest
