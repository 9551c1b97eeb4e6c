// Element-wise arithmetic, SSSE3 level: SSSE3 adds nothing these loops use, so
// every member runs the SSE3 (or SSE2) code; the double-precision constant
// loops are compiled here again, as the level has its own slot for them.

#include "vector/vlArith.h"
#include "vector/vlMove.h"
#include "vector/vlArithKernels.h"

namespace {

// Supplies the SSSE3 entry points for element-wise arithmetic, nearly all by passing their
// arguments unchanged to a lower level and returning its status. Only the two double-precision
// constant operations have bodies of their own, which check the arguments, skip constants that
// change nothing and then run the shared loop template. The threshold is private to this file, so
// changing the SSE3 constant of the same name leaves these loops as they are.
constexpr size_t kConstThresholdF64 = 131072;  // 1 MiB of doubles in blocks

}  // namespace

vlStatus vlAdd_F32_InPlace_SSSE3(const F32* src, F32* srcDst, int len) { return vlAdd_F32_InPlace_SSE2(src, srcDst, len); }
vlStatus vlSubtract_F32_InPlace_SSSE3(const F32* src, F32* srcDst, int len) { return vlSubtract_F32_InPlace_SSE2(src, srcDst, len); }
vlStatus vlMultiply_F32_InPlace_SSSE3(const F32* src, F32* srcDst, int len) { return vlMultiply_F32_InPlace_SSE2(src, srcDst, len); }
// Goes to SSE2, past the SSE3 function, which instantiates its own loop; a change made there does
// not reach this level.
vlStatus vlAdd_F64_InPlace_SSSE3(const F64* src, F64* srcDst, int len) { return vlAdd_F64_InPlace_SSE2(src, srcDst, len); }
vlStatus vlSubtract_F64_InPlace_SSSE3(const F64* src, F64* srcDst, int len) { return vlSubtract_F64_InPlace_SSE2(src, srcDst, len); }
vlStatus vlAdd_CF32_InPlace_SSSE3(const CF32* src, CF32* srcDst, int len) { return vlAdd_CF32_InPlace_SSE2(src, srcDst, len); }
vlStatus vlSubtract_CF32_InPlace_SSSE3(const CF32* src, CF32* srcDst, int len) { return vlSubtract_CF32_InPlace_SSE2(src, srcDst, len); }
// Complex multiply stops at SSE3, whose duplicate moves and add-subtract are not available in
// SSE2.
vlStatus vlMultiply_CF32_InPlace_SSSE3(const CF32* src, CF32* srcDst, int len) { return vlMultiply_CF32_InPlace_SSE3(src, srcDst, len); }

vlStatus vlDivide_CF32_SSSE3(const CF32* divisor, const CF32* dividend, CF32* dst, int len) {
    return vlDivide_CF32_SSE(divisor, dividend, dst, len);
}

vlStatus vlDivide_CF32_InPlace_SSSE3(const CF32* src, CF32* srcDst, int len) {
    return vlDivide_CF32_InPlace_SSE(src, srcDst, len);
}

vlStatus vlAddConst_F32_InPlace_SSSE3(F32 value, F32* srcDst, int len) { return vlAddConst_F32_InPlace_SSE3(value, srcDst, len); }
vlStatus vlMultiplyConst_F32_InPlace_SSSE3(F32 value, F32* srcDst, int len) { return vlMultiplyConst_F32_InPlace_SSE3(value, srcDst, len); }

vlStatus vlAddConst_F64_InPlace_SSSE3(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    // Rejects zero and negative lengths before the cast to size_t, which would turn -1 into a huge
    // count.
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (addConstIsIdentity(value)) return VL_OK;
    f64ConstLoop<AddOp, kConstThresholdF64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_F64_InPlace_SSSE3(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (mulConstIsIdentity(value)) return VL_OK;
    // Uses the fill of this level rather than the SSE3 one; -0.0 compares equal to 0.0 and comes
    // here too.
    if (value == 0.0) return vlZeroFill_F64_SSSE3(srcDst, len);
    f64ConstLoop<MulOp, kConstThresholdF64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_CF32_InPlace_SSSE3(F32 re, F32 im, CF32* srcDst, int len) {
    return vlMultiplyConst_CF32_InPlace_SSE3(re, im, srcDst, len);
}
