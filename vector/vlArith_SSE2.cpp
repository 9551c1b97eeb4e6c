// Element-wise arithmetic, SSE2 level. Its real array loops serve the SSE3 and
// SSSE3 levels too.

#include "vector/vlArith.h"
#include "vector/vlMove.h"
#include "vector/vlArithKernels.h"

namespace {

constexpr size_t kConstThresholdF32 = 131072;  // 512 KiB of floats in blocks
// Half the float count, because a double takes 8 bytes: 65536 * 8 = 512 KiB.
constexpr size_t kConstThresholdF64 = 65536;   // 512 KiB of doubles in blocks
// The unit is a pair of CF32 values, 16 bytes, so this equals 65536 complex elements.
constexpr size_t kConstBlocksCF32 = 32768;     // 512 KiB of complex pairs

}  // namespace

vlStatus vlAdd_F32_InPlace_SSE2(const F32* src, F32* srcDst, int len) {
    return f32ArrayLoop<AddOp>(src, srcDst, len);
}

vlStatus vlSubtract_F32_InPlace_SSE2(const F32* src, F32* srcDst, int len) {
    return f32ArrayLoop<SubOp>(src, srcDst, len);
}

vlStatus vlMultiply_F32_InPlace_SSE2(const F32* src, F32* srcDst, int len) {
    return f32ArrayLoop<MulOp>(src, srcDst, len);
}

vlStatus vlAdd_F64_InPlace_SSE2(const F64* src, F64* srcDst, int len) {
    // Unlike the SSE level, which falls back to scalar loops for doubles, this level has its own
    // kernel for them. AddOp is the same operation tag the float loops use.
    return f64ArrayLoop<AddOp>(src, srcDst, len);
}

vlStatus vlSubtract_F64_InPlace_SSE2(const F64* src, F64* srcDst, int len) {
    return f64ArrayLoop<SubOp>(src, srcDst, len);
}

vlStatus vlAdd_CF32_InPlace_SSE2(const CF32* src, CF32* srcDst, int len) {
    // Rejects zero and negative lengths before any pointer is looked at; a null pointer is left to
    // the float routine.
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Without the split, 0x40000000 elements would need 2^31 floats, one more than an int can
    // hold. Halving gives two runs of 0x20000000 elements, each passed on as 0x40000000 floats.
    if (len > 0x3FFFFFFF) {  // 2 * len floats would not fit an int: two halves
        const vlStatus st = vlAdd_CF32_InPlace_SSE2(src, srcDst, len / 2);
        if (st != VL_OK) return st;
        return vlAdd_CF32_InPlace_SSE2(src + len / 2, srcDst + len / 2, len - len / 2);
    }
    return vlAdd_F32_InPlace_SSE2(reinterpret_cast<const F32*>(src), reinterpret_cast<F32*>(srcDst), 2 * len);
}

vlStatus vlSubtract_CF32_InPlace_SSE2(const CF32* src, CF32* srcDst, int len) {
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (len > 0x3FFFFFFF) {
        const vlStatus st = vlSubtract_CF32_InPlace_SSE2(src, srcDst, len / 2);
        if (st != VL_OK) return st;
        // Both pointers move by the same len / 2 that the first call consumed. For an odd length
        // the extra element falls in this half.
        return vlSubtract_CF32_InPlace_SSE2(src + len / 2, srcDst + len / 2, len - len / 2);
    }
    // Goes through this level's float routine, so a change to that routine also changes complex
    // subtraction.
    return vlSubtract_F32_InPlace_SSE2(reinterpret_cast<const F32*>(src), reinterpret_cast<F32*>(srcDst), 2 * len);
}

vlStatus vlMultiply_CF32_InPlace_SSE2(const CF32* src, CF32* srcDst, int len) {
    return cf32ProductLoop<false>(src, srcDst, len);
}

vlStatus vlDivide_CF32_SSE2(const CF32* divisor, const CF32* dividend, CF32* dst, int len) {
    // The argument order is divisor first, then dividend; swapping them would compile without
    // complaint and invert every quotient. Checks and the divide-by-zero warning come from the SSE
    // routine.
    return vlDivide_CF32_SSE(divisor, dividend, dst, len);
}

vlStatus vlDivide_CF32_InPlace_SSE2(const CF32* src, CF32* srcDst, int len) {
    // Returns the SSE status as it is, so callers must expect VL_WARN_DIVIDE_BY_ZERO here even
    // though the array has been written.
    return vlDivide_CF32_InPlace_SSE(src, srcDst, len);
}

vlStatus vlAddConst_F32_InPlace_SSE2(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // Returns success without touching the array; the kernel is entered only with a constant that
    // has work to do.
    if (addConstIsIdentity(value)) return VL_OK;
    f32ConstLoop<AddOp, kConstThresholdF32, 32>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_F32_InPlace_SSE2(F32 value, F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (mulConstIsIdentity(value)) return VL_OK;
    // Comes after the identity test and before the kernel, so a constant of either zero sign ends
    // in this level's fill.
    if (value == 0.0f) return vlZeroFill_F32_SSE2(srcDst, len);
    // The cast is valid because len is known to be at least 1 here.
    f32ConstLoop<MulOp, kConstThresholdF32, 64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlAddConst_F64_InPlace_SSE2(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The same order as in the float version: pointer, length, then identity. An invalid call
    // therefore fails whatever the constant is.
    if (addConstIsIdentity(value)) return VL_OK;
    f64ConstLoop<AddOp, kConstThresholdF64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_F64_InPlace_SSE2(F64 value, F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    if (mulConstIsIdentity(value)) return VL_OK;
    // Elements are filled, not multiplied, so an infinity times zero never arises to produce a
    // NaN.
    if (value == 0.0) return vlZeroFill_F64_SSE2(srcDst, len);
    f64ConstLoop<MulOp, kConstThresholdF64>(value, srcDst, static_cast<size_t>(len));
    return VL_OK;
}

vlStatus vlMultiplyConst_CF32_InPlace_SSE2(F32 re, F32 im, CF32* srcDst, int len) {
    // Unlike the real constants above, re and im are not tested here for identity or zero; the
    // kernel receives them as given, together with the unchecked pointer and length.
    return cf32ConstLoop<kConstBlocksCF32>(re, im, srcDst, len);
}
