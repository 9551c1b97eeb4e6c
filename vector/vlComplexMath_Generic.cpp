// Complex magnitude and phase and the scaled integer square root, generic
// level: double precision with the run-time library's sqrt and atan2.

#include "vector/vlMath.h"
#include "vector/vlComplexMathKernels.h"

// Works one element at a time, and every function rejects null pointers, then a length below 1,
// before touching memory. Magnitude and phase store what the double-precision helpers return for
// each element. The integer root first offers the whole call to sqrtScaledOutside and runs its own
// loop only when that returns false; both paths end at the same warn test.
vlStatus vlMagnitude_CF32_Generic(const CF32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        const CF32 c = vlLoad<CF32>(src + i);
        vlStore(dst + i, magnitudeDouble(c.re, c.im));
    }
    return VL_OK;
}

vlStatus vlMagnitudeReIm_F32_Generic(const F32* re, const F32* im, F32* dst, int len) {
    if (!re || !im || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i)
        vlStore(dst + i, magnitudeDouble(vlLoad<F32>(re + i), vlLoad<F32>(im + i)));
    return VL_OK;
}

vlStatus vlPhase_CF32_Generic(const CF32* src, F32* dst, int len) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    for (size_t i = 0, n = static_cast<size_t>(len); i < n; ++i) {
        const CF32 c = vlLoad<CF32>(src + i);
        vlStore(dst + i, phaseDouble(c.re, c.im));
    }
    return VL_OK;
}

namespace {

constexpr F64 kMaxRootOperand = 1073676289.0;  // 32767^2

// trunc(sqrt(w) + 0.5), 32767 above 32767^2 (w >= 0, exact in double).
I16 roundedRoot(F64 w) {
    if (w > kMaxRootOperand) return 32767;
    // No tie can arise: w is an integer here, while the square of m + 0.5 has the fraction 0.25.
    return static_cast<I16>(static_cast<I32>(sqrt(w) + 0.5));
}

}  // namespace

vlStatus vlSqrtScaled_I32_I16_Generic(const I32* src, I16* dst, int len, int k) {
    if (!src || !dst) return VL_ERR_NULL_POINTER;
    if (len < 1) return VL_ERR_BAD_LENGTH;
    const size_t n = static_cast<size_t>(len);
    bool warn = false;
    if (!sqrtScaledOutside(src, dst, n, k, warn, vlZeroFill_I16_Generic)) {
        // For k <= 0 the operand is scaled by 2^(-2k) before the root and stays an integer: v = 2,
        // k = -1 gives 8, stored as 3. For k >= 1 the root itself is scaled by 2^-k.
        const F64 scale = k >= 1 ? 1.0 / ldexp(1.0, k) : ldexp(1.0, -2 * k);
        for (size_t i = 0; i < n; ++i) {
            const I32 v = vlLoad<I32>(src + i);
            I16 r = 0;
            if (v < 0) {
                warn = true;
            } else if (k <= 0) {
                r = roundedRoot(static_cast<F64>(v) * scale);
            } else {
                // ties (only for k >= 1) go to the even neighbour
                const F64 x = sqrt(static_cast<F64>(v)) * scale;
                I32 m = static_cast<I32>(x + 0.5);
                // v = 100, k = 2 gives x = 2.5 and m = 3, an odd exact tie, so 2 is stored.
                if ((m & 1) && x + 0.5 == static_cast<F64>(m)) --m;
                // Needs no clamp: x is at most about 23170, reached at k = 1.
                r = static_cast<I16>(m);
            }
            vlStore(dst + i, r);
        }
    }
    return warn ? VL_WARN_SQRT_NEGATIVE : VL_OK;
}
