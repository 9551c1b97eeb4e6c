// Scaled conversions to integers, SSE2 level. VL_ROUND_TRUNCATE uses the
// truncating conversions; any other mode rounds to nearest (selected in MXCSR
// when the caller's mode differs). The caller's MXCSR is reloaded when its
// rounding field or invalid-operation flag changed. The double-source
// conversion here serves the SSE3 and SSSE3 levels too.

#include <emmintrin.h>

#include "vector/vlConvert.h"
#include "vector/vlConvertSimd.h"

namespace {
struct FloatLoad {
    __m128 operator()(const F32* p) const { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
};
constexpr FloatLoad loadPs{};
}  // namespace

vlStatus vlConvertScaled_F32_I16_SSE2(const F32* src, I16* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const bool nearest = roundMode != VL_ROUND_TRUNCATE;
    const VlMxcsrGuard guard(nearest);
    vlScaledF32ToI16(src, dst, len, scaleFactor, nearest, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F32_I32_SSE2(const F32* src, I32* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const bool nearest = roundMode != VL_ROUND_TRUNCATE;
    const VlMxcsrGuard guard(nearest);
    vlScaledF32ToI32(src, dst, len, scaleFactor, nearest, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F32_U8_SSE2(const F32* src, U8* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const bool nearest = roundMode != VL_ROUND_TRUNCATE;
    const VlMxcsrGuard guard(nearest);
    vlScaledF32ToU8(src, dst, len, scaleFactor, nearest, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F64_I32_SSE2(const F64* src, I32* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const bool nearest = roundMode != VL_ROUND_TRUNCATE;
    const VlMxcsrGuard guard(nearest);
    const bool scaled = scaleFactor != 0;
    // The factor is built in single precision, then widened.
    const __m128d factor = _mm_set1_pd(static_cast<F64>(vlScaleFactorF32(scaleFactor)));
    // The minimum returns the bound for a NaN; below the range the conversion
    // gives 0x80000000, the lower bound.
    const __m128d hi = _mm_set1_pd(2147483647.0);
    auto two = [&](__m128d y) {
        if (scaled) y = _mm_mul_pd(y, factor);
        y = _mm_min_pd(y, hi);
        return nearest ? _mm_cvtpd_epi32(y) : _mm_cvttpd_epi32(y);
    };
    int i = 0;
    for (; i + 4 <= len; i += 4) {
        const __m128i a = two(_mm_loadu_pd(src + i)), b = two(_mm_loadu_pd(src + i + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi64(a, b));
    }
    for (; i < len; ++i) vlStore<I32>(dst + i, _mm_cvtsi128_si32(two(_mm_set_sd(vlLoad<F64>(src + i)))));
    return VL_OK;
}
