#pragma once
// Complex magnitude, phase and the scaled integer square root: element rules
// and loop shapes shared by the level files (internal linkage throughout).

#include "vector/vlMagnitudeLanes.h"
#include "vector/vlMathKernels.h"
#include "vector/vlMove.h"

namespace {

// ---------------------------------------------------------------------------
// Magnitude

// The generic level's magnitude, and the SIMD levels' answer where the
// single-precision sum is subnormal or overflowed.
inline F32 magnitudeDouble(F32 re, F32 im) { return vl::MagnitudeDouble(re, im); }

// Four magnitudes from the real and imaginary parts. The exact root is within
// the 2^-21 that the refined reciprocal root would give, and on current
// processors the square-root instruction outruns the estimate with its Newton
// step here (the sums and checks around it already keep the other units busy).
inline __m128 magnitudeLanes(__m128 re, __m128 im) { return vl::MagnitudeLanes(re, im); }

// Four complex elements (two vectors) -> four magnitudes.
inline __m128 magnitudeOfFour(__m128 lo, __m128 hi) {
    const __m128 re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    return magnitudeLanes(re, im);
}

// 1 to 3 elements computed as a padded group, so they get the block arithmetic.
inline void magnitudePartial(const CF32* s, F32* d, size_t k) {
    alignas(16) CF32 t[4];
    for (size_t i = 0; i < 4; ++i) t[i] = i < k ? vlLoad<CF32>(s + i) : CF32{1.0f, 0.0f};
    storePartial(d, magnitudeOfFour(_mm_load_ps(&t[0].re), _mm_load_ps(&t[2].re)), k);
}

// kAlignDst: single elements until the destination is 16-byte aligned (SSE2,
// SSSE3); otherwise one element when the source is 8 bytes past a 16-byte
// boundary, with prefetching of the source (SSE, SSE3). Blocks of 8, tails of
// 4, 2, 1.
template <bool kAlignDst>
vlStatus magnitudeLoop(const CF32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const CF32* s = src;
    F32* d = dst;
    if (kAlignDst) {
        if (vlIsAligned(d, 4)) {
            const size_t lead = (16 - vlMisalign(d, 16)) / 4 % 4;
            if (lead && n > 0) {
                const size_t k = lead < n ? lead : n;
                for (size_t i = 0; i < k; ++i) magnitudePartial(s + i, d + i, 1);
                s += k, d += k, n -= k;
            }
        }
    } else if (n > 0 && vlMisalign(s, 16) == 8) {
        magnitudePartial(s, d, 1);
        ++s, ++d, --n;
    }
    const bool sa = vlIsAligned(s, 16), da = vlIsAligned(d, 16);
    for (; n >= 8; n -= 8, s += 8, d += 8) {
        const float* sf = reinterpret_cast<const float*>(s);
        if (!kAlignDst) {
            _mm_prefetch(reinterpret_cast<const char*>(s) + 64, _MM_HINT_NTA);
            _mm_prefetch(reinterpret_cast<const char*>(s) + 96, _MM_HINT_NTA);
        }
        storeF(d, magnitudeOfFour(loadF(sf, sa), loadF(sf + 4, sa)), da);
        storeF(d + 4, magnitudeOfFour(loadF(sf + 8, sa), loadF(sf + 12, sa)), da);
    }
    if (n >= 4) {
        const float* sf = reinterpret_cast<const float*>(s);
        storeF(d, magnitudeOfFour(loadF(sf, sa), loadF(sf + 4, sa)), da);
        s += 4, d += 4, n -= 4;
    }
    if (n >= 2) {
        magnitudePartial(s, d, 2);
        s += 2, d += 2, n -= 2;
    }
    if (n) magnitudePartial(s, d, 1);
    return VL_OK;
}

// The split form: two arrays of parts. The sum does not depend on the order of
// its terms, so the sources may be exchanged to align the loads of one.
inline void magnitudeReImPartial(const F32* re, const F32* im, F32* d, size_t k) {
    storePartial(d, magnitudeLanes(loadPartial(re, k, 1.0f), loadPartial(im, k, 0.0f)), k);
}

template <bool kAlignFirstSource>
vlStatus magnitudeReImLoop(const F32* re, const F32* im, F32* dst, int len) {
    if (!re || !im || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const void* lead = kAlignFirstSource ? static_cast<const void*>(re) : static_cast<const void*>(dst);
    if (vlIsAligned(lead, 4)) {
        size_t k = (16 - vlMisalign(lead, 16)) / 4 % 4;
        k = k < n ? k : n;
        for (size_t i = 0; i < k; ++i) magnitudeReImPartial(re + i, im + i, dst + i, 1);
        re += k, im += k, dst += k, n -= k;
    }
    const bool ra = vlIsAligned(re, 16), ia = vlIsAligned(im, 16), da = vlIsAligned(dst, 16);
    for (; n >= 8; n -= 8, re += 8, im += 8, dst += 8) {
        if (kAlignFirstSource) {
            _mm_prefetch(reinterpret_cast<const char*>(re) + 64, _MM_HINT_NTA);
            _mm_prefetch(reinterpret_cast<const char*>(im) + 64, _MM_HINT_NTA);
        }
        storeF(dst, magnitudeLanes(loadF(re, ra), loadF(im, ia)), da);
        storeF(dst + 4, magnitudeLanes(loadF(re + 4, ra), loadF(im + 4, ia)), da);
    }
    if (n >= 4) {
        storeF(dst, magnitudeLanes(loadF(re, ra), loadF(im, ia)), da);
        re += 4, im += 4, dst += 4, n -= 4;
    }
    if (n >= 2) {
        magnitudeReImPartial(re, im, dst, 2);
        re += 2, im += 2, dst += 2, n -= 2;
    }
    if (n) magnitudeReImPartial(re, im, dst, 1);
    return VL_OK;
}

// ---------------------------------------------------------------------------
// Phase

constexpr U32 kPiBits = 0x40490FDBU;         // 3.1415927
constexpr U32 kHalfPiBits = 0x3FC90FDBU;
constexpr U32 kQuarterPiBits = 0x3F490FDBU;
constexpr U32 kThreeQuarterPiBits = 0x4016CBE4U;

inline bool isNaNBits(U32 b) { return (b & 0x7FFFFFFFU) > 0x7F800000U; }
inline bool isInfBits(U32 b) { return (b & 0x7FFFFFFFU) == 0x7F800000U; }

// The SIMD levels' table for elements with a zero, infinite or NaN real part or
// an infinite or NaN imaginary part. Returns false for an ordinary element.
inline bool phaseSpecial(F32 re, F32 im, F32& out) {
    const U32 rb = vlBitsOf(re), ib = vlBitsOf(im);
    const U32 sign = ib & 0x80000000U;
    const bool reZero = (rb & 0x7FFFFFFFU) == 0;
    if (isNaNBits(rb)) {
        out = vlF32FromBits(rb | 0x00400000U);
        return true;
    }
    if (!reZero && !isInfBits(rb) && !isInfBits(ib) && !isNaNBits(ib)) return false;
    if (isNaNBits(ib)) {
        out = vlF32FromBits(ib | 0x00400000U);
    } else if (reZero) {
        if ((ib & 0x7FFFFFFFU) == 0) out = vlF32FromBits((rb & 0x80000000U) ? (kPiBits | sign) : 0U);
        else out = vlF32FromBits(kHalfPiBits | sign);
    } else if (isInfBits(rb)) {
        const bool negRe = rb & 0x80000000U;
        if (isInfBits(ib)) out = vlF32FromBits((negRe ? kThreeQuarterPiBits : kQuarterPiBits) | sign);
        else out = vlF32FromBits(negRe ? (kPiBits | sign) : 0U);
    } else {  // finite, non-zero real part, infinite imaginary part
        out = vlF32FromBits(kHalfPiBits | sign);
    }
    return true;
}

// The run-time library's atan2 in double precision, rounded: the generic level,
// and the SIMD levels' answer for a subnormal real part or a quotient beyond the
// single range.
inline F32 phaseDouble(F32 re, F32 im) { return static_cast<F32>(atan2(static_cast<F64>(im), static_cast<F64>(re))); }

// The last 0 to 3 elements of the SIMD levels: a rational approximation in
// double precision.
inline F32 phaseScalarTail(F32 re, F32 im) {
    F32 out;
    if (phaseSpecial(re, im, out)) return out;
    constexpr F64 g0 = 1.1139321843993106e-09, g1 = 0.16929808076717057, g2 = 0.14563069811407553,
                  g3 = 0.020972123400173;
    constexpr F64 d0 = 0.5078944990310164, d1 = 0.7416239113090943, d2 = 0.2902606865063184,
                  d3 = 0.025449373192319054;
    const F64 ar = fabs(static_cast<F64>(re)), ai = fabs(static_cast<F64>(im));
    F64 t = ai / ar;
    const bool inverted = static_cast<F32>(t) > 1.0f;
    if (inverted) t = 1.0 / t;
    const F64 z = t * t;
    const F64 num = g0 + z * (g1 + z * (g2 + z * g3));
    const F64 den = d0 + z * (d1 + z * (d2 + z * d3));
    F64 a = t - t * num / den;
    if (inverted) a = vlF64FromBits(0x3FF921FB54442D18ULL) - a;
    if (re < 0) a = static_cast<F64>(vlF32FromBits(kPiBits)) - a;
    return vlF32FromBits(vlBitsOf(static_cast<F32>(a)) | (vlBitsOf(im) & 0x80000000U));
}

constexpr F32 kAtP3 = 0.008561189286410809f;  // 0x3C0C443B
constexpr F32 kAtP2 = 0.2805045545101166f;    // 0x3E8F9E4B
constexpr F32 kAtP1 = 1.1202340126037598f;    // 0x3F8F63D4
constexpr F32 kAtQ3 = 0.049017589539289474f;  // 0x3D48C6AB
constexpr F32 kAtQ2 = 0.5650309920310974f;    // 0x3F10A5DF
constexpr F32 kAtQ1 = 1.4535671472549438f;    // 0x3FBA0E7D

// x * (2 - a x) for x the reciprocal estimate of a: about 23 bits.
inline __m128 refinedReciprocal(__m128 a) {
    const __m128 y = _mm_rcp_ps(a);
    return _mm_mul_ps(y, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(a, y)));
}

// Four phases from four complex elements given as two vectors.
inline __m128 phaseOfFour(__m128 lo, __m128 hi) {
    const __m128 re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 absMsk = absMask();
    const __m128 signIm = _mm_andnot_ps(absMsk, im);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inf = _mm_castsi128_ps(_mm_set1_epi32(0x7F800000));
    const __m128 absRe = _mm_and_ps(re, absMsk), absIm = _mm_and_ps(im, absMsk);
    const __m128 reZero = _mm_cmpeq_ps(absRe, _mm_setzero_ps());
    const __m128 special = _mm_or_ps(_mm_or_ps(reZero, _mm_cmpnlt_ps(absRe, inf)), _mm_cmpnlt_ps(absIm, inf));
    const __m128 den = _mm_or_ps(_mm_andnot_ps(reZero, absRe), _mm_and_ps(reZero, one));

    // 1. t = |im| / |re|, by division when a real part is huge or NaN (its
    // reciprocal estimate would flush), else by the refined reciprocal.
    const __m128 huge = _mm_cmpnlt_ps(absRe, _mm_castsi128_ps(_mm_set1_epi32(0x7B4097CE)));
    const __m128 t = _mm_movemask_ps(huge) ? _mm_div_ps(absIm, den) : _mm_mul_ps(absIm, refinedReciprocal(den));
    // 2. Fold t > 1 to 1/t.
    const __m128 gt1 = _mm_cmpgt_ps(t, one);
    __m128 u = t;
    if (_mm_movemask_ps(gt1)) {
        const __m128 tz = _mm_cmpeq_ps(t, _mm_setzero_ps());
        const __m128 inv = refinedReciprocal(_mm_or_ps(_mm_andnot_ps(tz, t), _mm_and_ps(tz, one)));
        u = _mm_or_ps(_mm_andnot_ps(gt1, t), _mm_and_ps(gt1, inv));
    }
    // 3.-4. atan u ~ u P(u^2) / Q(u^2).
    const __m128 z = _mm_mul_ps(u, u);
    __m128 P = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kAtP3), z), _mm_set1_ps(kAtP2));
    P = _mm_add_ps(_mm_mul_ps(P, z), _mm_set1_ps(kAtP1));
    P = _mm_add_ps(_mm_mul_ps(P, z), one);
    __m128 Q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(kAtQ3), z), _mm_set1_ps(kAtQ2));
    Q = _mm_add_ps(_mm_mul_ps(Q, z), _mm_set1_ps(kAtQ1));
    Q = _mm_add_ps(_mm_mul_ps(Q, z), one);
    __m128 a = _mm_mul_ps(_mm_mul_ps(P, u), refinedReciprocal(Q));
    // 5.-7. Quadrants and the sign of the imaginary part.
    const __m128 halfPi = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(kHalfPiBits)));
    const __m128 pi = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(kPiBits)));
    a = _mm_or_ps(_mm_andnot_ps(gt1, a), _mm_and_ps(gt1, _mm_sub_ps(halfPi, a)));
    const __m128 reNeg = _mm_cmplt_ps(re, _mm_setzero_ps());
    a = _mm_or_ps(_mm_andnot_ps(reNeg, a), _mm_and_ps(reNeg, _mm_sub_ps(pi, a)));
    a = _mm_or_ps(a, signIm);
    // 8. Special elements by the table; subnormal real parts and quotients beyond
    // the single range in double precision.
    const __m128 subnormal = _mm_andnot_ps(reZero, belowMinNormal(absRe));
    const __m128 over = _mm_cmpeq_ps(t, inf);
    const int fix = _mm_movemask_ps(_mm_or_ps(special, _mm_or_ps(subnormal, over)));
    if (fix) {
        alignas(16) F32 rs[4], is[4], out[4];
        _mm_store_ps(rs, re);
        _mm_store_ps(is, im);
        _mm_store_ps(out, a);
        for (int i = 0; i < 4; ++i) {
            if (!(fix & (1 << i))) continue;
            if (!phaseSpecial(rs[i], is[i], out[i])) out[i] = phaseDouble(rs[i], is[i]);
        }
        a = _mm_load_ps(out);
    }
    return a;
}

