#pragma once
// Index sorts: sort F32 or F64 values in place, ascending or descending, and
// write index[k] = the position the value now at k held before the sort (a
// permutation of 0..len-1; the caller need not initialise it).
// Checks: null values or index (-8), then len < 1 (-6). A length of 1 returns 0
// at once and writes neither array.
//
// Every level runs the same quicksort (explicit stack of 32 pending parts in
// the call frame, median of three, pivot-equal run removed, smaller part first,
// selection sort for parts of at most 9 elements), so every level gives the
// same order, ties included; the sort is not stable. Only the instructions that
// compare and move the values differ. NaN is not a valid key: the sort still
// ends, and the index array is still a permutation matching the values, but
// where NaNs land is unspecified (the partition treats a NaN like a value not
// greater than the pivot, and a NaN pivot only takes one element off its part).

#include "vector/vlDispatch.h"

VL_PRIMITIVE(vlStatus, vlSortAscendingWithIndex_F32_InPlace, (F32* values, I32* index, int len))
VL_PRIMITIVE(vlStatus, vlSortAscendingWithIndex_F64_InPlace, (F64* values, I32* index, int len))
VL_PRIMITIVE(vlStatus, vlSortDescendingWithIndex_F32_InPlace, (F32* values, I32* index, int len))
VL_PRIMITIVE(vlStatus, vlSortDescendingWithIndex_F64_InPlace, (F64* values, I32* index, int len))

// index[k] = k for k = 0..len-1. The SSE one (in the lowest SIMD level's
// file) serves every SIMD level.
void vlInitIndex_I32_Generic(I32* index, int len);
void vlInitIndex_I32_SSE(I32* index, int len);
