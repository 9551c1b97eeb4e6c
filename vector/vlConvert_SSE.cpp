// Conversions to floating point, SSE level. The float widening and the double
// narrowing are the scalar ones; the integer kernels (designed for MMX) are
// written with SSE2 integer instructions, 8 elements per step.

#include <emmintrin.h>

#include "vector/vlConvert.h"
#include "vector/vlMemory.h"

namespace {

inline void store4(F32* d, __m128 v) { _mm_storeu_ps(reinterpret_cast<float*>(d), v); }
struct Low8Load {
    __m128i operator()(const void* p) const { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
};
constexpr Low8Load load8{};

}  // namespace

vlStatus vlConvert_F32_F64_SSE(const F32* src, F64* dst, int len) {
    return vlConvert_F32_F64_Generic(src, dst, len);
}

vlStatus vlConvert_F64_F32_SSE(const F64* src, F32* dst, int len) {
    return vlConvert_F64_F32_Generic(src, dst, len);
}

vlStatus vlConvert_U8_F32_SSE(const U8* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    int i = 0;
    if (!vlIsAligned(dst, 8)) {
        vlStore<F32>(dst, static_cast<F32>(src[0]));
        i = 1;
    }
    const __m128i zero = _mm_setzero_si128();
    const int blocksEnd = i + ((len - i) & ~7);  // computed once: a cheap loop test
    for (; i < blocksEnd; i += 8) {
        const __m128i w = _mm_unpacklo_epi8(load8(src + i), zero);
        store4(dst + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero)));
        store4(dst + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(w, zero)));
    }
    for (; i < len; ++i) vlStore<F32>(dst + i, static_cast<F32>(src[i]));
    return VL_OK;
}

vlStatus vlConvert_I16_F32_SSE(const I16* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    int i = 0;
    if (!vlIsAligned(dst, 8)) {
        vlStore<F32>(dst, static_cast<F32>(vlLoad<I16>(src)));
        i = 1;
    }
    const int blocksEnd = i + ((len - i) & ~7);  // computed once: a cheap loop test
    for (; i < blocksEnd; i += 8) {
        // Sign extension by interleaving with a sign mask (the arithmetic shift
        // is faster here than a compare with zero).
        const __m128i lo = load8(src + i), hi = load8(src + i + 4);
        store4(dst + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, _mm_srai_epi16(lo, 15))));
        store4(dst + i + 4, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, _mm_srai_epi16(hi, 15))));
    }
    for (; i < len; ++i) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I16>(src + i)));
    return VL_OK;
}

vlStatus vlConvert_I32_F32_SSE(const I32* src, F32* dst, int len) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    int i = 0;
    if (!vlIsAligned(src, 8)) {
        vlStore<F32>(dst, static_cast<F32>(vlLoad<I32>(src)));
        i = 1;
    }
    // Two at a time, eight per step.
    const int blocksEnd = i + ((len - i) & ~7);  // computed once: a cheap loop test
    for (; i < blocksEnd; i += 8)
        for (int k = 0; k < 8; k += 2)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i + k),
                             _mm_castps_si128(_mm_cvtepi32_ps(load8(src + i + k))));
    if (len - i >= 4) {
        store4(dst + i, _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
        i += 4;
    }
    if (len - i >= 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_castps_si128(_mm_cvtepi32_ps(load8(src + i))));
        i += 2;
    }
    if (i < len) vlStore<F32>(dst + i, static_cast<F32>(vlLoad<I32>(src + i)));
    return VL_OK;
}
