// Move primitives of the SSSE3 level: its own block kernels; split, part
// extraction, join and the ramps are the SSE2 ones.

#define VL_LEVEL SSSE3
#include "vector/vlMoveCommon.inc"

vlStatus vlRamp_F32_SSSE3(F32* dst, int len, F32 offset, F32 slope) {
    return vlRamp_F32_SSE2(dst, len, offset, slope);
}
vlStatus vlRamp_F64_SSSE3(F64* dst, int len, F64 offset, F64 slope) {
    return vlRamp_F64_SSE2(dst, len, offset, slope);
}
vlStatus vlRealPart_CF32_SSSE3(const CF32* src, F32* dst, int len) { return vlRealPart_CF32_SSE2(src, dst, len); }
vlStatus vlImagPart_CF32_SSSE3(const CF32* src, F32* dst, int len) { return vlImagPart_CF32_SSE2(src, dst, len); }
vlStatus vlSplit_CF32_SSSE3(const CF32* src, F32* dstRe, F32* dstIm, int len) {
    return vlSplit_CF32_SSE2(src, dstRe, dstIm, len);
}
vlStatus vlJoin_CF32_SSSE3(const F32* srcRe, const F32* srcIm, CF32* dst, int len) {
    return vlJoin_CF32_SSE2(srcRe, srcIm, dst, len);
}
