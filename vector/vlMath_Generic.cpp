// Real functions, generic level: scalar loops in double precision, rounded to
// single on the store, with the run-time library's sqrt and log.

#include "vector/vlMath.h"
#include "vector/vlMathKernels.h"

namespace {

// The sign bit cleared; a signalling NaN comes out quiet, as it does when it
// passes through the scalar floating-point unit.
F32 absQuieting(F32 x) {
    U32 b = vlBitsOf(x) & 0x7FFFFFFFU;
    if (b > 0x7F800000U) b |= 0x00400000U;
    return vlF32FromBits(b);
}

F64 absQuieting(F64 x) {
    U64 b = vlBitsOf(x) & 0x7FFFFFFFFFFFFFFFULL;
    if (b > 0x7FF0000000000000ULL) b |= 0x0008000000000000ULL;
    return vlF64FromBits(b);
}

}  // namespace

vlStatus vlAbs_F32_Generic(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) vlStore(dst + i, absQuieting(vlLoad<F32>(src + i)));
    return VL_OK;
}

vlStatus vlAbs_F32_InPlace_Generic(F32* srcDst, int len) { return vlAbs_F32_Generic(srcDst, srcDst, len); }

vlStatus vlAbs_F64_InPlace_Generic(F64* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i)
        vlStore(srcDst + i, absQuieting(vlLoad<F64>(srcDst + i)));
    return VL_OK;
}

vlStatus vlSquare_F32_Generic(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        const F64 x = vlLoad<F32>(src + i);
        vlStore(dst + i, static_cast<F32>(x * x));  // exact in double, one rounding
    }
    return VL_OK;
}

vlStatus vlSquare_F32_InPlace_Generic(F32* srcDst, int len) { return vlSquare_F32_Generic(srcDst, srcDst, len); }

vlStatus vlSqrt_F32_Generic(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    vlStatus st = VL_OK;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        const F32 x = vlLoad<F32>(src + i);
        if (!(x >= 0.0f)) {  // negative or NaN
            vlStore(dst + i, vlF32FromBits(kNegNaN));
            st = VL_WARN_SQRT_NEGATIVE;
        } else {
            vlStore(dst + i, static_cast<F32>(sqrt(static_cast<F64>(x))));
        }
    }
    return st;
}

vlStatus vlNaturalLog_F32_Generic(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    int mark = kLogNone;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i)
        vlStore(dst + i, logGenericElement(vlLoad<F32>(src + i), mark));
    return logStatus(mark);
}

vlStatus vlNaturalLog_F32_InPlace_Generic(F32* srcDst, int len) {
    return vlNaturalLog_F32_Generic(srcDst, srcDst, len);
}
