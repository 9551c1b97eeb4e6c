// Element kernels of the correlation group, SSE2 level: sign-mask complex
// products stored through the cache. Its real product serves the SSE3 and
// SSSE3 slots too.

#include "vector/transform/vlCorrElementsSimd.h"
#include "vector/vlTransform.h"

vlStatus vlMultiply_CF32_SSE2(const CF32* src1, const CF32* src2, CF32* dst, int len) {
    return corrMultiplyCF32<ProductPairs, LoadsSse2, kCacheThrough>(src1, src2, dst, len);
}

vlStatus vlSum_CF32_SSE2(const CF32* src, int len, CF32* sum, int hint) {
    return corrSumCF32<LoadsSse2>(src, len, sum, hint);
}

vlStatus vlMultiply_F32_SSE2(const F32* src1, const F32* src2, F32* dst, int len) {
    return corrMultiplyF32<LoadsSse2>(src1, src2, dst, len);
}
