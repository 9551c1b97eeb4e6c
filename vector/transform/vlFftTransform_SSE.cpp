// FFT transforms of the SSE level: cut-over order 10. Orders 4..9 fuse the
// permutation into an 8-point (odd) or 16-point (even) first pass that reads
// single points; order 10 permutes with the swap-pair table and runs the passes
// kernel. The passes keep the split-by-4 layout to the end and interleave in a
// separate last pass. Above the cut-over the generic design with SIMD kernels:
// orders 11 and 12 halve down to 1024-point leaves and combine the halves by
// radix-2 stages; larger orders split into rows and columns, four columns at
// a time through the work buffer.

#define VL_FFT_LOADS LoadsSse
#include "vector/transform/vlFftSimdCore.inc"
#include "vector/vlCore.h"

namespace {
namespace fft {

template <bool Inv>
inline bool Scaled(const vlFftPlan* plan) {
    return (Inv ? plan->inverseScaled : plan->forwardScaled) == 1;
}

inline bool OddOrder(size_t n) {
    int order = 0;
    while ((static_cast<size_t>(1) << order) < n) ++order;
    return (order & 1) != 0;
}

// The radix-4 stages after the first pass, in the working area; then the
// separate last pass: interleaving (final), or a copy of the split result
// when the working area was the work buffer.
template <bool Inv>
void StagesAndLastPass(F32* area, F32* d, size_t n, const F32* w, size_t G, bool final) {
    for (; G <= n; w += StageFloats(G), G *= 4) Radix4<Inv, InA, OutA>(area, area, G / 4, n / G, w);
    if (final)
        Finish(area, d, n, Layout::Interleaved);
    else if (area != d)
        Finish(area, d, n, Layout::Split);
}

// All passes of one bit-reversed block of n <= 1024 points.
template <bool Inv>
void Passes(CF32* data, size_t n, const F32* tw, U8* work, bool final) {
    F32* d = reinterpret_cast<F32*>(data);
    F32* area = Aligned16(d) ? d : reinterpret_cast<F32*>(work);
    if (OddOrder(n)) {
        First8<Inv, OutA>(d, area, n);
        StagesAndLastPass<Inv>(area, d, n, tw, 32, final);
    } else {
        First16<Inv, OutA>(d, area, n, tw);
        StagesAndLastPass<Inv>(area, d, n, tw + StageFloats(16), 64, final);
    }
}

// Orders 4..9: the first pass reads single points through the permutation table.
template <bool Inv>
void FusedPasses(const CF32* src, CF32* dst, size_t n, const F32* tw, const U32* perm, U8* work) {
    const F32* s = reinterpret_cast<const F32*>(src);
    F32* d = reinterpret_cast<F32*>(dst);
    F32* area = (src != dst && Aligned16(d)) ? d : reinterpret_cast<F32*>(work);
    if (OddOrder(n)) {
        FirstSingles<Inv, false>(s, area, n, perm, tw);
        StagesAndLastPass<Inv>(area, d, n, tw, 32, true);
    } else {
        FirstSingles<Inv, true>(s, area, n, perm, tw);
        StagesAndLastPass<Inv>(area, d, n, tw + StageFloats(16), 64, true);
    }
}

// The swap-pair permutation of the generic level, moving 8-byte points.
void PairReverseInPlace(CF32* x, size_t n, const U32* t) {
    if (n < 4) return;
    const size_t h = n / 2;
    size_t i = 0;
    for (; t[i] != 0; i += 2) {
        const size_t a = t[i] / 2, b = t[i + 1] / 2;
        SwapPoints(x + a, x + b);
        SwapPoints(x + a + 1, x + h + b);
        SwapPoints(x + h + a, x + b + 1);
        SwapPoints(x + h + a + 1, x + h + b + 1);
    }
    SwapPoints(x + 1, x + h);
    for (++i; t[i] != 0; ++i) {
        const size_t a = t[i] / 2;
        SwapPoints(x + a + 1, x + h + a);
    }
}

void PairReverseCopy(const CF32* x, CF32* y, size_t n, const U32* t) {
    if (n < 8) {
        SmallReverse(x, y, n);
        return;
    }
    const size_t h = n / 2;
    size_t i = 0;
    for (; t[i] != 0; i += 2) {
        const size_t a = t[i] / 2, b = t[i + 1] / 2;
        y[b] = x[a];
        y[b + 1] = x[h + a];
        y[h + b] = x[a + 1];
        y[h + b + 1] = x[h + a + 1];
        y[a] = x[b];
        y[a + 1] = x[h + b];
        y[h + a] = x[b + 1];
        y[h + a + 1] = x[h + b + 1];
    }
    for (size_t a = 0;;) {  // k = 0, then the self-reversed entries
        y[a] = x[a];
        y[a + 1] = x[h + a];
        y[h + a] = x[a + 1];
        y[h + a + 1] = x[h + a + 1];
        if (t[++i] == 0) break;
        a = t[i] / 2;
    }
}

inline __m128 Negate(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }

// Radix-2 combination of the two halves (split blocks) of n points with the
// level table (w_n^k for k < n/4 in 8-float records; -i times them beyond).
template <bool Inv>
void CombineHalves(CF32* data, size_t n, const F32* table, bool interleave) {
    F32* d = reinterpret_cast<F32*>(data);
    const size_t h = n / 2, q = n / 4;
    for (size_t k = 0; k < h; k += 4) {
        const Cx4 a = InU::get(d + 2 * k), b = InU::get(d + 2 * (h + k));
        Cx4 z;
        if (k < q) {
            z = MulRec<Inv>(b, table + 2 * k);
        } else {
            const F32* rec = table + 2 * (k - q);
            z = Mul<Inv>(b, _mm_load_ps(rec + 4), Negate(_mm_load_ps(rec)));
        }
        if (interleave) {
            OutI::put(d + 2 * k, a + z);
            OutI::put(d + 2 * (h + k), a - z);
        } else {
            OutU::put(d + 2 * k, a + z);
            OutU::put(d + 2 * (h + k), a - z);
        }
    }
}

// 2048 or 4096 points: each half by the passes (1024 points, then scaled) or
// by halving again with the next level table, then the combination.
template <bool Inv>
void Halves(const vlFftPlan* plan, CF32* data, size_t n, const F32* table, U8* work, bool interleave) {
    const size_t h = n / 2;
    for (int half = 0; half < 2; ++half) {
        CF32* p = data + half * h;
        if (h == 1024) {
            Passes<Inv>(p, h, plan->twiddleTable, work, false);
            if (Scaled<Inv>(plan)) Scale(plan->scale, reinterpret_cast<F32*>(p), 2 * h);
        } else {
            Halves<Inv>(plan, p, h, table + 2 * (n / 4), work, false);
        }
    }
    CombineHalves<Inv>(data, n, table, interleave);
}

// For four points c0..c0+3 of every row (a split block), times the row's four
// block twiddles, into four interleaved work columns of R points.
template <bool Inv>
void GatherColumnsTwiddled(const F32* d, size_t C, size_t R, const F32* tw, F32* cols) {
    for (size_t i = 0; i < R; i += 4, tw += 32) {
        Cx4 x[4];
        for (int r = 0; r < 4; ++r) x[r] = MulRec<Inv>(InU::get(d + 2 * (i + r) * C), tw + 8 * r);
        Transpose(x);  // x[t]: column t, rows i..i+3
        for (int t = 0; t < 4; ++t) OutI::put(cols + 2 * (t * R + i), x[t]);
    }
}

// Four work columns (split blocks) back into the rows, transposed.
inline void ScatterColumns(const F32* cols, size_t R, F32* d, size_t C, bool interleave) {
    for (size_t i = 0; i < R; i += 4) {
        Cx4 x[4];
        for (int t = 0; t < 4; ++t) x[t] = InA::get(cols + 2 * (t * R + i));
        Transpose(x);  // x[r]: row i + r, columns c0..c0+3
        for (int r = 0; r < 4; ++r) {
            if (interleave)
                OutI::put(d + 2 * (i + r) * C, x[r]);
            else
                OutU::put(d + 2 * (i + r) * C, x[r]);
        }
    }
}

// One level of the four-step split: rows (left split by 4), then the columns
// four at a time; depth 0 writes interleaved.
template <bool Inv>
void Split(const vlFftPlan* plan, CF32* data, int L, int depth, U8* work) {
    const int a = vlFftSplitOrder_SSE[L], m = L - a;
    const size_t R = static_cast<size_t>(1) << a, C = static_cast<size_t>(1) << m;
    const bool scaled = Scaled<Inv>(plan);
    for (size_t r = 0; r < R; ++r) {
        CF32* row = data + r * C;
        if (m <= VL_FFT_CUTOVER_SSE) {
            Passes<Inv>(row, C, plan->twiddleTable, work, false);
            if (scaled) Scale(plan->scale, reinterpret_cast<F32*>(row), 2 * C);
        } else if (vlFftSplitOrder_SSE[m] != 0) {
            // The tables nest at most two levels deep.
            if (depth + 1 < VL_FFT_MAX_DEPTH) Split<Inv>(plan, row, m, depth + 1, work);
        } else {
            Halves<Inv>(plan, row, C, plan->auxTwiddleTable, work, false);
        }
    }
    F32* cols = reinterpret_cast<F32*>(work);
    F32* d = reinterpret_cast<F32*>(data);
    const F32* bt = plan->blockTwiddles[depth];
    for (size_t c0 = 0; c0 < C; c0 += 4, bt += 8 * R) {
        GatherColumnsTwiddled<Inv>(d + 2 * c0, C, R, bt, cols);
        for (size_t t = 0; t < 4; ++t)
            Passes<Inv>(reinterpret_cast<CF32*>(cols) + t * R, R, plan->columnTwiddles[depth], nullptr, false);
        ScatterColumns(cols, R, d + 2 * c0, C, depth == 0);
    }
}

template <bool Inv>
void Large(const vlFftPlan* plan, const CF32* src, CF32* dst, int order, U8* work) {
    const size_t n = static_cast<size_t>(1) << order;
    if (src == dst)
        PairReverseInPlace(dst, n, plan->bitReversalTable);
    else
        PairReverseCopy(src, dst, n, plan->bitReversalTable);
    if (vlFftSplitOrder_SSE[order] != 0)
        Split<Inv>(plan, dst, order, 0, work);
    else
        Halves<Inv>(plan, dst, n, plan->auxTwiddleTable, work, true);
}

template <bool Inv>
vlStatus Drive(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* workBuffer) {
    if (!plan) return VL_ERR_NULL_POINTER;
    // A plan of another level has tables this level cannot read.
    if (plan->id != VL_FFT_PLAN_ID || plan->variant != VL_CPU_SSE) return VL_ERR_NOT_FFT_PLAN;
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    const int order = plan->order;
    const bool scaled = Scaled<Inv>(plan);
    if (order <= 3) {
        vlFftSmall_CF32(src, dst, order, Inv, scaled, plan->scale);
        return VL_OK;
    }
    U8* own = nullptr;
    U8* work = nullptr;
    if (plan->workBufferBytes > 0) {
        if (workBuffer) {
            work = vlFftAlignUp32(workBuffer);
        } else {
            own = static_cast<U8*>(vlAlignedAlloc(plan->workBufferBytes));
            if (!own) return VL_ERR_NO_MEMORY;
            work = own;
        }
    }
    const size_t n = static_cast<size_t>(1) << order;
    if (order < VL_FFT_CUTOVER_SSE) {
        FusedPasses<Inv>(src, dst, n, plan->twiddleTable, plan->bitReversalTable, work);
        if (scaled) Scale(plan->scale, reinterpret_cast<F32*>(dst), 2 * n);
    } else if (order == VL_FFT_CUTOVER_SSE) {
        if (src == dst)
            PairReverseInPlace(dst, n, plan->bitReversalTable);
        else
            PairReverseCopy(src, dst, n, plan->bitReversalTable);
        Passes<Inv>(dst, n, plan->twiddleTable, work, true);
        if (scaled) Scale(plan->scale, reinterpret_cast<F32*>(dst), 2 * n);
    } else {
        Large<Inv>(plan, src, dst, order, work);
    }
    vlAlignedFree(own);
    return VL_OK;
}

}  // namespace fft
}  // namespace

