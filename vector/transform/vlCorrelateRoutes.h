#pragma once
// The structure of the cross- and auto-correlation bodies, shared by every level
// file: argument checks, trimming of the lags without overlap, the route rule,
// the segments of the direct route and the two transform routes. A level file
// includes this header and instantiates the templates with its own policy
// struct, so each level's object holds its own copy (internal linkage, no
// standard-library templates) and calls only its own level's routines.
//
// The policy struct `Lv` provides:
//   kLevel                                   the level (index of the FFT tables)
//   copy, zero, multiplyInPlace              the level's vlCopy_CF32, vlZeroFill_CF32
//                                            and vlMultiply_CF32_InPlace bodies
//   conjugateInPlace, conjugate, reverse     the level's internal routines
//   allocate, allocateCF32                   the level's aligned allocation
//   transformRoute(lags, short, long)        the route rule, in the level's precision
//   lags<ConjMoving>(f, g, m0, dec, dst, step, count)
//       the direct kernel: for i = 0..count-1, with m = m0 - dec*i (dec 0 or 1,
//       m >= 1), dst[i*step] = sum over k < m of conj(f[k]) * g[k+i], or of
//       f[k] * conj(g[k+i]) when ConjMoving.
//   autoDirect(src, srcLen, dst, n)          the direct auto-correlation, lags 0..n-1
//
// Lengths and lags are carried in 64 bits: lowLag + dstLen, 1 - len1 - lowLag
// and len1 + len2 - 1 overflow an int for extreme arguments.

#include "vector/transform/vlCorrelate.h"
#include "vector/transform/vlFftPlan.h"

namespace {

inline I64 corrMin(I64 a, I64 b) { return a < b ? a : b; }

// Smallest power of two >= n (n >= 1), and its exponent.
inline int corrOrderOf(I64 n) {
    int order = 0;
    while ((I64{1} << order) < n) ++order;
    return order;
}

// ---------------------------------------------------------------------------
// Direct route. Lags lowLag..lowLag+n-1 all have overlap.
//
// Negative lags (src1 shifted right, p = -lag) are summed as
// sum_j src2[j] * conj(src1[j + p]): src2 is read from its start, src1 moves,
// and the outputs are written backward (p ascending = lag descending). The
// overlap is len2 while p <= len1 - len2, then len1 - p.
// Lags >= 0 are sum_k conj(src1[k]) * src2[k + lag]: src1 is read from its
// start, src2 moves; the overlap is len1 while lag <= len2 - len1, then
// len2 - lag.
template <class Lv>
void corrDirect(const CF32* s1, I64 len1, const CF32* s2, I64 len2, CF32* dst, I64 lowLag, I64 n) {
    const I64 hi = lowLag + n - 1;
    if (lowLag < 0) {
        const I64 lagEnd = hi < -1 ? hi : -1;
        I64 p = -lagEnd;
        const I64 pHi = -lowLag;
        CF32* at = dst + (lagEnd - lowLag);
        const I64 d = len1 - len2;
        if (p <= d) {
            const I64 count = corrMin(pHi, d) - p + 1;
            Lv::template lags<true>(s2, s1 + p, len2, 0, at, -1, count);
            at -= count;
            p += count;
        }
        if (p <= pHi) Lv::template lags<true>(s2, s1 + p, len1 - p, 1, at, -1, pHi - p + 1);
    }
    if (hi >= 0) {
        I64 lag = lowLag > 0 ? lowLag : 0;
        CF32* at = dst + (lag - lowLag);
        const I64 d = len2 - len1;
        if (lag <= d) {
            const I64 count = corrMin(hi, d) - lag + 1;
            Lv::template lags<false>(s1, s2 + lag, len1, 0, at, 1, count);
            at += count;
            lag += count;
        }
        if (lag <= hi) Lv::template lags<false>(s1, s2 + lag, len2 - lag, 1, at, 1, hi - lag + 1);
    }
}

// ---------------------------------------------------------------------------
// Transform routes

// One call's plan, work buffer and element block, released on every path.
template <class Lv>
struct CorrResources {
    vlFftPlan* plan = nullptr;
    U8* work = nullptr;
    CF32* block = nullptr;

