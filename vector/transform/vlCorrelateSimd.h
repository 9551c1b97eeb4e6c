#pragma once
// Direct correlation sums of the SIMD levels, included by the SSE ... SSSE3
// level files (internal linkage: each level compiles its own copy with its own
// instruction set). The load and broadcast policies are template arguments.
//
// Lags are computed in blocks: one 128-bit vector holds two consecutive lags
// (re, im, re, im), and a block of eight lags keeps its four vectors in
// registers while k runs over the overlap the eight lags share. For
// f = (fr, fi) and g the moving pair of elements, the kernel accumulates
// A += g * fr and B += g * fi in single precision; the products then combine as
//   conj(f) * g = (A.re + B.im, A.im - B.re)     (src1 conjugated)
//   f * conj(g) = (A.re + B.im, B.re - A.im)     (moving array conjugated)
// so the loop needs no shuffles. Lags whose overlap is longer than the block's
// shared part (the segments where the overlap shrinks lag by lag) add their
// extra terms one by one in single precision.
//
// Within one lag both halves of the imaginary part come from the same products
// in the same order, so the zero-lag auto-correlation has an imaginary part of
// exactly 0.

#include <xmmintrin.h>
#include <emmintrin.h>
#ifdef __SSE3__
#include <pmmintrin.h>
#endif

#include "vector/vlMemory.h"
#include "vector/vlSimdLoads.h"

namespace {

// Broadcasts of f's real and imaginary parts into all four lanes.
struct BroadcastSse {
    static void load(const CF32* f, __m128& fr, __m128& fi) {
        const CF32 v = vlLoad<CF32>(f);
        fr = _mm_set1_ps(v.re);
        fi = _mm_set1_ps(v.im);
    }
};

#ifdef __SSE3__
struct BroadcastSse3 {
    static void load(const CF32* f, __m128& fr, __m128& fi) {
        const __m128 both = _mm_castpd_ps(_mm_set1_pd(vlLoad<F64>(f)));  // re im re im
        fr = _mm_moveldup_ps(both);
        fi = _mm_movehdup_ps(both);
    }
};
#endif

// One term of a lag's sum, for the extra terms and the single-lag paths.
template <bool ConjMoving>
inline void corrTermF(CF32 f, CF32 g, F32& re, F32& im) {
    re += f.re * g.re + f.im * g.im;
    im += ConjMoving ? f.im * g.re - f.re * g.im : f.re * g.im - f.im * g.re;
}

// One lag summed alone in double precision (the products of two floats are
// exact in double).
template <bool ConjMoving>
inline CF32 corrLagDouble(const CF32* f, const CF32* g, I64 m) {
    F64 re = 0.0, im = 0.0;
    for (I64 k = 0; k < m; ++k) {
        const CF32 a = vlLoad<CF32>(f + k), b = vlLoad<CF32>(g + k);
        re += static_cast<F64>(a.re) * b.re + static_cast<F64>(a.im) * b.im;
        im += ConjMoving ? static_cast<F64>(a.im) * b.re - static_cast<F64>(a.re) * b.im
                         : static_cast<F64>(a.re) * b.im - static_cast<F64>(a.im) * b.re;
    }
    return CF32{static_cast<F32>(re), static_cast<F32>(im)};
}

// Lags i0 .. i0 + 2V - 1 (see the header comment of vlCorrelateRoutes.h for
// f, g, m0, dec, step).
template <class Ld, class Bc, bool ConjMoving, int V>
inline void corrBlock(const CF32* f, const CF32* g, I64 m0, int dec, CF32* dst, ptrdiff_t step, I64 i0) {
    constexpr int kLags = 2 * V;
    I64 shared = m0 - dec * (i0 + kLags - 1);
    if (shared < 0) shared = 0;
    __m128 A[V], B[V];
    for (int v = 0; v < V; ++v) A[v] = B[v] = _mm_setzero_ps();
    const F32* gp = reinterpret_cast<const F32*>(g + i0);
    // One k per iteration: two unrolled steps need more than the 16 registers.
#pragma GCC unroll 1
    for (I64 k = 0; k < shared; ++k) {
        __m128 fr, fi;
        Bc::load(f + k, fr, fi);
        const F32* row = gp + 2 * k;
        for (int v = 0; v < V; ++v) {
            const __m128 x = Ld::ps(row + 4 * v);
            A[v] = _mm_add_ps(A[v], _mm_mul_ps(x, fr));
            B[v] = _mm_add_ps(B[v], _mm_mul_ps(x, fi));
        }
    }
    const __m128 oddSign = _mm_castsi128_ps(
        _mm_set_epi32(static_cast<int>(0x80000000U), 0, static_cast<int>(0x80000000U), 0));
    alignas(16) CF32 out[kLags];
    for (int v = 0; v < V; ++v) {
        const __m128 swapped = _mm_shuffle_ps(B[v], B[v], _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 r = ConjMoving ? _mm_add_ps(_mm_xor_ps(A[v], oddSign), swapped)
                                    : _mm_add_ps(A[v], _mm_xor_ps(swapped, oddSign));
        _mm_store_ps(&out[2 * v].re, r);
    }
    if (dec != 0) {
        for (int t = 0; t < kLags; ++t) {
            const I64 m = m0 - (i0 + t);
            F32 re = out[t].re, im = out[t].im;
            for (I64 k = shared; k < m; ++k)
                corrTermF<ConjMoving>(vlLoad<CF32>(f + k), vlLoad<CF32>(g + i0 + t + k), re, im);
            out[t] = CF32{re, im};
        }
    }
    for (int t = 0; t < kLags; ++t) vlStore(dst + (i0 + t) * step, out[t]);
}

// The direct kernel of the SIMD levels. Segments whose overlap shrinks (dec 1)
// and have fewer than `small` lags, or a first overlap below `small`, are
// summed lag by lag in double precision.
template <class Ld, class Bc, bool ConjMoving>
void corrLagsSimd(const CF32* f, const CF32* g, I64 m0, int dec, CF32* dst, ptrdiff_t step, I64 count,
                  int small) {
    I64 i = 0;
    if (dec == 0 || (count >= small && m0 >= small)) {
        for (; i + 8 <= count; i += 8) corrBlock<Ld, Bc, ConjMoving, 4>(f, g, m0, dec, dst, step, i);
        for (; i + 2 <= count; i += 2) corrBlock<Ld, Bc, ConjMoving, 1>(f, g, m0, dec, dst, step, i);
    }
    for (; i < count; ++i) vlStore(dst + i * step, corrLagDouble<ConjMoving>(f, g + i, m0 - dec * i));
}

// ---------------------------------------------------------------------------
// Conjugation and reversal

// dst[i] = conj(src[i]); src may be dst. SubtractFromZero computes 0 - im (a
// zero imaginary part stays +0), otherwise the sign bit is flipped.
template <bool SubtractFromZero>
inline __m128 corrConjPair(__m128 x) {
    const __m128 imLanes = _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0));
    if (SubtractFromZero)
        return _mm_or_ps(_mm_andnot_ps(imLanes, x), _mm_and_ps(imLanes, _mm_sub_ps(_mm_setzero_ps(), x)));
    const __m128 oddSign = _mm_castsi128_ps(
        _mm_set_epi32(static_cast<int>(0x80000000U), 0, static_cast<int>(0x80000000U), 0));
    return _mm_xor_ps(x, oddSign);
}

