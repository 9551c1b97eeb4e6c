// Forward and inverse transforms of the generic level: drivers, the passes of
// orders up to 10, the chunked path of 2048/4096 points and the four-step split
// of larger orders. The two directions are one template: the inverse uses every
// twiddle conjugated, which swaps the signs of the +-i rotations.
//
// Butterflies are evaluated in double (the level's extended precision) and
// rounded to float when stored.

#include <cstring>

#include "vector/transform/vlFftKernels.h"
#include "vector/vlCore.h"

namespace {

inline size_t Points(int order) { return static_cast<size_t>(1) << order; }

// A complex value in double as one pair {re, im}: the same double operations
// as scalar code, two at a time (SSE2, which every x86-64 processor has).
//
// The radix-4 combination of a = q0 + t1, b = q0 - t1, c = t2 + t3,
// d = t2 - t3: forward y1 = b - i*d, y3 = b + i*d; inverse the other way round.
typedef double V2 __attribute__((vector_size(16)));

inline V2 LoadPoint(const F32* p) {
    F32 v[2];
    std::memcpy(v, p, sizeof v);
    return V2{v[0], v[1]};
}
inline void StorePoint(F32* p, V2 v) {
    const F32 out[2] = {static_cast<F32>(v[0]), static_cast<F32>(v[1])};
    std::memcpy(p, out, sizeof out);
}
inline V2 Swap(V2 v) { return __builtin_shufflevector(v, v, 1, 0); }

// v times the stored forward twiddle w = (wr, wi), conjugated for the inverse:
// forward (re*wr - im*wi, im*wr + re*wi), inverse (re*wr + im*wi, im*wr - re*wi).
template <bool Inv>
inline V2 MulV(V2 v, const F32* w) {
    const V2 wr = {w[0], w[0]};
    const V2 wi = Inv ? V2{w[1], -static_cast<double>(w[1])} : V2{-static_cast<double>(w[1]), w[1]};
    return v * wr + Swap(v) * wi;
}

// +-i*d: forward -i*d = (d.im, -d.re), inverse i*d = (-d.im, d.re).
template <bool Inv>
inline V2 RotV(V2 d) {
    return Inv ? Swap(d) * V2{-1.0, 1.0} : Swap(d) * V2{1.0, -1.0};
}

template <bool Inv>
inline void Combine4V(F32* p0, F32* p1, F32* p2, F32* p3, V2 q0, V2 t1, V2 t2, V2 t3) {
    const V2 a = q0 + t1, b = q0 - t1, c = t2 + t3, r = RotV<Inv>(t2 - t3);
    StorePoint(p0, a + c);
    StorePoint(p2, a - c);
    StorePoint(p1, b + r);
    StorePoint(p3, b - r);
}

// The first stage: groups of four points, no twiddles.
template <bool Inv>
void Stage4(F32* d, size_t n) {
    for (size_t g = 0; g < n; g += 4) {
        F32* p = d + 2 * g;
        Combine4V<Inv>(p, p + 2, p + 4, p + 6, LoadPoint(p), LoadPoint(p + 2), LoadPoint(p + 4),
                       LoadPoint(p + 6));
    }
}

// Radix-2 stage of group size 8 (odd orders); its twiddles 1, w_8, w_8^2 = -i
// and w_8^3 are the one record n/8.
template <bool Inv>
void Stage8(F32* d, size_t n, const F32* rec) {
    for (size_t g = 0; g < n; g += 8) {
        F32* a = d + 2 * g;
        F32* b = a + 8;
        for (int k = 0; k < 4; ++k) {
            const V2 y = LoadPoint(a + 2 * k);
            const V2 z = k > 0 ? MulV<Inv>(LoadPoint(b + 2 * k), rec + 2 * k - 2) : LoadPoint(b + 2 * k);
            StorePoint(a + 2 * k, y + z);
            StorePoint(b + 2 * k, y - z);
        }
    }
}

// Radix-4 stage of group size G: position k takes record k*n/G = {w_G^k,
// w_G^2k, w_G^3k}. The second quarter holds the residue class 2 mod 4 of the
// group's decimation, so it takes w^2k and the third quarter w^k.
template <bool Inv>
void Stage(F32* d, size_t n, size_t G, const F32* records) {
    const size_t M = G / 4, stride = 6 * (n / G);
    for (size_t g = 0; g < n; g += G) {
        F32* p0 = d + 2 * g;
        F32* p1 = p0 + 2 * M;
        F32* p2 = p1 + 2 * M;
        F32* p3 = p2 + 2 * M;
        Combine4V<Inv>(p0, p1, p2, p3, LoadPoint(p0), LoadPoint(p1), LoadPoint(p2), LoadPoint(p3));
        const F32* w = records;
        for (size_t k = 1; k < M; ++k) {
            w += stride;
            const size_t o = 2 * k;
            Combine4V<Inv>(p0 + o, p1 + o, p2 + o, p3 + o, LoadPoint(p0 + o), MulV<Inv>(LoadPoint(p1 + o), w + 2),
                           MulV<Inv>(LoadPoint(p2 + o), w), MulV<Inv>(LoadPoint(p3 + o), w + 4));
        }
    }
}

template <bool Inv>
void Passes(CF32* data, size_t n, const F32* records) {
    F32* d = reinterpret_cast<F32*>(data);
    if (n < 4) return;
    Stage4<Inv>(d, n);
    size_t G;
    if (n & 0xAAAAAAAAU) {  // odd order: one radix-2 stage
        if (n >= 8) Stage8<Inv>(d, n, records + 6 * (n / 8));
        G = 32;
    } else {
        G = 16;
    }
    for (; G <= n; G *= 4) Stage<Inv>(d, n, G, records);
}

template <bool Inv>
void Radix2Passes(CF32* data, size_t total, size_t m0, const F32* table, size_t step) {
    F32* d = reinterpret_cast<F32*>(data);
    const size_t strip = step / 2;
    for (size_t M = m0, R = total / m0; R >= 2; M *= 2, R /= 2) {
        const size_t half = M / 2, tstride = R / 2;
        for (size_t s0 = 0; s0 < half; s0 += strip) {
            const size_t s1 = s0 + strip < half ? s0 + strip : half;
            for (size_t q = 0; q < R / 2; ++q) {
                F32* A = d + 2 * (2 * q * M);
                F32* B = A + 2 * M;
                // Positions k < M/2 take w_2M^k = table[k*R/2]; positions
                // M/2 + k take -i times it.
                for (int upper = 0; upper < 2; ++upper) {
                    const size_t off = upper ? half : 0;
                    for (size_t k = s0; k < s1; ++k) {
                        const F32* t = table + 2 * (k * tstride);
                        const F32 w[2] = {upper ? t[1] : t[0], upper ? -t[0] : t[1]};
                        F32* a = A + 2 * (off + k);
                        F32* b = B + 2 * (off + k);
                        const V2 y = LoadPoint(a), z = MulV<Inv>(LoadPoint(b), w);
                        StorePoint(a, y + z);
                        StorePoint(b, y - z);
                    }
                }
            }
        }
    }
}

template <bool Inv>
bool Scaled(const vlFftPlan* plan) {
    return (Inv ? plan->inverseScaled : plan->forwardScaled) == 1;
}

template <bool Inv>
void Chunked(const vlFftPlan* plan, CF32* data, size_t n) {
    const bool scaled = Scaled<Inv>(plan);
    for (size_t leaf = n / 1024; leaf-- > 0;) {
        CF32* p = data + leaf * 1024;
        Passes<Inv>(p, 1024, plan->twiddleTable);
        if (scaled) vlFftScale_F32_InPlace_Generic(plan->scale, reinterpret_cast<F32*>(p), 2048);
    }
    Radix2Passes<Inv>(data, n, 1024, plan->auxTwiddleTable, 256);
}

// After the full bit reversal, row r (C points) holds the samples
// x[rev_a(r) + R*h] in bit-reversed order of h: its C-point transform leaves
// Y_u[k2] (u = rev_a(r)) at (r, k2). Column k2, multiplied by the block
// twiddles w^(u*k2), is in bit-reversed order of u, and its R-point transform is
// X[k1*C + k2], written back to (k1, k2).
template <bool Inv>
void Split(const vlFftPlan* plan, CF32* data, int L, int depth, U8* work) {
    const int a = vlFftSplitOrder_Generic[L], m = L - a;
    const size_t R = Points(a), C = Points(m);
    const bool scaled = Scaled<Inv>(plan);
    for (size_t r = 0; r < R; ++r) {
        CF32* row = data + r * C;
        if (m <= VL_FFT_CUTOVER_GENERIC) {
            Passes<Inv>(row, C, plan->twiddleTable);
            if (scaled) vlFftScale_F32_InPlace_Generic(plan->scale, reinterpret_cast<F32*>(row), 2 * C);
        } else if (vlFftSplitOrder_Generic[m] != 0) {
            // The split table nests at most two levels deep (orders 21..30).
            if (depth + 1 < VL_FFT_MAX_DEPTH) Split<Inv>(plan, row, m, depth + 1, work);
        } else {
            Chunked<Inv>(plan, row, C);
        }
    }
    F32* w = reinterpret_cast<F32*>(work);  // four columns of R points
    const F32* bt = plan->blockTwiddles[depth];
    const F32* columnTable = plan->columnTwiddles[depth];
    const F32* d = reinterpret_cast<const F32*>(data);
    for (size_t c0 = 0; c0 < C; c0 += 4) {
        for (size_t r = 0; r < R; ++r) {
            const F32* src = d + 2 * (r * C + c0);
            for (size_t t = 0; t < 4; ++t, bt += 2) StorePoint(w + 2 * (t * R + r), MulV<Inv>(LoadPoint(src + 2 * t), bt));
        }
        for (size_t t = 0; t < 4; ++t) Passes<Inv>(reinterpret_cast<CF32*>(w) + t * R, R, columnTable);
        for (size_t r = 0; r < R; ++r) {
            CF32* dst = data + r * C + c0;
            for (size_t t = 0; t < 4; ++t) dst[t] = reinterpret_cast<const CF32*>(w)[t * R + r];
        }
    }
}

template <bool Inv>
void Large(const vlFftPlan* plan, const CF32* src, CF32* dst, int order, U8* work) {
    const size_t n = Points(order);
    if (src == dst)
        vlFftBitReverse_CF32_InPlace_Generic(dst, n, plan->bitReversalTable);
    else
        vlFftBitReverse_CF32_Generic(src, dst, n, plan->bitReversalTable);
    if (vlFftSplitOrder_Generic[order] != 0)
        Split<Inv>(plan, dst, order, 0, work);
    else
        Chunked<Inv>(plan, dst, n);
}

template <bool Inv>
vlStatus Drive(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* workBuffer) {
    if (!plan) return VL_ERR_NULL_POINTER;
    // A plan of another level has tables this level cannot read.
    if (plan->id != VL_FFT_PLAN_ID || plan->variant != VL_CPU_GENERIC) return VL_ERR_NOT_FFT_PLAN;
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
    const size_t n = Points(order);
    if (order <= VL_FFT_CUTOVER_GENERIC) {
        if (src == dst)
            vlFftBitReverse_CF32_InPlace_Generic(dst, n, plan->bitReversalTable);
        else
            vlFftBitReverse_CF32_Generic(src, dst, n, plan->bitReversalTable);
        Passes<Inv>(dst, n, plan->twiddleTable);
        if (scaled) vlFftScale_F32_InPlace_Generic(plan->scale, reinterpret_cast<F32*>(dst), 2 * n);
    } else {
        Large<Inv>(plan, src, dst, order, work);
    }
    vlAlignedFree(own);
    return VL_OK;
}

}  // namespace

