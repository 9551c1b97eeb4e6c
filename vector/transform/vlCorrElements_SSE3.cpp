// Element kernels of the correlation group, SSE3 level: duplicate/add-subtract
// complex products, written with streaming stores (and read 256 bytes ahead)
// when all three arrays are 16-byte aligned. The real product is the SSE2 one.

#include "vector/transform/vlCorrElementsSimd.h"
#include "vector/vlTransform.h"

vlStatus vlMultiply_CF32_SSE3(const CF32* src1, const CF32* src2, CF32* dst, int len) {
    return corrMultiplyCF32<ProductDup, LoadsSse3, kCacheStreamAligned>(src1, src2, dst, len);
}

vlStatus vlSum_CF32_SSE3(const CF32* src, int len, CF32* sum, int hint) {
    return corrSumCF32<LoadsSse3>(src, len, sum, hint);
}

vlStatus vlMultiply_F32_SSE3(const F32* src1, const F32* src2, F32* dst, int len) {
    return vlMultiply_F32_SSE2(src1, src2, dst, len);
}
