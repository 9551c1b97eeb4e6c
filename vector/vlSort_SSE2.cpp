// Index sorts of the SSE2 level: scalar SSE and SSE2 compares.

#include <emmintrin.h>
#include "vector/vlSort.h"
#include "vector/vlSortCore.inc"

// Binds the shared quicksort template to this level. The flag picks the direction, and the compare
// type equals the element type, so floats are not widened to double as at the generic level. The
// index array is filled by the common SSE initialiser.
vlStatus vlSortAscendingWithIndex_F32_InPlace_SSE2(F32* values, I32* index, int len) {
    return sortWithIndex<false, F32, F32>(values, index, len, vlInitIndex_I32_SSE);
}
vlStatus vlSortAscendingWithIndex_F64_InPlace_SSE2(F64* values, I32* index, int len) {
    return sortWithIndex<false, F64, F64>(values, index, len, vlInitIndex_I32_SSE);
}
vlStatus vlSortDescendingWithIndex_F32_InPlace_SSE2(F32* values, I32* index, int len) {
    return sortWithIndex<true, F32, F32>(values, index, len, vlInitIndex_I32_SSE);
}
vlStatus vlSortDescendingWithIndex_F64_InPlace_SSE2(F64* values, I32* index, int len) {
    return sortWithIndex<true, F64, F64>(values, index, len, vlInitIndex_I32_SSE);
}
