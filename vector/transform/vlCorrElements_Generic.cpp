// Element kernels of the correlation group, generic level: one element at a
// time, the complex parts computed in double precision from the four factors
// and rounded once when stored; the sum runs in double in index order.

#include "vector/vlMemory.h"
#include "vector/vlTransform.h"

vlStatus vlMultiply_CF32_Generic(const CF32* src1, const CF32* src2, CF32* dst, int len) {
    if (!src1 || !src2 || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        // Both factors are read before anything is stored, so dst may be a source.
        const CF32 a = vlLoad<CF32>(src1 + i), b = vlLoad<CF32>(src2 + i);
        const F64 re = static_cast<F64>(a.re) * b.re - static_cast<F64>(a.im) * b.im;
        const F64 im = static_cast<F64>(a.re) * b.im + static_cast<F64>(a.im) * b.re;
        vlStore(dst + i, CF32{static_cast<F32>(re), static_cast<F32>(im)});
    }
    return VL_OK;
}

vlStatus vlSum_CF32_Generic(const CF32* src, int len, CF32* sum, int hint) {
    if (!src || !sum) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    F64 re = 0.0, im = 0.0;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        const CF32 v = vlLoad<CF32>(src + i);
        re += v.re;
        im += v.im;
    }
    vlStore(sum, CF32{static_cast<F32>(re), static_cast<F32>(im)});
    return VL_OK;
}

vlStatus vlMultiply_F32_Generic(const F32* src1, const F32* src2, F32* dst, int len) {
    if (!src1 || !src2 || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i)
        vlStore(dst + i, static_cast<F32>(static_cast<F64>(vlLoad<F32>(src1 + i)) * vlLoad<F32>(src2 + i)));
    return VL_OK;
}