void vlFftForwardPasses_CF32_Generic(CF32* data, size_t n, const F32* records) {
    Passes<false>(data, n, records);
}
void vlFftInversePasses_CF32_Generic(CF32* data, size_t n, const F32* records) {
    Passes<true>(data, n, records);
}
void vlFftForwardRadix2Passes_CF32(CF32* data, size_t total, size_t m0, const F32* table, size_t step) {
    Radix2Passes<false>(data, total, m0, table, step);
}
void vlFftInverseRadix2Passes_CF32(CF32* data, size_t total, size_t m0, const F32* table, size_t step) {
    Radix2Passes<true>(data, total, m0, table, step);
}
void vlFftForwardChunked_CF32_Generic(const vlFftPlan* plan, CF32* data, size_t n) {
    Chunked<false>(plan, data, n);
}
void vlFftInverseChunked_CF32_Generic(const vlFftPlan* plan, CF32* data, size_t n) {
    Chunked<true>(plan, data, n);
}
void vlFftForwardSplit_CF32_Generic(const vlFftPlan* plan, CF32* data, int order, int depth, U8* work) {
    Split<false>(plan, data, order, depth, work);
}
void vlFftInverseSplit_CF32_Generic(const vlFftPlan* plan, CF32* data, int order, int depth, U8* work) {
    Split<true>(plan, data, order, depth, work);
}
void vlFftForwardLarge_CF32_Generic(const vlFftPlan* plan, const CF32* src, CF32* dst, int order,
                                    U8* work) {
    Large<false>(plan, src, dst, order, work);
}
void vlFftInverseLarge_CF32_Generic(const vlFftPlan* plan, const CF32* src, CF32* dst, int order,
                                    U8* work) {
    Large<true>(plan, src, dst, order, work);
}

