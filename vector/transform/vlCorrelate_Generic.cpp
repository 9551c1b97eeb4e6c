// Cross- and auto-correlation, generic level. The direct sums run in double
// precision (the level's extended precision), two lags per pass so that each
// element of the array read from its start is loaded once for both, and each
// output is rounded to single precision once. The route rule is evaluated in
// double precision too.

#include "vector/transform/vlCorrelateRoutes.h"
#include "vector/vlArith.h"
#include "vector/vlMemory.h"
#include "vector/vlMove.h"

namespace {

// Computes complex correlations with scalar code and supplies the scalar conjugation and reversal.
// The two correlation entry points pass LvGeneric to the shared corrCross and corrAuto templates,
// giving them one set of memory helpers, a route rule and direct sums for this level. The direct
// sums end in corrLagsGeneric, which accumulates corrTermD products: conj(a) * b by default, a *
// conj(b) when ConjMoving is set. Nothing is kept between calls.
template <bool ConjMoving>
inline void corrTermD(CF32 a, CF32 b, F64& re, F64& im) {
    re += static_cast<F64>(a.re) * b.re + static_cast<F64>(a.im) * b.im;
    im += ConjMoving ? static_cast<F64>(a.im) * b.re - static_cast<F64>(a.re) * b.im
                     : static_cast<F64>(a.re) * b.im - static_cast<F64>(a.im) * b.re;
}

// Lag i sums f[k] with g[i + k] over m0 - dec * i terms: dec 0 keeps the overlap constant, dec 1
// shortens it by one per lag. Overlaps must not go below zero, since a negative mb would start the
// leftover loop in front of the arrays. step is signed, so results can also run backwards from
// dst.
template <bool ConjMoving>
void corrLagsGeneric(const CF32* f, const CF32* g, I64 m0, int dec, CF32* dst, ptrdiff_t step, I64 count) {
    I64 i = 0;
    for (; i + 2 <= count; i += 2) {
        const I64 ma = m0 - dec * i, mb = ma - dec;  // overlaps of lags i and i + 1
        F64 ar = 0.0, ai = 0.0, br = 0.0, bi = 0.0;
        const CF32* ga = g + i;
        const CF32* gb = g + i + 1;
        for (I64 k = 0; k < mb; ++k) {
            const CF32 a = vlLoad<CF32>(f + k);
            corrTermD<ConjMoving>(a, vlLoad<CF32>(ga + k), ar, ai);
            corrTermD<ConjMoving>(a, vlLoad<CF32>(gb + k), br, bi);
        }
        // Lag i has dec more terms than lag i + 1. With m0 = 5 and dec = 1, the first pass shares
        // k = 0..3 and adds k = 4 to lag 0 alone.
        for (I64 k = mb; k < ma; ++k) corrTermD<ConjMoving>(vlLoad<CF32>(f + k), vlLoad<CF32>(ga + k), ar, ai);
        vlStore(dst + i * step, CF32{static_cast<F32>(ar), static_cast<F32>(ai)});
        vlStore(dst + (i + 1) * step, CF32{static_cast<F32>(br), static_cast<F32>(bi)});
    }
    // An odd count leaves one lag without a partner; with count = 3 it is lag 2.
    if (i < count) {
        const I64 m = m0 - dec * i;
        F64 re = 0.0, im = 0.0;
        for (I64 k = 0; k < m; ++k) corrTermD<ConjMoving>(vlLoad<CF32>(f + k), vlLoad<CF32>(g + i + k), re, im);
        vlStore(dst + i * step, CF32{static_cast<F32>(re), static_cast<F32>(im)});
    }
}

struct LvGeneric {
    static constexpr int kLevel = VL_CPU_GENERIC;
    static vlStatus copy(const CF32* s, CF32* d, int n) { return vlCopy_CF32_Generic(s, d, n); }
    static vlStatus zero(CF32* d, int n) { return vlZeroFill_CF32_Generic(d, n); }
    static vlStatus multiplyInPlace(const CF32* s, CF32* sd, int n) { return vlMultiply_CF32_InPlace_Generic(s, sd, n); }
    static vlStatus conjugateInPlace(CF32* sd, int n) { return vlConjugate_CF32_InPlace_Generic(sd, n); }
    static vlStatus conjugate(const CF32* s, CF32* d, int n) { return vlConjugate_CF32_Generic(s, d, n); }
    static vlStatus reverse(CF32* sd, int n) { return vlReverse_CF32_InPlace_Generic(sd, n); }
    static void* allocate(size_t bytes) { return vlAlignedAlloc(bytes); }
    static CF32* allocateCF32(size_t count) { return vlAlignedAlloc_CF32(count); }
    // The lengths are converted before multiplying, so the product is formed in floating point; a
    // quotient equal to the ratio already selects the transform.
    static bool transformRoute(I64 lags, I64 shortLen, I64 longLen) {
        const F64 q = static_cast<F64>(lags) * static_cast<F64>(shortLen) / static_cast<F64>(longLen);
        return q >= VL_XCORR_FFT_RATIO;
    }
    template <bool ConjMoving>
    static void lags(const CF32* f, const CF32* g, I64 m0, int dec, CF32* dst, ptrdiff_t step, I64 count) {
        corrLagsGeneric<ConjMoving>(f, g, m0, dec, dst, step, count);
    }
    // The array is correlated with itself, so lag i has srcLen - i terms.
    static void autoDirect(const CF32* src, int srcLen, CF32* dst, int n) {
        corrLagsGeneric<false>(src, src, srcLen, 1, dst, 1, n);
    }
};

}  // namespace

vlStatus vlConjugate_CF32_InPlace_Generic(CF32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        CF32 v = vlLoad<CF32>(srcDst + i);
        v.im = -v.im;
        vlStore(srcDst + i, v);
    }
    return VL_OK;
}

// Each element is loaded before its slot is written, so dst may equal src. With dst one element
// ahead of src, later loads would read results already stored.
vlStatus vlConjugate_CF32_Generic(const CF32* src, CF32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        CF32 v = vlLoad<CF32>(src + i);
        v.im = -v.im;
        vlStore(dst + i, v);
    }
    return VL_OK;
}

// Each complex value moves as one 8-byte integer, so its bits stay unchanged. The length check
// must come first because len - 1 is unsigned; len = 5 swaps 0 with 4 and 1 with 3 and leaves 2 in
// place. The SSE level calls this body too.
vlStatus vlReverse_CF32_InPlace_Generic(CF32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, j = static_cast<size_t>(len) - 1; i < j; ++i, --j) {
        const U64 a = vlLoad<U64>(srcDst + i), b = vlLoad<U64>(srcDst + j);
        vlStore(srcDst + i, b);
        vlStore(srcDst + j, a);
    }
    return VL_OK;
}

vlStatus vlCrossCorrelate_CF32_Generic(const CF32* src1, int len1, const CF32* src2, int len2, CF32* dst,
                                       int dstLen, int lowLag) {
    return corrCross<LvGeneric>(src1, len1, src2, len2, dst, dstLen, lowLag);
}

vlStatus vlAutoCorrelate_CF32_Generic(const CF32* src, int srcLen, CF32* dst, int dstLen) {
    return corrAuto<LvGeneric>(src, srcLen, dst, dstLen);
}
