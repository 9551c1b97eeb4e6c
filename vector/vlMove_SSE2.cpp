// Move primitives of the SSE2 level. Split, part extraction, join and the ramps
// here are shared with the SSE3 and SSSE3 levels.

#include <emmintrin.h>

// Separates interleaved complex floats into real and imaginary arrays, joins such arrays again and
// fills linear ramps, using aligned vector stores in the middle and single elements at the ends.
// Each entry point returns an error before its first write when a pointer or the length is bad.
// Both part primitives and the split run on one template, which a compile-time argument points at
// the wanted word. No state outlives a call.
#define VL_LEVEL SSE2
#include "vector/vlMoveCommon.inc"

namespace {

inline __m128 loadU(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
inline __m128 loadA(const void* p) { return _mm_load_ps(static_cast<const float*>(p)); }
inline void storeA(void* p, __m128 v) { _mm_store_ps(static_cast<float*>(p), v); }

// Word `Part` (0 real, 1 imaginary) of every element: singly until the
// destination is 16-byte aligned, then 16 per step from aligned loads when the
// source allows, then 8 per step, then singly.
template <int Part>
void extractPart(const CF32* src, F32* dst, int len) {
    // s already includes the word offset and serves the single copies; e stays at the element
    // start because the vector steps load whole elements and select the word afterwards.
    const U8* s = reinterpret_cast<const U8*>(src) + 4 * Part;
    U8* d = reinterpret_cast<U8*>(dst);
    const U8* e = reinterpret_cast<const U8*>(src);  // element base, for vector loads
    int i = 0;
    // From (r0 i0 r1 i1) and (r2 i2 r3 i3), lanes 0 and 2 give r0 r1 r2 r3, and lanes 1 and 3 give
    // i0 i1 i2 i3.
    constexpr int sel = Part == 0 ? _MM_SHUFFLE(2, 0, 2, 0) : _MM_SHUFFLE(3, 1, 3, 1);
    // A destination that is not a multiple of 4 bytes never reaches a 16-byte boundary in steps of
    // 4, so this loop then copies the whole array. Moving U32 words keeps the bit patterns, NaNs
    // included.
    for (; i < len && !vlIsAligned(d + 4 * i, 16); ++i) vlStore<U32>(d + 4 * i, vlLoad<U32>(s + 8 * i));
    // The destination needs no test here: the loop above stops either on a boundary or at i ==
    // len, where no group of 16 fits.
    if (vlIsAligned(e + 8 * i, 16)) {
        for (; i + 16 <= len; i += 16)
            for (int k = 0; k < 16; k += 4)
                storeA(d + 4 * (i + k),
                       _mm_shuffle_ps(loadA(e + 8 * (i + k)), loadA(e + 8 * (i + k) + 16), sel));
    }
    // Takes the whole middle when the source is misaligned, otherwise at most one group of 8 left
    // by the loop above.
    if (vlIsAligned(d + 4 * i, 16)) {
        for (; i + 8 <= len; i += 8)
            for (int k = 0; k < 8; k += 4)
                storeA(d + 4 * (i + k),
                       _mm_shuffle_ps(loadU(e + 8 * (i + k)), loadU(e + 8 * (i + k) + 16), sel));
    }
    for (; i < len; ++i) vlStore<U32>(d + 4 * i, vlLoad<U32>(s + 8 * i));
}

}  // namespace

vlStatus vlRealPart_CF32_SSE2(const CF32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    extractPart<0>(src, dst, len);
    return VL_OK;
}

vlStatus vlImagPart_CF32_SSE2(const CF32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    extractPart<1>(src, dst, len);
    return VL_OK;
}

vlStatus vlSplit_CF32_SSE2(const CF32* src, F32* dstRe, F32* dstIm, int len) {
    if (!src || !dstRe || !dstIm) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The real pass finishes before the imaginary pass starts reading, so dstRe must not overlap
    // src.
    extractPart<0>(src, dstRe, len);
    extractPart<1>(src, dstIm, len);
    return VL_OK;
}

vlStatus vlJoin_CF32_SSE2(const F32* srcRe, const F32* srcIm, CF32* dst, int len) {
    if (!dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // One missing source is allowed and its part is written as zero; only both missing is an
    // error, reported after a bad length.
    if (!srcRe && !srcIm) return VL_ERR_NULL_POINTER;
    const U8* re = reinterpret_cast<const U8*>(srcRe);
    const U8* im = reinterpret_cast<const U8*>(srcIm);
    U8* d = reinterpret_cast<U8*>(dst);
    auto one = [&](int i) {
        vlStore<U32>(d + 8 * i, re ? vlLoad<U32>(re + 4 * i) : 0U);
        vlStore<U32>(d + 8 * i + 4, im ? vlLoad<U32>(im + 4 * i) : 0U);
    };
    int i = 0;
    // Elements are 8 bytes, so a destination off an 8-byte boundary can never be brought to 16.
    // Two present sources that are both off 8 bytes also take the word path; a null source does
    // not trigger it.
    const bool wordMoves = !vlIsAligned(d, 8) ||
                           (re && im && !vlIsAligned(re, 8) && !vlIsAligned(im, 8));
    if (!wordMoves) {
        // The destination is a multiple of 8 here, so a single element is enough to align it; len
        // >= 1 guarantees that element exists.
        if (!vlIsAligned(d, 16)) one(i++);
        const __m128 zero = _mm_setzero_ps();
        for (; i + 8 <= len; i += 8)
            for (int k = 0; k < 8; k += 4) {
                const __m128 r = re ? loadU(re + 4 * (i + k)) : zero;
                const __m128 m = im ? loadU(im + 4 * (i + k)) : zero;
                // Interleaves the low halves to r0 m0 r1 m1; the next store takes the high halves,
                // r2 m2 r3 m3.
                storeA(d + 8 * (i + k), _mm_unpacklo_ps(r, m));
                storeA(d + 8 * (i + k) + 16, _mm_unpackhi_ps(r, m));
            }
    }
    // Handles the whole array when wordMoves is set, otherwise the fewer than 8 elements left
    // over.
    for (; i + 2 <= len; i += 2) {
        one(i);
        one(i + 1);
    }
    if (i < len) one(i);
    return VL_OK;
}

vlStatus vlRamp_F32_SSE2(F32* dst, int len, F32 offset, F32 slope) {
    if (!dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Four float lanes, all arithmetic in single precision.
    const __m128 s = _mm_set1_ps(slope), o = _mm_set1_ps(offset);
    // The lanes hold index times slope without the offset: slope 2 gives 0, 2, 4, 6.
    __m128 lanes = _mm_mul_ps(_mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f), s);
    int i = 0;
    for (; i < len && !vlIsAligned(dst + i, 16); ++i) {
        vlStore<F32>(dst + i, _mm_cvtss_f32(_mm_add_ss(lanes, o)));
        // Moves every lane on by one element, so lane 0 always belongs to element i. The products
        // are accumulated, not recomputed, so rounding can vary with the alignment of dst.
        lanes = _mm_add_ps(lanes, s);
    }
    __m128 v0 = _mm_add_ps(lanes, o);
    if (len - i >= 16) {
        // Built by doubling only, so the steps for 4 and 16 elements carry no rounding error
        // unless they overflow.
        const __m128 s4 = _mm_add_ps(_mm_add_ps(s, s), _mm_add_ps(s, s));
        const __m128 s16 = _mm_add_ps(_mm_add_ps(s4, s4), _mm_add_ps(s4, s4));
        const __m128 l1 = _mm_add_ps(lanes, s4), l2 = _mm_add_ps(l1, s4), l3 = _mm_add_ps(l2, s4);
        __m128 v1 = _mm_add_ps(l1, o), v2 = _mm_add_ps(l2, o), v3 = _mm_add_ps(l3, o);
        for (; len - i >= 16; i += 16) {
            storeA(dst + i, v0);
            storeA(dst + i + 4, v1);
            storeA(dst + i + 8, v2);
            storeA(dst + i + 12, v3);
            v0 = _mm_add_ps(v0, s16);
            v1 = _mm_add_ps(v1, s16);
            v2 = _mm_add_ps(v2, s16);
            v3 = _mm_add_ps(v3, s16);
        }
    }
    // Lane 0 of v0 belongs to element i whether or not the block loop ran, so the tail goes on
    // from it by adding the slope.
    F32 v = _mm_cvtss_f32(v0);
    for (; i < len; ++i) {
        vlStore<F32>(dst + i, v);
        v = v + slope;
    }
    return VL_OK;
}

vlStatus vlRamp_F64_SSE2(F64* dst, int len, F64 offset, F64 slope) {
    if (!dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Two double lanes; the element index is kept as a double.
    const __m128d s = _mm_set1_pd(slope), o = _mm_set1_pd(offset), one = _mm_set1_pd(1.0);
    __m128d index = _mm_set_pd(1.0, 0.0);
    int i = 0;
    for (; i < len && !vlIsAligned(dst + i, 16); ++i) {
        // Unlike the F32 ramp, the head multiplies the index by the slope for each element, so no
        // error builds up here.
        vlStore<F64>(dst + i, _mm_cvtsd_f64(index) * slope + offset);
        index = _mm_add_pd(index, one);
    }
    const __m128d p = _mm_mul_pd(index, s);
    __m128d v0 = _mm_add_pd(p, o);
    if (len - i >= 8) {
        const __m128d s2 = _mm_add_pd(s, s);
        // Four times s2 is the advance of one 8-element step: slope 0.5 gives s2 = 1 and s8 = 4.
        const __m128d s8 = _mm_add_pd(_mm_add_pd(s2, s2), _mm_add_pd(s2, s2));
        const __m128d p1 = _mm_add_pd(p, s2), p2 = _mm_add_pd(p1, s2), p3 = _mm_add_pd(p2, s2);
        __m128d v1 = _mm_add_pd(p1, o), v2 = _mm_add_pd(p2, o), v3 = _mm_add_pd(p3, o);
        for (; len - i >= 8; i += 8) {
            _mm_store_pd(dst + i, v0);
            _mm_store_pd(dst + i + 2, v1);
            _mm_store_pd(dst + i + 4, v2);
            _mm_store_pd(dst + i + 6, v3);
            v0 = _mm_add_pd(v0, s8);
            v1 = _mm_add_pd(v1, s8);
            v2 = _mm_add_pd(v2, s8);
            v3 = _mm_add_pd(v3, s8);
        }
    }
    // At most 7 elements remain after the block loop; they accumulate the slope from lane 0 of v0.
    F64 v = _mm_cvtsd_f64(v0);
    for (; i < len; ++i) {
        vlStore<F64>(dst + i, v);
        v = v + slope;
    }
    return VL_OK;
}
