// Complex magnitude and phase and the scaled integer square root, SSE3 level
// (its split magnitude loop and integer root kernel also serve SSSE3).

#include "vector/vlMath.h"
#include "vector/vlComplexMathKernels.h"

vlStatus vlMagnitude_CF32_SSE3(const CF32* src, F32* dst, int len) { return vlMagnitude_CF32_SSE(src, dst, len); }

vlStatus vlMagnitudeReIm_F32_SSE3(const F32* re, const F32* im, F32* dst, int len) {
    return magnitudeReImLoop<false>(re, im, dst, len);
}

vlStatus vlPhase_CF32_SSE3(const CF32* src, F32* dst, int len) { return vlPhase_CF32_SSE(src, dst, len); }

vlStatus vlSqrtScaled_I32_I16_SSE3(const I32* src, I16* dst, int len, int k) {
    return sqrtScaledKernel(src, dst, len, k, vlZeroFill_I16_SSE3);
}
