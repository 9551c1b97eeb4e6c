// Move primitives of the SSE level. The kernels are chosen by size in
// vlBlock_SSE.cpp; split, part extraction, join and the double ramp are the
// generic ones.

#define VL_LEVEL SSE
#include "vector/vlMoveCommon.inc"

vlStatus vlRamp_F32_SSE(F32* dst, int len, F32 offset, F32 slope) {
    if (!dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The index is rounded to a float (24 significant bits) before the product.
    const F64 o = offset, s = slope;
    for (int i = 0; i < len; ++i)
        vlStore<F32>(dst + i, static_cast<F32>(o + static_cast<F64>(static_cast<F32>(i)) * s));
    return VL_OK;
}

vlStatus vlRamp_F64_SSE(F64* dst, int len, F64 offset, F64 slope) {
    return vlRamp_F64_Generic(dst, len, offset, slope);
}

vlStatus vlRealPart_CF32_SSE(const CF32* src, F32* dst, int len) { return vlRealPart_CF32_Generic(src, dst, len); }
vlStatus vlImagPart_CF32_SSE(const CF32* src, F32* dst, int len) { return vlImagPart_CF32_Generic(src, dst, len); }
vlStatus vlSplit_CF32_SSE(const CF32* src, F32* dstRe, F32* dstIm, int len) {
    return vlSplit_CF32_Generic(src, dstRe, dstIm, len);
}
vlStatus vlJoin_CF32_SSE(const F32* srcRe, const F32* srcIm, CF32* dst, int len) {
    return vlJoin_CF32_Generic(srcRe, srcIm, dst, len);
}