// Groups of four while four remain, loaded and stored as 8-byte halves; the
// last 0 to 3 elements one by one.
inline vlStatus phaseLoop(const CF32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    const CF32* s = src;
    F32* d = dst;
    for (; n >= 4; n -= 4, s += 4, d += 4) {
        const float* sf = reinterpret_cast<const float*>(s);
        storeF(d, phaseOfFour(_mm_loadu_ps(sf), _mm_loadu_ps(sf + 4)), false);
    }
    for (; n > 0; --n, ++s, ++d) {
        const CF32 c = vlLoad<CF32>(s);
        vlStore(d, phaseScalarTail(c.re, c.im));
    }
    return VL_OK;
}

// ---------------------------------------------------------------------------
// Scaled integer square root: min(32767, round(sqrt(v) 2^-k)), ties to even.

// The ranges every level treats element by element: k > 16 (all zero) and
// k < -14 (0 or 32767). Returns true when it handled the call. `zeroFill` is the
// 16-bit zero fill of the caller's level.
inline bool sqrtScaledOutside(const I32* src, I16* dst, size_t n, int k, bool& warn,
                              vlStatus (*zeroFill)(I16*, int)) {
    if (k > 16) {
        zeroFill(dst, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            if (vlLoad<I32>(src + i) < 0) {
                warn = true;
                break;
            }
        return true;
    }
    if (k < -14) {
        for (size_t i = 0; i < n; ++i) {
            const I32 v = vlLoad<I32>(src + i);
            warn |= v < 0;
            vlStore(dst + i, static_cast<I16>(v > 0 ? 32767 : 0));
        }
        return true;
    }
    return false;
}

// Low 32 bits of the lane products.
inline __m128i mul32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Per-call constants of the integer root kernel.
struct RootScale {
    int k;
    __m128 floorV;      // lower bound of float(v): 0.5 for k <= 0, 2^(-k-1) for k >= 1
    __m128 halfScale;   // 2^(-k-1), k >= 1
    __m128 scale4;      // 4^-k, k >= 1
    __m128i shift2k;    // 2k (k >= 1) or -2k (k <= -1)
    __m128i quarter;    // 4^(k-1), k >= 1
    __m128i limit;      // (2^31 - 1) >> -2k, k <= -1
    explicit RootScale(int kk) : k(kk) {
        floorV = _mm_set1_ps(k >= 1 ? ldexpf(1.0f, -k - 1) : 0.5f);
        halfScale = _mm_set1_ps(k >= 1 ? ldexpf(1.0f, -k - 1) : 1.0f);
        scale4 = _mm_set1_ps(k >= 1 ? ldexpf(1.0f, -2 * k) : 1.0f);
        shift2k = _mm_cvtsi32_si128(k >= 1 ? 2 * k : -2 * k);
        quarter = _mm_set1_epi32(k >= 1 ? static_cast<I32>(1U << (2 * k - 2)) : 0);
        limit = _mm_set1_epi32(k <= -1 ? (0x7FFFFFFF >> (-2 * k)) : 0x7FFFFFFF);
    }
};

// The operand of k <= 0: v itself for k = 0, v << -2k for k <= -1 when it fits
// (else 0x3FFF0000, whose root gives 32767); negative elements become 0.
inline __m128i rootOperand(__m128i v, const RootScale& rs) {
    v = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);
    if (rs.k == 0) return v;
    const __m128i fits = _mm_cmpgt_epi32(_mm_add_epi32(rs.limit, _mm_set1_epi32(1)), v);  // v <= limit
    return _mm_or_si128(_mm_and_si128(fits, _mm_sll_epi32(v, rs.shift2k)),
                        _mm_andnot_si128(fits, _mm_set1_epi32(0x3FFF0000)));
}

