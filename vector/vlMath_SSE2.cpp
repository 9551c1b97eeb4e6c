// Real functions, SSE2 level: mask and square loops, the source-aligned
// refined-root loop and the two-pass logarithm kernel.

#include "vector/vlMath.h"
#include "vector/vlMathKernels.h"

// Connects the SSE2 names to shared kernels. Absolute value and square pass their arguments
// straight on, and the root picks the false variant of sqrtLoop. The logarithms check their
// arguments here, then give logBlocks a function to run on each block.
vlStatus vlAbs_F32_SSE2(const F32* src, F32* dst, int len) { return absF32Simd(src, dst, len); }
vlStatus vlAbs_F32_InPlace_SSE2(F32* srcDst, int len) { return absF32Simd(srcDst, srcDst, len); }
vlStatus vlAbs_F64_InPlace_SSE2(F64* srcDst, int len) { return absF64Simd(srcDst, len); }
vlStatus vlSquare_F32_SSE2(const F32* src, F32* dst, int len) { return squareF32Simd(src, dst, len); }
vlStatus vlSquare_F32_InPlace_SSE2(F32* srcDst, int len) { return squareF32Simd(srcDst, srcDst, len); }
vlStatus vlSqrt_F32_SSE2(const F32* src, F32* dst, int len) { return sqrtLoop<false>(src, dst, len); }

vlStatus vlNaturalLog_F32_SSE2(const F32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    // The cast is valid only after the length check, as a negative len would become a huge size_t.
    return logBlocks(src, dst, static_cast<size_t>(len),
                     [](const F32* s, F32* d, size_t n) { return logBlockTwoPass(s, d, n, false); });
}

// Not a forward to the two-buffer version, because its block function passes true as the last
// flag.
vlStatus vlNaturalLog_F32_InPlace_SSE2(F32* srcDst, int len) {
    if (!srcDst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    return logBlocks(srcDst, srcDst, static_cast<size_t>(len),
                     [](const F32* s, F32* d, size_t n) { return logBlockTwoPass(s, d, n, true); });
}
