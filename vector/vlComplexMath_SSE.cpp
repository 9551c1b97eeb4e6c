// Complex magnitude and phase and the scaled integer square root, SSE level.
// The phase loop here serves every SIMD level, and the source-aligned
// magnitude loop the SSE3 level too.

#include "vector/vlMath.h"
#include "vector/vlComplexMathKernels.h"

vlStatus vlMagnitude_CF32_SSE(const CF32* src, F32* dst, int len) { return magnitudeLoop<false>(src, dst, len); }

vlStatus vlMagnitudeReIm_F32_SSE(const F32* re, const F32* im, F32* dst, int len) {
    return magnitudeReImLoop<true>(re, im, dst, len);
}

vlStatus vlPhase_CF32_SSE(const CF32* src, F32* dst, int len) { return phaseLoop(src, dst, len); }

// Four elements per block. With k = 0 the blocks take the refined root unless
// one of the four is 0 or negative; single elements, and every element for
// k != 0, take the exactly rounded root of the float operand. The integer
// correction is the same as at the other levels.
vlStatus vlSqrtScaled_I32_I16_SSE(const I32* src, I16* dst, int len, int k) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    size_t n = static_cast<size_t>(len);
    bool warn = false;
    if (sqrtScaledOutside(src, dst, n, k, warn, vlZeroFill_I16_SSE)) return warn ? VL_WARN_SQRT_NEGATIVE : VL_OK;
    MxcsrForRoots guard;
    const RootScale rs(k);
    auto store = [](I16* d, __m128i r, size_t m) {
        alignas(16) I16 out[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(r, r));
        for (size_t i = 0; i < m; ++i) vlStore(d + i, out[i]);
    };
    auto some = [&](size_t m) {
        const __m128i v = loadPartialI(src, m);
        warn |= _mm_movemask_ps(_mm_castsi128_ps(v)) != 0;
        store(dst, rootLanes(v, rs, true), m);
        src += m, dst += m, n -= m;
    };
    if (vlIsAligned(dst, 2))
        while (n > 0 && !vlIsAligned(dst, 8)) some(1);
    for (; n >= 4; n -= 4, src += 4, dst += 4) {
        const __m128i v = loadI(src, false);
        const bool anyNotPositive = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(1), v))) != 0;
        warn |= _mm_movemask_ps(_mm_castsi128_ps(v)) != 0;
        store(dst, rootLanes(v, rs, k != 0 || anyNotPositive), 4);
    }
    if (n >= 2) some(2);
    if (n) some(1);
    return warn ? VL_WARN_SQRT_NEGATIVE : VL_OK;
}
