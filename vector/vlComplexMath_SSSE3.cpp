// Complex magnitude and phase and the scaled integer square root, SSSE3 level.

#include "vector/vlMath.h"

vlStatus vlMagnitude_CF32_SSSE3(const CF32* src, F32* dst, int len) { return vlMagnitude_CF32_SSE2(src, dst, len); }

vlStatus vlMagnitudeReIm_F32_SSSE3(const F32* re, const F32* im, F32* dst, int len) {
    return vlMagnitudeReIm_F32_SSE3(re, im, dst, len);
}

vlStatus vlPhase_CF32_SSSE3(const CF32* src, F32* dst, int len) { return vlPhase_CF32_SSE(src, dst, len); }

vlStatus vlSqrtScaled_I32_I16_SSSE3(const I32* src, I16* dst, int len, int k) {
    return vlSqrtScaled_I32_I16_SSE3(src, dst, len, k);
}
