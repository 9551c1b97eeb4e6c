// Complex magnitude and phase and the scaled integer square root, SSE2 level:
// the destination-aligned magnitude loop (also run by the SSSE3 level), the
// split magnitude loop and the integer root kernel.

#include "vector/vlMath.h"
#include "vector/vlComplexMathKernels.h"

vlStatus vlMagnitude_CF32_SSE2(const CF32* src, F32* dst, int len) { return magnitudeLoop<true>(src, dst, len); }

vlStatus vlMagnitudeReIm_F32_SSE2(const F32* re, const F32* im, F32* dst, int len) {
    return magnitudeReImLoop<false>(re, im, dst, len);
}

vlStatus vlPhase_CF32_SSE2(const CF32* src, F32* dst, int len) { return vlPhase_CF32_SSE(src, dst, len); }

vlStatus vlSqrtScaled_I32_I16_SSE2(const I32* src, I16* dst, int len, int k) {
    return sqrtScaledKernel(src, dst, len, k, vlZeroFill_I16_SSE2);
}
