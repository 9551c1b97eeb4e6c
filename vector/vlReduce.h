#pragma once
// Reductions: sums, extremes and extremes with the index of their first
// occurrence. Checks: the source and every required result pointer (-8), then
// len < 1 (-6); a failed check writes nothing, and nothing but the result
// pointers is ever written. No warnings.
//
// Extremes. The rule of the generic level, the reference for all: the running
// extreme starts as element 0 (index 0); a later x replaces a minimum when
// !(x >= minimum) and a maximum when x > maximum, so equal values never replace
// and the index is that of the first occurrence. For arrays without NaN every
// level returns the same value and index (the value-only members may return
// either zero when +0 and -0 tie). Arrays holding NaN give level-dependent
// results: the SIMD levels keep several running extremes in vector lanes and
// use the min/max instructions (a NaN operand gives the element), and the SSE
// level's value-only F64 minimum and maximum compare doubles as sign-magnitude
// integers (a NaN lies beyond the infinity of its sign, -0 below +0).
//
// Sums. Each level adds in a fixed order, which is part of its result:
// - generic (hint ignored): two double partial sums; of each group of four
//   elements, 0 and 2 go to the first and 1 and 3 to the second, in order; then
//   second + first, then the remaining len % 4 elements in order;
// - SIMD levels, hint other than VL_HINT_SPEED: eight double partial sums p0..p7;
//   element j of group g of eight goes to p[(j + g) % 8]; the len % 8 elements
//   after the last full group go to p0 in order; then
//   ((p0 + p1) + (p2 + p3)) + ((p4 + p5) + (p6 + p7));
// - SIMD levels, VL_HINT_SPEED: elements before the first 16-byte boundary (at
//   most three) go straight into a double total; the rest is cut into blocks of
//   32768 elements, each summed in single precision by four 4-lane
//   accumulators (16 elements per step) combined as (a0 + a2) + (a1 + a3), then
//   steps of 4, 2 and 1 elements, then lanes folded to (l0 + l2) and (l1 + l3),
//   which are added to the total in that order. An array whose address is not a
//   multiple of 4 bytes is cut into blocks from its first element.
// The total is rounded to F32 once. "Double" stands for the floating-point
// unit's registers at the 53-bit precision every thread runs with.

#include "vector/vlDispatch.h"

VL_PRIMITIVE(vlStatus, vlSum_F32, (const F32* src, int len, F32* sum, int hint))

// The exact 64-bit sum S scaled by 2^-scaleFactor: scaleFactor > 0 (at most 63)
// rounds to nearest with ties to even, scaleFactor < 0 (at least -31) shifts
// left; the result saturates to the I32 range. The same at every level.
VL_LEVELS(vlStatus, vlSumScaled_I32, (const I32* src, int len, I32* sum, int scaleFactor))

VL_PRIMITIVE(vlStatus, vlFindMin_F32, (const F32* src, int len, F32* min))
VL_PRIMITIVE(vlStatus, vlFindMin_F64, (const F64* src, int len, F64* min))
VL_LEVELS(vlStatus, vlFindMin_I16, (const I16* src, int len, I16* min))
// Both result pointers are required.
VL_PRIMITIVE(vlStatus, vlFindMinMax_F64, (const F64* src, int len, F64* min, F64* max))

// The extreme and the index of its first occurrence. The index pointer may be
// null: then only the value is computed (by the value-only member of the same
// level) and nothing is written through the index.
VL_PRIMITIVE(vlStatus, vlFindMinWithIndex_F32, (const F32* src, int len, F32* min, int* index))
VL_PRIMITIVE(vlStatus, vlFindMinWithIndex_F64, (const F64* src, int len, F64* min, int* index))
VL_PRIMITIVE(vlStatus, vlFindMaxWithIndex_F32, (const F32* src, int len, F32* max, int* index))
VL_PRIMITIVE(vlStatus, vlFindMaxWithIndex_F64, (const F64* src, int len, F64* max, int* index))
VL_LEVELS(vlStatus, vlFindMaxWithIndex_I16, (const I16* src, int len, I16* max, int* index))

// Value-only maxima, one per level and no table: the with-index maxima of the
// same level continue here when the index pointer is null.
#define VL_REDUCE_LEVEL_FUNCTIONS(name, params) \
    vlStatus name##_Generic params;             \
    vlStatus name##_SSE params;                 \
    vlStatus name##_SSE2 params;                \
    vlStatus name##_SSE3 params;                \
    vlStatus name##_SSSE3 params;
VL_REDUCE_LEVEL_FUNCTIONS(vlFindMax_F32, (const F32* src, int len, F32* max))
VL_REDUCE_LEVEL_FUNCTIONS(vlFindMax_F64, (const F64* src, int len, F64* max))
VL_REDUCE_LEVEL_FUNCTIONS(vlFindMax_I16, (const I16* src, int len, I16* max))
#undef VL_REDUCE_LEVEL_FUNCTIONS