// Four roots, rounded to nearest with ties to even, unsaturated. `exact` takes
// the exactly rounded root of the float operand instead of the refined one.
inline __m128i rootLanes(__m128i v, const RootScale& rs, bool exact) {
    __m128i q;
    if (rs.k >= 1) {
        // Negative elements count as 0 (their result): near -2^31 the
        // correction's 32-bit difference below would wrap and round them up.
        v = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);
        const __m128 f = _mm_max_ps(_mm_cvtepi32_ps(v), rs.floorV);
        if (exact) {
            q = _mm_cvttps_epi32(_mm_sqrt_ps(_mm_mul_ps(f, rs.scale4)));
        } else {
            const __m128 y = _mm_rsqrt_ps(f);
            const __m128 r = _mm_mul_ps(f, y);
            const __m128 h = _mm_mul_ps(y, r);
            q = _mm_cvttps_epi32(_mm_mul_ps(_mm_mul_ps(r, rs.halfScale), _mm_sub_ps(_mm_set1_ps(3.0f), h)));
        }
        // v + (q & 1) > 4^k (q + 1/2)^2, with shifts by 2k (0 from 32 on)
        const __m128i lhs = _mm_sub_epi32(_mm_add_epi32(_mm_sub_epi32(v, rs.quarter), _mm_and_si128(q, _mm_set1_epi32(1))),
                                          _mm_sll_epi32(q, rs.shift2k));
        const __m128i rhs = _mm_sll_epi32(mul32(q, q), rs.shift2k);
        return _mm_sub_epi32(q, _mm_cmpgt_epi32(lhs, rhs));
    }
    const __m128i w = rootOperand(v, rs);
    const __m128 f = _mm_max_ps(_mm_cvtepi32_ps(w), _mm_set1_ps(0.5f));
    __m128 root;
    if (exact) {
        root = _mm_sqrt_ps(f);
    } else {
        __m128 h;
        root = refinedRoot(f, h);
    }
    if (rs.k == 0) root = _mm_min_ps(root, _mm_set1_ps(32767.0f));
    q = _mm_cvttps_epi32(root);
    // operand > q^2 + q: round up
    return _mm_sub_epi32(q, _mm_cmpgt_epi32(_mm_sub_epi32(w, q), mul32(q, q)));
}