    // Plan of 2^order points (inverse scaled by 1/N) and its work buffer; the
    // transforms allocate their own when the work buffer cannot be had.
    vlStatus Create(int order) {
        const vlStatus st = vlFftCreatePlan_CF32_Table[Lv::kLevel](&plan, order, VL_FFT_SCALE_INVERSE,
                                                                   VL_HINT_DEFAULT);
        if (st != VL_OK) {
            plan = nullptr;
            return st;
        }
        size_t bytes = 0;
        const vlStatus ws = vlFftGetWorkBufferSize_CF32(plan, &bytes);
        if (ws != VL_OK) return ws;
        if (bytes > 0) work = static_cast<U8*>(Lv::allocate(bytes));
        return VL_OK;
    }
    ~CorrResources() {
        if (plan) vlFftFreePlan_CF32_Table[Lv::kLevel](plan);
        vlAlignedFree(work);
        vlAlignedFree(block);
    }
    vlStatus Forward(const CF32* src, CF32* dst) const {
        return vlFftForward_CF32_Table[Lv::kLevel](src, dst, plan, work);
    }
    vlStatus Inverse(const CF32* src, CF32* dst) const {
        return vlFftInverse_CF32_Table[Lv::kLevel](src, dst, plan, work);
    }
};

// Copies count (>= 0) elements of src to dst and zero-fills dst up to total.
template <class Lv>
void corrLoadPadded(const CF32* src, I64 count, CF32* dst, I64 total) {
    if (count > 0) Lv::copy(src, dst, static_cast<int>(count));
    if (total > count) Lv::zero(dst + count, static_cast<int>(total - count));
}

// count lags starting at full-correlation index offset (R[j] = r[j - len1 + 1]).
template <class Lv>
vlStatus corrTransform(const CF32* s1, I64 len1, const CF32* s2, I64 len2, CF32* dst, I64 count,
                       I64 offset) {
    const I64 shortLen = corrMin(len1, len2);
    const I64 longLen = len1 + len2 - shortLen;
    const I64 L = len1 + len2 - 1;
    CorrResources<Lv> res;

    if (longLen < 3 * shortLen) {
        // One transform pair covers every lag: N >= L leaves no wrap-around.
        const int order = corrOrderOf(L);
        vlStatus st = res.Create(order);
        if (st != VL_OK) return st;
        const I64 N = I64{1} << order;
        res.block = Lv::allocateCF32(static_cast<size_t>(2 * N));
        if (!res.block) return VL_ERR_NO_MEMORY;
        CF32* X = res.block;
        CF32* Y = res.block + N;
        corrLoadPadded<Lv>(s1, len1, X, N);
        if ((st = res.Forward(X, X)) < 0) return st;
        if (len1 > 1) Lv::zero(Y, static_cast<int>(len1 - 1));
        corrLoadPadded<Lv>(s2, len2, Y + (len1 - 1), N - (len1 - 1));
        if ((st = res.Forward(Y, Y)) < 0) return st;
        Lv::conjugateInPlace(X, static_cast<int>(N));
        Lv::multiplyInPlace(Y, X, static_cast<int>(N));
        if ((st = res.Inverse(X, Y)) < 0) return st;
        Lv::copy(Y + offset, dst, static_cast<int>(count));
        return VL_OK;
    }

    // Overlap-save over the longer array, the shorter one conjugated:
    // R'[j] = sum_k conj(short[k]) * long[k + j - M], j = 0..L-1. Block b yields
    // R'[bS .. bS+S-1] from long[bS - M .. bS - M + N - 1].
    const CF32* shortArr = len1 < len2 ? s1 : s2;
    const CF32* longArr = len1 < len2 ? s2 : s1;
    const bool src1Longer = len1 > len2;
    // With src1 the longer, R'[j] = conj(R[L - 1 - j]).
    const I64 first = src1Longer ? L - offset - count : offset;
    const int order = corrOrderOf(4 * shortLen);
    vlStatus st = res.Create(order);
    if (st != VL_OK) return st;
    const I64 N = I64{1} << order, M = shortLen - 1, S = N - M;
    res.block = Lv::allocateCF32(static_cast<size_t>(2 * N));
    if (!res.block) return VL_ERR_NO_MEMORY;
    CF32* B = res.block;       // conjugated spectrum of the shorter array
    CF32* B1 = res.block + N;  // the current block
    corrLoadPadded<Lv>(shortArr, shortLen, B, N);
    if ((st = res.Forward(B, B)) < 0) return st;
    // Conjugated once: every block multiplies by the same spectrum.
    Lv::conjugateInPlace(B, static_cast<int>(N));

    const I64 end = first + count;
    for (I64 b = first / S; b * S < end; ++b) {
        const I64 start = b * S - M;  // index into the longer array of B1[0]
        const I64 lo = start < 0 ? -start : 0;
        const I64 hiAvail = longLen - start;  // B1 indexes below this hold samples
        const I64 hiT = hiAvail < N ? hiAvail : N;
        if (lo > 0) Lv::zero(B1, static_cast<int>(lo));
        corrLoadPadded<Lv>(longArr + (start + lo), hiT > lo ? hiT - lo : 0, B1 + lo, N - lo);
        if ((st = res.Forward(B1, B1)) < 0) return st;
        Lv::multiplyInPlace(B, B1, static_cast<int>(N));
        if ((st = res.Inverse(B1, B1)) < 0) return st;
        const I64 from = b * S > first ? b * S : first;
        const I64 to = corrMin((b + 1) * S, end);
        Lv::copy(B1 + (from - b * S), dst + (from - first), static_cast<int>(to - from));
    }
    if (src1Longer) {
        Lv::reverse(dst, static_cast<int>(count));
        Lv::conjugateInPlace(dst, static_cast<int>(count));
    }
    return VL_OK;
}

// ---------------------------------------------------------------------------
// The bodies

template <class Lv>
vlStatus corrCross(const CF32* src1, int len1, const CF32* src2, int len2, CF32* dst, int dstLen,
                   int lowLag) {
    if (!src1 || !src2 || !dst) return VL_ERR_NULL_POINTER;
    if (len1 < 1 || len2 < 1 || dstLen < 1) return VL_ERR_BAD_LENGTH;
    I64 lo = lowLag, n = dstLen;
    // Leading lags whose window lies wholly left of src2.
    const I64 lead = (1 - I64{len1}) - lo;
    if (lead > 0) {
        const I64 z = corrMin(lead, n);
        Lv::zero(dst, static_cast<int>(z));
        dst += z;
        n -= z;
        lo = 1 - I64{len1};
        if (n == 0) return VL_OK;
    }
    // Trailing lags at or beyond len2.
    const I64 t = len2 - lo > 0 ? len2 - lo : 0;
    if (n > t) {
        Lv::zero(dst + t, static_cast<int>(n - t));
        n = t;
        if (n == 0) return VL_OK;
    }
    const I64 shortLen = corrMin(len1, len2);
    const I64 longLen = I64{len1} + len2 - shortLen;
    if (Lv::transformRoute(n, shortLen, longLen))
        return corrTransform<Lv>(src1, len1, src2, len2, dst, n, lo + len1 - 1);
    corrDirect<Lv>(src1, len1, src2, len2, dst, lo, n);
    return VL_OK;
}

template <class Lv>
vlStatus corrAuto(const CF32* src, int srcLen, CF32* dst, int dstLen) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (srcLen < 1 || dstLen < 1) return VL_ERR_BAD_LENGTH;
    const int n = srcLen < dstLen ? srcLen : dstLen;
    if (n < VL_AUTOCORR_FFT_THRESHOLD[Lv::kLevel]) {
        if (dstLen > n) Lv::zero(dst + n, dstLen - n);
        Lv::autoDirect(src, srcLen, dst, n);
        return VL_OK;
    }
    // N >= 2 * srcLen: no lag below srcLen receives wrapped-around terms.
    const int order = corrOrderOf(2 * I64{srcLen});
    CorrResources<Lv> res;
    vlStatus st = res.Create(order);
    if (st != VL_OK) return st;
    const I64 N = I64{1} << order;
    res.block = Lv::allocateCF32(static_cast<size_t>(2 * N));
    if (!res.block) return VL_ERR_NO_MEMORY;
    CF32* X = res.block;
    CF32* Y = res.block + N;
    corrLoadPadded<Lv>(src, srcLen, X, N);
    if ((st = res.Forward(X, X)) < 0) return st;
    Lv::conjugate(X, Y, static_cast<int>(N));
    Lv::multiplyInPlace(Y, X, static_cast<int>(N));  // |X|^2
    if ((st = res.Inverse(X, X)) < 0) return st;
    // dst is written only now, so a failure above leaves it untouched.
    Lv::copy(X, dst, n);
    if (dstLen > n) Lv::zero(dst + n, dstLen - n);
    return VL_OK;
}

}  // namespace
