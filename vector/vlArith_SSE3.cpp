// Element-wise arithmetic, SSE3 level: the 1 MiB constant loops and the
// four-element complex product (duplicate moves and add-subtract).

#include "vector/vlArith.h"
#include "vector/vlMove.h"
#include "vector/vlArithKernels.h"

namespace {

// Applies element-wise arithmetic to arrays at the SSE3 level, mostly in place. Array operations
// either forward to an SSE2 or SSE function or instantiate a shared loop template, and hand its
// status straight back. The real-valued constant operations validate first, return early for a
// constant that changes nothing, and only then start the loop, with one of these sizes as a
// template argument.
constexpr size_t kConstThresholdF32 = 262144;  // 1 MiB of floats in blocks
constexpr size_t kConstThresholdF64 = 131072;  // 1 MiB of doubles in blocks
// Counted in pairs of complex values, not elements: a pair takes 16 bytes, and 65536 * 16 is
// 1048576.
constexpr size_t kConstBlocksCF32 = 65536;      // 1 MiB of complex pairs

}  // namespace

vlStatus vlAdd_F32_InPlace_SSE3(const F32* src, F32* srcDst, int len) {
    return vlAdd_F32_InPlace_SSE2(src, srcDst, len);
}

vlStatus vlSubtract_F32_InPlace_SSE3(const F32* src, F32* srcDst, int len) {
    return vlSubtract_F32_InPlace_SSE2(src, srcDst, len);
}

vlStatus vlMultiply_F32_InPlace_SSE3(const F32* src, F32* srcDst, int len) {
    return vlMultiply_F32_InPlace_SSE2(src, srcDst, len);
}

vlStatus vlAdd_F64_InPlace_SSE3(const F64* src, F64* srcDst, int len) {
    return f64ArrayLoop<AddOp>(src, srcDst, len);
}

vlStatus vlSubtract_F64_InPlace_SSE3(const F64* src, F64* srcDst, int len) {
    return f64ArrayLoop<SubOp>(src, srcDst, len);
}

vlStatus vlAdd_CF32_InPlace_SSE3(const CF32* src, CF32* srcDst, int len) {
    return vlAdd_CF32_InPlace_SSE2(src, srcDst, len);
}

vlStatus vlSubtract_CF32_InPlace_SSE3(const CF32* src, CF32* srcDst, int len) {
    return vlSubtract_CF32_InPlace_SSE2(src, srcDst, len);
}

vlStatus vlMultiply_CF32_InPlace_SSE3(const CF32* src, CF32* srcDst, int len) {
    return cf32ProductLoop<true>(src, srcDst, len);
}

// The divisor comes before the dividend; both have the same type, so swapped arguments would
// compile unnoticed.
vlStatus vlDivide_CF32_SSE3(const CF32* divisor, const CF32* dividend, CF32* dst, int len) {
    return vlDivide_CF32_SSE(divisor, dividend, dst, len);
}

vlStatus vlDivide_CF32_InPlace_SSE3(const CF32* src, CF32* srcDst, int len) {
    return vlDivide_CF32_InPlace_SSE(src, srcDst, len);
}

vlStatus vlAddConst_F32_InPlace_SSE3(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    // Must precede the cast to size_t below: a len of -1 would otherwise become a huge element
    // count.
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Tested after the argument checks, so a null pointer or bad length is reported even for a
    // constant that changes nothing.
    if (addConstIsIdentity(value)) return VL_OK;
    f32ConstLoop<AddOp, kConstThresholdF32, 32>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_F32_InPlace_SSE3(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (mulConstIsIdentity(value)) return VL_OK;
    // Also true for -0.0f. The fill replaces the multiply loop, so NaN or infinite elements skip a
    // multiplication that would yield NaN.
    if (value == 0.0f) return vlZeroFill_F32_SSE3(srcDst, len);
    f32ConstLoop<MulOp, kConstThresholdF32, 64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlAddConst_F64_InPlace_SSE3(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (addConstIsIdentity(value)) return VL_OK;
    f64ConstLoop<AddOp, kConstThresholdF64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_F64_InPlace_SSE3(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (mulConstIsIdentity(value)) return VL_OK;
    if (value == 0.0) return vlZeroFill_F64_SSE3(srcDst, len);
    f64ConstLoop<MulOp, kConstThresholdF64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_CF32_InPlace_SSE3(F32 re, F32 im, CF32* srcDst, int len) {
    return cf32ConstLoop<kConstBlocksCF32>(re, im, srcDst, len);
}
