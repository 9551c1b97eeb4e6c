// Clamps and element-wise maximum of the SSE level. Single-precision vectors
// only: the F64 clamps compare the doubles' bit patterns as integers, and the
// integer kernels (designed for 64-bit MMX registers) are written with SSE2
// integer instructions, which every x86-64 processor has.

#include <xmmintrin.h>

#include "vector/vlClampSimd.inc"

namespace {

// Array at a 4-byte multiple: scalar steps to a 32-byte boundary, then 8
// elements per step with aligned loads and a prefetch ahead; otherwise 8 per
// step with unaligned loads. The rest one by one.
void thresholdF32Sse(F32* srcDst, int len, F32 limit, bool above) {
    U8* p = reinterpret_cast<U8*>(srcDst);
    float* f = reinterpret_cast<float*>(p);
    auto scalar = [&](int k) { vlStore<F32>(p + 4 * k, clampOne(vlLoad<F32>(p + 4 * k), limit, above)); };
    const __m128 lim = _mm_set1_ps(limit);
    int i = 0;
    if (vlIsAligned(p, 4)) {
        for (; i < len && !vlIsAligned(p + 4 * i, 32); ++i) scalar(i);
        for (; len - i >= 8; i += 8) {
            _mm_prefetch(reinterpret_cast<const char*>(f + i) + 256, _MM_HINT_NTA);
            _mm_store_ps(f + i, clampVec(_mm_load_ps(f + i), lim, above));
            _mm_store_ps(f + i + 4, clampVec(_mm_load_ps(f + i + 4), lim, above));
        }
    } else {
        for (; len - i >= 8; i += 8) {
            _mm_storeu_ps(f + i, clampVec(_mm_loadu_ps(f + i), lim, above));
            _mm_storeu_ps(f + i + 4, clampVec(_mm_loadu_ps(f + i + 4), lim, above));
        }
    }
    for (; i < len; ++i) scalar(i);
}

// Doubles compared as sign-magnitude integers. For a non-negative limit the
// signed 64-bit order of the patterns is the numeric order wherever the limit
// can fall; for a negative limit, negative elements order by magnitude and
// every non-negative element lies above. A NaN therefore sits beyond the
// infinity of its sign, and -0 below +0.
void thresholdF64Sse(F64* srcDst, int len, F64 limit, bool above) {
    U8* p = reinterpret_cast<U8*>(srcDst);
    const I64 lim = static_cast<I64>(vlBitsOf(limit));
    auto replace = [&](I64 v) {
        if (lim >= 0) return above ? v > lim : v < lim;
        return above ? (v >= 0 || v < lim) : (v < 0 && v > lim);
    };
    auto step = [&](int k) {
        if (replace(vlLoad<I64>(p + 8 * k))) vlStore<F64>(p + 8 * k, limit);
    };
    int i = 0;
    for (; len - i >= 4; i += 4) {
        step(i);
        step(i + 1);
        step(i + 2);
        step(i + 3);
    }
    for (; i < len; ++i) step(i);
}

}  // namespace

vlStatus vlThreshold_F32_InPlace_SSE(F32* srcDst, int len, F32 limit, vlCmpOp relation) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    thresholdF32Sse(srcDst, len, limit, relation == VL_CMP_GREATER);
    return VL_OK;
}

vlStatus vlThreshold_F64_InPlace_SSE(F64* srcDst, int len, F64 limit, vlCmpOp relation) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    thresholdF64Sse(srcDst, len, limit, relation == VL_CMP_GREATER);
    return VL_OK;
}

vlStatus vlClampBelow_F32_InPlace_SSE(F32* srcDst, int len, F32 limit) {
    return vlThreshold_F32_InPlace_SSE(srcDst, len, limit, VL_CMP_LESS);
}
vlStatus vlClampAbove_F32_InPlace_SSE(F32* srcDst, int len, F32 limit) {
    return vlThreshold_F32_InPlace_SSE(srcDst, len, limit, VL_CMP_GREATER);
}
vlStatus vlClampBelow_F64_InPlace_SSE(F64* srcDst, int len, F64 limit) {
    return vlThreshold_F64_InPlace_SSE(srcDst, len, limit, VL_CMP_LESS);
}
vlStatus vlClampAbove_F64_InPlace_SSE(F64* srcDst, int len, F64 limit) {
    return vlThreshold_F64_InPlace_SSE(srcDst, len, limit, VL_CMP_GREATER);
}

// 4 elements per step, written back only when one changes, prefetching 96
// bytes ahead.
vlStatus vlClampBelow_I32_InPlace_SSE(I32* srcDst, int len, I32 limit) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    U8* p = reinterpret_cast<U8*>(srcDst);
    const __m128i lim = _mm_set1_epi32(limit);
    int i = 0;
    for (; len - i >= 4; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + 4 * i);
        _mm_prefetch(reinterpret_cast<const char*>(q) + 96, _MM_HINT_T0);
        const __m128i v = _mm_loadu_si128(q);
        const __m128i m = _mm_cmpgt_epi32(lim, v);
        if (_mm_movemask_epi8(m) != 0)
            _mm_storeu_si128(q, _mm_or_si128(_mm_andnot_si128(m, v), _mm_and_si128(m, lim)));
    }
    for (; i < len; ++i)
        if (vlLoad<I32>(p + 4 * i) < limit) vlStore<I32>(p + 4 * i, limit);
    return VL_OK;
}

// Scalar, two elements per step; a pair is written only when one of the two
// changes.
vlStatus vlClampAbove_I32_InPlace_SSE(I32* srcDst, int len, I32 limit) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    U8* p = reinterpret_cast<U8*>(srcDst);
    int i = 0;
    for (; len - i >= 2; i += 2) {
        const I32 a = vlLoad<I32>(p + 4 * i);
        const I32 b = vlLoad<I32>(p + 4 * i + 4);
        if (a > limit || b > limit) {
            vlStore<I32>(p + 4 * i, a > limit ? limit : a);
            vlStore<I32>(p + 4 * i + 4, b > limit ? limit : b);
        }
    }
    if (i < len && vlLoad<I32>(p + 4 * i) > limit) vlStore<I32>(p + 4 * i, limit);
    return VL_OK;
}

vlStatus vlMaxElementwise_F32_InPlace_SSE(const F32* src, F32* srcDst, int len) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    maxElementwise<LoadsSse>(src, srcDst, len);
    return VL_OK;
}
