// Processor-state helpers, aligned allocation and the dispatch pattern.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vector/VectorTestSupport.h"
#include "vector/vlCore.h"
#include "vector/vlDispatch.h"

namespace {

// ---------------------------------------------------------------------------
// x87 and SSE control words

class X87State : public ::testing::Test {
protected:
    // The x87 control word outlives a test that changes it, so the fixture saves it before each
    // test. TearDown writes it back and then clears the status flags, which are sticky and would
    // otherwise show up in the next test on this thread.
    void SetUp() override { saved_ = vlGetX87ControlWord(); }
    void TearDown() override {
        vlRestoreX87Control(saved_);
        vlClearX87Status();
    }
    U16 saved_ = 0;
};

TEST_F(X87State, SetBitsMergesUnderMaskAndReturnsOldWord) {
    const U16 start = vlGetX87ControlWord();
    // The mask 0xF3F keeps the six exception masks, the precision field (bits 8-9) and the
    // rounding field (bits 10-11). It drops the remaining bits, so the expected value is 0x33F.
    EXPECT_EQ(start & 0xF3F, 0x37F & 0xF3F) << "threads start with the run-time's control word";
    EXPECT_EQ(vlSetX87ControlBits(0x0C00, 0x0C00), start);
    EXPECT_EQ(vlGetX87ControlWord(), static_cast<U16>((start & ~0x0C00) | 0x0C00));
    // The mask wins over the value: of 0xFFFF only bits 8-9 may land. The return value is the word
    // left by the previous call, and the next check sees 0x0F00 because both fields are now set.
    EXPECT_EQ(vlSetX87ControlBits(0xFFFF, 0x0300), static_cast<U16>((start & ~0x0C00) | 0x0C00));
    EXPECT_EQ(vlGetX87ControlWord() & 0x0F00, 0x0F00);
}

TEST_F(X87State, SetIfDifferentAndRestore) {
    const U16 start = vlGetX87ControlWord();
    // The requested rounding field is the one already in force, so the word must stay as it is.
    // The return value is the old word here and also in the next call, which does change the
    // field.
    EXPECT_EQ(vlSetX87ControlIfDifferent(start & 0xC00, 0xC00), start);
    EXPECT_EQ(vlGetX87ControlWord(), start);
    EXPECT_EQ(vlSetX87ControlIfDifferent(0x400, 0xC00), start);
    EXPECT_EQ(vlGetX87ControlWord() & 0xC00, 0x400);
    EXPECT_EQ(vlGetX87ControlWord() & ~0xC00, start & ~0xC00);
    vlRestoreX87Control(start);
    EXPECT_EQ(vlGetX87ControlWord(), start);
}

TEST_F(X87State, AbstractControlEncoding) {
    // Start from a known word: all masks, 64-bit precision, nearest.
    vlRestoreX87Control(0x037F);
    // A zero mask changes nothing, which turns the call into a plain read. All six exception masks
    // appear as abstract bits, while nearest rounding and 64-bit precision are both encoded as
    // zero and add nothing.
    EXPECT_EQ(vlSetX87ControlAbstract(0, 0), 0x10U | 0x80000 | 0x8 | 0x4 | 0x2 | 0x1);
    struct Row {
        U32 value, mask;
        U16 x87Bits, x87Mask;
    } rows[] = {
        {0x100, 0x300, 0x400, 0xC00},        // rounding down
        {0x200, 0x300, 0x800, 0xC00},        // up
        {0x300, 0x300, 0xC00, 0xC00},        // toward zero
        {0x00000, 0x30000, 0x300, 0x300},    // 64-bit mantissa
        {0x10000, 0x30000, 0x200, 0x300},    // 53-bit
        {0x20000, 0x30000, 0x000, 0x300},    // 24-bit
        {0x40000, 0x40000, 0x1000, 0x1000},  // infinity control
        {0, 0x10, 0x0, 0x1},                 // invalid unmasked
        {0, 0x80000, 0x0, 0x2},              // denormal
        {0, 0x8, 0x0, 0x4},                  // zero divide
        {0, 0x4, 0x0, 0x8},                  // overflow
        {0, 0x2, 0x0, 0x10},                 // underflow
        {0, 0x1, 0x0, 0x20},                 // inexact
    };
    // The abstract layout differs from the hardware layout, so each row pairs the two. The
    // precision codes run in opposite directions: abstract 0x00000 is hardware 0x300, and abstract
    // 0x20000 is hardware 0x000. Reloading 0x037F in each pass keeps the rows independent.
    for (const Row& r : rows) {
        vlRestoreX87Control(0x037F);
        const U32 abstract = vlSetX87ControlAbstract(r.value, r.mask);
        EXPECT_EQ(vlGetX87ControlWord() & r.x87Mask, r.x87Bits) << std::hex << r.value << "/" << r.mask;
        // Fields outside the row's mask must keep their 0x037F setting. For the first row the
        // compared bits are 0x133F, and both sides give 0x033F.
        EXPECT_EQ(vlGetX87ControlWord() & ~r.x87Mask & 0x1F3F, 0x037F & ~r.x87Mask & 0x1F3F);
        // The returned word describes the state after the change, unlike vlSetX87ControlBits,
        // which returns the state before it.
        EXPECT_EQ(abstract & r.mask, r.value);
    }
}

TEST_F(X87State, StatusFlagsReadAndCleared) {
    vlClearX87Status();
    EXPECT_EQ(vlGetX87StatusAbstract(), 0U);
    // An x87 division by zero (masked) raises the zero-divide flag.
    volatile long double zero = 0.0L, one = 1.0L;
    // The volatile operands keep the compiler from folding the division, so it really executes and
    // sets the flag.
    volatile long double r = one / zero;
    (void)r;
    EXPECT_NE(vlGetX87StatusWord() & 0x4, 0);
    EXPECT_EQ(vlGetX87StatusAbstract() & 0x8, 0x8U);
    // The clearing call returns the flags as they stood before the clear, so the zero-divide bit
    // is still reported here and is gone from the status word on the next line.
    EXPECT_EQ(vlClearX87StatusAbstract() & 0x8, 0x8U);
    EXPECT_EQ(vlGetX87StatusWord() & 0x3F, 0);
}

TEST(MxcsrState, SetResetAndRestore) {
    const U32 start = vlGetMxcsr();
    // The low six MXCSR bits are sticky exception flags that earlier code may have raised, so they
    // are left out of the comparison. 0x1F80 is the six exception masks alone.
    EXPECT_EQ(start & ~0x3FU, 0x1F80U) << "threads start with all masks, nearest, no flush to zero";
    EXPECT_EQ(vlSetMxcsrBits(0x6000, 0x6000), start);
    EXPECT_EQ(vlGetMxcsr() & 0x6000, 0x6000U);
    EXPECT_EQ(vlSetMxcsrRoundingIfDifferent(0x6000) & 0x6000, 0x6000U);
    // The result is still 0x6000 although 0x2000 is being set: the function returns the word from
    // before the change, and the following read confirms the new field.
    EXPECT_EQ(vlSetMxcsrRoundingIfDifferent(0x2000) & 0x6000, 0x6000U);
    EXPECT_EQ(vlGetMxcsr() & 0x6000, 0x2000U);
    vlSetMxcsrBits(0x8040, 0x8040);  // flush to zero, denormals are zero
    // The old word comes back with all three changes in it: rounding 0x2000, flush to zero 0x8000
    // and denormals-are-zero 0x40, together 0xA040. The register itself is back at its defaults.
    EXPECT_EQ(vlResetMxcsr() & 0xE040, 0xA040U);
    EXPECT_EQ(vlGetMxcsr() & ~0x3FU, 0x1F80U);
    vlRestoreMxcsr(start);
    EXPECT_EQ(vlGetMxcsr(), start);
}

TEST(HostState, FeatureBitsAgreeWithFeatureRecord) {
    vlCpuFeatures f;
    vlReadCpuFeatures(&f);
    EXPECT_EQ(vlHasMmx(), f.hasMmx);
    EXPECT_EQ(vlHasSse(), f.hasSse);
    EXPECT_EQ(vlHasSse2(), f.hasSse2);
    EXPECT_EQ(vlHasSse3(), f.hasSse3);
    EXPECT_EQ(vlHasSsse3(), f.hasSsse3);
    EXPECT_EQ(vlHasIntel64(), 1) << "a 64-bit process runs on a 64-bit processor";
    EXPECT_EQ(vlHasMultipleLogicalCpus(), f.hasMultipleLogicalCpus);
    EXPECT_GE(vlCpuidMaxLeaf(), 1U);
    EXPECT_EQ(vlCoresPerPackage(), f.coresPerPackage);
    EXPECT_EQ(vlHasTsc(), 1);
    const U64 t0 = vlReadTimeStampCounter();
    const U64 t1 = vlReadTimeStampCounter();
    EXPECT_GE(t1, t0);
    EXPECT_EQ(vlHasDenormalsAreZero(), 1) << "every SSE2 processor supports denormals-are-zero";
}

TEST(HostState, NaNAndFiniteTests) {
    const F64 inf = std::numeric_limits<F64>::infinity();
    const F64 qnan = std::numeric_limits<F64>::quiet_NaN();
    // Exponent all ones, a non-zero mantissa and a clear quiet bit make a signalling NaN. Infinity
    // has the same exponent with a zero mantissa, so a test of the exponent alone would confuse
    // the two.
    const F64 snan = vltest::F64FromBits(0x7FF0000000000001ULL);
    const F64 negNan = vltest::F64FromBits(0xFFF8000000000000ULL);
    EXPECT_EQ(vlIsNaN_F64(qnan), 1);
    EXPECT_EQ(vlIsNaN_F64(snan), 1);
    EXPECT_EQ(vlIsNaN_F64(negNan), 1);
    EXPECT_EQ(vlIsNaN_F64(inf), 0);
    EXPECT_EQ(vlIsNaN_F64(-inf), 0);
    EXPECT_EQ(vlIsNaN_F64(DBL_MAX), 0);
    EXPECT_EQ(vlIsFinite_F64(inf), 0);
    EXPECT_EQ(vlIsFinite_F64(qnan), 0);
    EXPECT_EQ(vlIsFinite_F64(DBL_MAX), 1);
    EXPECT_EQ(vlIsFinite_F64(-0.0), 1);
    EXPECT_EQ(vlIsFinite_F64(DBL_TRUE_MIN), 1);
}

// ---------------------------------------------------------------------------
// Aligned allocation

struct CountingAllocator {
    // The allocator table holds plain function pointers without a context argument, so the
    // counters and the failure switch have to be static. The fixture resets them before each test.
    static inline int allocations = 0, releases = 0;
    static inline bool fail = false;
    static void* Allocate(size_t n) {
        // A simulated failure returns before the counter moves, so allocations counts only
        // requests passed on to malloc.
        if (fail) return nullptr;
        ++allocations;
        return std::malloc(n);
    }
    static void Release(void* p) {
        ++releases;
        std::free(p);
    }
};

class AlignedAlloc : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is global, so it is saved before the counting functions go in and is put back
        // by TearDown. Blocks must be freed inside the test, while the matching release function
        // is still installed.
        saved_ = vlAllocatorTable;
        CountingAllocator::allocations = CountingAllocator::releases = 0;
        CountingAllocator::fail = false;
        vlAllocatorTable.allocate = CountingAllocator::Allocate;
        vlAllocatorTable.release = CountingAllocator::Release;
    }
    void TearDown() override { vlAllocatorTable = saved_; }
    vlAllocator saved_{};
};

