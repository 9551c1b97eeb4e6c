#pragma once
// Internal kernels of the FFT. They trust their callers (the drivers have
// checked everything) and report nothing. Point counts are size_t: an order-30
// transform has 2^31 floats. Each family has one body per level; a level's
// large-order paths and drivers call the bodies of their own level directly.

#include "vector/transform/vlFftPlan.h"

// ---------------------------------------------------------------------------
// Shared by both directions

// Bit-reversal permutation y[rev(i)] = x[i] with a swap-pair table of the order
// of n (n >= 4 reads the table; smaller n needs none).
void vlFftBitReverse_CF32_InPlace_Generic(CF32* srcDst, size_t n, const U32* pairs);
void vlFftBitReverse_CF32_Generic(const CF32* src, CF32* dst, size_t n, const U32* pairs);

// Multiplies count floats by scale, each product rounded once to float.
void vlFftScale_F32_InPlace_Generic(F32 scale, F32* srcDst, size_t count);

// Fixed transforms of orders 0..3 (1, 2, 4, 8 points), shared by every level.
// Source and destination may be the same array. With `scaled` the first-stage
// sums and differences are multiplied by scale.
void vlFftSmall_CF32(const CF32* src, CF32* dst, int order, bool inverse, bool scaled, F32 scale);

// dst[0 .. live) = src[0 .. live) (nothing to copy when src is dst) and
// dst[live .. n) = +0: the padded driver's source written out in full, for
// the transforms that read every point. src and dst are the same array or do
// not overlap.
void vlFftZeroPadded_CF32(const CF32* src, CF32* dst, size_t n, size_t live);

// ---------------------------------------------------------------------------
// Generic passes (data already in bit-reversed order, result in natural order)

// Split bits of the blocked algorithm by order; 0 below the cut-over and for
// the split-0 orders 11 and 12.
extern const I8 vlFftSplitOrder_Generic[VL_FFT_MAX_ORDER + 1];
inline constexpr int VL_FFT_CUTOVER_GENERIC = 10;

// All passes of one bit-reversed block of n = 2^p points (p <= 10) with the
// radix-4 records of order p.
void vlFftForwardPasses_CF32_Generic(CF32* data, size_t n, const F32* records);
void vlFftInversePasses_CF32_Generic(CF32* data, size_t n, const F32* records);

// Orders 11..30: permutation, then the split path or the chunked path. The
// rows and leaves scale themselves.
void vlFftForwardLarge_CF32_Generic(const vlFftPlan* plan, const CF32* src, CF32* dst, int order,
                                    U8* work);
void vlFftInverseLarge_CF32_Generic(const vlFftPlan* plan, const CF32* src, CF32* dst, int order,
                                    U8* work);

// One level of the four-step split (rows, then four columns at a time through
// the work buffer).
void vlFftForwardSplit_CF32_Generic(const vlFftPlan* plan, CF32* data, int order, int depth,
                                    U8* work);
void vlFftInverseSplit_CF32_Generic(const vlFftPlan* plan, CF32* data, int order, int depth,
                                    U8* work);

// 2048 or 4096 points: 1024-point leaves, then radix-2 strip passes.
void vlFftForwardChunked_CF32_Generic(const vlFftPlan* plan, CF32* data, size_t n);
void vlFftInverseChunked_CF32_Generic(const vlFftPlan* plan, CF32* data, size_t n);

// Radix-2 passes merging total/m0 adjacent transforms of m0 points; the table
// holds w_total^j for j < total/4; strips of step/2 positions.
void vlFftForwardRadix2Passes_CF32(CF32* data, size_t total, size_t m0, const F32* table,
                                   size_t step);
void vlFftInverseRadix2Passes_CF32(CF32* data, size_t total, size_t m0, const F32* table,
                                   size_t step);

// ---------------------------------------------------------------------------
// Generic plan tables

// Radix-4 records of order m: for k = 0..M/4, {w_M^k, w_M^2k, w_M^3k} as six
// floats, read from the quarter wave q.
void vlFftBuildRadix4Twiddles(F32* table, int m, const vlFftQuarterWave& q);
// Bytes of the generic twiddle area T(m) of a (sub-)order m.
size_t vlFftTwiddleAreaBytes_Generic(int m);
