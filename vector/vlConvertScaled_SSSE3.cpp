// Scaled conversions to integers, SSSE3 level: the float sources are read with
// the SSE3 unaligned load; the double-source conversion is the SSE2 one.

#include <pmmintrin.h>

#include "vector/vlConvert.h"
#include "vector/vlConvertSimd.h"

namespace {
// Converts float arrays to 16-bit, 32-bit and unsigned 8-bit integers by handing the shared loop
// templates a functor that fetches 16 bytes and relabels them as floats without changing a bit.
// Each float entry checks its arguments first, then holds a guard that sets the rounding mode for
// the loop and restores it on return, so the guard must be built before the loop runs.
struct FloatLoad {
    __m128 operator()(const F32* p) const { return _mm_castsi128_ps(_mm_lddqu_si128(reinterpret_cast<const __m128i*>(p))); }
};
constexpr FloatLoad loadPs{};
}  // namespace

vlStatus vlConvertScaled_F32_I16_SSSE3(const F32* src, I16* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const bool nearest = roundMode != VL_ROUND_TRUNCATE;
    const VlMxcsrGuard guard(nearest);
    // With scaleFactor 1, 7.0 becomes 3.5, stored as 4 when rounding to nearest and 3 when
    // truncating; 100000.0 unscaled is held at 32767.
    vlScaledF32ToI16(src, dst, len, scaleFactor, nearest, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F32_I32_SSSE3(const F32* src, I32* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const bool nearest = roundMode != VL_ROUND_TRUNCATE;
    const VlMxcsrGuard guard(nearest);
    vlScaledF32ToI32(src, dst, len, scaleFactor, nearest, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F32_U8_SSSE3(const F32* src, U8* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const bool nearest = roundMode != VL_ROUND_TRUNCATE;
    const VlMxcsrGuard guard(nearest);
    vlScaledF32ToU8(src, dst, len, scaleFactor, nearest, loadPs);
    return VL_OK;
}

// The callee does the argument check and holds the MXCSR guard, so neither is repeated here.
vlStatus vlConvertScaled_F64_I32_SSSE3(const F64* src, I32* dst, int len, int roundMode, int scaleFactor) {
    return vlConvertScaled_F64_I32_SSE2(src, dst, len, roundMode, scaleFactor);
}
