// Clamps and element-wise maximum of the generic level: scalar code, one
// element at a time.

#include "vector/vlClamp.h"
#include "vector/vlMemory.h"

namespace {

// The comparisons are written so that a NaN element fails "limit > v" (kept
// when clamping below) and fails "limit >= v" (replaced when clamping above).
template <typename T>
void thresholdScalar(U8* p, int len, T limit, bool above) {
    // With a NaN limit the negated test holds for every element, so clamping above fills the whole
    // array with NaN. Equal values pass the test and stay, so -0 clamped above at +0 remains -0.
    if (above) {
        for (int i = 0; i < len; ++i, p += sizeof(T))
            if (!(limit >= vlLoad<T>(p))) vlStore<T>(p, limit);
    } else {
        // A NaN limit makes this comparison false for every element, so clamping below then
        // changes nothing, unlike the branch above.
        for (int i = 0; i < len; ++i, p += sizeof(T))
            if (limit > vlLoad<T>(p)) vlStore<T>(p, limit);
    }
}

}  // namespace

vlStatus vlThreshold_F32_InPlace_Generic(F32* srcDst, int len, F32 limit, vlCmpOp relation) {
    // The pointer is tested before the length, so a null array with len 0 reports the null pointer
    // error.
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    thresholdScalar<F32>(reinterpret_cast<U8*>(srcDst), len, limit, relation == VL_CMP_GREATER);
    return VL_OK;
}

vlStatus vlThreshold_F64_InPlace_Generic(F64* srcDst, int len, F64 limit, vlCmpOp relation) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The double version shares the scalar loop with F32; only the element type differs, which
    // sets both the comparison and the step of 8 bytes.
    thresholdScalar<F64>(reinterpret_cast<U8*>(srcDst), len, limit, relation == VL_CMP_GREATER);
    return VL_OK;
}

// Does no checking of its own: the threshold function tests the arguments and its status is passed
// on unchanged.
vlStatus vlClampBelow_F32_InPlace_Generic(F32* srcDst, int len, F32 limit) {
    return vlThreshold_F32_InPlace_Generic(srcDst, len, limit, VL_CMP_LESS);
}
vlStatus vlClampAbove_F32_InPlace_Generic(F32* srcDst, int len, F32 limit) {
    return vlThreshold_F32_InPlace_Generic(srcDst, len, limit, VL_CMP_GREATER);
}
vlStatus vlClampBelow_F64_InPlace_Generic(F64* srcDst, int len, F64 limit) {
    return vlThreshold_F64_InPlace_Generic(srcDst, len, limit, VL_CMP_LESS);
}
vlStatus vlClampAbove_F64_InPlace_Generic(F64* srcDst, int len, F64 limit) {
    return vlThreshold_F64_InPlace_Generic(srcDst, len, limit, VL_CMP_GREATER);
}

vlStatus vlClampBelow_I32_InPlace_Generic(I32* srcDst, int len, I32 limit) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    U8* p = reinterpret_cast<U8*>(srcDst);
    // The strict test leaves elements equal to the limit unwritten: with limit 5, the values 3, 5,
    // 9 become 5, 5, 9.
    for (int i = 0; i < len; ++i, p += 4)
        if (vlLoad<I32>(p) < limit) vlStore<I32>(p, limit);
    return VL_OK;
}

vlStatus vlClampAbove_I32_InPlace_Generic(I32* srcDst, int len, I32 limit) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    U8* p = reinterpret_cast<U8*>(srcDst);
    // Mirror of the loop in the clamp below: with limit 5, the values 3, 5, 9 become 3, 5, 5.
    for (int i = 0; i < len; ++i, p += 4)
        if (vlLoad<I32>(p) > limit) vlStore<I32>(p, limit);
    return VL_OK;
}

vlStatus vlMaxElementwise_F32_InPlace_Generic(const F32* src, F32* srcDst, int len) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const U8* s = reinterpret_cast<const U8*>(src);
    U8* d = reinterpret_cast<U8*>(srcDst);
    for (int i = 0; i < len; ++i, s += 4, d += 4) {
        const F32 x = vlLoad<F32>(s);
        // Equal values do not pass, so a -0 in the destination survives a +0 in the source, and
        // passing the same array twice changes nothing.
        if (x > vlLoad<F32>(d)) vlStore<F32>(d, x);
    }
    return VL_OK;
}
