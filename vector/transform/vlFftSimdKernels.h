#pragma once
// Kernels and plan helpers of the SIMD levels of the FFT (SSE, SSE2, SSE3,
// SSSE3). Like the generic kernels (vlFftKernels.h) they trust their callers
// and report nothing; each level's drivers and large-order paths call the
// bodies of their own level directly.
//
// Inside the SIMD passes four consecutive points are held as four real parts
// followed by four imaginary parts (32 bytes, "split by 4"); every transform
// returns interleaved values.

#include "vector/transform/vlFftKernels.h"

// ---------------------------------------------------------------------------
// Cut-over orders: the highest order transformed without the blocked path.

inline constexpr int VL_FFT_CUTOVER_SSE = 10;
inline constexpr int VL_FFT_CUTOVER_SSE2 = 15;
inline constexpr int VL_FFT_CUTOVER_SSE3 = 16;
inline constexpr int VL_FFT_CUTOVER_SSSE3 = 17;

// Split bits by order above the cut-over (0 elsewhere; SSE has the generic
// table with the split-0 orders 11 and 12).
extern const I8 vlFftSplitOrder_SSE[VL_FFT_MAX_ORDER + 1];
extern const I8 vlFftSplitOrder_SSE2[VL_FFT_MAX_ORDER + 1];
extern const I8 vlFftSplitOrder_SSE3[VL_FFT_MAX_ORDER + 1];
extern const I8 vlFftSplitOrder_SSSE3[VL_FFT_MAX_ORDER + 1];
// log2 of the points of one column group in the work buffer, by order.
extern const I8 vlFftWorkOrder_SSE2[VL_FFT_MAX_ORDER + 1];
extern const I8 vlFftWorkOrder_SSE3[VL_FFT_MAX_ORDER + 1];
extern const I8 vlFftWorkOrder_SSSE3[VL_FFT_MAX_ORDER + 1];

// ---------------------------------------------------------------------------
// Plan building shared by the SIMD levels (vlFftPlanSimd.cpp)

struct vlFftSimdPlanConfig {
    int variant;         // VL_CPU_<level>
    int cutover;         // highest order transformed directly
    const I8* split;     // split bits by order
    const I8* workOrder; // column-group orders (null: the four-column design of SSE)
    bool radix2Last;     // stage tables end with a radix-2 table at odd orders
    int permutationTo;   // orders 4..permutationTo get the permutation table
    int twoLevelFrom;    // orders from here on get the two-level table
    void (*zeroBytes)(void*, size_t);
};

vlStatus vlFftSimdPlanSizes(const vlFftSimdPlanConfig& cfg, int order, int scaling, size_t* planBytes,
                            size_t* scratchBytes, size_t* workBytes);
vlStatus vlFftSimdInitPlan(const vlFftSimdPlanConfig& cfg, vlFftPlan** out, int order, int scaling, int hint,
                           void* block, void* scratch);
// workBufferBytes of a plan of that order.
size_t vlFftSimdWorkBytes(const vlFftSimdPlanConfig& cfg, int order);

// Stage records of order m: one table per radix-4 stage of size S, in
// increasing size; every four positions k one record of 24 floats (real parts
// of w_S^k for the four k, their imaginary parts, then w_S^2k, then w_S^3k).
// Without radix2Last the stages are those of m's parity (16, 64, ... or 32,
// 128, ...); with it 16, 64, ... up to the largest even order, and odd m ends
// with a radix-2 table: w_M^k, k < M/2, four at a time (8 floats). Returns the
// floats written.
size_t vlFftBuildStageTwiddles(F32* table, int m, const vlFftQuarterWave& q, bool radix2Last);

// Two-level bit-reversal table of an order >= 14: 2^(order-12) entries
// 64 * rev_(order-12)(j), then the swap-pair table of order 12 (1025 entries).
void vlFftBuildBitReversalTwoLevel(U32* table, int order);

// ---------------------------------------------------------------------------
// Permutations and scaling of the SIMD levels

// SSE: the swap-pair permutation of the generic level with 8-byte moves.
void vlFftBitReverse_CF32_InPlace_SSE(CF32* srcDst, size_t n, const U32* pairs);
void vlFftBitReverse_CF32_SSE(const CF32* src, CF32* dst, size_t n, const U32* pairs);

