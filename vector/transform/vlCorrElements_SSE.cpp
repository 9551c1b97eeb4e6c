// Element kernels of the correlation group, SSE level: sign-mask complex
// products with prefetching that turns non-temporal (with streaming stores to
// an aligned destination) beyond 65536 elements.

#include "vector/transform/vlCorrElementsSimd.h"
#include "vector/vlTransform.h"

vlStatus vlMultiply_CF32_SSE(const CF32* src1, const CF32* src2, CF32* dst, int len) {
    return corrMultiplyCF32<ProductPairs, LoadsSse, kCacheStreamLarge>(src1, src2, dst, len);
}

vlStatus vlSum_CF32_SSE(const CF32* src, int len, CF32* sum, int hint) {
    return corrSumCF32<LoadsSse>(src, len, sum, hint);
}

vlStatus vlMultiply_F32_SSE(const F32* src1, const F32* src2, F32* dst, int len) {
    return corrMultiplyF32<LoadsSse>(src1, src2, dst, len);
}
