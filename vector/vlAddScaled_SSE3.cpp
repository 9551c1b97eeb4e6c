// Scaled integer addition, SSE3 level (also run by the SSSE3 level): four 32-bit lanes, one kernel per class
// of scale factor (0; 1; 2 to 32; -30 to -1). Above 32 every result is 0; at
// -31 and below only the sign of the sum matters, done element by element.

#include "vector/vlArith.h"
#include "vector/vlMove.h"
#include "vector/vlArithKernels.h"

namespace {

void addScaledBody(const I32* src, I32* d, size_t n, bool constSrc, I32 value, int sf) noexcept {
    const __m128i cv = _mm_set1_epi32(value);
    if (sf == 0) {
        addScaledLoop(src, d, n, constSrc, cv, [](__m128i a, __m128i b) noexcept { return ScaledAdd::sat(a, b); });
    } else if (sf == 1) {
        addScaledLoop(src, d, n, constSrc, cv, [](__m128i a, __m128i b) noexcept { return ScaledAdd::half(a, b); });
    } else if (sf >= 2) {
        const ScaledAdd k(sf);
        addScaledLoop(src, d, n, constSrc, cv, [&k](__m128i a, __m128i b) noexcept { return k.scaledFrom(a, b); });
    } else if (sf >= -30) {
        const ScaledAdd k(sf);
        addScaledLoop(src, d, n, constSrc, cv, [&k](__m128i a, __m128i b) noexcept { return k.left(a, b); });
    } else {
        for (size_t i = 0; i < n; ++i)
            vlStore(d + i, addScaledScalar(constSrc ? value : vlLoad<I32>(src + i), vlLoad<I32>(d + i), sf));
    }
}

}  // namespace

vlStatus vlAddScaled_I32_InPlace_SSE3(const I32* src, I32* srcDst, int len, int scaleFactor) {
    if (!src || !srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const size_t n = static_cast<size_t>(len);
    if (scaleFactor > 32) return vlZeroFill_I32_SSE3(srcDst, len);
    addScaledBody(src, srcDst, n, false, 0, scaleFactor);
    return VL_OK;
}

vlStatus vlAddConstScaled_I32_InPlace_SSE3(I32 value, I32* srcDst, int len, int scaleFactor) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const size_t n = static_cast<size_t>(len);
    if (scaleFactor == 0 && value == 0) return VL_OK;
    if (scaleFactor > 32) return vlZeroFill_I32_SSE3(srcDst, len);
    addScaledBody(nullptr, srcDst, n, true, value, scaleFactor);
    return VL_OK;
}
