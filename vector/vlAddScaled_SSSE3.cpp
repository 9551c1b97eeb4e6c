// Scaled integer addition, SSSE3 level: the SSE3 kernels.

#include "vector/vlArith.h"

vlStatus vlAddScaled_I32_InPlace_SSSE3(const I32* src, I32* srcDst, int len, int scaleFactor) {
    return vlAddScaled_I32_InPlace_SSE3(src, srcDst, len, scaleFactor);
}

vlStatus vlAddConstScaled_I32_InPlace_SSSE3(I32 value, I32* srcDst, int len, int scaleFactor) {
    return vlAddConstScaled_I32_InPlace_SSE3(value, srcDst, len, scaleFactor);
}