void vlFftBitReverse_CF32_InPlace_SSE(CF32* srcDst, size_t n, const U32* pairs) {
    fft::PairReverseInPlace(srcDst, n, pairs);
}
void vlFftBitReverse_CF32_SSE(const CF32* src, CF32* dst, size_t n, const U32* pairs) {
    fft::PairReverseCopy(src, dst, n, pairs);
}
void vlFftScale_F32_InPlace_SSE(F32 scale, F32* srcDst, size_t count) { fft::Scale(scale, srcDst, count); }

void vlFftForwardPasses_CF32_SSE(CF32* data, size_t n, const F32* stages, U8* work, int final) {
    fft::Passes<false>(data, n, stages, work, final == 1);
}
void vlFftInversePasses_CF32_SSE(CF32* data, size_t n, const F32* stages, U8* work, int final) {
    fft::Passes<true>(data, n, stages, work, final == 1);
}
void vlFftForwardBitReversePasses_CF32_SSE(const CF32* src, CF32* dst, size_t n, const F32* stages,
                                           const U32* perm, U8* work) {
    fft::FusedPasses<false>(src, dst, n, stages, perm, work);
}
void vlFftInverseBitReversePasses_CF32_SSE(const CF32* src, CF32* dst, size_t n, const F32* stages,
                                           const U32* perm, U8* work) {
    fft::FusedPasses<true>(src, dst, n, stages, perm, work);
}
void vlFftForwardChunked_CF32_SSE(const vlFftPlan* plan, CF32* data, size_t n, U8* work) {
    fft::Halves<false>(plan, data, n, plan->auxTwiddleTable, work, true);
}
void vlFftInverseChunked_CF32_SSE(const vlFftPlan* plan, CF32* data, size_t n, U8* work) {
    fft::Halves<true>(plan, data, n, plan->auxTwiddleTable, work, true);
}
void vlFftForwardSplit_CF32_SSE(const vlFftPlan* plan, CF32* data, int order, int depth, U8* work) {
    fft::Split<false>(plan, data, order, depth, work);
}
void vlFftInverseSplit_CF32_SSE(const vlFftPlan* plan, CF32* data, int order, int depth, U8* work) {
    fft::Split<true>(plan, data, order, depth, work);
}
void vlFftForwardLarge_CF32_SSE(const vlFftPlan* plan, const CF32* src, CF32* dst, int order, U8* work) {
    fft::Large<false>(plan, src, dst, order, work);
}
void vlFftInverseLarge_CF32_SSE(const vlFftPlan* plan, const CF32* src, CF32* dst, int order, U8* work) {
    fft::Large<true>(plan, src, dst, order, work);
}

