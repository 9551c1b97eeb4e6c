#pragma once
// The FFT plan and the plan-building helpers that every level shares.
//
// A plan is one 32-byte aligned block: the vlFftPlan header, the bit-reversal
// table right behind it, then the twiddle tables, each on a 32-byte boundary.
// The transforms only read it. A plan is built by one level's create body and
// is only meaningful to that level's transforms (the table forms differ), so the
// header records the level and the transforms refuse a plan of another level.
//
// How a level plugs in (see vector/transform/README.md):
//   - vlFftGetPlanSizes_CF32_<Level> and vlFftInitPlan_CF32_<Level> size and
//     fill a plan with that level's tables and cut-over;
//   - vlFftCreatePlan_CF32_<Level> is vlFftCreatePlanWith() over those two;
//   - vlFftForward_CF32_<Level> / vlFftInverse_CF32_<Level> are the drivers,
//     and the _InPlace_<Level> bodies call them with source = destination;
//   - the slots in vlFft.cpp name the level's functions.

#include "vector/vlTransform.h"
#include "vector/vlTypes.h"

inline constexpr int VL_FFT_MAX_ORDER = 30;
// Levels of recursion of the blocked algorithm that a plan can describe.
inline constexpr int VL_FFT_MAX_DEPTH = 3;

struct vlFftPlan {
    I32 id;             // VL_FFT_PLAN_ID while valid, 0 once released
    I32 order;          // 0..30
    I32 forwardScaled;  // 1 when the forward transform multiplies by scale
    I32 inverseScaled;  // 1 when the inverse transform multiplies by scale
    F32 scale;          // 1/N, 1/sqrt(N), or 0 when neither direction is scaled
    I32 hint;           // as given at creation; nothing reads it
    I32 ownsBlock;      // 1 when release frees the block
    I32 variant;        // the level whose create body built the plan
    size_t workBufferBytes;  // work buffer a transform uses; 0 = none
    void* block;             // what release hands to vlAlignedFree
    size_t blockBytes;       // bytes of the block (for diagnostics and tests)

    // Tables; null where the order class has none.
    const U32* bitReversalTable;  // N/4 + 1 entries
    const F32* twiddleTable;      // the order transformed directly (innermost)
    const F32* auxTwiddleTable;   // generic/SSE: radix-2 table of a split-0 order
    const F32* columnTwiddles[VL_FFT_MAX_DEPTH];  // generic/SSE blocked: column transforms
    const F32* blockTwiddles[VL_FFT_MAX_DEPTH];   // blocked: per depth
};

// The header area: the bit-reversal table starts right behind it, on a 32-byte
// boundary like every other table.
inline constexpr size_t VL_FFT_HEADER_BYTES = (sizeof(vlFftPlan) + 31) & ~static_cast<size_t>(31);

// ---------------------------------------------------------------------------
// Extra operations of the FFT (no entry points)

// Bytes a caller must provide as work buffer for transforms with this plan:
// workBufferBytes + 32 (room to align its start) when it is positive, else 0.
// -8 null plan or output, -17 not a plan.
vlStatus vlFftGetWorkBufferSize_CF32(const vlFftPlan* plan, size_t* bytes);

// Drivers: source and destination are the same array or distinct arrays of N
// points. The in-place entry points call them with source = destination; the
// correlations call them directly.
VL_LEVELS(vlStatus, vlFftForward_CF32,
          (const CF32* src, CF32* dst, const vlFftPlan* plan, U8* workBuffer))
VL_LEVELS(vlStatus, vlFftInverse_CF32,
          (const CF32* src, CF32* dst, const vlFftPlan* plan, U8* workBuffer))

// The forward driver for a zero-padded source: its points from `live` on
// (live <= N) count as +0 and are never read, so the caller need not write
// the padding. With live <= N/4 the levels that can skip the butterflies of
// the first stage, whose outputs are then copies of their one non-zero input,
// and those of the second stage's zero inputs. The result equals the forward
// transform's of the padded source but for the sign of values that are
// exactly zero (so magnitudes are the same to the bit); the other levels, and
// the orders without the fused first pass, write the padding into dst and run
// the forward transform itself. Checks and statuses as vlFftForward_CF32,
// then VL_ERR_BAD_LENGTH for live > N; nothing is written on an error.
VL_LEVELS(vlStatus, vlFftForwardFirstQuarter_CF32,
          (const CF32* src, CF32* dst, const vlFftPlan* plan, U8* workBuffer, size_t live))