vlStatus vlFftForward_CF32_Generic(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* work) {
    return Drive<false>(src, dst, plan, work);
}
vlStatus vlFftInverse_CF32_Generic(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* work) {
    return Drive<true>(src, dst, plan, work);
}
vlStatus vlFftForward_CF32_InPlace_Generic(CF32* srcDst, const vlFftPlan* plan, U8* work) {
    return Drive<false>(srcDst, srcDst, plan, work);
}
vlStatus vlFftInverse_CF32_InPlace_Generic(CF32* srcDst, const vlFftPlan* plan, U8* work) {
    return Drive<true>(srcDst, srcDst, plan, work);
}

// No pruned first pass at this level: the forward transform of the source
// with its padding written out in dst (after the checks, so that nothing is
// written on an error).
vlStatus vlFftForwardFirstQuarter_CF32_Generic(const CF32* src, CF32* dst, const vlFftPlan* plan, U8* work,
                                            size_t live) {
    if (!plan) return VL_ERR_NULL_POINTER;
    if (plan->id != VL_FFT_PLAN_ID || plan->variant != VL_CPU_GENERIC) return VL_ERR_NOT_FFT_PLAN;
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    const size_t n = static_cast<size_t>(1) << plan->order;
    if (live > n) return VL_ERR_BAD_LENGTH;
    vlFftZeroPadded_CF32(src, dst, n, live);
    return vlFftForward_CF32_Generic(dst, dst, plan, work);
}