vlStatus vlFftForward_CF32_SSE(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* work) {
    return fft::Drive<false>(src, dst, plan, work);
}
vlStatus vlFftInverse_CF32_SSE(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* work) {
    return fft::Drive<true>(src, dst, plan, work);
}
vlStatus vlFftForward_CF32_InPlace_SSE(CF32* srcDst, const vlFftPlan* plan, U8* work) {
    return fft::Drive<false>(srcDst, srcDst, plan, work);
}
vlStatus vlFftInverse_CF32_InPlace_SSE(CF32* srcDst, const vlFftPlan* plan, U8* work) {
    return fft::Drive<true>(srcDst, srcDst, plan, work);
}

// No pruned first pass at this level: the forward transform of the source
// with its padding written out in dst (after the checks, so that nothing is
// written on an error).
vlStatus vlFftForwardFirstQuarter_CF32_SSE(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* work,
                                        size_t live) {
    if (!plan) return VL_ERR_NULL_POINTER;
    if (plan->id != VL_FFT_PLAN_ID || plan->variant != VL_CPU_SSE) return VL_ERR_NOT_FFT_PLAN;
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    const size_t n = static_cast<size_t>(1) << plan->order;
    if (live > n) return VL_ERR_BAD_LENGTH;
    vlFftZeroPadded_CF32(src, dst, n, live);
    return vlFftForward_CF32_SSE(dst, dst, plan, work);
}
