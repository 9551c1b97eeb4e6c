// Index sorts of the SSSE3 level: scalar SSE and SSE2 compares.

#include <tmmintrin.h>
#include "vector/vlSort.h"
#include "vector/vlSortCore.inc"

// Instantiates the shared sort with the same template arguments and index initialiser as the SSE2
// level, so both order ties alike. The functions are compiled separately here, and a change to the
// arguments at one level should be matched at the other.
vlStatus vlSortAscendingWithIndex_F32_InPlace_SSSE3(F32* values, I32* index, int len) {
    return sortWithIndex<false, F32, F32>(values, index, len, vlInitIndex_I32_SSE);
}
vlStatus vlSortAscendingWithIndex_F64_InPlace_SSSE3(F64* values, I32* index, int len) {
    return sortWithIndex<false, F64, F64>(values, index, len, vlInitIndex_I32_SSE);
}
vlStatus vlSortDescendingWithIndex_F32_InPlace_SSSE3(F32* values, I32* index, int len) {
    return sortWithIndex<true, F32, F32>(values, index, len, vlInitIndex_I32_SSE);
}
vlStatus vlSortDescendingWithIndex_F64_InPlace_SSSE3(F64* values, I32* index, int len) {
    return sortWithIndex<true, F64, F64>(values, index, len, vlInitIndex_I32_SSE);
}
