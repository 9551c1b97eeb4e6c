#pragma once
// Clamps and the element-wise maximum, all in place.
// Checks: null pointer (-8; both arrays for the element-wise maximum), then
// len < 1 (-6); nothing else is returned, and a failed check writes nothing.
//
// NaN elements depend on the level (arrays without NaN give the same values at
// every level):
// - generic: clamping below keeps a NaN element, clamping above replaces it
//   by the limit (the test is "limit > v" below and "not limit >= v" above);
// - SSE and later (F32), SSE2 and later (F64): max/min instructions, so a NaN
//   element becomes the limit in both directions, and an element equal to the
//   limit is rewritten with the limit's bits (-0 clamped below at +0 gives +0);
// - SSE, F64: the doubles are compared as sign-magnitude integers, so a NaN
//   element counts as beyond every number on the side of its sign bit, and -0
//   lies below +0.
// The integer clamps and the element-wise maximum give the same result at
// every level, NaN included.

#include "vector/vlDispatch.h"

// v < limit: v = limit.
VL_PRIMITIVE(vlStatus, vlClampBelow_F32_InPlace, (F32* srcDst, int len, F32 limit))
VL_PRIMITIVE(vlStatus, vlClampBelow_F64_InPlace, (F64* srcDst, int len, F64 limit))
VL_PRIMITIVE(vlStatus, vlClampBelow_I32_InPlace, (I32* srcDst, int len, I32 limit))
// v > limit: v = limit.
VL_PRIMITIVE(vlStatus, vlClampAbove_F32_InPlace, (F32* srcDst, int len, F32 limit))
VL_PRIMITIVE(vlStatus, vlClampAbove_F64_InPlace, (F64* srcDst, int len, F64 limit))
VL_PRIMITIVE(vlStatus, vlClampAbove_I32_InPlace, (I32* srcDst, int len, I32 limit))

// srcDst[i] = src[i] when src[i] > srcDst[i]: a NaN in src is never taken and a
// NaN in srcDst is kept.
VL_PRIMITIVE(vlStatus, vlMaxElementwise_F32_InPlace, (const F32* src, F32* srcDst, int len))

// Relation of the shared float clamp of each level: VL_CMP_LESS replaces the
// elements below the limit, VL_CMP_GREATER those above it; any value other
// than VL_CMP_GREATER acts as VL_CMP_LESS.
typedef int vlCmpOp;
inline constexpr vlCmpOp VL_CMP_LESS = 0;
inline constexpr vlCmpOp VL_CMP_GREATER = 4;

// The float clamp each level's ClampBelow/ClampAbove call (level functions, no
// table).
#define VL_CLAMP_LEVEL_FUNCTIONS(name, params) \
    vlStatus name##_Generic params;            \
    vlStatus name##_SSE params;                \
    vlStatus name##_SSE2 params;               \
    vlStatus name##_SSE3 params;               \
    vlStatus name##_SSSE3 params;
VL_CLAMP_LEVEL_FUNCTIONS(vlThreshold_F32_InPlace, (F32* srcDst, int len, F32 limit, vlCmpOp relation))
VL_CLAMP_LEVEL_FUNCTIONS(vlThreshold_F64_InPlace, (F64* srcDst, int len, F64 limit, vlCmpOp relation))
#undef VL_CLAMP_LEVEL_FUNCTIONS
