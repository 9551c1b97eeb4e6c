// Index sorts of the generic level: values compared in the floating-point
// unit's registers (doubles stand in for them; widening a float is exact).

#include "vector/vlSort.h"
#include "vector/vlSortCore.inc"

// Eight entries per step above 8 elements, then the rest one by one.
void vlInitIndex_I32_Generic(I32* index, int len) {
    U8* p = reinterpret_cast<U8*>(index);
    int k = 0;
    if (len > 8)
        for (; len - k >= 8; k += 8)
            for (int j = 0; j < 8; ++j) vlStore<I32>(p + 4 * static_cast<size_t>(k + j), k + j);
    for (; k < len; ++k) vlStore<I32>(p + 4 * static_cast<size_t>(k), k);
}

vlStatus vlSortAscendingWithIndex_F32_InPlace_Generic(F32* values, I32* index, int len) {
    return sortWithIndex<false, F32, double>(values, index, len, vlInitIndex_I32_Generic);
}
vlStatus vlSortAscendingWithIndex_F64_InPlace_Generic(F64* values, I32* index, int len) {
    return sortWithIndex<false, F64, double>(values, index, len, vlInitIndex_I32_Generic);
}
vlStatus vlSortDescendingWithIndex_F32_InPlace_Generic(F32* values, I32* index, int len) {
    return sortWithIndex<true, F32, double>(values, index, len, vlInitIndex_I32_Generic);
}
vlStatus vlSortDescendingWithIndex_F64_InPlace_Generic(F64* values, I32* index, int len) {
    return sortWithIndex<true, F64, double>(values, index, len, vlInitIndex_I32_Generic);
}
