// Scaled conversions to integers, SSE level. Float sources: the rounding mode is
// selected in MXCSR for the whole call (nearest for VL_ROUND_NEAREST, toward
// zero otherwise) and the caller's word reloaded at the end; the conversions
// (designed for MMX) are SSE2 code. Double source: the x87 unit converts with
// its rounding field set from the mode, after an exact scaling and a clamp.

#include <emmintrin.h>

#include "vector/vlConvert.h"
#include "vector/vlConvertSimd.h"

namespace {

struct FloatLoad {
    __m128 operator()(const F32* p) const { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
};
constexpr FloatLoad loadPs{};

class MxcsrMode {
public:
    explicit MxcsrMode(int roundMode) : saved_(_mm_getcsr()) {
        _mm_setcsr((saved_ & ~0x6000U) | (roundMode == VL_ROUND_NEAREST ? 0U : 0x6000U));
    }
    ~MxcsrMode() { _mm_setcsr(saved_); }
    MxcsrMode(const MxcsrMode&) = delete;
    MxcsrMode& operator=(const MxcsrMode&) = delete;

private:
    U32 saved_;
};

// Converts to a 32-bit integer with the x87 unit's current rounding.
inline I32 x87ToInt(long double v) {
    I32 r;
    __asm__("fistpl %0" : "=m"(r) : "t"(v) : "st");
    return r;
}

// 2^-scaleFactor in x87 extended precision (wider exponent range than double).
long double x87Factor(int scaleFactor) {
    long double f = 1.0L;
    const long long steps = scaleFactor < 0 ? -static_cast<long long>(scaleFactor) : scaleFactor;
    for (long long k = 0; k < steps && k < 17000; ++k) f = scaleFactor > 0 ? f * 0.5L : f * 2.0L;
    return f;
}

}  // namespace

vlStatus vlConvertScaled_F32_I16_SSE(const F32* src, I16* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const MxcsrMode mode(roundMode);
    vlScaledF32ToI16(src, dst, len, scaleFactor, true, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F32_I32_SSE(const F32* src, I32* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const MxcsrMode mode(roundMode);
    vlScaledF32ToI32(src, dst, len, scaleFactor, true, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F32_U8_SSE(const F32* src, U8* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const MxcsrMode mode(roundMode);
    vlScaledF32ToU8(src, dst, len, scaleFactor, true, loadPs);
    return VL_OK;
}

vlStatus vlConvertScaled_F64_I32_SSE(const F64* src, I32* dst, int len, int roundMode, int scaleFactor) {
    if (const vlStatus st = vlCheckSrcDst(src, dst, len)) return st;
    const U16 field = roundMode == VL_ROUND_NEAREST ? 0x000 : 0xC00;
    const U16 saved = vlSetX87ControlIfDifferent(field, 0xC00);
    const long double factor = x87Factor(scaleFactor);
    for (int i = 0; i < len; ++i) {
        long double y = vlLoad<F64>(src + i);
        if (scaleFactor != 0) y *= factor;
        I32 r;
        if (!(y > -2147483648.0L)) r = -2147483647 - 1;  // NaN included
        else if (y > 2147483647.0L) r = 2147483647;
        else r = x87ToInt(y);
        vlStore<I32>(dst + i, r);
    }
    if ((saved & 0xC00) != field) vlRestoreX87Control(saved);
    return VL_OK;
}
