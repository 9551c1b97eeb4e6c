// Index sorts of the SSSE3 level: scalar SSE and SSE2 compares.

#include <tmmintrin.h>
#include "vector/vlSort.h"
#include "vector/vlSortCore.inc"

// Four entries per vector store, the rest one by one.
void vlInitIndex_I32_SSSE3(I32* index, int len) {
    U8* p = reinterpret_cast<U8*>(index);
    __m128i v = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    int k = 0;
    for (; len - k >= 4; k += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * static_cast<size_t>(k)), v);
        v = _mm_add_epi32(v, four);
    }
    for (; k < len; ++k) vlStore<I32>(p + 4 * static_cast<size_t>(k), k);
}

vlStatus vlSortAscendingWithIndex_F32_InPlace_SSSE3(F32* values, I32* index, int len) {
    return sortWithIndex<false, F32, F32>(values, index, len, vlInitIndex_I32_SSSE3);
}
vlStatus vlSortAscendingWithIndex_F64_InPlace_SSSE3(F64* values, I32* index, int len) {
    return sortWithIndex<false, F64, F64>(values, index, len, vlInitIndex_I32_SSSE3);
}
vlStatus vlSortDescendingWithIndex_F32_InPlace_SSSE3(F32* values, I32* index, int len) {
    return sortWithIndex<true, F32, F32>(values, index, len, vlInitIndex_I32_SSSE3);
}
vlStatus vlSortDescendingWithIndex_F64_InPlace_SSSE3(F64* values, I32* index, int len) {
    return sortWithIndex<true, F64, F64>(values, index, len, vlInitIndex_I32_SSSE3);
}