// Sizing of a level's plan: the plan block, the scratch needed while building
// it, and the plan's workBufferBytes. -15 order, -8 null output, -16 scaling.
VL_LEVELS(vlStatus, vlFftGetPlanSizes_CF32,
          (int order, int scaling, int hint, size_t* planBytes, size_t* scratchBytes,
           size_t* workBytes))
// Builds a level's plan inside a block (and scratch) of at least the sizes
// reported; leaves ownsBlock 0. -8 null plan/block/needed scratch, -15, -16.
VL_LEVELS(vlStatus, vlFftInitPlan_CF32,
          (vlFftPlan** plan, int order, int scaling, int hint, void* block, void* scratch))

// ---------------------------------------------------------------------------
// Shared plan building (vlFftPlan.cpp)

typedef vlStatus (*vlFftPlanSizesFn)(int, int, int, size_t*, size_t*, size_t*);
typedef vlStatus (*vlFftInitPlanFn)(vlFftPlan**, int, int, int, void*, void*);

// The creation steps every level runs: check, size, allocate block and scratch
// with `allocate` (vlAlignedAlloc or a level's own), build, free the scratch,
// mark the block owned. Nothing stays allocated and *plan is untouched on error.
vlStatus vlFftCreatePlanWith(vlFftPlan** plan, int order, int scaling, int hint,
                             vlFftPlanSizesFn sizes, vlFftInitPlanFn init,
                             void* (*allocate)(size_t));

// Sets id to 0 and frees the block when the plan owns it.
void vlFftReleasePlan_CF32(vlFftPlan* plan);

// Steps common to every level's init: validates (order, then scaling), rounds
// the block up to 32 bytes, clears the header with `zeroBytes` and fills id,
// order, variant, hint and the scaling fields. Returns the header, or null with
// *status set.
vlFftPlan* vlFftInitHeader(void* block, int order, int scaling, int hint, int variant,
                           void (*zeroBytes)(void*, size_t), vlStatus* status);

// 0 when order is in 0..30 and scaling one of 1, 2, 4, 8; else -15 / -16.
vlStatus vlFftCheckOrderAndScaling(int order, int scaling);

static inline size_t vlFftA32(size_t bytes) { return (bytes + 31) & ~static_cast<size_t>(31); }
static inline U8* vlFftAlignUp32(void* p) {
    return reinterpret_cast<U8*>((reinterpret_cast<uintptr_t>(p) + 31) & ~static_cast<uintptr_t>(31));
}

// The constant quarter wave of order 10: entry k = sin(2*pi*k/1024) rounded to
// float, k = 0..256. Orders 4..10 read their twiddles from it.
extern const F32 vlFftSineTable[257];

// Quarter-wave table of order `order` (> 10): s[k] = sin(2*pi*k/N), k = 0..N/4,
// the second half of the range through cos for accuracy.
void vlFftComputeQuarterWave(F32* s, int order);

// A quarter-wave table of order S that the twiddle lookups read.
struct vlFftQuarterWave {
    const F32* s;
    int order;
};

// w_M^t = exp(-2*pi*i*t/M), M = 2^m <= 2^S, taken from the quarter wave by
// symmetry (never by recurrence): out[0] real part, out[1] imaginary part.
void vlFftTwiddle(const vlFftQuarterWave& q, int m, size_t t, F32* out);

// rev_bits(k): the lowest `bits` bits of k in reverse order.
U32 vlFftReverseBits(U32 k, int bits);

// Swap-pair bit-reversal table over order-2 bits (N/4 + 1 entries): pairs
// (4k, 4r) for k < r = rev(k), a 0, the self-reversed 4k from the back (largest
// k first), and a 0 at entry N/4. Orders >= 2.
void vlFftBuildBitReversalPairs(U32* table, int order);

// Permutation table over order-2 bits: entry 0 = 0, entry k = 2*rev(k) for
// k = 1..N/4-1, entry N/4 = 0.
void vlFftBuildBitReversalPermutation(U32* table, int order);