TEST_F(AlignedAlloc, BlocksAre32ByteAlignedUsableAndFreedThroughTheTable) {
    // Held at the same time, so blocks must not overlap (ASan checks the writes).
    std::vector<U8*> blocks;
    for (size_t bytes : {size_t{1}, size_t{7}, size_t{32}, size_t{33}, size_t{4096}, size_t{100000}}) {
        U8* p = static_cast<U8*>(vlAlignedAlloc(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0U) << bytes;
        std::memset(p, static_cast<int>(bytes & 0xFF), bytes);
        blocks.push_back(p);
    }
    for (U8* p : blocks) vlAlignedFree(p);
    CF32* c = vlAlignedAlloc_CF32(1000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 32, 0U);
    for (int i = 0; i < 1000; ++i) c[i] = CF32{1.0f * i, -1.0f * i};
    vlAlignedFree(c);
    // Six blocks from the loop and one from vlAlignedAlloc_CF32 make seven, so each block costs
    // exactly one call to the table's allocate and one to its release.
    EXPECT_EQ(CountingAllocator::allocations, 7);
    EXPECT_EQ(CountingAllocator::releases, 7);
}

TEST_F(AlignedAlloc, BigBlocksAreAlignedForHugePagesAndEveryBlockKnowsItsSize) {
    // From 2 MiB on a block starts on a huge-page boundary; smaller ones keep
    // the 32-byte alignment. Every block is usable over its whole length and
    // reports the size it was asked for.
    struct Case {
        size_t bytes;
        size_t align;
    };
    // The sizes straddle the threshold: one byte below it keeps 32-byte alignment, and the
    // threshold itself gets the large one. The extra 5 bytes in the last case show that the
    // recorded size is the requested one, not a rounded one.
    const Case cases[] = {{1, 32},
                          {100000, 32},
                          {vlHugeBlockBytes - 1, 32},
                          {vlHugeBlockBytes, vlHugeBlockBytes},
                          {3 * vlHugeBlockBytes + 5, vlHugeBlockBytes}};
    std::vector<U8*> blocks;
    for (const Case& c : cases) {
        U8* p = static_cast<U8*>(vlAlignedAlloc(c.bytes));
        ASSERT_NE(p, nullptr) << c.bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0U) << c.bytes;
        EXPECT_EQ(vlAlignedSize(p), c.bytes);
        p[0] = 1;
        p[c.bytes - 1] = 2;
        blocks.push_back(p);
    }
    for (U8* p : blocks) vlAlignedFree(p);
    EXPECT_EQ(vlAlignedSize(nullptr), 0U);
    EXPECT_EQ(CountingAllocator::releases, CountingAllocator::allocations);
}

