// Clamps and element-wise maximum of the SSE2 level: the SSE2 design.

#include <emmintrin.h>

#include "vector/vlClampSimd.inc"

// Checks the arguments of the SSE2 level and hands the work to loop templates instantiated with
// LoadsSse2. The float clamps reach those loops through the threshold function of their type,
// which does the checks and turns the relation into a run-time flag. The integer clamps and the
// maximum do their own checks and call their templates directly.
vlStatus vlThreshold_F32_InPlace_SSE2(F32* srcDst, int len, F32 limit, vlCmpOp relation) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    thresholdF32<LoadsSse2>(srcDst, len, limit, relation == VL_CMP_GREATER);
    return VL_OK;
}

vlStatus vlThreshold_F64_InPlace_SSE2(F64* srcDst, int len, F64 limit, vlCmpOp relation) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    thresholdF64<LoadsSse2>(srcDst, len, limit, relation == VL_CMP_GREATER);
    return VL_OK;
}

vlStatus vlClampBelow_F32_InPlace_SSE2(F32* srcDst, int len, F32 limit) {
    return vlThreshold_F32_InPlace_SSE2(srcDst, len, limit, VL_CMP_LESS);
}
vlStatus vlClampAbove_F32_InPlace_SSE2(F32* srcDst, int len, F32 limit) {
    return vlThreshold_F32_InPlace_SSE2(srcDst, len, limit, VL_CMP_GREATER);
}
vlStatus vlClampBelow_F64_InPlace_SSE2(F64* srcDst, int len, F64 limit) {
    return vlThreshold_F64_InPlace_SSE2(srcDst, len, limit, VL_CMP_LESS);
}
vlStatus vlClampAbove_F64_InPlace_SSE2(F64* srcDst, int len, F64 limit) {
    return vlThreshold_F64_InPlace_SSE2(srcDst, len, limit, VL_CMP_GREATER);
}

vlStatus vlClampBelow_I32_InPlace_SSE2(I32* srcDst, int len, I32 limit) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The direction is a template argument here, not a run-time flag as in the float clamps; false
    // selects clamping below.
    clampI32<LoadsSse2, false>(srcDst, len, limit);
    return VL_OK;
}

vlStatus vlClampAbove_I32_InPlace_SSE2(I32* srcDst, int len, I32 limit) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Same template as the clamp below, with true selecting the upper limit, so a change to it
    // affects both directions.
    clampI32<LoadsSse2, true>(srcDst, len, limit);
    return VL_OK;
}

vlStatus vlMaxElementwise_F32_InPlace_SSE2(const F32* src, F32* srcDst, int len) {
    // Either null pointer is reported before a bad length.
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    maxElementwise<LoadsSse2>(src, srcDst, len);
    return VL_OK;
}
