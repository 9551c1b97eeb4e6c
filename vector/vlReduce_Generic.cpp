// Reductions of the generic level: scalar code throughout, sums in double
// precision (the floating-point unit's registers at 53 bits).

#include "vector/vlReduceKernels.inc"


// Computes the reductions one element at a time and gives the results the other levels are
// measured against. Each entry point checks its arguments, reads the array through a byte pointer
// and stores the result only after the whole array has been read. The with-index forms share
// withIndexRule, and with a null index they hand over to the value-only function of the same type.
vlStatus vlSum_F32_Generic(const F32* src, int len, F32* sum, int hint) {
    VL_REDUCE_CHECK(src && sum);
    *sum = static_cast<F32>(sumF32Generic(bytes(src), len));
    return VL_OK;
}

// The scalar sum is finished first and scaled once at the end, so rounding and saturation apply to
// the total and not to partial sums.
vlStatus vlSumScaled_I32_Generic(const I32* src, int len, I32* sum, int scaleFactor) {
    VL_REDUCE_CHECK(src && sum);
    *sum = scaleSum(sumI32Scalar(bytes(src), len), scaleFactor);
    return VL_OK;
}

vlStatus vlFindMin_F32_Generic(const F32* src, int len, F32* min) {
    VL_REDUCE_CHECK(src && min);
    *min = extremeRule<false, F32>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMax_F32_Generic(const F32* src, int len, F32* max) {
    VL_REDUCE_CHECK(src && max);
    *max = extremeRule<true, F32>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMin_F64_Generic(const F64* src, int len, F64* min) {
    VL_REDUCE_CHECK(src && min);
    *min = extremeRule<false, F64>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMax_F64_Generic(const F64* src, int len, F64* max) {
    VL_REDUCE_CHECK(src && max);
    *max = extremeRule<true, F64>(bytes(src), len);
    return VL_OK;
}

// Two running minima, over positions 0 and 2 and over 1 and 3 of each group of
// four, combined, then the remaining elements.
vlStatus vlFindMin_I16_Generic(const I16* src, int len, I16* min) {
    VL_REDUCE_CHECK(src && min);
    const U8* p = bytes(src);
    auto at = [p](int k) { return vlLoad<I16>(p + 2 * static_cast<size_t>(k)); };
    // Both minima start from element 0, so they are valid even when len < 4 and the group loop
    // never runs.
    I16 even = at(0), odd = at(0);
    int i = 0;
    for (; len - i >= 4; i += 4) {
        const I16 a = at(i), b = at(i + 1), c = at(i + 2), d = at(i + 3);
        if (a < even) even = a;
        if (b < odd) odd = b;
        if (c < even) even = c;
        if (d < odd) odd = d;
    }
    // For 5, -2, 7, -9, 3 the group leaves even = 5 and odd = -9, so m = -9 and the last element,
    // 3, does not replace it.
    I16 m = odd < even ? odd : even;
    for (; i < len; ++i)
        if (at(i) < m) m = at(i);
    *min = m;
    return VL_OK;
}

vlStatus vlFindMax_I16_Generic(const I16* src, int len, I16* max) {
    VL_REDUCE_CHECK(src && max);
    *max = scalarI16<true>(bytes(src), len);
    return VL_OK;
}

vlStatus vlFindMinMax_F64_Generic(const F64* src, int len, F64* min, F64* max) {
    VL_REDUCE_CHECK(src && min && max);
    const U8* p = bytes(src);
    // Element 0 seeds both extremes, so the loop starts at 1 and a single-element array returns
    // that element twice.
    F64 mn = vlLoad<F64>(p), mx = mn;
    for (int i = 1; i < len; ++i) {
        const F64 x = vlLoad<F64>(p + 8 * static_cast<size_t>(i));
        if (takes<false>(x, mn)) mn = x;
        if (takes<true>(x, mx)) mx = x;
    }
    *min = mn;
    *max = mx;
    return VL_OK;
}

namespace {

// Requires checked arguments, since element 0 is read at once as the starting extreme with index
// 0. The scan then covers 1 to len - 1 and updates the local pair, which is stored at the end.
template <bool Max, typename T>
vlStatus withIndexRule(const T* src, int len, T* ext, int* index) {
    T e = vlLoad<T>(src);
    int k = 0;
    scanRule<Max>(bytes(src), 1, len, e, k);
    *ext = e;
    *index = k;
    return VL_OK;
}

}  // namespace

vlStatus vlFindMinWithIndex_F32_Generic(const F32* src, int len, F32* min, int* index) {
    // Comes before the check because a null index is valid; the value-only function does its own
    // check of src, len and min.
    if (!index) return vlFindMin_F32_Generic(src, len, min);
    VL_REDUCE_CHECK(src && min);
    return withIndexRule<false>(src, len, min, index);
}

vlStatus vlFindMinWithIndex_F64_Generic(const F64* src, int len, F64* min, int* index) {
    if (!index) return vlFindMin_F64_Generic(src, len, min);
    VL_REDUCE_CHECK(src && min);
    return withIndexRule<false>(src, len, min, index);
}

vlStatus vlFindMaxWithIndex_F32_Generic(const F32* src, int len, F32* max, int* index) {
    if (!index) return vlFindMax_F32_Generic(src, len, max);
    VL_REDUCE_CHECK(src && max);
    return withIndexRule<true>(src, len, max, index);
}

vlStatus vlFindMaxWithIndex_F64_Generic(const F64* src, int len, F64* max, int* index) {
    if (!index) return vlFindMax_F64_Generic(src, len, max);
    VL_REDUCE_CHECK(src && max);
    return withIndexRule<true>(src, len, max, index);
}

vlStatus vlFindMaxWithIndex_I16_Generic(const I16* src, int len, I16* max, int* index) {
    // The value-only maximum has no dispatch table, so this call is how a null index reaches it.
    if (!index) return vlFindMax_I16_Generic(src, len, max);
    VL_REDUCE_CHECK(src && max);
    return withIndexRule<true>(src, len, max, index);
}