TEST_F(AlignedAlloc, ZeroOverflowAndFailureGiveNull) {
    EXPECT_EQ(vlAlignedAlloc(0), nullptr);
    EXPECT_EQ(vlAlignedAlloc_CF32(0), nullptr);
    EXPECT_EQ(vlAlignedAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(vlAlignedAlloc(SIZE_MAX - 16), nullptr);
    // An element takes 8 bytes, so SIZE_MAX / 8 + 1 is 2^61 elements, or 2^64 bytes, which wraps
    // to 0. The request must be refused before that product reaches the allocator.
    EXPECT_EQ(vlAlignedAlloc_CF32(SIZE_MAX / 8 + 1), nullptr);
    EXPECT_EQ(CountingAllocator::allocations, 0) << "no request whose size wraps";
    CountingAllocator::fail = true;
    EXPECT_EQ(vlAlignedAlloc(64), nullptr);
    EXPECT_EQ(vlAlignedAlloc_CF32(8), nullptr);
    vlAlignedFree(nullptr);
    EXPECT_EQ(CountingAllocator::releases, 0);
}

size_t gRequested = 0;
// Records the byte count and reports failure, so the 4 GiB request can be examined without
// reserving the memory.
void* CaptureRequest(size_t n) {
    gRequested = n;
    return nullptr;
}

TEST_F(AlignedAlloc, ByteCountsBeyond32Bits) {
    // 2^29 complex elements are 4 GiB: the byte count must not wrap to 0.
    vlAllocatorTable.allocate = CaptureRequest;
    EXPECT_EQ(vlAlignedAlloc_CF32(size_t{1} << 29), nullptr);
    // At least rather than equal, since the request may include room for alignment and bookkeeping
    // beyond the 2^29 * 8 bytes of data.
    EXPECT_GE(gRequested, size_t{1} << 32);
}

// ---------------------------------------------------------------------------
// The dispatch pattern, on a primitive that exists only in this test

VL_PRIMITIVE(int, vlTestProbe, (int x, int* out))

int vlTestProbe_Generic(int x, int* out) { *out = x; return 100; }
// Each variant returns 100 plus its level and copies x to out, so a caller can tell which one ran
// and whether both arguments arrived.
int vlTestProbe_SSE(int x, int* out) { *out = x; return 101; }
int vlTestProbe_SSE2(int x, int* out) { *out = x; return 102; }
int vlTestProbe_SSE3(int x, int* out) { *out = x; return 103; }
int vlTestProbe_SSSE3(int x, int* out) { *out = x; return 104; }

VL_DISPATCH(int, vlTestProbe, (int x, int* out), (x, out))

TEST(VectorDispatch, EntryPointRunsTheActiveLevelWithTheCallersArguments) {
    const int saved = vlActiveCpuVariant;
    for (int level = 0; level < VL_CPU_VARIANT_COUNT; ++level) {
        vlActiveCpuVariant = level;
        int out = 0;
        // At level 3, for example, the argument is 22, so the call must return 103 and leave 22 in
        // out.
        EXPECT_EQ(vlTestProbe(level * 7 + 1, &out), 100 + level);
        EXPECT_EQ(out, level * 7 + 1);
    }
    // The active level is shared by the whole program, and tests that expect the generic level
    // fail if this is not put back.
    vlActiveCpuVariant = saved;
    EXPECT_EQ(vlTestProbe_Table[0], &vlTestProbe_Generic);
    EXPECT_EQ(vlTestProbe_Table[4], &vlTestProbe_SSSE3);
}

TEST(VectorDispatch, StartsGeneric) {
    // Nothing in this program selects before the test body runs.
    EXPECT_EQ(vlActiveCpuVariant, VL_CPU_GENERIC);
}

}  // namespace
