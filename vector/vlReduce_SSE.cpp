// Reductions of the SSE level: single-precision vectors for the F32 members,
// SSE2 integer vectors standing in for MMX for the I16 members; no
// double-precision vectors, so the F64 minimum and maximum compare bit patterns
// as sign-magnitude integers, and the other F64 members and the precise sum use
// scalar doubles.

#include <xmmintrin.h>

#include "vector/vlReduceKernels.inc"

// Provides the reductions for processors with single-precision vectors, choosing a kernel by
// element type and, for the float sum, by the hint. Vector kernels receive LoadsSse as their way
// of reading misaligned data, while the F64 members work on scalars. The with-index forms fall
// back to the value-only function of this level when the index is null.
vlStatus vlSum_F32_SSE(const F32* src, int len, F32* sum, int hint) {
    VL_REDUCE_CHECK(src && sum);
    const double s = hint == VL_HINT_SPEED ? sumF32Fast<LoadsSse>(bytes(src), len)
                                           : sumF32EightScalar(bytes(src), len);
    *sum = static_cast<F32>(s);
    return VL_OK;
}

// Uses the same scalar sum and scaling as the generic level, so the two agree exactly.
vlStatus vlSumScaled_I32_SSE(const I32* src, int len, I32* sum, int scaleFactor) {
    VL_REDUCE_CHECK(src && sum);
    *sum = scaleSum(sumI32Scalar(bytes(src), len), scaleFactor);
    return VL_OK;
}

vlStatus vlFindMin_F32_SSE(const F32* src, int len, F32* min) {
    VL_REDUCE_CHECK(src && min);
    *min = extremeF32<false, LoadsSse>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMax_F32_SSE(const F32* src, int len, F32* max) {
    VL_REDUCE_CHECK(src && max);
    *max = extremeF32<true, LoadsSse>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMin_F64_SSE(const F64* src, int len, F64* min) {
    VL_REDUCE_CHECK(src && min);
    *min = extremeF64Bits<false>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMax_F64_SSE(const F64* src, int len, F64* max) {
    VL_REDUCE_CHECK(src && max);
    *max = extremeF64Bits<true>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMin_I16_SSE(const I16* src, int len, I16* min) {
    VL_REDUCE_CHECK(src && min);
    *min = extremeI16<false, LoadsSse>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMax_I16_SSE(const I16* src, int len, I16* max) {
    VL_REDUCE_CHECK(src && max);
    *max = extremeI16<true, LoadsSse>(bytes(src), len);
    return VL_OK;
}

// Scalar doubles, both rules in one pass, two elements per step.
vlStatus vlFindMinMax_F64_SSE(const F64* src, int len, F64* min, F64* max) {
    VL_REDUCE_CHECK(src && min && max);
    const U8* p = bytes(src);
    // Element 0 seeds both extremes, which is why the pairs below start at element 1.
    F64 mn = vlLoad<F64>(p), mx = mn;
    auto one = [&](int k) {
        const F64 x = vlLoad<F64>(p + 8 * static_cast<size_t>(k));
        if (takes<false>(x, mn)) mn = x;
        if (takes<true>(x, mx)) mx = x;
    };
    int i = 1;
    // With len = 6 the pairs are (1, 2) and (3, 4), and element 5 is left for the single step.
    for (; len - i >= 2; i += 2) {
        one(i);
        one(i + 1);
    }
    if (i < len) one(i);
    *min = mn;
    *max = mx;
    return VL_OK;
}

vlStatus vlFindMinWithIndex_F32_SSE(const F32* src, int len, F32* min, int* index) {
    // Has to come before the kernel call, which dereferences index.
    if (!index) return vlFindMin_F32_SSE(src, len, min);
    VL_REDUCE_CHECK(src && min);
    // The kernel is handed the caller's result variables directly, so the checks must have passed
    // by this point.
    extremeIndexF32<false>(bytes(src), len, *min, *index);
    return VL_OK;
}

vlStatus vlFindMaxWithIndex_F32_SSE(const F32* src, int len, F32* max, int* index) {
    if (!index) return vlFindMax_F32_SSE(src, len, max);
    VL_REDUCE_CHECK(src && max);
    extremeIndexF32<true>(bytes(src), len, *max, *index);
    return VL_OK;
}

vlStatus vlFindMinWithIndex_F64_SSE(const F64* src, int len, F64* min, int* index) {
    // The value-only member orders -0 below +0, while the scan below treats them as equal and
    // keeps the first. The sign of a tied zero can therefore depend on whether an index is
    // requested.
    if (!index) return vlFindMin_F64_SSE(src, len, min);
    VL_REDUCE_CHECK(src && min);
    F64 e = vlLoad<F64>(src);
    int k = 0;
    // Element 0 is already held in e with index 0, so the scan starts at 1; with len = 1 it has
    // nothing to visit.
    scanRule<false>(bytes(src), 1, len, e, k);
    *min = e;
    *index = k;
    return VL_OK;
}

vlStatus vlFindMaxWithIndex_F64_SSE(const F64* src, int len, F64* max, int* index) {
    if (!index) return vlFindMax_F64_SSE(src, len, max);
    VL_REDUCE_CHECK(src && max);
    F64 e = vlLoad<F64>(src);
    int k = 0;
    // Same scan with the maximum rule: an equal later value does not replace e, so k stays at the
    // first occurrence.
    scanRule<true>(bytes(src), 1, len, e, k);
    *max = e;
    *index = k;
    return VL_OK;
}

vlStatus vlFindMaxWithIndex_I16_SSE(const I16* src, int len, I16* max, int* index) {
    // As in the other with-index members, the value-only function repeats the pointer and length
    // checks, so nothing is skipped on this path.
    if (!index) return vlFindMax_I16_SSE(src, len, max);
    VL_REDUCE_CHECK(src && max);
    extremeIndexI16<true>(bytes(src), len, *max, *index);
    return VL_OK;
}