template <bool SubtractFromZero, class Ld>
vlStatus corrConjugate(const CF32* src, CF32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const F32* s = reinterpret_cast<const F32*>(src);
    F32* d = reinterpret_cast<F32*>(dst);
    for (; n >= 4; n -= 4, s += 8, d += 8) {
        const __m128 a = Ld::ps(s), b = Ld::ps(s + 4);
        _mm_storeu_ps(d, corrConjPair<SubtractFromZero>(a));
        _mm_storeu_ps(d + 4, corrConjPair<SubtractFromZero>(b));
    }
    for (; n > 0; --n, s += 2, d += 2) {
        CF32 v = vlLoad<CF32>(s);
        v.im = SubtractFromZero ? 0.0f - v.im : -v.im;
        vlStore(d, v);
    }
    return VL_OK;
}

// Exchanges elements i and len - 1 - i, two from each end per step.
template <class Ld>
vlStatus corrReverse(CF32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    F32* p = reinterpret_cast<F32*>(srcDst);
    size_t i = 0, j = static_cast<size_t>(len) - 1;
    for (; j >= i + 3; i += 2, j -= 2) {  // pairs (i, i + 1) and (j - 1, j) are distinct
        const __m128 a = Ld::ps(p + 2 * i), b = Ld::ps(p + 2 * (j - 1));
        _mm_storeu_ps(p + 2 * i, _mm_shuffle_ps(b, b, _MM_SHUFFLE(1, 0, 3, 2)));
        _mm_storeu_ps(p + 2 * (j - 1), _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
    }
    for (; i < j; ++i, --j) {
        const U64 a = vlLoad<U64>(srcDst + i), b = vlLoad<U64>(srcDst + j);
        vlStore(srcDst + i, b);
        vlStore(srcDst + j, a);
    }
    return VL_OK;
}

}  // namespace