// SSE2, SSE3, SSSE3: 4x4 tiles with the permutation table (entries 0..n/16-1).
// The copy changes traversal above kGatherAbove points (32768, SSE3 65536).
void vlFftBitReverse_CF32_InPlace_SSE2(CF32* srcDst, size_t n, const U32* perm);
void vlFftBitReverse_CF32_SSE2(const CF32* src, CF32* dst, size_t n, const U32* perm);
void vlFftBitReverse_CF32_InPlace_SSE3(CF32* srcDst, size_t n, const U32* perm);
void vlFftBitReverse_CF32_SSE3(const CF32* src, CF32* dst, size_t n, const U32* perm);
void vlFftBitReverse_CF32_InPlace_SSSE3(CF32* srcDst, size_t n, const U32* perm);
void vlFftBitReverse_CF32_SSSE3(const CF32* src, CF32* dst, size_t n, const U32* perm);

// 64x64-point tiles through the work buffer (16-byte aligned; 65536 bytes in
// place, 32768 copying) with the two-level table; n >= 2^14.
void vlFftBitReverseTiled_CF32_InPlace_SSE2(CF32* srcDst, size_t n, const U32* twoLevel, U8* work);
void vlFftBitReverseTiled_CF32_SSE2(const CF32* src, CF32* dst, size_t n, const U32* twoLevel, U8* work);
void vlFftBitReverseTiled_CF32_InPlace_SSE3(CF32* srcDst, size_t n, const U32* twoLevel, U8* work);
void vlFftBitReverseTiled_CF32_InPlace_SSSE3(CF32* srcDst, size_t n, const U32* twoLevel, U8* work);
void vlFftBitReverseTiled_CF32_SSSE3(const CF32* src, CF32* dst, size_t n, const U32* twoLevel, U8* work);

// count floats times scale, single precision, from the end toward the start.
void vlFftScale_F32_InPlace_SSE(F32 scale, F32* srcDst, size_t count);
void vlFftScale_F32_InPlace_SSE2(F32 scale, F32* srcDst, size_t count);
void vlFftScale_F32_InPlace_SSE3(F32 scale, F32* srcDst, size_t count);
void vlFftScale_F32_InPlace_SSSE3(F32 scale, F32* srcDst, size_t count);

// ---------------------------------------------------------------------------
// Passes (data in bit-reversed order; `final` 1 interleaved result, 0 split by
// 4). They work in the data when it is 16-byte aligned, otherwise in `work`
// (8n bytes).

#define VL_FFT_SIMD_PASSES(L)                                                                     \
    void vlFftForwardPasses_CF32_##L(CF32* data, size_t n, const F32* stages, U8* work, int final); \
    void vlFftInversePasses_CF32_##L(CF32* data, size_t n, const F32* stages, U8* work, int final); \
    void vlFftForwardBitReversePasses_CF32_##L(const CF32* src, CF32* dst, size_t n, const F32* stages, \
                                               const U32* perm, U8* work);                         \
    void vlFftInverseBitReversePasses_CF32_##L(const CF32* src, CF32* dst, size_t n, const F32* stages, \
                                               const U32* perm, U8* work);                         \
    void vlFftForwardLarge_CF32_##L(const vlFftPlan* plan, const CF32* src, CF32* dst, int order, U8* work); \
    void vlFftInverseLarge_CF32_##L(const vlFftPlan* plan, const CF32* src, CF32* dst, int order, U8* work); \
    void vlFftForwardSplit_CF32_##L(const vlFftPlan* plan, CF32* data, int order, int depth, U8* work); \
    void vlFftInverseSplit_CF32_##L(const vlFftPlan* plan, CF32* data, int order, int depth, U8* work);
VL_FFT_SIMD_PASSES(SSE)
VL_FFT_SIMD_PASSES(SSE2)
VL_FFT_SIMD_PASSES(SSE3)
VL_FFT_SIMD_PASSES(SSSE3)
#undef VL_FFT_SIMD_PASSES

// SSE at 2048 and 4096 points: halves down to 1024-point leaves, radix-2
// combinations with the auxiliary table; interleaved result.
void vlFftForwardChunked_CF32_SSE(const vlFftPlan* plan, CF32* data, size_t n, U8* work);
void vlFftInverseChunked_CF32_SSE(const vlFftPlan* plan, CF32* data, size_t n, U8* work);

// The SSE3 level's aligned allocation: vlAlignedAlloc, then a prefetch of the
// cache line 128 bytes into the block. One definition serves the plans, the
// transforms and the correlations of the level (vlCorrelate_SSE3.cpp).
void* vlAlignedAlloc_SSE3(size_t bytes);