inline __m128i loadI(const I32* p, bool aligned) {
    return aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(p))
                   : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i loadPartialI(const I32* p, size_t k) {
    alignas(16) I32 t[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < k; ++i) t[i] = vlLoad<I32>(p + i);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
}

// Integer root kernel (SSE2 and later): partial blocks of up to 7 elements to
// align the destination, blocks of 8 packed to 16 bits with signed saturation,
// a partial block at the end. Partial blocks are padded with zeros.
inline vlStatus sqrtScaledKernel(const I32* src, I16* dst, int len, int k, vlStatus (*zeroFill)(I16*, int)) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    bool warn = false;
    if (sqrtScaledOutside(src, dst, n, k, warn, zeroFill)) return warn ? VL_WARN_SQRT_NEGATIVE : VL_OK;
    MxcsrForRoots guard;
    const RootScale rs(k);
    __m128i neg = _mm_setzero_si128();
    auto partial = [&](size_t m) {
        const __m128i v0 = loadPartialI(src, m < 4 ? m : 4);
        const __m128i v1 = m > 4 ? loadPartialI(src + 4, m - 4) : _mm_setzero_si128();
        neg = _mm_or_si128(neg, _mm_or_si128(v0, v1));
        alignas(16) I16 out[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(out),
                        _mm_packs_epi32(rootLanes(v0, rs, false), rootLanes(v1, rs, false)));
        for (size_t i = 0; i < m; ++i) vlStore(dst + i, out[i]);
        src += m, dst += m, n -= m;
    };
    if (vlIsAligned(dst, 2) && !vlIsAligned(dst, 16)) {
        const size_t lead = (16 - vlMisalign(dst, 16)) / 2;
        partial(lead < n ? lead : n);
    }
    const bool da = vlIsAligned(dst, 16), sa = vlIsAligned(src, 16);
    for (; n >= 8; n -= 8, src += 8, dst += 8) {
        const __m128i v0 = loadI(src, sa), v1 = loadI(src + 4, sa);
        neg = _mm_or_si128(neg, _mm_or_si128(v0, v1));
        const __m128i r = _mm_packs_epi32(rootLanes(v0, rs, false), rootLanes(v1, rs, false));
        if (da) _mm_store_si128(reinterpret_cast<__m128i*>(dst), r);
        else _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), r);
    }
    if (n) partial(n);
    warn |= _mm_movemask_ps(_mm_castsi128_ps(neg)) != 0;
    return warn ? VL_WARN_SQRT_NEGATIVE : VL_OK;
}

}  // namespace
