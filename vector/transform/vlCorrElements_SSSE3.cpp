// Element kernels of the correlation group, SSSE3 level: duplicate/add-subtract
// complex products stored through the cache. The real product is the SSE2 one.

#include "vector/transform/vlCorrElementsSimd.h"
#include "vector/vlTransform.h"

vlStatus vlMultiply_CF32_SSSE3(const CF32* src1, const CF32* src2, CF32* dst, int len) {
    return corrMultiplyCF32<ProductDup, LoadsSse3, kCacheThrough>(src1, src2, dst, len);
}

vlStatus vlSum_CF32_SSSE3(const CF32* src, int len, CF32* sum, int hint) {
    return corrSumCF32<LoadsSse3>(src, len, sum, hint);
}

vlStatus vlMultiply_F32_SSSE3(const F32* src1, const F32* src2, F32* dst, int len) {
    return vlMultiply_F32_SSE2(src1, src2, dst, len);
}
